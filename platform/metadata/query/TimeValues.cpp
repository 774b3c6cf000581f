#include "platform/metadata/query/TimeValues.h"

#include "utils/Clock.h"

#include <cmath>

namespace mdq {

namespace {

// Offsets beyond these (some 30 000 years) name no file's date; refusing them also keeps the
// conversions to whole milliseconds and days defined.
constexpr double kMaximumSecondsOffset = 1e12;
constexpr double kMaximumDaysOffset = 1e7;

std::optional<double> numberArgument(const std::optional<QString>& argument, double limit)
{
    if (!argument)
        return 0.0;
    bool ok = false;
    const double value = argument->toDouble(&ok);
    // toDouble also accepts "nan" and "inf".
    if (!ok || !std::isfinite(value) || std::abs(value) > limit)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QDateTime> timeValue(const QString& name, const std::optional<QString>& argument)
{
    if (name == QLatin1String("time.now")) {
        const std::optional<double> seconds = numberArgument(argument, kMaximumSecondsOffset);
        if (!seconds)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64((Clock::now() + *seconds) * 1000.0));
    }
    if (name == QLatin1String("time.today")) {
        const std::optional<double> days = numberArgument(argument, kMaximumDaysOffset);
        if (!days || *days != qint64(*days))
            return std::nullopt;
        const QDate today = Clock::currentDateTime().toLocalTime().date();
        return today.addDays(qint64(*days)).startOfDay();
    }
    if (name == QLatin1String("time.iso") && argument) {
        QDateTime moment = QDateTime::fromString(*argument, Qt::ISODateWithMs);
        if (!moment.isValid()) {
            const QDate day = QDate::fromString(*argument, Qt::ISODate);
            if (day.isValid())
                moment = day.startOfDay();
        }
        if (moment.isValid())
            return moment;
    }
    return std::nullopt;
}

} // namespace mdq

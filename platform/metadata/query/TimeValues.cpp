#include "platform/metadata/query/TimeValues.h"

#include "utils/Clock.h"

namespace mdq {

namespace {

std::optional<double> numberArgument(const std::optional<QString>& argument)
{
    if (!argument)
        return 0.0;
    bool ok = false;
    const double value = argument->toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QDateTime> timeValue(const QString& name, const std::optional<QString>& argument)
{
    if (name == QLatin1String("time.now")) {
        const std::optional<double> seconds = numberArgument(argument);
        if (!seconds)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64((Clock::now() + *seconds) * 1000.0));
    }
    if (name == QLatin1String("time.today")) {
        const std::optional<double> days = numberArgument(argument);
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

#include "platform/metadata/query/TimeValues.h"

#include "utils/Clock.h"

#include <QLocale>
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

// A whole-number argument within the limit (0 without an argument).
std::optional<int> wholeArgument(const std::optional<QString>& argument, double limit)
{
    const std::optional<double> value = numberArgument(argument, limit);
    if (!value || *value != qint64(*value))
        return std::nullopt;
    return int(*value);
}

QDate today()
{
    return Clock::currentDateTime().toLocalTime().date();
}

// The local midnight that begins the day; none for a day no time can name.
std::optional<QDateTime> midnight(const QDate& day)
{
    const QDateTime start = day.startOfDay();
    return start.isValid() ? std::optional(start) : std::nullopt;
}

// The periods that begin a value: their first day, shifted by whole periods.
struct Period
{
    const char* name;
    int days; // the longest period, for the limit on shifts
    QDate (*start)(const QDate& day, int shift);
};

const Period kPeriods[] = {
    {"time.this_week", 7,
     [](const QDate& day, int shift) {
         const int first = int(QLocale().firstDayOfWeek());
         return day.addDays(-((day.dayOfWeek() - first + 7) % 7) + qint64(shift) * 7);
     }},
    {"time.this_month", 31,
     [](const QDate& day, int shift) {
         return QDate(day.year(), day.month(), 1).addMonths(shift);
     }},
    {"time.this_year", 366,
     [](const QDate& day, int shift) { return QDate(day.year(), 1, 1).addYears(shift); }},
};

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
        const std::optional<int> days = wholeArgument(argument, kMaximumDaysOffset);
        if (!days)
            return std::nullopt;
        return midnight(today().addDays(*days));
    }
    if (name == QLatin1String("time.yesterday")) {
        if (argument)
            return std::nullopt;
        return midnight(today().addDays(-1));
    }
    for (const Period& period : kPeriods) {
        if (name != QLatin1String(period.name))
            continue;
        const std::optional<int> shift = wholeArgument(argument, kMaximumDaysOffset / period.days);
        if (!shift)
            return std::nullopt;
        return midnight(period.start(today(), *shift));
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

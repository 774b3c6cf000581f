#include "utils/Clock.h"

#include <mutex>

namespace {

std::mutex gOverrideMutex;
std::function<double()> gOverride;

} // namespace

double Clock::now()
{
    {
        std::lock_guard lock(gOverrideMutex);
        if (gOverride)
            return gOverride();
    }
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QDateTime Clock::currentDateTime()
{
    return QDateTime::fromMSecsSinceEpoch(qint64(now() * 1000.0)).toLocalTime();
}

void Clock::setOverride(std::function<double()> secondsSinceEpoch)
{
    std::lock_guard lock(gOverrideMutex);
    gOverride = std::move(secondsSinceEpoch);
}

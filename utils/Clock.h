// The agent's clock: wall-clock time as seconds since 1970-01-01 UTC and the local date.
// Tests can replace it to place the agent at a chosen moment.
#pragma once

#include <QDateTime>
#include <functional>

class Clock
{
public:
    // Seconds since the Unix epoch, with the fraction kept.
    static double now();
    // The current moment in the local time zone.
    static QDateTime currentDateTime();

    // Replaces the clock for the rest of the process (an empty function restores the system
    // clock). Meant for tests only.
    static void setOverride(std::function<double()> secondsSinceEpoch);
};

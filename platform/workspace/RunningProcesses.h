// The user's running processes, from /proc.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace workspace {

// One of the user's running processes.
struct RunningProcess
{
    QString executable;    // the path of /proc/PID/exe
    QStringList arguments; // its command line, the program first (none when unreadable)
};

// The user's running processes.
QList<RunningProcess> runningProcesses();

} // namespace workspace

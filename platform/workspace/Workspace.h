// The desktop workspace as the agent uses it: mounted volumes, the Trash, running
// processes, opening URLs, revealing items in the file manager, display names, hidden
// entries and packages.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace workspace {

// "/" and the mount points under /media, /run/media and /mnt of real (non-pseudo) file
// systems, in /proc/self/mountinfo order.
QStringList mountedLocalVolumes();

// Moves the item to the freedesktop.org Trash; answers false on failure.
bool moveToTrash(const QString& path);

// One of the user's running processes.
struct RunningProcess
{
    QString executable;    // the path of /proc/PID/exe
    QStringList arguments; // its command line, the program first (none when unreadable)
};

// The user's running processes.
QList<RunningProcess> runningProcesses();

// Opens the URL in the default browser or handler; answers false on failure.
bool openUrl(const QUrl& url);

// Shows the items selected in the file manager (org.freedesktop.FileManager1.ShowItems),
// falling back to opening their parent folders.
void revealInFileManager(const QStringList& paths);

// The user-visible name of the item: its last path component.
QString displayNameAtPath(const QString& path);

// True when the entry of the folder is hidden: its name begins with "." or is listed in the
// folder's ".hidden" file.
bool isHiddenEntry(const QString& folder, const QString& name);

// The names listed in the folder's ".hidden" file.
QStringList hiddenNamesInFolder(const QString& folder);

// True when the path is a folder whose extension is a bundle extension (app, bundle,
// framework, plugin, ...).
bool isPackagePath(const QString& path);

// The user's standard folders (XDG user dirs).
QString documentsFolder();
QString desktopFolder();
QString downloadsFolder();

} // namespace workspace

// The desktop workspace as the agent uses it: display names, hidden entries, packages and
// the user's standard folders. Mounted volumes (MountTable.h), the Trash (Trash.h), running
// processes (RunningProcesses.h) and the file manager (FileManager.h) have headers of their
// own.
#pragma once

#include <QString>
#include <QStringList>

namespace workspace {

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

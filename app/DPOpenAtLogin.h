// The login item: an XDG autostart entry ($XDG_CONFIG_HOME/autostart/*.desktop) that starts
// the agent when the user logs in. An entry counts as ours when the program of its Exec
// line begins with the path of our executable.
#pragma once

#include <QString>

class DPOpenAtLogin
{
public:
    // True when an enabled autostart entry starts this executable.
    static bool openAtLoginEnabled();
    // Removes every entry of this executable when there is one, else adds one.
    static void toggleLoginItem();

    // The user's autostart folder.
    static QString autostartFolder();
    // The path of the agent's command: the running executable, or the one set by
    // setApplicationPath (the desktop session runs as a helper executable that the command
    // starts).
    static QString applicationPath();
    // True when the executable lies in a CMake build folder: a CMakeCache.txt beside it or
    // one level above it.
    static bool isBuildFolderExecutable(const QString& executablePath);
    static void setApplicationPath(const QString& path);

    // True when an enabled entry of the folder runs a program whose path begins with path.
    static bool loginItemExistsWithLoginItemReference(const QString& folder, const QString& path);
    // Writes an enabled entry that runs path into the folder; false when it cannot.
    static bool enableLoginItemWithLoginItemsReference(const QString& folder, const QString& path);
    // Removes every entry of the folder whose program path begins with path, enabled or not.
    static void disableLoginItemWithLoginItemsReference(const QString& folder, const QString& path);
};

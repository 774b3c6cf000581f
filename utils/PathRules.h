// Path helpers with the rules the whole agent shares: "~" expansion from $HOME, the
// last component and extension of a path, and the plain string-prefix test that decides
// whether a path lies inside a folder.
#pragma once

#include <QString>

namespace paths {

// The home folder: $HOME, as QDir::homePath() gives it.
QString homeFolder();

// Replaces a leading "~" (alone or followed by "/") with the home folder.
QString expandTilde(const QString& path);

// The last component of a path ("/" for the root, trailing separators ignored).
QString lastPathComponent(const QString& path);

// The path without its last component ("/" for items directly in the root).
QString deletingLastPathComponent(const QString& path);

// folder + "/" + name, without doubling a separator.
QString appendingPathComponent(const QString& folder, const QString& name);

// The text after the last "." of the last component, or "" when that component has no "."
// other than a leading one.
QString pathExtension(const QString& path);

// The path without its extension and the "." before it; unchanged when there is none.
QString deletingPathExtension(const QString& path);

// True when folder is a plain character prefix of path (no separator test); an empty
// folder is a prefix of nothing.
bool isInsideFolder(const QString& path, const QString& folder);

// True when a file or folder exists at the path (symbolic links are followed).
bool existsAtPath(const QString& path);

// True when a folder exists at the path (symbolic links are followed).
bool isFolderAtPath(const QString& path);

} // namespace paths

// The user's tags on a file: the freedesktop extended attribute user.xdg.tags, a
// comma-separated list.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace extractors {

// The tags, trimmed, empty ones dropped; empty when the attribute is missing.
QStringList userTags(const QByteArray& nativePath, bool followLinks);

// The same for an entry of a folder, read through the folder's descriptor where the kernel
// can (links not followed), else by the path.
QStringList userTagsAt(int folderDescriptor, const char* name, const char* path);

// False when the folder's file system keeps no user extended attributes at all, so that
// none of its files can have tags.
bool supportsUserAttributes(int folderDescriptor);

} // namespace extractors

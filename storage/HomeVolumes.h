// The special folders: the roots an empty search folder lists, the iPhoto library and
// iCloud.
#pragma once

#include <QString>
#include <QStringList>

namespace storage {

// The roots an empty search folder lists: home, Documents, Desktop, Downloads, iCloud,
// iPhoto, the Dropbox folders and the mounted local volumes.
QStringList homeVolumePaths();
// The iPhoto library, or "" when none exists.
QString iPhotoPath();
// ~/Library/Mobile Documents when it exists, else "".
QString iCloudPath();

} // namespace storage

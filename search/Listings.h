// Listings of a search folder: the computer, its roots, iPhoto, iCloud and plain folders.
#pragma once

#include "search/ItemRecord.h"

#include <QString>
#include <QStringList>

namespace search {

// The listing for a search folder: roots, iPhoto, iCloud or a plain folder.
ItemRecords doListing(const QString& path);
// This computer as a single record.
ItemRecords doComputerList();
// The roots of this computer, in their fixed order.
ItemRecords doRoots();
// The visible entries of the folder, in the file system's order.
ItemRecords doFolderListing(const QString& path);
// The folder listing with display names cut after the last "~".
ItemRecords doICloudListing(const QString& path);
// A folder of the iPhoto library: folders, or all images two levels below Masters.
ItemRecords doIPhotoListing(const QString& path);
// Full paths of the visible folders directly inside the path ("/" for ""), sealed packages
// left out.
QStringList getSubFolders(const QString& path);

} // namespace search

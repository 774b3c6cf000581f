// Making item records from what a stat of the item gives, shared by fileInfoDict and the
// folder listings (which stat each entry relative to its folder).
#pragma once

#include "search/ItemRecord.h"

#include <QString>
#include <optional>
#include <sys/stat.h>

namespace records {

// The iPhoto library path, looked up on first need only: finding it tests the disk, and
// most listings hold no package at all.
class IPhotoLibrary
{
public:
    const QString& path();

private:
    std::optional<QString> m_path;
};

// The sealed-package rule for an item whose directory flag is known: a folder with a
// package extension, other than the iPhoto library and "aplibrary" libraries.
bool sealedPackage(const QString& path, bool isFolder, IPhotoLibrary& library);

// The display name, given the file manager's name for the path: mail messages (extensions
// beginning with "eml") take the metadata's display name; an empty name falls back to the
// last path component.
QString displayNameFor(const QString& path, const QString& fileManagerName);

// The record of the item at path, named name by the file manager, from its status (null
// when it could not be read: the item vanished).
ItemRecord recordFromStatus(const QString& path, const QString& name, const struct stat* status,
                            IPhotoLibrary& library);

} // namespace records

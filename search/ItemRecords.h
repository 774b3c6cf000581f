// The record of one item, its display name and the sealed-package rule.
#pragma once

#include "search/ItemRecord.h"

#include <QString>

namespace search {

// The record of the item at the path.
ItemRecord fileInfoDict(const QString& path);
// The user-visible name of the item; mail messages take the name the metadata gives.
QString displayNameAtPath(const QString& path);
// True for a package shown as a single file (not the iPhoto library, not an aplibrary).
bool isSealedPackage(const QString& path);

} // namespace search

// The keys a page of results gains before it is sent: upload, match, preview and extra
// information.
#pragma once

#include "search/ItemRecord.h"

#include <QString>

namespace search {

// Adds the upload, match, preview and extra-information keys to each record with a path;
// storageRoot is the request's vantree_folder.
void polishResults(ItemRecords& items, const QString& storageRoot);
// True when the item may be offered for copying into the cloud folder.
bool okToUpload(const QString& path);

} // namespace search

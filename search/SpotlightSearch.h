// The metadata search below a folder.
#pragma once

#include "search/ItemRecord.h"

#include <QString>

namespace search {

// Item records of the metadata query below the folder, most recently changed first, at
// most 600.
ItemRecords doSpotlightSearch(const QString& folder, const QString& fileType,
                              const QString& name_search, const QString& search_string);

} // namespace search

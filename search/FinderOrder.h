// The Finder-like order of listings by display name.
#pragma once

#include "search/ItemRecord.h"

namespace finder {

// Sorts the records as vt_Searcher::finderSortWithLocale orders them, from one collation
// key per record instead of a collation per comparison. Records with equal names keep their
// order.
void sortByDisplayName(ItemRecords& records);

} // namespace finder

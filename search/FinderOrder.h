// The Finder-like order of listings by display name.
#pragma once

#include "search/ItemRecord.h"

namespace finder {

// Sorts the records as search::finderSortWithLocale orders them, from one collation
// key per record instead of a collation per comparison. Records with equal names keep their
// order.
void sortByDisplayName(ItemRecords& records);

} // namespace finder

namespace search {

// Finder-like order of two records by display name: negative when a comes first, positive
// when b does, 0 only for equal names.
int finderSortWithLocale(const ItemRecord& a, const ItemRecord& b);

} // namespace search

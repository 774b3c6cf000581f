// The uploads match cache of each storage root: which items already lie in its uploads
// folder.
#pragma once

#include <QString>

class vt_FileCompareCache;

namespace search {

// Rebuilds every storage root's match cache when the last refresh is more than 60 seconds
// old, or always when forced.
void refreshMatchedFilesCache(bool force);
// The storage root's uploads match cache, made on first use.
vt_FileCompareCache* getCompareCache(const QString& storageRoot);

} // namespace search

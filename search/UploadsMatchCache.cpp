#include "service/vt_Searcher.h"

void vt_Searcher::refreshMatchedFilesCache(bool) {}

#include "service/vt_Searcher.h"

void vt_Searcher::handleThumbRequest(QJsonObject&) {}

void vt_Searcher::handlePreviewRequest(QJsonObject&) {}

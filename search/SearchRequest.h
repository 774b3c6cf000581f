// The search request: the list it asks for, one page of it, polished, with the computer's
// fields.
#pragma once

#include <QJsonObject>

namespace search {

// Writes the search result into the request.
void handleSearchRequest(QJsonObject& request);

} // namespace search

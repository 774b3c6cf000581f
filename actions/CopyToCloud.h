// The copy request: an item of this computer copied into the storage root's uploads.
#pragma once

#include <QJsonObject>
#include <QString>

namespace actions {

// Writes the copy's message or error into the request.
void handleCopyToDropboxRequest(QJsonObject& request);
// True when the source still has to be copied to the destination (nothing there, or the
// differing item there was moved aside to its first free old-version name " V%d"); false
// when an equal item already lies there.
bool handleOldVersionsAtDestination(const QString& destination, const QString& source);

} // namespace actions

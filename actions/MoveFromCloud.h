// The move request: an item moved out of the Dropbox folder into a local folder.
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace actions {

// Writes the move's message or error into the request; theRequest is the operation's
// request, whose storage root names the Dropbox folder.
void handleMoveFromDropboxRequest(QJsonObject& request, const QJsonObject& theRequest);
// The refusal format ("%1" for the source) when the source may not be moved out of the
// Dropbox folder of theRequest's storage root, else nothing.
std::optional<QString> dropboxMoveSourceError(const QJsonObject& theRequest, const QString& source);
// The path itself when nothing has its name, else its first free " (%d)" variant.
QString getPathThatsUnused(const QString& path);

} // namespace actions

// The session files of a storage root: which sessions of the web application are live, and
// the removal of stale ones.
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace service {

// Session table: session name -> {"session_file_url": file URL}.
using SessionTable = QJsonObject;

// The root's session table, or nothing when it has no sessions.
std::optional<SessionTable> get_sessions(const QString& storageRoot, bool readSessionFiles);
// The stale-session tick.
void checkForUserHungUp();
// Deletes the root's session files dated more than 2000 seconds away from now.
void eraseOldOSSessions(const QString& storageRoot);

} // namespace service

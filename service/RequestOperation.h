// Running one request: the storage root of its session, the password gate, the handler of
// its type, and the result posted back through the request cycle.
#pragma once

#include <QString>
#include <optional>

class vt_Searcher;

namespace service {

// Runs the operation's request: storage root, password gate, dispatch, result posted.
void main(vt_Searcher& operation);
// The storage root for the operation's os_session, or nothing.
std::optional<QString> getStorage_path(const vt_Searcher& operation);
// The first storage root whose session table holds the session name.
std::optional<QString> getStorage_path(const QString& sessionName);
// The password gate: true when the operation's request may run.
bool passwordOK_OrRootInfo(const vt_Searcher& operation);
// True when the proof equals the digest of the key string.
bool pword_hashOK(const QString& proof);
// Answers a request the gate refused.
void handleRequestIfWrongPassword(vt_Searcher& operation, const QString& storageRoot);

} // namespace service

// The preview worker's side of the protocol: preparing the readers before confinement, then
// answering one request at a time on the socket until the agent closes it.
#pragma once

namespace preview::worker {

// Loads what the readers would otherwise load on first use, when opening files by path is
// no longer allowed: the image format plugins, the document module and photo metadata, the
// icon theme, the MIME database and the fonts.
void prepareReaders();

// Serves requests on the socket; returns the process's exit status once the agent is gone
// or a request breaks the protocol.
int serve(int socket);

} // namespace preview::worker

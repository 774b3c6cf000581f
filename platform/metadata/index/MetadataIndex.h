// The agent's metadata index: built at start on a background thread of the lowest CPU and
// I/O priority, then kept current from change notifications and a full pass every few
// minutes. Queries read it through their own connections (IndexedQuery) and never wait for
// it; the state it writes to its database tells them, and other processes, whether it can
// answer yet. A database that cannot be read is removed and built anew.
#pragma once

#include <QStringList>

namespace mdindex {

class MetadataIndex
{
public:
    // Starts the background work, unless the index is turned off or already running.
    static void start();
    // Ends the background work and waits for it.
    static void stop();

    // One full pass on the calling thread: opens the database (a new one when it is damaged
    // or covered other roots), brings it up to date and marks it ready. False when the
    // database cannot be written.
    static bool synchronizeNow();
};

} // namespace mdindex

// Whether a Dropbox client keeps this computer's Dropbox folder in sync, and so whether the
// agent should tell the user that none runs. Free of widgets, so the desktop shell, the
// headless agent and the command line give the same answer.
#pragma once

#include "platform/workspace/RunningProcesses.h"

#include <QStringList>

namespace dropbox_client {

// True when the process is a Dropbox client: its executable path contains "dropbox" or
// "maestral" (any case), or its program does (the file name of the first argument), or the
// script or module an interpreter runs does: the second argument when it is a path
// ("python3 /usr/bin/maestral start"), or the module after "-m". Later arguments are data:
// "grep dropbox" or an editor on ~/Dropbox/notes.txt is no client.
bool isClient(const workspace::RunningProcess& process);

// Whether the Dropbox folder is kept in sync.
enum class State
{
    Running,    // a client runs
    NotRunning, // a Dropbox folder and no client: the user should hear of it
    NoFolder    // no Dropbox folder and no client: nothing to keep in sync
};

// The state from the Dropbox folders and whether a client runs
// (storage::isDropboxRunning).
State state(const QStringList& dropboxFolders, bool clientRunning);

// The state in words for reports: "running", "not running" or "no folder".
QString stateWord(State state);

} // namespace dropbox_client

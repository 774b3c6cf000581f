// Whether a Dropbox client keeps this computer's Dropbox folder in sync, and so whether the
// agent should tell the user that none runs. Free of widgets, so the desktop shell, the
// headless agent and the command line give the same answer.
#pragma once

#include "platform/workspace/Workspace.h"

#include <QList>
#include <QStringList>

namespace dropbox_client {

// True when the process is a Dropbox client: its executable path contains "dropbox" or
// "maestral" (any case), or its program does (the file name of the first argument), or the
// script or module an interpreter runs does: the second argument when it is a path
// ("python3 /usr/bin/maestral start"), or the module after "-m". Later arguments are data:
// "grep dropbox" or an editor on ~/Dropbox/notes.txt is no client.
bool isClient(const workspace::RunningProcess& process);

// True when the user should hear that no client runs: a Dropbox folder exists and none of
// the processes is a client. Without a Dropbox folder there is nothing to keep in sync.
bool noticeDue(const QStringList& dropboxFolders,
               const QList<workspace::RunningProcess>& processes);

// The state in one word for reports: "running" (a client runs), "not running" (a Dropbox
// folder and no client: the notice is due) or "no folder" (nothing to keep in sync).
QString stateWord(const QStringList& dropboxFolders,
                  const QList<workspace::RunningProcess>& processes);

} // namespace dropbox_client

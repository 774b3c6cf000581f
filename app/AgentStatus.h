// What the agent is doing and how this computer is protected, in the words the main window,
// the tray menu and its tooltip show. Free of widgets: the facts are gathered in one place
// and the texts are plain functions of them, so every face of the agent says the same.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct AgentStatus
{
    // The storage roots in use, and the Dropbox folders they are looked for in.
    QStringList storageRoots;
    QStringList dropboxFolders;
    // A web session was active within the last minute, and the live sessions now.
    bool active = false;
    int webSessions = 0;
    // Whether a password is set; none when the store could not be read.
    std::optional<bool> passwordSet;
    // The store in use: "secret-service" or "file".
    QString passwordStore;
    // The metadata index's state, as `vantree status` words it ("ready, 120 items").
    QString metadataIndex;

    // The facts as this agent process sees them now (reads the disk and the password store).
    static AgentStatus current();
};

namespace agent_status {

// The one-line state: "No storage root found", "Idle" or "Active: 2 web sessions".
QString stateText(const AgentStatus& status);
// Where the storage roots are, or where the agent looks for one when there is none.
QString storageText(const AgentStatus& status);
// Whether a password is set and in which store, or that the store cannot be read.
QString passwordText(const AgentStatus& status);
// The tray icon's tooltip: the name, the state and the password line.
QString toolTip(const AgentStatus& status);
// The store as a person knows it: "the keyring" or the file's path ("~/..." under home).
QString storeDescription(const QString& storeName);
// The path with the home folder written as "~".
QString homeRelative(const QString& path);

} // namespace agent_status

#include "app/AgentStatus.h"

#include "platform/keychain/ls_Keychain.h"
#include "platform/metadata/index/IndexState.h"
#include "service/vt_Searcher.h"
#include "storage/vt_FileUtils.h"
#include "utils/PathRules.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("AgentStatus", text);
}

QString homeRelativeList(const QStringList& paths)
{
    QStringList written;
    for (const QString& path : paths)
        written << agent_status::homeRelative(path);
    return written.join(QStringLiteral(", "));
}

} // namespace

AgentStatus AgentStatus::current()
{
    AgentStatus status;
    status.storageRoots = vt_FileUtils::storageFoldersDropBoxGDriveEtc();
    status.dropboxFolders = vt_FileUtils::dropBoxFolderGETAll();
    status.active = vt_Searcher::sActive();
    for (const QString& root : std::as_const(status.storageRoots)) {
        if (const auto sessions = vt_Searcher::get_sessions(root, false))
            status.webSessions += int(sessions->size());
    }
    const ls_Keychain::ReadResult password =
        ls_Keychain::stringForKey(vt_FileUtils::keyForComputerPassword());
    if (!password.failed())
        status.passwordSet = !password.textOrEmpty().isEmpty();
    status.passwordStore = ls_Keychain::storeName();
    const QString index = mdindex::readableIndexStatus(mdindex::indexStatusForDisplay());
    status.metadataIndex = index.section(QLatin1Char(':'), 1).trimmed();
    return status;
}

namespace agent_status {

QString stateText(const AgentStatus& status)
{
    if (status.storageRoots.isEmpty())
        return tr("No storage root found");
    if (!status.active)
        return tr("Idle");
    // Active without a live session: the last one ended within the minute.
    if (status.webSessions == 0)
        return tr("Active");
    return status.webSessions == 1 ? tr("Active: 1 web session")
                                   : tr("Active: %1 web sessions").arg(status.webSessions);
}

QString storageText(const AgentStatus& status)
{
    if (!status.storageRoots.isEmpty())
        return tr("Storage roots: %1").arg(homeRelativeList(status.storageRoots));
    const QString where =
        status.dropboxFolders.isEmpty()
            ? tr("your Dropbox folder (the one ~/.dropbox/info.json names, else ~/Dropbox) "
                 "and in ~/GDrive")
            : tr("%1 and in ~/GDrive").arg(homeRelativeList(status.dropboxFolders));
    return tr("Vantree looks for Apps/vantree in %1; signing in to the web application "
              "creates it.")
        .arg(where);
}

QString passwordText(const AgentStatus& status)
{
    const QString store = storeDescription(status.passwordStore);
    if (!status.passwordSet)
        return tr("Password: unknown, %1 cannot be read").arg(store);
    if (*status.passwordSet)
        return tr("Password: set, kept in %1").arg(store);
    return tr("Password: none; set one in the preferences to protect this computer");
}

QString toolTip(const AgentStatus& status)
{
    return QStringLiteral("Vantree: %1\n%2").arg(stateText(status), passwordText(status));
}

QString storeDescription(const QString& storeName)
{
    if (storeName == QLatin1String("secret-service"))
        return tr("the keyring");
    return tr("the file %1").arg(homeRelative(ls_Keychain::fileStorePath()));
}

QString homeRelative(const QString& path)
{
    const QString home = paths::homeFolder();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

} // namespace agent_status

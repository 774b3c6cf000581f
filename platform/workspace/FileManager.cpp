// Opening URLs and revealing items: the desktop's file manager over D-Bus
// (org.freedesktop.FileManager1), else the default handler of the parent folder.
#include "platform/workspace/FileManager.h"

#include "utils/PathRules.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace workspace {

namespace {

// A file manager that does not answer within this time counts as absent.
constexpr int kShowItemsTimeoutMs = 3000;

// Asks the file manager to show the items selected; false when there is no session bus or
// no file manager answers in time.
bool showItemsOverDBus(const QStringList& paths)
{
    // Without a session bus address libdbus may try X11 autolaunch, which can block.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kShowItemsTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool openUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

void revealInFileManager(const QStringList& paths)
{
    QStringList items;
    for (const QString& path : paths) {
        if (!path.isEmpty())
            items.append(QFileInfo(path).absoluteFilePath());
    }
    if (items.isEmpty() || showItemsOverDBus(items))
        return;
    QStringList parents;
    for (const QString& item : items) {
        const QString parent = paths::deletingLastPathComponent(item);
        if (!parents.contains(parent))
            parents.append(parent);
    }
    for (const QString& parent : parents)
        openUrl(QUrl::fromLocalFile(parent));
}

} // namespace workspace

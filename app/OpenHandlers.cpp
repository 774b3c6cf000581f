// zep URLs and files handed to the agent: URLs resolve in the background and reveal their
// best hit, files become links on the clipboard.
#include "app/vt_AppDelegate.h"
#include "links/LinksLog.h"
#include "links/zep_Schema.h"

#include <QClipboard>
#include <QGuiApplication>

bool vt_AppDelegate::handleOpenURL(const QString& urlText)
{
    if (!urlText.startsWith(QLatin1String("zep")))
        return false;
    // Without a screen there is no file manager to show the hit in: it is only logged.
    zep_Schema::findURL(urlText, m_headless ? zep_Schema::Reveal() : m_desktop.revealInFileManager);
    return true;
}

void vt_AppDelegate::application_openFiles(const QStringList& paths)
{
    QStringList links;
    for (const QString& path : paths) {
        const QUrl link = zep_Schema::zepURLFor(QUrl::fromLocalFile(path));
        if (link.isEmpty())
            continue;
        links << link.toString(QUrl::FullyEncoded);
        qCInfo(lcLinks, "link %s", qUtf8Printable(links.last()));
    }
    if (links.isEmpty())
        return;
    // The clipboard holds one text: the links one per line, in the order given.
    QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
}

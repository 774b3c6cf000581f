// Making file links: the components of an item and its web link on the link web service.
#include "links/LinkMaking.h"

#include "links/LinkComponents.h"
#include "links/vt_Checksum.h"
#include "utils/AgentSettings.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kFileKind = QStringLiteral("p");
const QString kFolderKind = QStringLiteral("f");
const QString kFolderChecksum = QStringLiteral("FOLDER");

// The item's path, absolute and without "." or ".." segments or a trailing separator.
QString itemPath(const QUrl& fileUrl)
{
    const QString path = fileUrl.toLocalFile();
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QUrl zeplink::zepURLFor(const QUrl& fileUrl)
{
    const QString path = itemPath(fileUrl);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QUrl();

    const QUrl itemUrl = QUrl::fromLocalFile(path);
    QStringList components;
    if (info.isDir()) {
        addComponent(kFolderKind, components);
        addComponent(QString::number(countFilesUnderFolder(itemUrl)), components);
        addComponent(kFolderChecksum, components);
    } else {
        addComponent(kFileKind, components);
        addComponent(QString::number(fileSizeInBytes(itemUrl)), components);
        addComponent(vt_Checksum::crc32(itemUrl), components);
    }
    for (const QString& component : zeplink::ancestorsAndName(path))
        addComponent(component, components);

    const QString text =
        AgentSettings::linkUrl() + QLatin1Char('/') + components.join(QLatin1Char('/'));
    const QUrl link(text, QUrl::StrictMode);
    if (!link.isValid() || link.scheme().isEmpty())
        return QUrl();
    return link;
}

void zeplink::addComponent(const QString& component, QStringList& to)
{
    to << zeplink::encodeComponent(component);
}

qint64 zeplink::countFilesUnderFolder(const QUrl& folderUrl)
{
    const QString path = folderUrl.toLocalFile();
    if (path.isEmpty())
        return 0;
    return QDir(path)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

qint64 zeplink::fileSizeInBytes(const QUrl& fileUrl)
{
    const QString path = fileUrl.toLocalFile();
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

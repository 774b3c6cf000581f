#include "platform/metadata/index/IndexSettings.h"

#include "platform/metadata/extractors/SystemFiles.h"
#include "platform/metadata/scan/SearchScope.h"
#include "utils/PathRules.h"

#include <QDir>

namespace mdindex {

bool indexEnabled()
{
    const QString setting = qEnvironmentVariable("VANTREE_INDEX").trimmed().toLower();
    return setting != QLatin1String("off") && setting != QLatin1String("0") &&
           setting != QLatin1String("false") && setting != QLatin1String("no");
}

QStringList indexRoots()
{
    const QString setting = qEnvironmentVariable("VANTREE_INDEX_ROOTS");
    if (setting.trimmed().isEmpty())
        return wholeComputerRoots();
    QStringList roots;
    for (const QString& root : setting.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString expanded = paths::expandTilde(root.trimmed());
        if (QDir::isAbsolutePath(expanded))
            roots.append(expanded);
    }
    return roots.isEmpty() ? QStringList() : scan::foldersToScan(roots);
}

QStringList wholeComputerRoots()
{
    // The builder leaves out the system trees below "/", /run with them, so the removable
    // volumes below /run are a root of their own.
    return {QStringLiteral("/"),
            QString::fromLatin1(extractors::kRemovableMediaFolder.data(),
                                qsizetype(extractors::kRemovableMediaFolder.size()))};
}

QString indexFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = paths::homeFolder() + QLatin1String("/.cache");
    return QDir::cleanPath(cache) + QLatin1String("/vantree");
}

QString databasePath()
{
    return indexFolder() + QLatin1String("/index.sqlite");
}

} // namespace mdindex

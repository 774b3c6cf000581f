#include "platform/metadata/scan/SearchScope.h"

#include "platform/workspace/MountTable.h"
#include "utils/PathRules.h"

#include <QDir>

namespace scan {

namespace {

QStringList defaultScope()
{
    QStringList folders{paths::homeFolder()};
    for (const QString& volume : workspace::mountedLocalVolumes()) {
        if (volume != QLatin1String("/"))
            folders.append(volume);
    }
    return folders;
}

bool liesInside(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return true;
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

QStringList foldersToScan(const QStringList& scope)
{
    QStringList cleaned;
    for (const QString& folder : scope.isEmpty() ? defaultScope() : scope) {
        if (!folder.isEmpty())
            cleaned.append(QDir::cleanPath(folder));
    }
    QStringList result;
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        bool covered = false;
        for (qsizetype j = 0; j < cleaned.size() && !covered; ++j) {
            if (i == j)
                continue;
            // Of two equal folders the first stays.
            covered = cleaned[i] == cleaned[j] ? j < i : liesInside(cleaned[i], cleaned[j]);
        }
        if (!covered)
            result.append(cleaned[i]);
    }
    return result;
}

} // namespace scan

#include "utils/PrivateFiles.h"

#include "BuildInfo.h"

#include <QDir>
#include <QFileInfo>

namespace paths {

QStringList privateFileCandidates(const QString& fileName)
{
    // The folder of the running executable, also when no QCoreApplication exists.
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    const QDir folder(QFileInfo(executable.canonicalFilePath()).absolutePath());
    return {folder.filePath(fileName),
            folder.filePath(QStringLiteral("../" VANTREE_PRIVATE_LIBDIR "/") + fileName)};
}

QString privateFilePath(const QString& fileName)
{
    for (const QString& candidate : privateFileCandidates(fileName)) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

} // namespace paths

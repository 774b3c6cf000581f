#include "utils/PrivateFiles.h"

#include "BuildInfo.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder of the running executable, also when no QCoreApplication exists.
QString executableFolder()
{
    const QFileInfo executable(QStringLiteral("/proc/self/exe"));
    return QFileInfo(executable.canonicalFilePath()).absolutePath();
}

} // namespace

QStringList privateFileCandidates(const QString& name)
{
    const QDir folder(executableFolder());
    return {folder.filePath(name),
            folder.filePath(QStringLiteral("../" VANTREE_PRIVATE_LIBDIR "/") + name)};
}

QString privateFilePath(const QString& name)
{
    for (const QString& candidate : privateFileCandidates(name)) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

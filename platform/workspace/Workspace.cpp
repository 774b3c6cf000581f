// The file manager's view of items: display names, hidden entries, packages, and the
// user's standard folders.
#include "platform/workspace/Workspace.h"

#include "utils/NativePaths.h"
#include "utils/OutsideFiles.h"
#include "utils/PathRules.h"

#include <QSet>
#include <QStandardPaths>

namespace workspace {

namespace {

// Folders with these extensions are shown and handled as single items (bundles).
const QSet<QString>& bundleExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("app"),           QStringLiteral("bundle"),
        QStringLiteral("framework"),     QStringLiteral("plugin"),
        QStringLiteral("kext"),          QStringLiteral("rtfd"),
        QStringLiteral("photoslibrary"), QStringLiteral("aplibrary"),
        QStringLiteral("xcodeproj"),     QStringLiteral("xcworkspace"),
        QStringLiteral("playground"),    QStringLiteral("pages"),
        QStringLiteral("numbers"),       QStringLiteral("key"),
        QStringLiteral("band"),          QStringLiteral("logicx"),
        QStringLiteral("fcpbundle"),     QStringLiteral("sparsebundle")};
    return extensions;
}

// A ".hidden" file larger than this is not a list of names.
constexpr qint64 kMaxHiddenFileSize = 1024 * 1024;

} // namespace

QString displayNameAtPath(const QString& path)
{
    return paths::lastPathComponent(path);
}

QStringList hiddenNamesInFolder(const QString& folder)
{
    // Read only when it is a regular file: a pipe or a device named ".hidden" must not
    // stall a listing.
    const outside_files::ReadResult list = outside_files::readRegularFile(
        paths::appendingPathComponent(folder, QStringLiteral(".hidden")), kMaxHiddenFileSize);
    if (list.outcome != outside_files::ReadOutcome::Read)
        return {};
    QStringList names;
    for (QByteArray line : list.bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            names.append(
                paths::fromNative(std::string_view(line.constData(), size_t(line.size()))));
    }
    return names;
}

bool isHiddenEntry(const QString& folder, const QString& name)
{
    return name.startsWith(QLatin1Char('.')) || hiddenNamesInFolder(folder).contains(name);
}

bool isPackagePath(const QString& path)
{
    const QString extension = paths::pathExtension(path).toLower();
    return !extension.isEmpty() && bundleExtensions().contains(extension) &&
           paths::isFolderAtPath(path);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString downloadsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

} // namespace workspace

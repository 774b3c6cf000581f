#include "utils/PathRules.h"

#include "utils/NativePaths.h"

#include <QDir>
#include <sys/stat.h>

namespace paths {

QString homeFolder()
{
    return QDir::homePath();
}

QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return homeFolder();
    if (path.startsWith(QLatin1String("~/")))
        return homeFolder() + path.mid(1);
    return path;
}

namespace {

// Length of the path without trailing separators (a lone "/" keeps its separator).
qsizetype trimmedLength(const QString& path)
{
    qsizetype length = path.size();
    while (length > 1 && path.at(length - 1) == QLatin1Char('/'))
        --length;
    return length;
}

} // namespace

QString lastPathComponent(const QString& path)
{
    const qsizetype length = trimmedLength(path);
    if (length == 1 && path.at(0) == QLatin1Char('/'))
        return QStringLiteral("/");
    const QString trimmed = path.left(length);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

QString deletingLastPathComponent(const QString& path)
{
    const QString trimmed = path.left(trimmedLength(path));
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return trimmed.left(slash);
}

QString appendingPathComponent(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString pathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    return name.mid(dot + 1);
}

QString deletingPathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return path;
    const QString trimmed = path.left(trimmedLength(path));
    return trimmed.left(trimmed.size() - (name.size() - dot));
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.startsWith(folder);
}

namespace {

bool statusAtPath(const QString& path, struct stat& info)
{
    const std::optional<QByteArray> native = toNative(path);
    return native && !native->isEmpty() && ::stat(native->constData(), &info) == 0;
}

} // namespace

bool existsAtPath(const QString& path)
{
    struct stat info;
    return statusAtPath(path, info);
}

bool isFolderAtPath(const QString& path)
{
    struct stat info;
    return statusAtPath(path, info) && S_ISDIR(info.st_mode);
}

} // namespace paths

#include "platform/icons/Icons.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <mutex>

// Registers the resources compiled into the static core library; outside any namespace, as
// Q_INIT_RESOURCE requires.
static void registerShippedIcons()
{
    Q_INIT_RESOURCE(vantree_icons);
}

namespace icons {

namespace {

const QLatin1String kShippedPrefix(":/vantree/icons/");

// QIcon's theme lookup keeps process-wide caches that are not safe to share between
// threads, so every use of the theme goes through this lock.
QMutex& themeMutex()
{
    static QMutex mutex;
    return mutex;
}

void ensureResources()
{
    static std::once_flag once;
    std::call_once(once, registerShippedIcons);
}

bool themeExists(const QStringList& searchPaths, const QString& theme)
{
    for (const QString& folder : searchPaths) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + theme + QLatin1String("/index.theme")))
            return true;
    }
    return false;
}

// Called with the theme lock held.
void ensureIconThemeLocked()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!QIcon::themeName().isEmpty())
        return;
    QStringList searchPaths = QIcon::themeSearchPaths();
    QStringList candidates;
    for (const QString& dataFolder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        candidates << dataFolder + QLatin1String("/icons");
    candidates << QStringLiteral("/usr/share/icons");
    for (const QString& folder : std::as_const(candidates)) {
        if (!searchPaths.contains(folder) && QFileInfo(folder).isDir())
            searchPaths << folder;
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeExists(searchPaths, QStringLiteral("Adwaita"))
                            ? QStringLiteral("Adwaita")
                            : QStringLiteral("hicolor"));
}

ThemeIconDrawer& installedDrawer()
{
    static ThemeIconDrawer drawer;
    return drawer;
}

QImage themeIcon(const QStringList& names, const QSize& size)
{
    ThemeIconDrawer drawer;
    {
        QMutexLocker lock(&themeMutex());
        drawer = installedDrawer();
    }
    return drawer ? drawer(names, size) : drawThemeIcon(names, size);
}

} // namespace

QImage drawThemeIcon(const QStringList& names, const QSize& size)
{
    QMutexLocker lock(&themeMutex());
    ensureIconThemeLocked();
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            continue;
        QImage image = icon.pixmap(size, 1.0).toImage();
        if (!image.isNull())
            return image;
    }
    return QImage();
}

void setThemeIconDrawer(ThemeIconDrawer drawer)
{
    QMutexLocker lock(&themeMutex());
    installedDrawer() = std::move(drawer);
}

namespace {

// An image the application ships, at most the size: SVG drawn to fit it, bitmaps scaled
// down to fit it and never enlarged.
QImage shippedImage(const QString& fileName, const QSize& size)
{
    ensureResources();
    const QString resource = kShippedPrefix + fileName;
    if (fileName.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(resource);
        if (!renderer.isValid())
            return QImage();
        const QSize drawn = renderer.defaultSize().scaled(size, Qt::KeepAspectRatio);
        if (drawn.isEmpty())
            return QImage();
        QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    // The format named, so that Qt's own PNG reader is used rather than every image format
    // plugin asked whether it knows the contents.
    QImageReader reader(resource, QFileInfo(fileName).suffix().toLatin1());
    const QSize stored = reader.size();
    if (!stored.isValid())
        return QImage();
    if (stored.width() > size.width() || stored.height() > size.height())
        reader.setScaledSize(stored.scaled(size, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

QString computerImageName()
{
    return QStringLiteral("computer");
}

QImage iconForPath(const QString& path, const QSize& size)
{
    if (size.isEmpty())
        return QImage();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QImage();
    if (info.isDir()) {
        const QImage themed = themeIcon({QStringLiteral("folder")}, size);
        return themed.isNull() ? shippedImage(QStringLiteral("folder.svg"), size) : themed;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    const QImage themed = themeIcon({type.iconName(), type.genericIconName()}, size);
    return themed.isNull() ? shippedImage(QStringLiteral("document.svg"), size) : themed;
}

QImage namedImage(const QString& name, const QSize& size)
{
    if (size.isEmpty() || name.isEmpty())
        return QImage();
    if (name == computerImageName()) {
        const QImage themed = themeIcon({name}, size);
        return themed.isNull() ? shippedImage(QStringLiteral("computer.svg"), size) : themed;
    }
    if (name.contains(QLatin1Char('/')))
        return QImage();
    return shippedImage(name, size);
}

void ensureIconTheme()
{
    QMutexLocker lock(&themeMutex());
    ensureIconThemeLocked();
}

} // namespace icons

#include "actions/vt_ImageUtils.h"

#include "actions/ActionsLog.h"
#include "actions/ImageEncoding.h"
#include "platform/icons/Icons.h"
#include "platform/quicklook/QuickLook.h"
#include "storage/HomeVolumes.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace {

constexpr float kMaxAspectRatio = 4;
constexpr double kIconModeBelowWidth = 300;
constexpr double kMailIconModeAboveWidth = 150;
constexpr double kMaxBitmapPixels = 25'000'000;

// A box in points as whole pixels; fractions are dropped.
QSize pixelSize(const QSizeF& size)
{
    const auto side = [](double length) {
        return length >= 1 ? int(std::min(length, double(std::numeric_limits<int>::max()))) : 0;
    };
    return QSize(side(size.width()), side(size.height()));
}

// The image on white: JPEG has no alpha, and transparent parts would otherwise turn black.
QImage flattenedOnWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

} // namespace

QString vt_ImageUtils::computerMarker()
{
    return QStringLiteral("xxxx_COMPUTER_xxxx");
}

std::optional<QByteArray> vt_ImageUtils::imageDataForPath(const QString& path, const QSizeF& ofSize,
                                                          bool makeJPEG, float quality)
{
    const QImage image = createImage(path, ofSize);
    if (image.isNull())
        return std::nullopt;
    return dataForCGImage(image, makeJPEG, quality);
}

QImage vt_ImageUtils::createImage(const QString& path, const QSizeF& ofSize)
{
    if (path == computerMarker())
        return createComputerImage(ofSize);
    // The iCloud folder is "" when it does not exist, which must not make an empty path
    // look like it.
    const QString iCloud = storage::iCloudPath();
    if (!iCloud.isEmpty() && path == iCloud)
        return createiCloudImage(ofSize);
    // The readers and the icon lookup open the item by a path Qt's file classes can use.
    const paths::ReachablePath item(path);
    if (!item.valid())
        return QImage();

    const bool mail = ofSize.width() > kMailIconModeAboveWidth && IsMavericksOrLater() &&
                      paths::pathExtension(path).startsWith(QLatin1String("eml"));
    const bool iconMode = ofSize.width() < kIconModeBelowWidth || mail;
    const quicklook::Thumbnail thumbnail =
        quicklook::thumbnailer()->thumbnailImageCreate(item.path(), ofSize, iconMode);
    if (thumbnail.damaged)
        qCInfo(lcThumbnails, "Quicklook threw exception. The file may be corrupt: %s",
               qUtf8Printable(path));

    QImage image = thumbnail.image;
    if (image.isNull())
        image = workspaceIconForPath(item.path(), ofSize);
    if (image.isNull())
        return QImage();
    const QImage resized = resizeImageIfNeededCreate(image, ofSize, kInterpolationHigh);
    return resized.isNull() ? image : resized;
}

QImage vt_ImageUtils::createComputerImage(const QSizeF& size)
{
    return createNamedImage(icons::computerImageName(), size);
}

QImage vt_ImageUtils::createiCloudImage(const QSizeF& size)
{
    return createNamedImage(QStringLiteral("icloud.png"), size);
}

QImage vt_ImageUtils::createNamedImage(const QString& name, const QSizeF& size)
{
    return icons::namedImage(name, pixelSize(size));
}

QImage vt_ImageUtils::workspaceIconForPath(const QString& path, const QSizeF& ofSize)
{
    QString item = path;
    if (item.isEmpty()) {
        qCInfo(lcThumbnails, "found bug");
        item = QStringLiteral("/");
    }
    return icons::iconForPath(item, pixelSize(ofSize));
}

QImage vt_ImageUtils::resizeImageIfNeededCreate(const QImage& image, const QSizeF& maxDimension,
                                                int interpolation)
{
    if (image.isNull())
        return QImage();
    const QImage cropped = CropImageForMaxAspectRatioCreate(image);
    const auto width = float(cropped.width());
    const auto height = float(cropped.height());
    const double boxWidth = maxDimension.width();
    const double boxHeight = maxDimension.height();
    if (!(boxWidth > 0))
        return cropped;
    if (width <= boxWidth && height <= boxHeight)
        return cropped; // never enlarged
    const float scale = std::min(float(boxWidth) / width, float(boxHeight) / height);
    const float newWidth = width * scale;
    const float newHeight = height * scale;
    if (newWidth == 0 || newHeight == 0)
        return QImage();

    qint64 bytesPerRow = 0;
    QByteArray pixels;
    std::optional<QImage> bitmap =
        MyCreateBitmapContext(qint32(newWidth), qint32(newHeight), bytesPerRow, pixels);
    if (!bitmap)
        return cropped;
    const bool smooth =
        interpolation != kInterpolationDefault && interpolation != kInterpolationNone;
    // The painter samples at most two pixels each way, so a large reduction is first
    // averaged down to about the new size, keeping the quality of the high level.
    QImage source = cropped;
    if (smooth && scale < 0.5f)
        source = cropped.scaled(int(std::ceil(newWidth)), int(std::ceil(newHeight)),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&*bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(QRectF(0, 0, newWidth, newHeight), source);
    painter.end();
    return bitmap->copy();
}

std::optional<QByteArray> vt_ImageUtils::dataForCGImage(const QImage& image, bool makeJPEG,
                                                        float quality)
{
    if (image.isNull())
        return std::nullopt;
    if (makeJPEG)
        return encodeJpeg(flattenedOnWhite(image), int(std::lround(quality * 100.0f)));
    return encodePng(image);
}

QImage CropImageForMaxAspectRatioCreate(const QImage& image)
{
    if (image.isNull())
        return QImage();
    const auto width = float(image.width());
    const auto height = float(image.height());
    if (height <= kMaxAspectRatio * width && width <= kMaxAspectRatio * height)
        return image;
    float cropWidth = width;
    float cropHeight = height;
    if (cropHeight > kMaxAspectRatio * cropWidth)
        cropHeight = kMaxAspectRatio * cropWidth;
    if (cropWidth > kMaxAspectRatio * cropHeight)
        cropWidth = kMaxAspectRatio * cropHeight;
    return image.copy(QRectF(0, 0, cropWidth, cropHeight).toAlignedRect());
}

std::optional<QImage> MyCreateBitmapContext(qint32 width, qint32 height, qint64& bitmapBytesPerRow,
                                            QByteArray& data)
{
    if (double(width) * double(height) > kMaxBitmapPixels)
        return std::nullopt;
    const qint64 roundedWidth = (qint64(width) + 3) / 4 * 4;
    bitmapBytesPerRow = roundedWidth * 4;
    const qint64 bufferSize = bitmapBytesPerRow * height + bitmapBytesPerRow + 16;
    if (width <= 0 || height <= 0 || bufferSize <= 0) {
        std::fputs("Context not created!", stderr);
        return std::nullopt;
    }
    try {
        data = QByteArray(bufferSize, '\0');
    } catch (const std::bad_alloc&) {
        std::fputs("Memory not allocated!", stderr);
        return std::nullopt;
    }
    QImage bitmap(reinterpret_cast<uchar*>(data.data()), width, height, bitmapBytesPerRow,
                  QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        data = QByteArray();
        std::fputs("Context not created!", stderr);
        return std::nullopt;
    }
    return bitmap;
}

bool IsMavericksOrLater()
{
    return true;
}

// Image rendering for thumbnails and previews: the picture of an item (its thumbnail, else
// its icon, or a stock picture for this computer and the iCloud folder), cropped so that
// neither side is more than four times the other, scaled down to fit a box and encoded as
// JPEG or PNG. Every operation is safe to call from several threads at once.
//
// Images are QImage values; a null image stands for "nothing". The operations keep their
// "Create" names although the caller has nothing to release.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <optional>

class vt_ImageUtils
{
public:
    // Interpolation levels of resizeImageIfNeededCreate.
    static constexpr int kInterpolationDefault = 0; // leaves the bitmap's default
    static constexpr int kInterpolationNone = 1;
    static constexpr int kInterpolationLow = 2;
    static constexpr int kInterpolationHigh = 3;
    static constexpr int kInterpolationMedium = 4;

    // The item path that stands for this computer.
    static QString computerMarker();

    // The encoded picture of the item in the box, or nothing.
    static std::optional<QByteArray> imageDataForPath(const QString& path, const QSizeF& ofSize,
                                                      bool makeJPEG, float quality);
    // The picture of the item in the box, or a null image.
    static QImage createImage(const QString& path, const QSizeF& ofSize);
    // The stock picture of a computer for the size.
    static QImage createComputerImage(const QSizeF& size);
    // The application's "icloud.png" for the size.
    static QImage createiCloudImage(const QSizeF& size);
    // The named image drawn for the size, neither cropped nor resized; null when no image
    // has that name.
    static QImage createNamedImage(const QString& name, const QSizeF& size);
    // The item's icon for the size; an empty path stands for "/".
    static QImage workspaceIconForPath(const QString& path, const QSizeF& ofSize);
    // The image cropped to at most 4 to 1 and scaled down to fit the box, never enlarged;
    // null when there is no image or the scale rounds a side to 0.
    static QImage resizeImageIfNeededCreate(const QImage& image, const QSizeF& maxDimension,
                                            int interpolation);
    // The image encoded as JPEG at the quality (0 to 1), or as PNG; nothing on failure.
    static std::optional<QByteArray> dataForCGImage(const QImage& image, bool makeJPEG,
                                                    float quality);
};

// The image cut to at most 4 to 1 from its first row and column (a tall image keeps its
// top, a wide one its left part); unchanged when within that ratio.
QImage CropImageForMaxAspectRatioCreate(const QImage& image);

// A 32-bit bitmap of the size to draw into: premultiplied alpha first in native-endian
// pixel words (bytes blue, green, red, alpha on little-endian machines), each row the width
// rounded up to 4 pixels, over a zero-filled buffer of rowBytes * height + rowBytes + 16
// bytes that is handed back in data and must outlive the bitmap. Nothing when width *
// height exceeds 25,000,000 or the bitmap cannot be made.
std::optional<QImage> MyCreateBitmapContext(qint32 width, qint32 height, qint64& bitmapBytesPerRow,
                                            QByteArray& data);

// True: this platform counts as current everywhere.
bool IsMavericksOrLater();

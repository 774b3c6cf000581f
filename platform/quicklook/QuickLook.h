// The thumbnail service: a picture of a file's contents that fits a box, made by the reader
// of the file's type (raster images, SVG, PDF, video, plain text), by the desktop's
// installed thumbnailer for the other types, or taken from the desktop's thumbnail cache
// when a fresh one is large enough.
//
// The service in use can be replaced (tests put a recording fake in its place).
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

namespace quicklook {

// What a thumbnail request produced: an image of at most the box, or a null image.
// damaged is set when the file claims a type the service pictures but cannot be read as
// one: truncated, corrupt, or declaring more pixels than the service decodes.
struct Thumbnail
{
    QImage image;
    bool damaged = false;
};

// A source of thumbnails. Implementations are safe to call from several threads at once.
class Thumbnailer
{
public:
    virtual ~Thumbnailer() = default;

    // A thumbnail of the file at the path of at most maxSize pixels. In icon mode the
    // picture is drawn as a document icon: on a white page with a thin border.
    virtual Thumbnail thumbnailImageCreate(const QString& path, const QSizeF& maxSize,
                                           bool iconMode) const = 0;
};

// The file readers' thumbnailer.
class FileThumbnailer final : public Thumbnailer
{
public:
    Thumbnail thumbnailImageCreate(const QString& path, const QSizeF& maxSize,
                                   bool iconMode) const override;
};

// The thumbnailer in use: a FileThumbnailer unless replaced.
std::shared_ptr<const Thumbnailer> thumbnailer();

// Replaces the thumbnailer in use; nullptr puts the file readers back.
void setThumbnailer(std::shared_ptr<const Thumbnailer> replacement);

// Most pixels any reader decodes for one thumbnail, before scaling.
inline constexpr qint64 kMaxDecodedPixels = 25'000'000;

} // namespace quicklook

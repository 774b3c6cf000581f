// The thumbnail service: a picture of a file's contents that fits a box, made by the reader
// of the file's type (raster images, SVG, PDF, video, plain text), by the desktop's
// installed thumbnailer for the other types, or taken from the desktop's thumbnail cache
// when a fresh one is large enough.
//
// The service in use can be replaced (tests put a recording fake in its place).
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeType>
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

// A file handed to the readers: open for reading from its start, the name its type is
// judged by (with its contents), and a path that opens it for the video reader.
struct OpenFile
{
    QFile& contents;
    QString name;
    QString path;
    // Whether the types no reader takes go to the installed desktop thumbnailers (a
    // process that may not start programs leaves them to its caller).
    bool runThumbnailers = true;
};

// The type the file's name and contents tell, as the readers judge it; the file is left at
// its start.
QMimeType typeOfOpenFile(QFile& contents, const QString& name);

// Whether the readers picture the type themselves; the other types go to the installed
// desktop thumbnailers.
bool picturedByReaders(const QMimeType& type);

// Whether the reader of the type opens the file by name itself (the video library), which a
// process that may read only the descriptors it is handed cannot let it do.
bool readerOpensByName(const QMimeType& type);

// A thumbnail of the open file as FileThumbnailer makes it once the file is open: from the
// cache entry when one is given and can be read, else by the reader of the file's type.
Thumbnail thumbnailOfOpenFile(const OpenFile& file, QIODevice* cacheEntry, const QSizeF& maxSize,
                              bool iconMode);

// Whether a thumbnail of maxSize can be asked for at all: a box of at least one pixel
// each way.
bool isThumbnailBox(const QSizeF& maxSize);

// The path of a fresh entry of the desktop's thumbnail cache for the file that is large
// enough for a thumbnail of maxSize, found without decoding any picture; empty when none.
QString freshCachedThumbnail(const QFileInfo& file, const QSizeF& maxSize, bool iconMode);

// The thumbnailer in use: a FileThumbnailer unless replaced.
std::shared_ptr<const Thumbnailer> thumbnailer();

// Replaces the thumbnailer in use; nullptr puts the file readers back.
void setThumbnailer(std::shared_ptr<const Thumbnailer> replacement);

// Most pixels any reader decodes for one thumbnail, before scaling.
inline constexpr qint64 kMaxDecodedPixels = 25'000'000;

} // namespace quicklook

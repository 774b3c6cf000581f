#include "platform/quicklook/VideoThumbnail.h"

#include "platform/quicklook/ThumbnailSources.h"

#include <QFile>
#include <QLibrary>
#include <cmath>
#include <libffmpegthumbnailer/videothumbnailerc.h>
#include <memory>

namespace quicklook::detail {

namespace {

// The video thumbnailer library, loaded on the first video thumbnail rather than at start:
// it brings in the whole codec stack (well over half of an idle agent's memory otherwise).
struct ThumbnailerLibrary
{
    decltype(&video_thumbnailer_create) create = nullptr;
    decltype(&video_thumbnailer_destroy) destroy = nullptr;
    decltype(&video_thumbnailer_create_image_data) createImageData = nullptr;
    decltype(&video_thumbnailer_destroy_image_data) destroyImageData = nullptr;
    decltype(&video_thumbnailer_set_size) setSize = nullptr;
    decltype(&video_thumbnailer_generate_thumbnail_to_buffer) generateToBuffer = nullptr;

    bool isLoaded() const
    {
        return create && destroy && createImageData && destroyImageData && setSize &&
               generateToBuffer;
    }
};

// Loaded once, safely from any thread; stays loaded for the life of the process. Empty
// functions when the library is missing.
const ThumbnailerLibrary& thumbnailerLibrary()
{
    static const ThumbnailerLibrary library = [] {
        ThumbnailerLibrary functions;
        QLibrary shared(QStringLiteral("ffmpegthumbnailer"), 4);
        if (!shared.load())
            return functions;
        auto resolve = [&shared](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(shared.resolve(name));
        };
        resolve(functions.create, "video_thumbnailer_create");
        resolve(functions.destroy, "video_thumbnailer_destroy");
        resolve(functions.createImageData, "video_thumbnailer_create_image_data");
        resolve(functions.destroyImageData, "video_thumbnailer_destroy_image_data");
        resolve(functions.setSize, "video_thumbnailer_set_size");
        resolve(functions.generateToBuffer, "video_thumbnailer_generate_thumbnail_to_buffer");
        return functions;
    }();
    return library;
}

struct ThumbnailerDeleter
{
    void operator()(video_thumbnailer* thumbnailer) const
    {
        thumbnailerLibrary().destroy(thumbnailer);
    }
};

struct ImageDataDeleter
{
    void operator()(image_data* data) const { thumbnailerLibrary().destroyImageData(data); }
};

} // namespace

Thumbnail videoThumbnail(const QString& path, const QSizeF& box)
{
    const ThumbnailerLibrary& library = thumbnailerLibrary();
    if (!library.isLoaded())
        return {};
    const std::unique_ptr<video_thumbnailer, ThumbnailerDeleter> thumbnailer(library.create());
    const std::unique_ptr<image_data, ImageDataDeleter> frame(library.createImageData());
    if (!thumbnailer || !frame)
        return {};
    thumbnailer->thumbnail_image_type = Rgb;
    thumbnailer->maintain_aspect_ratio = 1;
    library.setSize(thumbnailer.get(), int(std::ceil(box.width())), int(std::ceil(box.height())));
    const QByteArray fileName = QFile::encodeName(path);
    if (library.generateToBuffer(thumbnailer.get(), fileName.constData(), frame.get()) != 0)
        return {QImage(), true};
    const int width = frame->image_data_width;
    const int height = frame->image_data_height;
    if (!frame->image_data_ptr || width <= 0 || height <= 0 ||
        qint64(frame->image_data_size) != qint64(width) * height * 3)
        return {QImage(), true};
    const QImage rgb(frame->image_data_ptr, width, height, width * 3, QImage::Format_RGB888);
    const QSize fitted = fittedSize(rgb.size(), box);
    // Copied (or scaled) out of the frame buffer, which is freed on return.
    if (fitted == rgb.size())
        return {rgb.convertToFormat(QImage::Format_RGB32), false};
    return {rgb.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), false};
}

} // namespace quicklook::detail

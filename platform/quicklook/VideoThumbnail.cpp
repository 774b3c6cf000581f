#include "platform/quicklook/ThumbnailSources.h"

#include <QFile>
#include <cmath>
#include <libffmpegthumbnailer/videothumbnailerc.h>
#include <memory>

namespace quicklook::detail {

namespace {

struct ThumbnailerDeleter
{
    void operator()(video_thumbnailer* thumbnailer) const
    {
        video_thumbnailer_destroy(thumbnailer);
    }
};

struct ImageDataDeleter
{
    void operator()(image_data* data) const { video_thumbnailer_destroy_image_data(data); }
};

} // namespace

Thumbnail videoThumbnail(const QString& path, const QSizeF& box)
{
    const std::unique_ptr<video_thumbnailer, ThumbnailerDeleter> thumbnailer(
        video_thumbnailer_create());
    const std::unique_ptr<image_data, ImageDataDeleter> frame(
        video_thumbnailer_create_image_data());
    if (!thumbnailer || !frame)
        return {};
    thumbnailer->thumbnail_image_type = Rgb;
    thumbnailer->maintain_aspect_ratio = 1;
    video_thumbnailer_set_size(thumbnailer.get(), int(std::ceil(box.width())),
                               int(std::ceil(box.height())));
    const QByteArray fileName = QFile::encodeName(path);
    if (video_thumbnailer_generate_thumbnail_to_buffer(thumbnailer.get(), fileName.constData(),
                                                       frame.get()) != 0)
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

// JPEG and PNG encoding with libjpeg and libpng, so that the agent writes its pictures
// without loading Qt's image format plugins (decoders too, which stay in the preview
// workers): Qt's image writer asks every plugin whether it writes the format.
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// The image as a baseline JPEG at the quality (0 to 100); alpha is dropped, so the caller
// flattens transparent images first. None when the image is null or encoding fails.
std::optional<QByteArray> encodeJpeg(const QImage& image, int quality);

// The image as a PNG: RGBA when it has an alpha channel, else RGB. None when the image is
// null or encoding fails.
std::optional<QByteArray> encodePng(const QImage& image);

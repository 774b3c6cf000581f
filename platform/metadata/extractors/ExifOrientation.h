// How a photo is turned for showing. Qt's JPEG reader understands the EXIF orientation
// only when the tag is stored as a SHORT; cameras and editors also write it as a LONG, and
// other image tools apply it either way, so JPEG files are read here. Other formats keep
// what Qt's readers report.
#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <optional>

class QIODevice;
class QImageReader;

namespace extractors {

// The EXIF orientation (1 to 8) of the JPEG read from the device's current position (the
// start of the file): the tag of its first IFD, stored as a SHORT or a LONG. None when the
// file has no such tag or its value is out of range.
std::optional<int> jpegExifOrientation(QIODevice& device);

// The transformation that shows a picture stored with the EXIF orientation.
QImageIOHandler::Transformations transformationForOrientation(int orientation);

// The transformation that shows the reader's picture: for a JPEG its EXIF orientation (the
// reader's device is read from its start and left where it was), else what the reader
// reports.
QImageIOHandler::Transformations shownTransformation(QImageReader& reader);

// The picture as it is shown.
QImage transformedForShowing(const QImage& stored, QImageIOHandler::Transformations transformation);

} // namespace extractors

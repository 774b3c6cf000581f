// How thumbnail and preview requests name what they picture: the item path with fields
// appended to its last component as dot-separated suffixes.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <optional>

// What a thumbnail path asks for.
struct ThumbnailTarget
{
    QString itemPath; // the root folder "/" and the computer marker included
    QSizeF box;       // width and height by the box rule
    bool makeJPEG = true;
};

// Reads "<item path>.<stamp>.<width>.<height>.<format>": the format "png" gives PNG, any
// other JPEG. "/.1" followed by nine more characters names the root folder, ".0" the
// computer.
ThumbnailTarget thumbnailTargetForPath(const QString& path);

// The item a preview path names: the path without its last field, whatever it is.
QString previewItemPathForPath(const QString& path);

namespace actions {

// Box rule of thumbnail paths: the field's leading decimal number, 128 when it is not
// greater than 2 or greater than 4096.
double getDimension(const QString& field);
// Write the thumbnail or preview of the item the request's path names into the request,
// and its image bytes into outRawData (nothing when there is no picture).
void handleThumbRequest(QJsonObject& request, std::optional<QByteArray>& outRawData);
void handlePreviewRequest(QJsonObject& request, std::optional<QByteArray>& outRawData);

} // namespace actions

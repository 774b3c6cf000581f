// One line of metadata and the preview size of an item, from its metadata attributes.
#pragma once

#include <QSizeF>
#include <QString>
#include <optional>

class MDItem;

namespace search {

// One line of metadata for the item ("" when it has none).
QString extraInfoString(const QString& path);
QString extraInfoString(const MDItem* item);
// Size of the preview image made for the item: its media size fitted into 768 x 1024.
QSizeF previewSize(const QString& path);
QSizeF previewSize(const MDItem* item);
// Pixel size, else page size, of the item; 0 for what it lacks.
QSizeF mediaSize(const MDItem* item);
// The attribute as text (lists joined by ","), or nothing when the item lacks it.
std::optional<QString> mdItemString(const MDItem* item, const QString& attribute);
// The text with the formatted value appended after ", " (nothing for an empty value).
QString add(const QString& value, const QString& to, const QString& format);

} // namespace search

// Making the web link of a file or folder from its kind, size or entry count, checksum,
// ancestor names and name.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace zeplink {

// The web link of the item at the file URL, or an empty URL when nothing exists there or
// the link is not a valid URL. Its FullyEncoded text is the link exactly as built.
QUrl zepURLFor(const QUrl& fileUrl);
// Appends the percent-encoded component ("" for an empty one).
void addComponent(const QString& component, QStringList& to);
// Entries directly inside the folder, hidden ones included; 0 when it cannot be read.
qint64 countFilesUnderFolder(const QUrl& folderUrl);
// The item's size in bytes; 0 when it cannot be read.
qint64 fileSizeInBytes(const QUrl& fileUrl);

} // namespace zeplink

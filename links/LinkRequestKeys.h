// Keys of the link request parsed from a zep URL and of the candidate records scored
// against it.
#pragma once

#include <QString>

namespace zeplink::keys {

// Link request.
inline const QString dir = QStringLiteral("dir");
inline const QString numFiles = QStringLiteral("num_files");
inline const QString size = QStringLiteral("size");
inline const QString crc32 = QStringLiteral("crc32");
inline const QString fileName = QStringLiteral("file_name");
inline const QString parent = QStringLiteral("parent");
inline const QString grandParent = QStringLiteral("grand_parent");
inline const QString greatGrandParent = QStringLiteral("great_grand_parent");

// Candidate record (dir and size as above).
inline const QString path = QStringLiteral("path");
inline const QString url = QStringLiteral("url");
inline const QString modDate = QStringLiteral("mod_date");
inline const QString display = QStringLiteral("display");
inline const QString score = QStringLiteral("score");

} // namespace zeplink::keys

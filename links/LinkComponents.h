// The pieces a file link is made of and read back from: the percent-encoding of one
// component, the components of an absolute path (the first being "/"), the ancestors and
// name a link keeps, and the components of a zep URL.
#pragma once

#include <QString>
#include <QStringList>

namespace zeplink {

// The component percent-encoded for a URL path: ASCII letters and digits and
// ! $ & ' ( ) * + , - . / : = _ ~ @ stay, every other character becomes "%XX" (upper-case
// hexadecimal) per byte of its UTF-8 form.
QString encodeComponent(const QString& component);

// The components of an absolute path: "/" first, then every non-empty segment
// ("/Users/me/a.txt" gives /, Users, me, a.txt; "/" alone gives /).
QStringList pathComponents(const QString& path);

// Up to three ancestors of the item at the absolute path, the farthest first, then its name
// ("/Users/me/a.txt" gives /, Users, me, a.txt; "/a.txt" gives /, a.txt).
QStringList ancestorsAndName(const QString& path);

// The path components of a zep URL, percent-decoded, the first being "/": the number, the
// checksum, the ancestors and the name. Components are taken by position, so an empty
// checksum stays an empty component, and the two empty segments that a root ancestor
// leaves after the checksum ("...///Users/me/a.txt") read back as the component "/".
QStringList zepUrlComponents(const QString& encodedPath);

// The leading integer of the text, as a link's number reads: optional spaces and sign, then
// digits; 0 when there are none.
qint64 integerValue(const QString& text);

} // namespace zeplink

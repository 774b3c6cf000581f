// The text content of a plain-text file as UTF-8: the first bytes up to a limit, read as
// UTF-8, or converted from ISO-8859-1 when they are not valid UTF-8.
#pragma once

#include <QByteArray>
#include <optional>

namespace extractors {

// The most text content read from one file.
inline constexpr qint64 kTextContentLimit = 10 * 1024 * 1024;

std::optional<QByteArray> plainTextContent(const QByteArray& nativePath, bool followLinks);

} // namespace extractors

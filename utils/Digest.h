// Digests of texts.
#pragma once

#include <QString>

namespace digest {

// 64 lower-case hexadecimal digits of the SHA-256 digest of the text's UTF-8 bytes.
QString sha256Hex(const QString& text);

} // namespace digest

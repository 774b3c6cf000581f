// URL-safe Base64 (RFC 4648 alphabet with "-" and "_"), the encoding of every payload the
// agent exchanges with the request server.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Bytes to URL-safe Base64 text, padded with "=" to a multiple of 4 characters.
QString base64Encoding_URL_SAFE(const QByteArray& bytes);

// URL-safe Base64 text to bytes. ASCII whitespace and "=" are skipped wherever they stand;
// any other character outside the alphabet, non-ASCII text or a lone final character gives
// nothing.
std::optional<QByteArray> dataWithBase64EncodedString_URL_SAFE(const QString& text);

#include "platform/metadata/extractors/TextContent.h"

#include "platform/metadata/extractors/FileReading.h"

#include <QString>
#include <utf8proc.h>

namespace extractors {

namespace {

// True when the bytes are UTF-8, allowing a sequence cut short at the very end.
bool isUtf8(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const utf8proc_uint8_t*>(bytes.constData());
    const auto size = static_cast<utf8proc_ssize_t>(bytes.size());
    utf8proc_ssize_t offset = 0;
    while (offset < size) {
        if (data[offset] < 0x80) {
            ++offset;
            continue;
        }
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(data + offset, size - offset, &codePoint);
        if (length <= 0 || codePoint < 0)
            return size - offset < 4 && bytes.size() >= kTextContentLimit;
        offset += length;
    }
    return true;
}

} // namespace

std::optional<QByteArray> plainTextContent(const QByteArray& nativePath, bool followLinks)
{
    std::optional<QByteArray> bytes = readRegularFile(nativePath, followLinks, kTextContentLimit);
    if (!bytes || isUtf8(*bytes))
        return bytes;
    return QString::fromLatin1(*bytes).toUtf8();
}

} // namespace extractors

// The payloads of each kind of job, written and read the same way by the agent and the
// worker. Readers of replies check what they read against what was asked: a worker that
// answers more than that is answering wrongly, and its reply is refused.
#pragma once

#include "platform/metadata/extractors/PdfDocument.h"
#include "platform/quicklook/QuickLook.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <optional>

namespace preview {

struct ThumbnailRequest
{
    QSizeF box;
    bool iconMode = false;
    bool withCacheEntry = false; // a second descriptor: the cache entry of the thumbnail
    QString name;                // the item's file name, which with its contents tells its type
};

QByteArray encodeThumbnailRequest(const ThumbnailRequest& request);
std::optional<ThumbnailRequest> decodeThumbnailRequest(const QByteArray& payload);

// The picture as raw premultiplied ARGB pixels, rows without padding.
QByteArray encodeThumbnailReply(const quicklook::Thumbnail& thumbnail);
// None when the payload is malformed or its picture is larger than the box.
std::optional<quicklook::Thumbnail> decodeThumbnailReply(const QByteArray& payload,
                                                         const QSizeF& box);

QByteArray encodePdfFactsReply(const std::optional<extractors::PdfFacts>& facts);
// False when the payload is malformed; else facts holds what it says (none for no PDF).
bool decodePdfFactsReply(const QByteArray& payload, std::optional<extractors::PdfFacts>& facts);

QByteArray encodePdfTextRequest(qint64 maxBytes);
std::optional<qint64> decodePdfTextRequest(const QByteArray& payload);
// The text itself; a reply longer than maxBytes is refused.
std::optional<QByteArray> decodePdfTextReply(const QByteArray& payload, qint64 maxBytes);

QByteArray encodeKeywordsReply(const QStringList& keywords);
std::optional<QStringList> decodeKeywordsReply(const QByteArray& payload);

struct ThemeIconRequest
{
    QStringList names;
    QSize size;
};
QByteArray encodeThemeIconRequest(const ThemeIconRequest& request);
std::optional<ThemeIconRequest> decodeThemeIconRequest(const QByteArray& payload);
// A theme icon is answered as a thumbnail whose box is the icon's size.

QByteArray encodeImageSizeReply(const std::optional<QSize>& size);
// False when the payload is malformed; else size holds what it says (none for no image).
bool decodeImageSizeReply(const QByteArray& payload, std::optional<QSize>& size);

} // namespace preview

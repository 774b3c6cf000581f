#include "preview/WorkerJobs.h"

#include "platform/icons/Icons.h"
#include "platform/metadata/extractors/ImageSize.h"
#include "platform/metadata/extractors/PdfDocument.h"
#include "platform/metadata/extractors/PhotoKeywords.h"
#include "platform/quicklook/QuickLook.h"
#include "preview/PreviewMessages.h"
#include "preview/PreviewProtocol.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QMimeDatabase>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace preview::worker {

namespace {

// The descriptors a request lent the worker, closed when the request is answered.
struct LentDescriptors
{
    std::vector<int> fds;
    ~LentDescriptors()
    {
        for (const int fd : fds)
            ::close(fd);
    }
};

// Reads a whole request: its header with the descriptors that came with it, then its
// payload. False when the agent has gone or the request breaks the protocol.
bool readRequest(int socket, Header& header, QByteArray& payload, LentDescriptors& lent)
{
    char bytes[kHeaderSize];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        iovec part = {bytes + filled, sizeof bytes - filled};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
        msghdr envelope = {};
        envelope.msg_iov = &part;
        envelope.msg_iovlen = 1;
        envelope.msg_control = control;
        envelope.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(socket, &envelope, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        for (cmsghdr* entry = CMSG_FIRSTHDR(&envelope); entry;
             entry = CMSG_NXTHDR(&envelope, entry)) {
            if (entry->cmsg_level != SOL_SOCKET || entry->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (entry->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(entry) + i * sizeof(int), sizeof fd);
                lent.fds.push_back(fd);
            }
        }
        if (envelope.msg_flags & MSG_CTRUNC)
            return false;
        filled += size_t(got);
    }
    const std::optional<Header> decoded = decodeHeader(bytes, kMaxRequestPayload);
    // Every job but a theme icon reads a file.
    if (!decoded || lent.fds.size() > size_t(kMaxDescriptors) ||
        lent.fds.empty() != (decoded->kind == JobKind::ThemeIcon))
        return false;
    header = *decoded;
    payload = QByteArray(qsizetype(header.payloadSize), Qt::Uninitialized);
    qsizetype at = 0;
    while (at < payload.size()) {
        const ssize_t got = ::read(socket, payload.data() + at, size_t(payload.size() - at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
    }
    return true;
}

// With VANTREE_PREVIEW_TEST_FAULTS=1, a file whose first bytes hold a marker makes the
// worker abort or spin, as a decoder that crashes or hangs would.
void actOnTestMarkers(int fd)
{
    static const bool enabled = qEnvironmentVariable("VANTREE_PREVIEW_TEST_FAULTS") == "1";
    if (!enabled)
        return;
    QByteArray head(4096, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, head.data(), size_t(head.size()), 0);
    head.truncate(std::max<ssize_t>(got, 0));
    if (head.contains("VANTREE-TEST-CRASH"))
        std::abort();
    if (head.contains("VANTREE-TEST-HANG")) {
        for (volatile bool spinning = true; spinning;) {
        }
    }
}

// The reply to a request, or none when its payload is malformed.
std::optional<QByteArray> answer(const Header& header, const QByteArray& payload,
                                 const std::vector<int>& fds)
{
    if (header.kind == JobKind::ThemeIcon) {
        const std::optional<ThemeIconRequest> request = decodeThemeIconRequest(payload);
        if (!request)
            return std::nullopt;
        return encodeThumbnailReply({icons::drawThemeIcon(request->names, request->size), false});
    }
    actOnTestMarkers(fds.front());
    QFile file;
    if (!file.open(fds.front(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    switch (header.kind) {
    case JobKind::Thumbnail: {
        const std::optional<ThumbnailRequest> request = decodeThumbnailRequest(payload);
        if (!request || request->withCacheEntry != (fds.size() == 2))
            return std::nullopt;
        QFile cacheEntry;
        if (request->withCacheEntry &&
            !cacheEntry.open(fds.back(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return std::nullopt;
        // The installed thumbnailers are the agent's to run: this process may not start
        // programs.
        const quicklook::OpenFile open = {
            file, request->name, QStringLiteral("/proc/self/fd/%1").arg(fds.front()), false};
        return encodeThumbnailReply(
            quicklook::thumbnailOfOpenFile(open, request->withCacheEntry ? &cacheEntry : nullptr,
                                           request->box, request->iconMode));
    }
    case JobKind::PdfFacts:
        return payload.isEmpty()
                   ? std::optional(encodePdfFactsReply(extractors::readPdfFacts(file)))
                   : std::nullopt;
    case JobKind::PdfText: {
        const std::optional<qint64> maxBytes = decodePdfTextRequest(payload);
        if (!maxBytes)
            return std::nullopt;
        return PayloadWriter().add(extractors::readPdfText(file, *maxBytes)).bytes();
    }
    case JobKind::PhotoKeywords:
        return payload.isEmpty()
                   ? std::optional(encodeKeywordsReply(extractors::photoKeywordsOfFile(file)))
                   : std::nullopt;
    case JobKind::ImageSize:
        return payload.isEmpty()
                   ? std::optional(encodeImageSizeReply(extractors::imagePixelSize(file)))
                   : std::nullopt;
    case JobKind::ThemeIcon:
        break;
    }
    return std::nullopt;
}

void ignoreMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

void prepareReaders()
{
    // Every image format plugin, loaded by asking each for a reader; some complain about the
    // empty data they are shown, which is no news.
    const QtMessageHandler previous = qInstallMessageHandler(ignoreMessage);
    QByteArray nothing;
    QBuffer empty(&nothing);
    empty.open(QIODevice::ReadOnly);
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        QImageReader reader(&empty, format);
        reader.canRead();
    }
    qInstallMessageHandler(previous);
    extractors::initializePhotoMetadata();
    icons::ensureIconTheme();
    icons::drawThemeIcon({QStringLiteral("folder")}, QSize(16, 16));
    QMimeDatabase().mimeTypeForFileNameAndData(QStringLiteral("a.png"), QByteArray("\x89PNG"));
    QFontDatabase::families();
}

int serve(int socket)
{
    for (;;) {
        Header header;
        QByteArray payload;
        LentDescriptors lent;
        if (!readRequest(socket, header, payload, lent))
            return 0;
        const std::optional<QByteArray> reply = answer(header, payload, lent.fds);
        if (!reply || reply->size() > qsizetype(kMaxReplyPayload))
            return 1;
        if (!sendMessage(socket, {header.kind, quint32(reply->size())}, *reply))
            return 0;
    }
}

} // namespace preview::worker

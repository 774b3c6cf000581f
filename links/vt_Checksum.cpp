#include "links/vt_Checksum.h"

#include "utils/PageBuffer.h"

#include <QFile>
#include <QFileInfo>
#include <isa-l/crc.h>

namespace {

constexpr qint64 kChunkSize = 1024 * 1024;

} // namespace

QString vt_Checksum::crc32(const QUrl& fileUrl)
{
    const QString path = fileUrl.toLocalFile();
    // Only regular files: opening a FIFO would block, and a device may never end.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QString();

    const PageBuffer chunk(kChunkSize);
    quint32 crc = 0;
    while (true) {
        const qint64 count = file.read(chunk.data(), kChunkSize);
        // A read error would leave a checksum of part of the file: no checksum instead.
        if (count < 0)
            return QString();
        if (count > 0)
            crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(chunk.data()),
                                  quint64(count));
        if (count < kChunkSize)
            break;
    }
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

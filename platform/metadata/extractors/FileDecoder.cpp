#include "platform/metadata/extractors/FileDecoder.h"

#include <QMutex>

namespace extractors {

namespace {

QMutex& decoderMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<const FileDecoder>& installedDecoder()
{
    static std::shared_ptr<const FileDecoder> installed;
    return installed;
}

} // namespace

std::shared_ptr<const FileDecoder> fileDecoder()
{
    QMutexLocker lock(&decoderMutex());
    return installedDecoder();
}

void setFileDecoder(std::shared_ptr<const FileDecoder> decoder)
{
    QMutexLocker lock(&decoderMutex());
    installedDecoder() = std::move(decoder);
}

} // namespace extractors

// The keywords of a photo, read with exiv2.
#include "platform/documents/module/PhotoKeywordReading.h"

#include <QStringDecoder>
#include <exiv2/exiv2.hpp>
#include <mutex>

namespace documents::module {

namespace {

// IPTC text carries no reliable charset: UTF-8 when it is valid, ISO-8859-1 otherwise.
QString iptcText(const std::string& bytes)
{
    const QByteArray data = QByteArray::fromStdString(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(data);
    return decoder.hasError() ? QString::fromLatin1(data) : text;
}

void addKeyword(QStringList& keywords, const QString& keyword)
{
    const QString trimmed = keyword.trimmed();
    if (!trimmed.isEmpty() && !keywords.contains(trimmed))
        keywords.append(trimmed);
}

} // namespace

void initializePhotoMetadata()
{
    static std::once_flag initialized;
    std::call_once(initialized, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

QStringList photoKeywords(const QByteArray& contents)
{
    initializePhotoMetadata();
    QStringList keywords;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(contents.constData()), long(contents.size()));
        if (!image.get())
            return keywords;
        image->readMetadata();
        const Exiv2::XmpData& xmp = image->xmpData();
        const auto subject = xmp.findKey(Exiv2::XmpKey("Xmp.dc.subject"));
        if (subject != xmp.end()) {
            for (long i = 0; i < subject->count(); ++i)
                addKeyword(keywords, QString::fromStdString(subject->toString(i)));
        }
        const Exiv2::IptcData& iptc = image->iptcData();
        for (const Exiv2::Iptcdatum& datum : iptc) {
            if (datum.key() == "Iptc.Application2.Keywords")
                addKeyword(keywords, iptcText(datum.toString()));
        }
    } catch (const std::exception&) {
        keywords.clear();
    }
    return keywords;
}

} // namespace documents::module

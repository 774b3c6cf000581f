// The messages between the agent and its preview workers: what either side accepts of the
// other, since the agent must never trust a size or a picture a worker sends.
#include "preview/PreviewProtocol.h"

#include "preview/PreviewMessages.h"

#include <gtest/gtest.h>

using namespace preview;

namespace {

QByteArray headerBytes(const char* magic, quint16 version, quint8 kind, quint8 reserved,
                       quint32 size)
{
    QByteArray bytes(magic, 4);
    bytes.append(char(version >> 8)).append(char(version & 0xff));
    bytes.append(char(kind)).append(char(reserved));
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((size >> shift) & 0xff));
    return bytes;
}

QImage gradient(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(x * 10, y * 10, 128, 255));
    }
    return image;
}

} // namespace

TEST(PreviewProtocol, HeadersAreAcceptedOnlyWhenEveryFieldIsValid)
{
    const Header written{JobKind::PdfText, 1234};
    const std::optional<Header> read = decodeHeader(encodeHeader(written).constData(), 2000);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, JobKind::PdfText);
    EXPECT_EQ(read->payloadSize, 1234u);

    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"at the limit", headerBytes("VTPV", 1, 1, 0, 2000), true},
        {"over the limit", headerBytes("VTPV", 1, 1, 0, 2001), false},
        {"four gigabytes", headerBytes("VTPV", 1, 1, 0, 0xffffffffu), false},
        {"wrong magic", headerBytes("VTPX", 1, 1, 0, 10), false},
        {"other version", headerBytes("VTPV", 2, 1, 0, 10), false},
        {"kind zero", headerBytes("VTPV", 1, 0, 0, 10), false},
        {"unknown kind", headerBytes("VTPV", 1, 7, 0, 10), false},
        {"reserved byte set", headerBytes("VTPV", 1, 1, 1, 10), false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(decodeHeader(test.bytes.constData(), 2000).has_value(), test.accepted)
            << test.name;
}

TEST(PreviewProtocol, APayloadReaderNeverReadsBeyondTheEnd)
{
    // A bytes field that claims more than the payload holds.
    QByteArray payload = PayloadWriter().add(quint32(1000)).bytes() + "abc";
    PayloadReader reader(payload);
    EXPECT_TRUE(reader.readBytes().isEmpty());
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.readUInt32(), 0u);

    // Trailing bytes are no valid payload either.
    payload = PayloadWriter().add(qint64(5)).bytes() + "x";
    PayloadReader trailing(payload);
    EXPECT_EQ(trailing.readInt64(), 5);
    EXPECT_TRUE(trailing.ok());
    EXPECT_FALSE(trailing.atEnd());
}

TEST(PreviewProtocol, PicturesComeBackPixelForPixel)
{
    const quicklook::Thumbnail sent{gradient(QSize(20, 10)), false};
    const std::optional<quicklook::Thumbnail> received =
        decodeThumbnailReply(encodeThumbnailReply(sent), QSizeF(20, 30));
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->damaged);
    EXPECT_EQ(received->image, sent.image);

    const std::optional<quicklook::Thumbnail> damaged =
        decodeThumbnailReply(encodeThumbnailReply({QImage(), true}), QSizeF(20, 30));
    ASSERT_TRUE(damaged);
    EXPECT_TRUE(damaged->damaged);
    EXPECT_TRUE(damaged->image.isNull());
}

TEST(PreviewProtocol, PictureRepliesThatDoNotFitTheRequestAreRefused)
{
    const auto reply = [](quint32 width, quint32 height, qsizetype pixelBytes) {
        return PayloadWriter()
            .add(false)
            .add(width)
            .add(height)
            .add(QByteArray(pixelBytes, '\x7f'))
            .bytes();
    };
    struct Case
    {
        const char* name;
        QByteArray payload;
        bool accepted;
    };
    const Case cases[] = {
        {"fits", reply(40, 30, 40 * 30 * 4), true},
        {"wider than the box", reply(41, 30, 41 * 30 * 4), false},
        {"taller than the box", reply(40, 31, 40 * 31 * 4), false},
        {"fewer pixels than it declares", reply(40, 30, 40 * 30 * 4 - 1), false},
        {"more pixels than it declares", reply(40, 30, 40 * 30 * 4 + 4), false},
        {"pixels without a size", reply(0, 0, 16), false},
        {"a byte after the pixels", reply(40, 30, 40 * 30 * 4) + "x", false},
        {"cut short", reply(40, 30, 40 * 30 * 4).left(20), false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(decodeThumbnailReply(test.payload, QSizeF(40, 30)).has_value(), test.accepted)
            << test.name;
}

TEST(PreviewProtocol, PropertyRepliesAreCheckedAgainstTheRequest)
{
    EXPECT_EQ(decodePdfTextReply(PayloadWriter().add(QByteArray("12345")).bytes(), 5),
              QByteArray("12345"));
    EXPECT_FALSE(decodePdfTextReply(PayloadWriter().add(QByteArray("123456")).bytes(), 5));

    // A keyword count far beyond what the payload holds ends at the payload's end.
    EXPECT_FALSE(decodeKeywordsReply(PayloadWriter().add(quint32(0x7fffffff)).bytes()));
    EXPECT_EQ(decodeKeywordsReply(encodeKeywordsReply({"a", "b c"})), QStringList({"a", "b c"}));

    extractors::PdfFacts facts;
    facts.pageCount = 3;
    facts.firstPageSize = QSizeF(612, 792);
    facts.keywords = {"x"};
    std::optional<extractors::PdfFacts> read;
    ASSERT_TRUE(decodePdfFactsReply(encodePdfFactsReply(facts), read));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pageCount, 3);
    EXPECT_EQ(read->firstPageSize, QSizeF(612, 792));
    EXPECT_EQ(read->keywords, QStringList({"x"}));
    EXPECT_FALSE(decodePdfFactsReply(
        PayloadWriter().add(true).add(qint64(-1)).add(1.0).add(1.0).add(quint32(0)).bytes(), read));

    std::optional<QSize> size;
    EXPECT_TRUE(decodeImageSizeReply(encodeImageSizeReply(std::nullopt), size));
    EXPECT_FALSE(size);
    EXPECT_FALSE(decodeImageSizeReply(
        PayloadWriter().add(true).add(quint32(0)).add(quint32(5)).bytes(), size));
}

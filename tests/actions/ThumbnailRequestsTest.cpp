#include "actions/ThumbnailRequests.h"

#include "actions/vt_ImageUtils.h"
#include "service/vt_Searcher.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TempHome.h"
#include "utils/Base64.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(ThumbnailRequests, BoxRule)
{
    struct Case
    {
        const char* field;
        double side;
    };
    const Case cases[] = {{"0", 128},    {"2", 128},     {"abc", 128},    {"", 128},
                          {"5000", 128}, {"-64", 128},   {"4096.5", 128}, {"1e999", 128},
                          {"3", 3},      {"4096", 4096}, {"100px", 100},  {"2.5", 2.5},
                          {" 64", 64},   {"1e3", 1000},  {"+300", 300},   {".5e1", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(vt_Searcher::getDimension(QString::fromUtf8(c.field)), c.side);
    }
}

TEST(ThumbnailRequests, ThumbnailPathsNameTheItemBoxAndFormat)
{
    struct Case
    {
        const char* path;
        QString item;
        QSizeF box;
        bool jpeg;
    };
    const QString computer = vt_ImageUtils::computerMarker();
    const Case cases[] = {
        {"/Users/me/pic.jpg.1400000000.256.192.png", "/Users/me/pic.jpg", {256, 192}, false},
        {"/Users/me/README.1400000000.128.128.jpg", "/Users/me/README", {128, 128}, true},
        {"/.1400000000.64.64.jpg", "/", {64, 64}, true},
        {".0.128.128.png", computer, {128, 128}, false},
        {"/.0.128.128.jpg", "/.0", {128, 128}, true},
        {"/.2400000000.64.64.jpg", "/.2400000000", {64, 64}, true},    // stamp not from 1
        {"/.14000000000.64.64.jpg", "/.14000000000", {64, 64}, true},  // 13 characters
        {"/a/b.c.1400000000.128.128.PNG", "/a/b.c", {128, 128}, true}, // case-sensitive
        {"/a/b.1400000000.128.128.jpeg", "/a/b", {128, 128}, true},
        {"/a/b.1400000000.abc.5000.png", "/a/b", {128, 128}, false},
        {"/a/b.1400000000.100px.3.png", "/a/b", {100, 3}, false},
        {"/a/b", "/a/b", {128, 128}, true}, // no fields at all
        {"", "", {128, 128}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ThumbnailTarget target = thumbnailTargetForPath(QString::fromUtf8(c.path));
        EXPECT_EQ(target.itemPath, c.item);
        EXPECT_EQ(target.box, c.box);
        EXPECT_EQ(target.makeJPEG, c.jpeg);
    }
}

TEST(ThumbnailRequests, PreviewPathsDropTheirLastFieldOnly)
{
    struct Case
    {
        const char* path;
        const char* item;
    };
    const Case cases[] = {
        {"/Users/me/report.pdf.jpg", "/Users/me/report.pdf"},
        {"/Users/me/report.pdf", "/Users/me/report"},
        {".0.jpg", ".0"},                         // not the computer
        {"/.1400000000.jpg", "/.1400000000"},     // not the root folder
        {"/Users/me/README", "/Users/me/README"}, // nothing to drop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(previewItemPathForPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.item));
    }
}

class ThumbnailRequestTest : public ::testing::Test
{
protected:
    // Runs the request through the handler; answers the result and the raw data.
    std::pair<QJsonObject, std::optional<QByteArray>> handle(const QString& type,
                                                             const QString& path)
    {
        QJsonObject request{{QStringLiteral("request_type"), type}, {QStringLiteral("path"), path}};
        vt_Searcher operation;
        if (type == QLatin1String("thumb"))
            operation.handleThumbRequest(request);
        else
            operation.handlePreviewRequest(request);
        return {request, operation.outRawData()};
    }

    TempHome home;
    QString photo =
        home.writeFile(QStringLiteral("photo.jpg"),
                       fixtures::encoded(fixtures::solidImage(QSize(1600, 1200), Qt::red), "jpeg"));
};

TEST_F(ThumbnailRequestTest, AnswersWithTheImageInBothForms)
{
    struct Case
    {
        const char* type;
        QString path;
        const char* key;
        QByteArray signature;
        QSize size;
    };
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    const QByteArray jpeg = QByteArray::fromHex("ffd8ff");
    const Case cases[] = {
        {"thumb", photo + QStringLiteral(".1400000000.400.300.png"), "thumb", png, {400, 300}},
        {"thumb", photo + QStringLiteral(".1400000000.320.320.jpg"), "thumb", jpeg, {320, 240}},
        {"preview", photo + QStringLiteral(".jpg"), "preview", jpeg, {768, 576}},
        {"thumb", QStringLiteral(".0.128.128.png"), "thumb", png, {}},
        {"thumb", QStringLiteral("/.1400000000.64.64.jpg"), "thumb", jpeg, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto [result, raw] = handle(QLatin1String(c.type), c.path);
        ASSERT_TRUE(raw);
        EXPECT_TRUE(raw->startsWith(c.signature));
        EXPECT_EQ(result.value(QLatin1String(c.key)).toString(), base64Encoding_URL_SAFE(*raw));
        EXPECT_EQ(result.value(QStringLiteral("path")).toString(), c.path);
        const QImage image = QImage::fromData(*raw);
        EXPECT_FALSE(image.isNull());
        if (c.size.isValid()) {
            EXPECT_EQ(image.size(), c.size);
        }
    }
}

TEST_F(ThumbnailRequestTest, AnItemThatCannotBePicturedGetsNoImageKey)
{
    const QString gone = home.file(QStringLiteral("gone.jpg"));
    const std::pair<const char*, QString> requests[] = {
        {"thumb", gone + QStringLiteral(".1400000000.128.128.jpg")},
        {"preview", gone + QStringLiteral(".jpg")}};
    for (const auto& [type, path] : requests) {
        SCOPED_TRACE(type);
        const auto [result, raw] = handle(QLatin1String(type), path);
        EXPECT_FALSE(raw);
        EXPECT_EQ(result.keys(),
                  (QStringList{QStringLiteral("path"), QStringLiteral("request_type")}));
    }
}

} // namespace

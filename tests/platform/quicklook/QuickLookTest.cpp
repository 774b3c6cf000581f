#include "platform/quicklook/QuickLook.h"

#include "platform/quicklook/DrawingFile.h"
#include "tests/support/Gzip.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TempHome.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using quicklook::Thumbnail;

class QuickLookTest : public ::testing::Test
{
protected:
    Thumbnail thumbnail(const QString& path, const QSizeF& box, bool iconMode = false) const
    {
        return quicklook::FileThumbnailer().thumbnailImageCreate(path, box, iconMode);
    }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        return fixtures::writeFile(folder, name, bytes);
    }

    TempHome home;
    QString folder = home.makeFolder(QStringLiteral("files"));
};

struct FormatCase
{
    const char* format;
    const char* extension;
};

class RasterFormatTest : public QuickLookTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(RasterFormatTest, ShrinksIntoTheBoxKeepingThePicture)
{
    const FormatCase& c = GetParam();
    const QByteArray bytes =
        fixtures::encoded(fixtures::solidImage(QSize(400, 300), Qt::red), c.format);
    ASSERT_FALSE(bytes.isEmpty()) << "no writer for " << c.format;
    const Thumbnail result = thumbnail(
        write(QStringLiteral("photo.") + QLatin1String(c.extension), bytes), QSizeF(128, 128));
    ASSERT_FALSE(result.image.isNull());
    EXPECT_FALSE(result.damaged);
    EXPECT_EQ(result.image.size(), QSize(128, 96));
    EXPECT_TRUE(fixtures::isNear(result.image.pixel(64, 48), Qt::red));
}

INSTANTIATE_TEST_SUITE_P(Formats, RasterFormatTest,
                         ::testing::Values(FormatCase{"jpeg", "jpg"}, FormatCase{"png", "png"},
                                           FormatCase{"gif", "gif"}, FormatCase{"bmp", "bmp"},
                                           FormatCase{"webp", "webp"}, FormatCase{"tiff", "tif"}));

TEST_F(QuickLookTest, SmallImagesAreNotEnlargedAndContentDecidesTheFormat)
{
    // A PNG under a JPEG name is read as what it is.
    const QString path =
        write(QStringLiteral("small.jpg"),
              fixtures::encoded(fixtures::solidImage(QSize(60, 40), Qt::green), "png"));
    const Thumbnail result = thumbnail(path, QSizeF(128, 128));
    EXPECT_EQ(result.image.size(), QSize(60, 40));
}

TEST_F(QuickLookTest, DataAfterTheEndOfAJpegIsNoDamage)
{
    // As in photos that carry a video or maker data after the image.
    const QByteArray jpeg =
        fixtures::encoded(fixtures::solidImage(QSize(400, 300), Qt::red), "jpeg");
    const Thumbnail result = thumbnail(
        write(QStringLiteral("motion.jpg"), jpeg + QByteArray(5000, 'v')), QSizeF(128, 128));
    EXPECT_FALSE(result.damaged);
    EXPECT_EQ(result.image.size(), QSize(128, 96));
}

TEST_F(QuickLookTest, ExifOrientationTurnsThePictureWithinTheBox)
{
    // Stored 400x200 with its left part red; orientation 6 shows it turned clockwise, 200
    // wide and 400 high, red at the top.
    const QByteArray stored =
        fixtures::encoded(fixtures::twoToneImage(QSize(400, 200), Qt::Horizontal, 200), "jpeg");
    const QString path =
        write(QStringLiteral("turned.jpg"), fixtures::jpegWithOrientation(stored, 6));
    const Thumbnail result = thumbnail(path, QSizeF(128, 96));
    ASSERT_FALSE(result.image.isNull());
    EXPECT_EQ(result.image.size(), QSize(48, 96));
    EXPECT_TRUE(fixtures::isNear(result.image.pixel(24, 5), Qt::red));
    EXPECT_TRUE(fixtures::isNear(result.image.pixel(24, 90), Qt::blue));
}

TEST_F(QuickLookTest, ExifOrientationStoredAsALongIsAppliedToo)
{
    // Stored 400x200, its left half red.
    const QByteArray stored =
        fixtures::encoded(fixtures::twoToneImage(QSize(400, 200), Qt::Horizontal, 200), "jpeg");
    using fixtures::OrientationTag;
    const struct
    {
        const char* label;
        int orientation;
        OrientationTag tag;
        QSize shown;
        QPoint red; // where the stored left half is shown
        QPoint blue;
    } cases[] = {
        {"LONG 6: turned clockwise", 6, OrientationTag::LongLittleEndian, QSize(48, 96),
         QPoint(24, 5), QPoint(24, 90)},
        {"big-endian LONG 6", 6, OrientationTag::LongBigEndian, QSize(48, 96), QPoint(24, 5),
         QPoint(24, 90)},
        {"LONG 8: turned anticlockwise", 8, OrientationTag::LongLittleEndian, QSize(48, 96),
         QPoint(24, 90), QPoint(24, 5)},
        {"SHORT 8", 8, OrientationTag::ShortLittleEndian, QSize(48, 96), QPoint(24, 90),
         QPoint(24, 5)},
        {"LONG 3: upside down", 3, OrientationTag::LongLittleEndian, QSize(128, 64),
         QPoint(120, 32), QPoint(5, 32)},
        {"LONG 9: out of range, as stored", 9, OrientationTag::LongLittleEndian, QSize(128, 64),
         QPoint(5, 32), QPoint(120, 32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = write(QStringLiteral("turned.jpg"),
                                   fixtures::jpegWithOrientation(stored, c.orientation, c.tag));
        const Thumbnail result = thumbnail(path, QSizeF(128, 96));
        ASSERT_FALSE(result.image.isNull());
        EXPECT_EQ(result.image.size(), c.shown);
        EXPECT_TRUE(fixtures::isNear(result.image.pixel(c.red), Qt::red));
        EXPECT_TRUE(fixtures::isNear(result.image.pixel(c.blue), Qt::blue));
    }
}

TEST_F(QuickLookTest, DocumentsAndDrawingsFillTheBox)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QSizeF box;
        QSize expected;
        QColor color;
    };
    const QByteArray drawing("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 50 25'>"
                             "<rect width='50' height='25' fill='#0000ff'/></svg>");
    const Case cases[] = {
        {"wide.pdf", fixtures::pdfPage(QSizeF(200, 100), Qt::red), QSizeF(128, 128), QSize(128, 64),
         Qt::red},
        {"a4.pdf", fixtures::pdfPage(QSizeF(595, 842), Qt::green), QSizeF(768, 1024),
         QSize(724, 1024), Qt::green},
        {"drawing.svg", drawing, QSizeF(128, 128), QSize(128, 64), Qt::blue},
        {"drawing.svgz", gzipped(drawing), QSizeF(128, 128), QSize(128, 64), Qt::blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Thumbnail result = thumbnail(write(QLatin1String(c.name), c.bytes), c.box);
        ASSERT_FALSE(result.image.isNull());
        EXPECT_NEAR(result.image.width(), c.expected.width(), 1);
        EXPECT_NEAR(result.image.height(), c.expected.height(), 1);
        EXPECT_TRUE(fixtures::isNear(
            result.image.pixel(result.image.width() / 2, result.image.height() / 2), c.color));
    }
}

TEST_F(QuickLookTest, IconModeDrawsThePictureOnABorderedPage)
{
    const QString path =
        write(QStringLiteral("photo.png"),
              fixtures::encoded(fixtures::solidImage(QSize(400, 300), Qt::red), "png"));
    const Thumbnail plain = thumbnail(path, QSizeF(128, 128), false);
    const Thumbnail icon = thumbnail(path, QSizeF(128, 128), true);
    ASSERT_FALSE(plain.image.isNull());
    ASSERT_FALSE(icon.image.isNull());
    EXPECT_TRUE(fixtures::isNear(plain.image.pixel(0, 0), Qt::red));

    const QImage& page = icon.image;
    EXPECT_LE(page.width(), 128);
    EXPECT_LE(page.height(), 128);
    EXPECT_TRUE(fixtures::isNear(page.pixel(0, 0), QColor(0x9a, 0x9a, 0x9a), 8)); // border
    EXPECT_TRUE(fixtures::isNear(page.pixel(1, 1), Qt::white, 8));                // margin
    EXPECT_TRUE(fixtures::isNear(page.pixel(page.width() / 2, page.height() / 2), Qt::red));
}

TEST_F(QuickLookTest, DamagedFilesGiveNoThumbnail)
{
    const QByteArray jpeg = fixtures::encoded(fixtures::noiseImage(QSize(300, 200)), "jpeg");
    const QByteArray png = fixtures::encoded(fixtures::noiseImage(QSize(300, 200)), "png");
    const QByteArray pdf = fixtures::pdfPage(QSizeF(200, 100), Qt::red);
    QByteArray garbledPng = png;
    for (qsizetype i = png.size() / 3; i < png.size() / 3 + 64; ++i)
        garbledPng[i] = char(i * 37);
    QByteArray garbage(4000, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char(i * 37 + 11);

    const QByteArray drawing("<svg xmlns='http://www.w3.org/2000/svg' width='50' height='25'>"
                             "<rect width='50' height='25' fill='#0000ff'/></svg>");
    // A comment that inflates beyond what a compressed drawing may inflate to.
    const QByteArray padded = drawing.chopped(6) + "<!--" +
                              QByteArray(quicklook::detail::kMaxInflatedDrawing, ' ') + "--></svg>";

    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated.jpg", jpeg.left(jpeg.size() / 2)},
        {"corrupt.jpg", jpeg.left(200) + garbage},
        {"huge.jpg", fixtures::jpegDeclaring(
                         fixtures::encoded(fixtures::solidImage(QSize(64, 64), Qt::red), "jpeg"),
                         QSize(65000, 65000))},
        {"truncated.png", png.left(png.size() / 2)},
        {"corrupt.png", garbledPng},
        {"huge.png", fixtures::pngDeclaring(QSize(30000, 30000))},
        {"truncated.pdf", pdf.left(pdf.size() / 2)},
        {"corrupt.pdf", QByteArray("%PDF-1.4\n") + garbage},
        {"corrupt.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='"},
        {"bomb.svgz", gzipped(padded)},
        {"twice.svgz", gzipped(gzipped(drawing))},
        {"truncated.svgz", gzipped(drawing).chopped(10)},
        {"corrupt.mp4", garbage},
        {"text.jpg", "just some text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Thumbnail result = thumbnail(write(QLatin1String(c.name), c.bytes), QSizeF(256, 192));
        EXPECT_TRUE(result.image.isNull());
        EXPECT_TRUE(result.damaged);
    }
}

TEST_F(QuickLookTest, ItemsWithoutPicturableContentGiveNothing)
{
    const QString fifo = QDir(folder).filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString paths[] = {
        folder,                                            // a folder
        QDir(folder).filePath(QStringLiteral("gone.png")), // nothing there
        fifo,                                              // reading it would block
        write(QStringLiteral("data.zip"), "PK\x03\x04"),   // a type without a reader
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const Thumbnail result = thumbnail(path, QSizeF(128, 128));
        EXPECT_TRUE(result.image.isNull());
        EXPECT_FALSE(result.damaged);
    }
}

TEST_F(QuickLookTest, FreshCachedThumbnailsAreUsedWhenLargeEnough)
{
    const QString path =
        write(QStringLiteral("photo.png"),
              fixtures::encoded(fixtures::solidImage(QSize(800, 600), Qt::red), "png"));
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
    const qint64 mtime = QFileInfo(path).lastModified().toSecsSinceEpoch();

    struct Case
    {
        const char* label;
        const char* folder;
        QSize size;
        QByteArray uri;
        qint64 mtime;
        QColor expected;
    };
    const Case cases[] = {
        {"fresh and large enough", "large", QSize(256, 192), uri, mtime, Qt::green},
        {"modified since", "large", QSize(256, 192), uri, mtime - 1, Qt::red},
        {"another file's", "large", QSize(256, 192), uri + "x", mtime, Qt::red},
        {"too small", "normal", QSize(128, 96), uri, mtime, Qt::red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString cacheFolder =
            home.makeFolder(QStringLiteral(".cache/thumbnails/") + QLatin1String(c.folder));
        QImage cached = fixtures::solidImage(c.size, Qt::green);
        cached.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(c.uri));
        cached.setText(QStringLiteral("Thumb::MTime"), QString::number(c.mtime));
        const QString cachedPath =
            fixtures::writeFile(cacheFolder, name, fixtures::encoded(cached, "png"));

        const Thumbnail result = thumbnail(path, QSizeF(256, 192));
        ASSERT_EQ(result.image.size(), QSize(256, 192));
        EXPECT_TRUE(fixtures::isNear(result.image.pixel(128, 96), c.expected));
        QFile::remove(cachedPath);
    }
}

// Cache entries as GNOME's thumbnail factory and tumbler write them: named after the file's
// URI as GLib escapes it, with the modification time possibly carrying a fraction.
TEST_F(QuickLookTest, CacheEntriesWrittenByTheDesktopAreFound)
{
    const QString cacheFolder = home.makeFolder(QStringLiteral(".cache/thumbnails/large"));
    const QByteArray folderUri = "file://" + QFile::encodeName(folder);
    ASSERT_EQ(QUrl::toPercentEncoding(QString::fromUtf8(folderUri), "/:"), folderUri)
        << "the test folder's path needs no escaping";
    const struct
    {
        const char* name;
        const char* escaped; // as g_filename_to_uri writes it
        const char* mtimeSuffix;
        QColor expected;
    } cases[] = {
        {"semi;colon [1].png", "semi%3Bcolon%20%5B1%5D.png", "", Qt::green},
        {"R\xC3\xA9sum\xC3\xA9 #2 100%{x}.png", "R%C3%A9sum%C3%A9%20%232%20100%25%7Bx%7D.png", "",
         Qt::green},
        {"keep!$&'()*+,=:@~_-.png", "keep!$&'()*+,=:@~_-.png", "", Qt::green},
        // tumbler's modification times: whole seconds decide.
        {"fraction.png", "fraction.png", ".678854", Qt::green},
        {"not a time.png", "not%20a%20time.png", "x", Qt::red},
        {"two points.png", "two%20points.png", ".5.5", Qt::red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            write(QString::fromUtf8(c.name),
                  fixtures::encoded(fixtures::solidImage(QSize(800, 600), Qt::red), "png"));
        const QByteArray uri = folderUri + '/' + c.escaped;
        QImage cached = fixtures::solidImage(QSize(256, 192), Qt::green);
        cached.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
        cached.setText(QStringLiteral("Thumb::MTime"),
                       QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()) +
                           QLatin1String(c.mtimeSuffix));
        fixtures::writeFile(
            cacheFolder,
            QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
                QStringLiteral(".png"),
            fixtures::encoded(cached, "png"));

        const Thumbnail result = thumbnail(path, QSizeF(256, 192));
        ASSERT_EQ(result.image.size(), QSize(256, 192));
        EXPECT_TRUE(fixtures::isNear(result.image.pixel(128, 96), c.expected));
    }
}

TEST_F(QuickLookTest, ConcurrentCallsEachGetTheirOwnPicture)
{
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    std::vector<QString> paths;
    for (int i = 0; i < 4; ++i) {
        const QImage image = fixtures::solidImage(QSize(640, 480), colors[i]);
        paths.push_back(write(QStringLiteral("a%1.jpg").arg(i), fixtures::encoded(image, "jpeg")));
        paths.push_back(write(QStringLiteral("b%1.png").arg(i), fixtures::encoded(image, "png")));
        paths.push_back(write(QStringLiteral("c%1.pdf").arg(i),
                              fixtures::pdfPage(QSizeF(320, 240), colors[i])));
    }
    std::vector<std::future<bool>> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.push_back(std::async(std::launch::async, [&, worker] {
            bool allRight = true;
            for (int round = 0; round < 3; ++round) {
                for (size_t i = 0; i < paths.size(); ++i) {
                    const QImage image =
                        thumbnail(paths[(i + worker) % paths.size()], QSizeF(160, 120)).image;
                    const QColor& expected = colors[((i + worker) % paths.size()) / 3];
                    allRight = allRight && image.size() == QSize(160, 120) &&
                               fixtures::isNear(image.pixel(80, 60), expected);
                }
            }
            return allRight;
        }));
    }
    for (auto& worker : workers)
        EXPECT_TRUE(worker.get());
}

} // namespace

#include "actions/vt_ImageUtils.h"
#include "platform/quicklook/QuickLook.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QImageReader>
#include <QMutex>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records what the image rendering asks the thumbnail service for, and answers with a
// fixed thumbnail.
class RecordingThumbnailer : public quicklook::Thumbnailer
{
public:
    struct Call
    {
        QString path;
        QSizeF maxSize;
        bool iconMode;
    };

    explicit RecordingThumbnailer(quicklook::Thumbnail answer) : m_answer(std::move(answer)) {}

    quicklook::Thumbnail thumbnailImageCreate(const QString& path, const QSizeF& maxSize,
                                              bool iconMode) const override
    {
        QMutexLocker lock(&m_mutex);
        m_calls.push_back({path, maxSize, iconMode});
        return m_answer;
    }

    std::vector<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    quicklook::Thumbnail m_answer;
    mutable QMutex m_mutex;
    mutable std::vector<Call> m_calls;
};

// Puts a thumbnailer in place for one test.
class ThumbnailerInPlace
{
public:
    explicit ThumbnailerInPlace(std::shared_ptr<const quicklook::Thumbnailer> thumbnailer)
    {
        quicklook::setThumbnailer(std::move(thumbnailer));
    }
    ~ThumbnailerInPlace() { quicklook::setThumbnailer(nullptr); }
};

QImage decoded(const QByteArray& bytes)
{
    return QImage::fromData(bytes);
}

// --- Cropping and scaling ------------------------------------------------------------------

struct ResizeCase
{
    QSize image;
    Qt::Orientation splitAlong; // the image is red up to `split`, blue after it
    int split;
    QSizeF box;
    QSize expected;
    QColor farEnd; // colour at the right (wide) or bottom (tall) end of the result
};

class ResizeTest : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(ResizeTest, CropsToFourToOneThenFitsTheBoxWithoutEnlarging)
{
    const ResizeCase& c = GetParam();
    const QImage source = fixtures::twoToneImage(c.image, c.splitAlong, c.split);
    const QImage result =
        vt_ImageUtils::resizeImageIfNeededCreate(source, c.box, vt_ImageUtils::kInterpolationHigh);
    ASSERT_EQ(result.size(), c.expected);
    EXPECT_TRUE(fixtures::isNear(result.pixel(0, 0), Qt::red));
    const QPoint farEnd = c.splitAlong == Qt::Horizontal
                              ? QPoint(result.width() - 1, result.height() / 2)
                              : QPoint(result.width() / 2, result.height() - 1);
    EXPECT_TRUE(fixtures::isNear(result.pixel(farEnd), c.farEnd));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ResizeTest,
    ::testing::Values(
        // Wide: the left 400 by 100 is kept (all red), then scaled by 0.32.
        ResizeCase{{1000, 100}, Qt::Horizontal, 400, {128, 128}, {128, 32}, Qt::red},
        // Tall: the top 100 by 400 is kept.
        ResizeCase{{100, 1000}, Qt::Vertical, 400, {128, 128}, {32, 128}, Qt::red},
        // Exactly 4 to 1: not cropped, its blue right half stays.
        ResizeCase{{400, 100}, Qt::Horizontal, 200, {128, 128}, {128, 32}, Qt::blue},
        // Never enlarged.
        ResizeCase{{60, 40}, Qt::Horizontal, 30, {128, 128}, {60, 40}, Qt::blue},
        ResizeCase{{300, 200}, Qt::Horizontal, 150, {768, 1024}, {300, 200}, Qt::blue},
        ResizeCase{{1600, 1200}, Qt::Horizontal, 800, {768, 1024}, {768, 576}, Qt::blue},
        // A large reduction keeps both parts.
        ResizeCase{{4000, 3000}, Qt::Vertical, 1500, {256, 192}, {256, 192}, Qt::blue}));

TEST(ImageUtils, NothingInGivesNothingOut)
{
    EXPECT_TRUE(CropImageForMaxAspectRatioCreate(QImage()).isNull());
    EXPECT_TRUE(vt_ImageUtils::resizeImageIfNeededCreate(QImage(), QSizeF(128, 128), 3).isNull());
    EXPECT_FALSE(vt_ImageUtils::dataForCGImage(QImage(), true, 0.5f));
}

// --- The bitmap ----------------------------------------------------------------------------

TEST(ImageUtils, BitmapRowsAreRoundedUpToFourPixels)
{
    struct Case
    {
        qint32 width;
        qint32 height;
        qint64 rowBytes;
    };
    for (const Case& c : {Case{1, 1, 16}, Case{4, 3, 16}, Case{5, 2, 32}, Case{128, 32, 512},
                          Case{5000, 5000, 20000}}) {
        SCOPED_TRACE(c.width);
        qint64 rowBytes = 0;
        QByteArray data;
        std::optional<QImage> bitmap = MyCreateBitmapContext(c.width, c.height, rowBytes, data);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(rowBytes, c.rowBytes);
        EXPECT_EQ(bitmap->bytesPerLine(), c.rowBytes);
        EXPECT_EQ(data.size(), c.rowBytes * c.height + c.rowBytes + 16);
        EXPECT_EQ(data.count('\0'), data.size());
        EXPECT_EQ(bitmap->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(bitmap->constBits(), reinterpret_cast<const uchar*>(data.constData()));
    }
}

TEST(ImageUtils, BitmapPixelsLieBlueGreenRedAlphaInMemory)
{
    qint64 rowBytes = 0;
    QByteArray data;
    std::optional<QImage> bitmap = MyCreateBitmapContext(2, 2, rowBytes, data);
    ASSERT_TRUE(bitmap);
    bitmap->setPixel(1, 1, qRgba(10, 20, 30, 255));
    const char* pixel = data.constData() + rowBytes + 4;
    EXPECT_EQ(QByteArray(pixel, 4), QByteArray::fromHex("1e140aff"));
}

TEST(ImageUtils, NoBitmapBeyondTwentyFiveMillionPixels)
{
    qint64 rowBytes = 0;
    QByteArray data;
    EXPECT_FALSE(MyCreateBitmapContext(5001, 5000, rowBytes, data));
    EXPECT_FALSE(MyCreateBitmapContext(25'000'001, 1, rowBytes, data));
    EXPECT_FALSE(MyCreateBitmapContext(65536, 65536, rowBytes, data)); // overflows 32 bits
    EXPECT_FALSE(MyCreateBitmapContext(0, 10, rowBytes, data));
    EXPECT_TRUE(data.isEmpty());
}

// --- Encoding ------------------------------------------------------------------------------

TEST(ImageUtils, EncodesJpegAtTheQualityAndPng)
{
    const QImage image = fixtures::noiseImage(QSize(64, 48));
    const std::optional<QByteArray> low = vt_ImageUtils::dataForCGImage(image, true, 0.2f);
    const std::optional<QByteArray> high = vt_ImageUtils::dataForCGImage(image, true, 0.9f);
    const std::optional<QByteArray> png = vt_ImageUtils::dataForCGImage(image, false, 0.2f);
    ASSERT_TRUE(low && high && png);
    EXPECT_TRUE(low->startsWith(QByteArray::fromHex("ffd8ff")));
    EXPECT_TRUE(png->startsWith(QByteArray::fromHex("89504e470d0a1a0a")));
    EXPECT_LT(low->size(), high->size());
    EXPECT_EQ(decoded(*low).size(), QSize(64, 48));
    // PNG is lossless.
    EXPECT_EQ(decoded(*png).convertToFormat(QImage::Format_RGB32), image);
    // The bytes are exactly what was written, not the buffer's capacity.
    EXPECT_LT(png->capacity(), qsizetype(64 * 48 * 4));
}

TEST(ImageUtils, TransparentPartsOfAJpegComeOutWhite)
{
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const std::optional<QByteArray> jpeg = vt_ImageUtils::dataForCGImage(icon, true, 0.64f);
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(fixtures::isNear(decoded(*jpeg).pixel(16, 16), Qt::white, 4));
}

// --- Making the picture of an item --------------------------------------------------------

struct IconModeCase
{
    double width;
    const char* name;
    bool iconMode;
};

class IconModeTest : public ::testing::TestWithParam<IconModeCase>
{
};

TEST_P(IconModeTest, AsksForIconModeBelow300AndForMail)
{
    const IconModeCase& c = GetParam();
    const auto thumbnailer = std::make_shared<RecordingThumbnailer>(
        quicklook::Thumbnail{fixtures::solidImage(QSize(32, 32), Qt::red), false});
    const ThumbnailerInPlace inPlace(thumbnailer);
    const QString path = QStringLiteral("/data/") + QLatin1String(c.name);
    const QImage image = vt_ImageUtils::createImage(path, QSizeF(c.width, c.width));
    EXPECT_EQ(image.size(), QSize(32, 32));
    const std::vector<RecordingThumbnailer::Call> calls = thumbnailer->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, path);
    EXPECT_EQ(calls[0].maxSize, QSizeF(c.width, c.width));
    EXPECT_EQ(calls[0].iconMode, c.iconMode);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, IconModeTest,
    ::testing::Values(IconModeCase{128, "a.jpg", true}, IconModeCase{299, "a.jpg", true},
                      IconModeCase{300, "a.jpg", false}, IconModeCase{768, "a.jpg", false},
                      IconModeCase{150, "a.eml", true}, IconModeCase{300, "a.eml", true},
                      IconModeCase{768, "a.emlx", true}, IconModeCase{768, "a.EML", false},
                      IconModeCase{768, "eml", false}));

TEST(ImageUtils, ADamagedFileIsLoggedAndShownByItsIcon)
{
    TempHome home;
    const QString path = home.writeFile(QStringLiteral("broken.png"), "not a picture");
    const auto thumbnailer =
        std::make_shared<RecordingThumbnailer>(quicklook::Thumbnail{QImage(), true});
    const ThumbnailerInPlace inPlace(thumbnailer);
    const LogCapture log;
    const QImage image = vt_ImageUtils::createImage(path, QSizeF(128, 128));
    EXPECT_EQ(
        log.count(QStringLiteral("Quicklook threw exception. The file may be corrupt: ") + path),
        1);
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), 128);
    EXPECT_LE(image.height(), 128);
}

TEST(ImageUtils, ThePictureOfAPhotoFitsTheBox)
{
    TempHome home;
    const QString path =
        home.writeFile(QStringLiteral("photo.jpg"),
                       fixtures::encoded(fixtures::solidImage(QSize(1600, 1200), Qt::red), "jpeg"));
    const std::optional<QByteArray> preview =
        vt_ImageUtils::imageDataForPath(path, QSizeF(768, 1024), true, 0.64f);
    ASSERT_TRUE(preview);
    const QImage image = decoded(*preview);
    EXPECT_EQ(image.size(), QSize(768, 576));
    EXPECT_TRUE(fixtures::isNear(image.pixel(384, 288), Qt::red));
}

TEST(ImageUtils, StockPicturesAndIconsFitTheirBoxUncropped)
{
    TempHome home;
    struct Case
    {
        const char* label;
        QString path;
        QSizeF box;
    };
    const Case cases[] = {
        {"computer", vt_ImageUtils::computerMarker(), QSizeF(64, 64)},
        {"computer, wide box", vt_ImageUtils::computerMarker(), QSizeF(512, 128)},
        {"root folder", QStringLiteral("/"), QSizeF(128, 128)},
        {"a file without a picture", home.writeFile(QStringLiteral("notes.txt"), "x"),
         QSizeF(256, 192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QImage image = vt_ImageUtils::createImage(c.path, c.box);
        ASSERT_FALSE(image.isNull());
        EXPECT_LE(image.width(), c.box.width());
        EXPECT_LE(image.height(), c.box.height());
        EXPECT_GE(std::max(image.width(), image.height()), 32);
    }
}

TEST(ImageUtils, IconsAndStockPicturesCanBeMadeOnSeveralThreadsAtOnce)
{
    TempHome home;
    const QStringList paths = {vt_ImageUtils::computerMarker(), QStringLiteral("/"),
                               home.writeFile(QStringLiteral("notes.txt"), "x"),
                               home.makeFolder(QStringLiteral("Documents"))};
    std::vector<std::future<bool>> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.push_back(std::async(std::launch::async, [&paths, worker] {
            bool allMade = true;
            for (int round = 0; round < 10; ++round) {
                const QString& path = paths.at((round + worker) % paths.size());
                allMade = allMade && !vt_ImageUtils::createImage(path, QSizeF(96, 96)).isNull();
            }
            return allMade;
        }));
    }
    for (auto& worker : workers)
        EXPECT_TRUE(worker.get());
}

TEST(ImageUtils, TheICloudFolderGetsTheShippedPicture)
{
    TempHome home;
    const QString iCloud = home.makeFolder(QStringLiteral("Library/Mobile Documents"));
    const QImage shipped = vt_ImageUtils::createiCloudImage(QSizeF(128, 128));
    ASSERT_FALSE(shipped.isNull());
    EXPECT_EQ(vt_ImageUtils::createImage(iCloud, QSizeF(128, 128)), shipped);
    EXPECT_TRUE(
        vt_ImageUtils::createNamedImage(QStringLiteral("nothing.png"), QSizeF(64, 64)).isNull());
}

TEST(ImageUtils, AnEmptyPathIsTheRootFolderNeverTheICloudPicture)
{
    TempHome home; // no iCloud folder: its path is ""
    const LogCapture log;
    const QImage image = vt_ImageUtils::createImage(QString(), QSizeF(128, 128));
    EXPECT_EQ(log.count(QStringLiteral("found bug")), 1);
    EXPECT_EQ(image, vt_ImageUtils::workspaceIconForPath(QStringLiteral("/"), QSizeF(128, 128)));
}

TEST(ImageUtils, AMissingItemCannotBePictured)
{
    TempHome home;
    EXPECT_FALSE(vt_ImageUtils::imageDataForPath(home.file(QStringLiteral("gone.jpg")),
                                                 QSizeF(128, 128), true, 0.54f));
}

} // namespace

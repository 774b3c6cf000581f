#include "platform/quicklook/TextThumbnail.h"

#include "platform/quicklook/QuickLook.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using quicklook::Thumbnail;

// Dark pixels of the image's rows from top to bottom (excluded) and columns from left to
// right (excluded).
int darkPixels(const QImage& image, int top, int bottom, int left = 0, int right = -1)
{
    if (right < 0)
        right = image.width();
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            count += qGray(image.pixel(x, y)) < 160;
    }
    return count;
}

class TextThumbnailTest : public ::testing::Test
{
protected:
    Thumbnail picture(const QByteArray& text, const QSizeF& box = QSizeF(300, 400)) const
    {
        QFile file(fixtures::writeFile(folder, QStringLiteral("notes.txt"), text));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return quicklook::detail::textThumbnail(file, box);
    }

    TempHome home;
    QString folder = home.makeFolder(QStringLiteral("files"));
};

TEST_F(TextThumbnailTest, DrawsTheFirstLinesDarkOnAWhitePage)
{
    const Thumbnail result = picture("int main()\n{\n    return 0;\n}\n");
    ASSERT_FALSE(result.image.isNull());
    EXPECT_FALSE(result.damaged);
    const QImage& image = result.image;
    EXPECT_EQ(image.size(), QSize(300, 400));
    // Four short lines: ink near the top left, none below them or on the right.
    EXPECT_GT(darkPixels(image, 0, image.height() / 8, 0, image.width() / 2), 20);
    EXPECT_EQ(darkPixels(image, image.height() / 4, image.height()), 0);
    EXPECT_EQ(darkPixels(image, 0, image.height(), image.width() / 2), 0);
    EXPECT_TRUE(fixtures::isNear(image.pixel(image.width() - 1, image.height() - 1), Qt::white, 0));
}

// The column right of the last dark pixel of the image.
int inkEnd(const QImage& image)
{
    for (int x = image.width(); x > 0; --x) {
        if (darkPixels(image, 0, image.height(), x - 1, x) > 0)
            return x;
    }
    return 0;
}

TEST_F(TextThumbnailTest, GivesEveryCharacterTheSameWidth)
{
    // Forty narrow letters reach as far as forty wide ones, within one character's cell
    // (the page is 80 characters and margins wide).
    const QSizeF box(768, 1024);
    const int narrow = inkEnd(picture(QByteArray(40, 'i'), box).image);
    const int wide = inkEnd(picture(QByteArray(40, 'M'), box).image);
    ASSERT_GT(wide, 0);
    EXPECT_LT(std::abs(wide - narrow), 768 / 80);
}

struct PageCase
{
    const char* name;
    QSizeF box;
    QSize page;
};

class TextPageTest : public TextThumbnailTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(TextPageTest, StandsUprightInTheBox)
{
    EXPECT_EQ(picture("text\n", GetParam().box).image.size(), GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, TextPageTest,
    ::testing::Values(PageCase{"upright", QSizeF(768, 1024), QSize(768, 1024)},
                      PageCase{"square", QSizeF(128, 128), QSize(96, 128)},
                      PageCase{"wide", QSizeF(256, 192), QSize(144, 192)},
                      PageCase{"fractions", QSizeF(100.7, 200.9), QSize(100, 200)}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

struct SameCase
{
    const char* name;
    QByteArray text;
    QByteArray drawnAs; // the text whose picture it must equal
};

class TextSameAsTest : public TextThumbnailTest, public ::testing::WithParamInterface<SameCase>
{
};

TEST_P(TextSameAsTest, DrawsTheTextAs)
{
    const SameCase& c = GetParam();
    const QImage image = picture(c.text).image;
    const QImage expected = picture(c.drawnAs).image;
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image, expected);
}

QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int line = 1; line <= count; ++line)
        text += "line " + QByteArray::number(line) + "\n";
    return text;
}

// Lines of 110 bytes.
QByteArray longLines(int count)
{
    return QByteArray(QByteArray(109, 'a') + '\n').repeated(count);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextSameAsTest,
    ::testing::Values(SameCase{"tabsExpanded", "\tx\nab\tc\n", "        x\nab      c\n"},
                      SameCase{"windowsLineEnds", "one\r\ntwo\r\n", "one\ntwo\n"},
                      SameCase{"longLinesCut", QByteArray(500, 'W'), QByteArray(80, 'W')},
                      SameCase{"fortyLinesAtMost", numberedLines(1000), numberedLines(40)},
                      // Only the first 4 KiB are read, which end inside the 38th line here, in the
                      // middle of a character: that is left out rather than shown as a broken one.
                      SameCase{"readToTheCap",
                               longLines(37) + QByteArray(25, 'a') + "\xc3\xa9" + longLines(3),
                               longLines(37) + QByteArray(25, 'a')},
                      SameCase{"invalidUtf8AsReplacement",
                               "a\xff"
                               "b\xc3(\n",
                               "a\xef\xbf\xbd"
                               "b\xef\xbf\xbd(\n"}),
    [](const ::testing::TestParamInfo<SameCase>& info) { return std::string(info.param.name); });

TEST_F(TextThumbnailTest, EmptyAndBinaryFilesStillGetAPage)
{
    const QImage empty = picture(QByteArray()).image;
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(darkPixels(empty, 0, empty.height()), 0);

    QByteArray garbage;
    for (int index = 0; index < 8192; ++index)
        garbage += char((index * 7919) % 256);
    const QImage binary = picture(garbage).image;
    ASSERT_FALSE(binary.isNull());
    EXPECT_GT(darkPixels(binary, 0, binary.height()), 0);
}

struct KindCase
{
    const char* name;
    const char* file;
    QByteArray contents;
    bool textPicture;
};

class TextKindTest : public TextThumbnailTest, public ::testing::WithParamInterface<KindCase>
{
};

// Through the thumbnail service: plain text and source code are pictured, markup that
// only looks like text is not.
TEST_P(TextKindTest, PicturesPlainTextAndSourceOnly)
{
    const KindCase& c = GetParam();
    const Thumbnail result = quicklook::FileThumbnailer().thumbnailImageCreate(
        fixtures::writeFile(folder, QLatin1String(c.file), c.contents), QSizeF(96, 128), false);
    EXPECT_EQ(!result.image.isNull(), c.textPicture);
    EXPECT_FALSE(result.damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TextKindTest,
    ::testing::Values(KindCase{"plainText", "notes.txt", "hello\n", true},
                      KindCase{"cSource", "main.c", "int main(void) { return 0; }\n", true},
                      KindCase{"shellScript", "run.sh", "#!/bin/sh\necho hi\n", true},
                      KindCase{"json", "data.json", "{\"a\": 1}\n", true},
                      KindCase{"html", "page.html", "<html><body>hi</body></html>\n", false},
                      KindCase{"xml", "data.xml", "<?xml version=\"1.0\"?><a/>\n", false}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

} // namespace

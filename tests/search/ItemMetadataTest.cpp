#include "platform/metadata/MDAttributes.h"
#include "service/vt_Searcher.h"
#include "tests/search/FakeMetadataItem.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QVariantMap pixels(double width, double height)
{
    return {{QLatin1String(md::kMDItemPixelWidth), width},
            {QLatin1String(md::kMDItemPixelHeight), height}};
}

struct MetadataCase
{
    const char* name;
    QVariantMap attributes;
    const char* extraInfo;
    QSizeF preview;
};

class ItemMetadataTest : public ::testing::TestWithParam<MetadataCase>
{
};

TEST_P(ItemMetadataTest, ExtraInformationAndPreviewSize)
{
    const FakeMetadataItem item(GetParam().attributes);
    EXPECT_EQ(vt_Searcher::extraInfoString(&item), QString::fromUtf8(GetParam().extraInfo));
    EXPECT_EQ(vt_Searcher::previewSize(&item), GetParam().preview);
}

QVariantMap with(QVariantMap attributes, const char* name, const QVariant& value)
{
    attributes.insert(QLatin1String(name), value);
    return attributes;
}

INSTANTIATE_TEST_SUITE_P(
    Polishing, ItemMetadataTest,
    ::testing::Values(
        MetadataCase{"ImageWithKeywords",
                     with(pixels(640, 480), md::kMDItemKeywords, QStringList{"a", "b"}),
                     "640 x 480 , keywords: a,b", QSizeF(640, 480)},
        MetadataCase{"ImageAlone", pixels(640, 480), "640 x 480 ", QSizeF(640, 480)},
        MetadataCase{"Landscape", pixels(4000, 3000), "4000 x 3000 ", QSizeF(768, 576)},
        MetadataCase{"Portrait", pixels(3000, 4000), "3000 x 4000 ", QSizeF(768, 1024)},
        MetadataCase{"Tall", pixels(500, 2000), "500 x 2000 ", QSizeF(256, 1024)},
        // 1070 * (768 / 1070) rounds below 768: the binding side must still be 768.
        MetadataCase{"WidthBindsExactly", pixels(1070, 500), "1070 x 500 ",
                     QSizeF(768, 500 * 768.0 / 1070)},
        MetadataCase{"FourPageDocument",
                     {{QLatin1String(md::kMDItemPageWidth), 612.0},
                      {QLatin1String(md::kMDItemPageHeight), 792.0},
                      {QLatin1String(md::kMDItemNumberOfPages), qint64(4)}},
                     "612 x 792 , 4 pages",
                     QSizeF(612, 792)},
        // A damaged document's page can be wider than any int.
        MetadataCase{"PageWiderThanAnyInt",
                     {{QLatin1String(md::kMDItemPageWidth), 99999999999.0},
                      {QLatin1String(md::kMDItemPageHeight), 1.0}},
                     "99999999999 x 1 ",
                     QSizeF(768, 768 / 99999999999.0)},
        MetadataCase{"PixelSizeWinsOverPageSize",
                     with(pixels(100, 50), md::kMDItemPageWidth, 612.0), "100 x 50 ",
                     QSizeF(100, 50)},
        MetadataCase{"TagsWithoutSize",
                     {{QLatin1String(md::kMDItemOMUserTags), QStringList{"red", "work"}}},
                     "tags: red,work",
                     QSizeF(768, 1024)},
        MetadataCase{"EmptyKeywordsAddNothing",
                     {{QLatin1String(md::kMDItemKeywords), QStringList{}},
                      {QLatin1String(md::kMDItemNumberOfPages), qint64(2)}},
                     "2 pages",
                     QSizeF(768, 1024)},
        MetadataCase{"NoAttributes", {}, "", QSizeF(768, 1024)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemMetadata, NoItemMeansNoInformationAndTheFullBox)
{
    EXPECT_EQ(vt_Searcher::extraInfoString(static_cast<const MDItem*>(nullptr)), QString());
    EXPECT_EQ(vt_Searcher::previewSize(static_cast<const MDItem*>(nullptr)), QSizeF(768, 1024));
    EXPECT_EQ(vt_Searcher::mediaSize(nullptr), QSizeF(0, 0));
}

TEST(ItemMetadata, AddSkipsEmptyValuesAndSeparatesWithComma)
{
    EXPECT_EQ(vt_Searcher::add(QString(), QStringLiteral("x"), QStringLiteral("%@ pages")),
              QStringLiteral("x"));
    EXPECT_EQ(vt_Searcher::add(QStringLiteral("3"), QString(), QStringLiteral("%@ pages")),
              QStringLiteral("3 pages"));
    EXPECT_EQ(vt_Searcher::add(QStringLiteral("v"), QStringLiteral("x"), QString()),
              QStringLiteral("x, v"));
}

TEST(ItemMetadata, AttributeTexts)
{
    const FakeMetadataItem item({{QStringLiteral("list"), QStringList{"a", "b c"}},
                                 {QStringLiteral("count"), qint64(12)},
                                 {QStringLiteral("width"), 612.0}});
    EXPECT_EQ(vt_Searcher::mdItemString(&item, QStringLiteral("list")), QStringLiteral("a,b c"));
    EXPECT_EQ(vt_Searcher::mdItemString(&item, QStringLiteral("count")), QStringLiteral("12"));
    EXPECT_EQ(vt_Searcher::mdItemString(&item, QStringLiteral("width")), QStringLiteral("612"));
    EXPECT_EQ(vt_Searcher::mdItemString(&item, QStringLiteral("missing")), std::nullopt);
}

// The same rules on real files, through the metadata layer's extractors.
TEST(ItemMetadata, GeneratedFiles)
{
    TempHome home;
    const QString image = home.file(QStringLiteral("photo.png"));
    QImage(4000, 3000, QImage::Format_RGB32).save(image);
    EXPECT_EQ(vt_Searcher::extraInfoString(image), QStringLiteral("4000 x 3000 "));
    EXPECT_EQ(vt_Searcher::previewSize(image), QSizeF(768, 576));

    const QString text = home.writeFile(QStringLiteral("notes.txt"), "plain words\n");
    EXPECT_EQ(vt_Searcher::extraInfoString(text), QString());
    EXPECT_EQ(vt_Searcher::previewSize(text), QSizeF(768, 1024));
}

} // namespace

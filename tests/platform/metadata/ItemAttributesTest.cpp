#include "platform/metadata/ItemAttributes.h"

#include "platform/metadata/MDAttributes.h"
#include "platform/metadata/MDItem.h"
#include "platform/metadata/extractors/MailSubject.h"
#include "platform/metadata/extractors/PhotoKeywords.h"
#include "platform/metadata/extractors/SystemFiles.h"
#include "platform/metadata/extractors/TextContent.h"
#include "platform/metadata/extractors/UserTags.h"
#include "platform/quicklook/DrawingFile.h"
#include "tests/support/Gzip.h"
#include "tests/support/ImageFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& contents)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return path;
}

QVariant attribute(const QString& path, const char* name)
{
    const std::shared_ptr<MDItem> item = MDItem::create(path);
    EXPECT_TRUE(item) << path.toStdString();
    return item ? item->copyAttribute(QString::fromLatin1(name)) : QVariant();
}

QString writeImage(const QTemporaryDir& dir, const QString& name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// A two-page PDF of 612 by 792 points with keywords in its information dictionary and a
// line of text on the first page, with a correct cross-reference table.
QByteArray samplePdf()
{
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
        "/Resources << /Font << /F1 6 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Length 44 >>\nstream\nBT /F1 12 Tf 72 712 Td (Hello PDF world) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Keywords (alpha, beta; gamma) >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R /Info 7 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(ItemAttributes, NamesSizesDatesAndTypes)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("Report 2014.TXT"), "hello");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    EXPECT_EQ(attribute(file, md::kMDItemPath).toString(), file);
    EXPECT_EQ(attribute(file, md::kMDItemFSName).toString(), QStringLiteral("Report 2014.TXT"));
    EXPECT_EQ(attribute(file, md::kMDItemDisplayName).toString(),
              QStringLiteral("Report 2014.TXT"));
    EXPECT_EQ(attribute(file, md::kMDItemFSSize), QVariant(qint64(5)));
    EXPECT_EQ(attribute(file, md::kMDItemContentType).toString(),
              QStringLiteral("public.plain-text"));
    EXPECT_TRUE(attribute(file, md::kMDItemContentTypeTree)
                    .toStringList()
                    .contains(QStringLiteral("public.text")));
    const QDateTime modified = attribute(file, md::kMDItemContentModificationDate).toDateTime();
    EXPECT_LE(qAbs(modified.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_FALSE(attribute(file, md::kMDItemSupportFileType).isValid());
    EXPECT_FALSE(attribute(file, "kMDItemNoSuchThing").isValid());

    const QString folder = dir.filePath(QStringLiteral("folder"));
    EXPECT_FALSE(attribute(folder + QLatin1Char('/'), md::kMDItemFSSize).isValid());
    EXPECT_EQ(attribute(folder + QLatin1Char('/'), md::kMDItemFSName).toString(),
              QStringLiteral("folder"));
    EXPECT_EQ(attribute(folder, md::kMDItemContentType).toString(),
              QStringLiteral("public.folder"));
    EXPECT_EQ(attribute(QStringLiteral("/"), md::kMDItemFSName).toString(), QStringLiteral("/"));

    EXPECT_EQ(MDItem::create(dir.filePath(QStringLiteral("missing"))), nullptr);
    EXPECT_EQ(MDItem::create(QString()), nullptr);
}

TEST(ItemAttributes, SystemFilesAreMarked)
{
    EXPECT_EQ(attribute(QStringLiteral("/usr"), md::kMDItemSupportFileType).toString(),
              QStringLiteral("MDSystemFile"));
    const struct
    {
        const char* path;
        bool system;
    } cases[] = {{"/usr", true},
                 {"/usr/share/doc", true},
                 {"/etc/hosts", true},
                 {"/lib64/x.so", true},
                 {"/lib", true},
                 {"/run/user/1000", true},
                 {"/usrlocal", false},
                 {"/home/me/usr", false},
                 {"/", false},
                 {"/variable", false},
                 {"relative/usr", false},
                 {"/run/media", false},
                 {"/run/media/me/USB/a.jpg", false},
                 {"/run/mediakit", true}};
    for (const auto& c : cases)
        EXPECT_EQ(extractors::isSystemPath(c.path), c.system) << c.path;
}

TEST(ItemAttributes, ImageHeadersGivePixelSizes)
{
    QTemporaryDir dir;
    const QString png = writeImage(dir, QStringLiteral("a.png"), 64, 48);
    const QString jpeg = writeImage(dir, QStringLiteral("b.jpg"), 40, 30);
    const QString broken = writeFile(dir, QStringLiteral("c.png"), "not an image");
    const QString text = writeFile(dir, QStringLiteral("d.txt"), "64 48");
    const QByteArray drawing("<svg xmlns='http://www.w3.org/2000/svg' width='50' height='25'/>");
    const QString svg = writeFile(dir, QStringLiteral("e.svg"), drawing);
    // Compressed, it is inflated within the limit of every drawing, which a bomb passes.
    const QString compressed = writeFile(dir, QStringLiteral("f.svg"), gzipped(drawing));
    const QString bomb =
        writeFile(dir, QStringLiteral("g.svgz"),
                  gzipped(drawing.chopped(2) +
                          QByteArray(quicklook::detail::kMaxInflatedDrawing, ' ') + "/>"));

    EXPECT_EQ(attribute(png, md::kMDItemPixelWidth), QVariant(64.0));
    EXPECT_EQ(attribute(png, md::kMDItemPixelHeight), QVariant(48.0));
    EXPECT_EQ(attribute(jpeg, md::kMDItemPixelWidth), QVariant(40.0));
    EXPECT_EQ(attribute(jpeg, md::kMDItemPixelHeight), QVariant(30.0));
    EXPECT_FALSE(attribute(broken, md::kMDItemPixelWidth).isValid());
    EXPECT_FALSE(attribute(text, md::kMDItemPixelWidth).isValid());
    EXPECT_EQ(attribute(svg, md::kMDItemPixelWidth), QVariant(50.0));
    EXPECT_EQ(attribute(compressed, md::kMDItemPixelWidth), QVariant(50.0));
    EXPECT_FALSE(attribute(bomb, md::kMDItemPixelWidth).isValid());
    EXPECT_FALSE(attribute(png, md::kMDItemNumberOfPages).isValid());
}

QByteArray drawing(const char* rootAttributes)
{
    return QByteArray("<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' ") +
           rootAttributes + "><rect width='10' height='10'/></svg>";
}

// The sizes are those of the picture as it is shown: turned by its EXIF orientation, SVG
// lengths in absolute units at 96 dots per inch.
TEST(ItemAttributes, PixelSizesAreThoseOfThePictureAsShown)
{
    using fixtures::OrientationTag;
    const QByteArray photo =
        fixtures::encoded(fixtures::solidImage(QSize(400, 200), Qt::red), "jpeg");
    const struct
    {
        const char* name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"plain.jpg", photo, QSize(400, 200)},
        {"short6.jpg", fixtures::jpegWithOrientation(photo, 6), QSize(200, 400)},
        {"long6.jpg", fixtures::jpegWithOrientation(photo, 6, OrientationTag::LongLittleEndian),
         QSize(200, 400)},
        {"long8.jpg", fixtures::jpegWithOrientation(photo, 8, OrientationTag::LongBigEndian),
         QSize(200, 400)},
        {"long3.jpg", fixtures::jpegWithOrientation(photo, 3, OrientationTag::LongLittleEndian),
         QSize(400, 200)},
        {"cm.svg", drawing("width='40cm' height='20cm'"), QSize(1512, 756)},
        {"pt and in.svg", drawing("width='72pt' height='0.5in' viewBox='0 0 2 1'"), QSize(96, 48)},
        {"pc and mm.svg", drawing("width='6pc' height=' 10mm '"), QSize(96, 38)},
        {"px.svg", drawing("width='160px' height='90'"), QSize(160, 90)},
        {"view box.svg", drawing("viewBox='0 0 50 25'"), QSize(50, 25)},
        {"mixed.svg", drawing("width='1in' height='48'"), QSize(96, 48)},
        // Lengths no picture has are left to Qt's reading.
        {"huge.svg", drawing("width='1e300cm' height='-2in' viewBox='0 0 30 20'"), QSize(30, 20)},
        {"packed.svg", gzipped(drawing("width='40cm' height='1in'")), QSize(1512, 96)},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, QString::fromUtf8(c.name), c.bytes);
        EXPECT_EQ(attribute(path, md::kMDItemPixelWidth), QVariant(double(c.size.width())));
        EXPECT_EQ(attribute(path, md::kMDItemPixelHeight), QVariant(double(c.size.height())));
    }
}

TEST(ItemAttributes, PdfPagesSizeKeywordsAndText)
{
    QTemporaryDir dir;
    const QString pdf = writeFile(dir, QStringLiteral("doc.pdf"), samplePdf());
    EXPECT_EQ(attribute(pdf, md::kMDItemNumberOfPages), QVariant(qint64(2)));
    EXPECT_EQ(attribute(pdf, md::kMDItemPageWidth), QVariant(612.0));
    EXPECT_EQ(attribute(pdf, md::kMDItemPageHeight), QVariant(792.0));
    EXPECT_EQ(
        attribute(pdf, md::kMDItemKeywords).toStringList(),
        (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    EXPECT_TRUE(attribute(pdf, md::kMDItemTextContent)
                    .toString()
                    .contains(QStringLiteral("Hello PDF world")));
    EXPECT_FALSE(attribute(pdf, md::kMDItemPixelWidth).isValid());

    const QString damaged = writeFile(dir, QStringLiteral("damaged.pdf"), "%PDF-1.4\ngarbage");
    EXPECT_FALSE(attribute(damaged, md::kMDItemNumberOfPages).isValid());
    EXPECT_FALSE(attribute(damaged, md::kMDItemPageWidth).isValid());
}

TEST(ItemAttributes, PhotoKeywordsFromXmpAndIptc)
{
    QTemporaryDir dir;
    const QString jpeg = writeImage(dir, QStringLiteral("photo.jpg"), 16, 16);
    extractors::initializePhotoMetadata();
    {
        auto image = Exiv2::ImageFactory::open(jpeg.toStdString());
        image->readMetadata();
        Exiv2::Value::AutoPtr subjects = Exiv2::Value::create(Exiv2::xmpBag);
        subjects->read("beach");
        subjects->read("sunset");
        image->xmpData().add(Exiv2::XmpKey("Xmp.dc.subject"), subjects.get());
        for (const char* keyword : {"sunset", "Holiday"}) {
            Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::string);
            value->read(keyword);
            image->iptcData().add(Exiv2::IptcKey("Iptc.Application2.Keywords"), value.get());
        }
        image->writeMetadata();
    }
    EXPECT_EQ(attribute(jpeg, md::kMDItemKeywords).toStringList(),
              (QStringList{QStringLiteral("beach"), QStringLiteral("sunset"),
                           QStringLiteral("Holiday")}));
    const QString plain = writeImage(dir, QStringLiteral("plain.jpg"), 16, 16);
    EXPECT_FALSE(attribute(plain, md::kMDItemKeywords).isValid());
}

TEST(ItemAttributes, TagsFromTheExtendedAttribute)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("tagged.txt"), "x");
    const QByteArray tags = "red, blue ,,green";
    if (::setxattr(QFile::encodeName(file).constData(), "user.xdg.tags", tags.constData(),
                   size_t(tags.size()), 0) != 0)
        GTEST_SKIP() << "the file system refuses extended attributes: " << strerror(errno);
    EXPECT_EQ(
        attribute(file, md::kMDItemOMUserTags).toStringList(),
        (QStringList{QStringLiteral("red"), QStringLiteral("blue"), QStringLiteral("green")}));
    const QString untagged = writeFile(dir, QStringLiteral("untagged.txt"), "x");
    EXPECT_FALSE(attribute(untagged, md::kMDItemOMUserTags).isValid());

    // As a walk reads them, through the folder's descriptor: the file's own tags, none for a
    // link to it (never followed) or an untagged file.
    ASSERT_EQ(::symlink("tagged.txt", QFile::encodeName(dir.filePath("link.txt")).constData()), 0);
    const QByteArray folder = QFile::encodeName(dir.path());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    EXPECT_TRUE(extractors::supportsUserAttributes(descriptor));
    const struct
    {
        const char* name;
        ItemAttributes::Kind kind;
        QStringList tags;
    } entries[] = {
        {"tagged.txt", ItemAttributes::Kind::File, {"red", "blue", "green"}},
        {"link.txt", ItemAttributes::Kind::Symlink, {}},
        {"untagged.txt", ItemAttributes::Kind::File, {}},
    };
    ItemAttributes entry;
    for (const auto& e : entries) {
        entry.resetForEntry(folder.toStdString(), e.name, e.kind, descriptor);
        EXPECT_EQ(entry.value(mdq::Attribute::OMUserTags).toStringList(), e.tags) << e.name;
    }
    ::close(descriptor);
}

TEST(ItemAttributes, TextContentOfTextFilesOnly)
{
    QTemporaryDir dir;
    EXPECT_EQ(attribute(writeFile(dir, QStringLiteral("u.txt"), "caf\xC3\xA9 au lait"),
                        md::kMDItemTextContent)
                  .toString(),
              QStringLiteral("caf\u00E9 au lait"));
    // Not UTF-8: read as ISO-8859-1.
    EXPECT_EQ(attribute(writeFile(dir, QStringLiteral("l.c"), "caf\xE9"), md::kMDItemTextContent)
                  .toString(),
              QStringLiteral("caf\u00E9"));
    EXPECT_FALSE(attribute(writeFile(dir, QStringLiteral("b.bin"), "text"), md::kMDItemTextContent)
                     .isValid());
    EXPECT_FALSE(attribute(dir.path(), md::kMDItemTextContent).isValid());

    const QByteArray large(extractors::kTextContentLimit + 4096, 'a');
    EXPECT_EQ(attribute(writeFile(dir, QStringLiteral("large.txt"), large), md::kMDItemTextContent)
                  .toString()
                  .size(),
              extractors::kTextContentLimit);
}

struct HeaderCase
{
    const char* raw;
    const char* decoded;
};

class HeaderDecoding : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(HeaderDecoding, DecodesEncodedWords)
{
    EXPECT_EQ(extractors::decodeHeaderValue(GetParam().raw), QString::fromUtf8(GetParam().decoded))
        << GetParam().raw;
}

INSTANTIATE_TEST_SUITE_P(
    Subjects, HeaderDecoding,
    ::testing::Values(HeaderCase{"Plain subject", "Plain subject"},
                      HeaderCase{"=?UTF-8?B?Q2Fmw6kgbWVldGluZw==?=", "Café meeting"},
                      HeaderCase{"=?iso-8859-1?q?caf=E9_cr=E8me?=", "café crème"},
                      HeaderCase{"=?US-ASCII*EN?Q?Keith_Moore?=", "Keith Moore"},
                      HeaderCase{"Re: =?UTF-8?Q?=C3=BCber?= alles", "Re: über alles"},
                      // White space between encoded-words disappears, and a character split between
                      // two words of one charset is joined.
                      HeaderCase{"=?UTF-8?Q?a?= =?UTF-8?Q?b?=", "ab"},
                      HeaderCase{"=?UTF-8?B?w6k=?=\t =?UTF-8?Q?=C3?= =?UTF-8?Q?=A9?=", "éé"},
                      HeaderCase{"=?windows-1252?Q?=93quoted=94?=", "\u201Cquoted\u201D"},
                      HeaderCase{"=?UTF-8?X?unknown?=", "=?UTF-8?X?unknown?="},
                      HeaderCase{"=?UTF-8?Q?unterminated", "=?UTF-8?Q?unterminated"},
                      HeaderCase{"raw \xE9t\xE9", "raw été"}));

TEST(MailMessages, DisplayNameIsTheDecodedSubject)
{
    QTemporaryDir dir;
    const QString eml = writeFile(
        dir, QStringLiteral("m.eml"),
        "From: a@example.com\r\nSubject: =?UTF-8?Q?Caf=C3=A9?=\r\n =?ISO-8859-1?B?IGNy6G1l?=\r\n"
        "To: b@example.com\r\n\r\nSubject: not this\r\n");
    EXPECT_EQ(attribute(eml, md::kMDItemDisplayName).toString(), QStringLiteral("Café crème"));
    EXPECT_EQ(attribute(eml, md::kMDItemFSName).toString(), QStringLiteral("m.eml"));

    const QString emlx = writeFile(dir, QStringLiteral("1234.emlx"),
                                   "58\nsubject: Lunch plans\nFrom: a@example.com\n\nbody\n");
    EXPECT_EQ(attribute(emlx, md::kMDItemDisplayName).toString(), QStringLiteral("Lunch plans"));

    const QString bodySubject = writeFile(dir, QStringLiteral("nosubject.eml"),
                                          "From: a@example.com\n\nSubject: in the body\n");
    EXPECT_EQ(attribute(bodySubject, md::kMDItemDisplayName).toString(),
              QStringLiteral("nosubject.eml"));
}

} // namespace

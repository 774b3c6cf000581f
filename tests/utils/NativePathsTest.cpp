#include "utils/NativePaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <unistd.h>

namespace {

QString units(std::initializer_list<char16_t> text)
{
    return QString(reinterpret_cast<const QChar*>(text.begin()), qsizetype(text.size()));
}

std::string hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

struct NameCase
{
    const char* what;
    QByteArray bytes;
    QString text;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.what;
}

class NativeNameTest : public ::testing::TestWithParam<NameCase>
{
};

// Bytes and texts that stand for each other: valid UTF-8 reads as itself, every byte that
// is not part of valid UTF-8 as U+DC00 + byte, as Python's os.fsdecode reads it.
TEST_P(NativeNameTest, ReadsAndWritesTheSameName)
{
    const NameCase& c = GetParam();
    const QString read = paths::fromNative(std::string_view(c.bytes.constData(), c.bytes.size()));
    EXPECT_EQ(read, c.text);
    const std::optional<QByteArray> written = paths::toNative(c.text);
    ASSERT_TRUE(written);
    EXPECT_EQ(hex(*written), hex(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NativeNameTest,
    ::testing::Values(
        NameCase{"ASCII", "/home/me/a.txt", QStringLiteral("/home/me/a.txt")},
        NameCase{"two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
                 QStringLiteral("café € ") + units({0xD83D, 0xDE00})},
        NameCase{"a Latin-1 byte", "caf\xe9.txt", units({'c', 'a', 'f', 0xDCE9}) + ".txt"},
        NameCase{"a sequence cut short", "a\xe2\x82", units({'a', 0xDCE2, 0xDC82})},
        NameCase{"a lead byte before a valid sequence", "\xe2\xe2\x82\xac",
                 units({0xDCE2, 0x20AC})},
        NameCase{"an overlong slash", "a\xc0\xafz", units({'a', 0xDCC0, 0xDCAF, 'z'})},
        NameCase{"an encoded surrogate", "\xed\xb2\x80", units({0xDCED, 0xDCB2, 0xDC80})},
        NameCase{"beyond U+10FFFF", "\xf4\x90\x80\x80", units({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        NameCase{"bytes that never occur", "\xff\xfe", units({0xDCFF, 0xDCFE})}));

// Texts no file name reads as: the system would see a path with U+0000 only up to it, and
// other surrogates, or escapes that spell valid UTF-8, are not what any name gives.
TEST(NativeNames, TextsNoItemCanHaveAreRefused)
{
    const std::pair<const char*, QString> cases[] = {
        {"U+0000 alone", units({0})},
        {"U+0000 after a folder", QStringLiteral("/home/me/Dropbox") + QChar(0) + "x"},
        {"U+0000 at the end", QStringLiteral("/home/me/Dropbox/Photos") + QChar(0)},
        {"a lone high surrogate", units({'a', 0xD83D})},
        {"an escape of an ASCII byte", units({0xDC41})},
        {"escapes that spell é", units({'c', 'a', 'f', 0xDCC3, 0xDCA9})},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(paths::toNative(text));
        EXPECT_FALSE(paths::isNamePossible(text));
        EXPECT_FALSE(paths::ReachablePath(text).valid());
    }
    EXPECT_EQ(paths::toNative(QString()), QByteArray());
}

// Qt's file classes open an escaped name through the descriptor; a plain one as it is.
TEST(NativeNames, ReachablePathOpensTheNamedFile)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray odd = folder + "/caf\xe9.txt";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "odd", 3), 3);
    ::close(fd);
    const QString plain = dir.path() + QStringLiteral("/plain.txt");

    const paths::ReachablePath escaped(paths::fromNative(odd.toStdString()));
    ASSERT_TRUE(escaped.valid());
    QFile file(escaped.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << escaped.path().toStdString();
    EXPECT_EQ(file.readAll(), "odd");

    EXPECT_EQ(paths::ReachablePath(plain).path(), plain);
    EXPECT_TRUE(paths::ReachablePath(plain).valid());
    EXPECT_FALSE(
        paths::ReachablePath(paths::fromNative(QByteArray(folder + "/gon\xe9").toStdString()))
            .valid());
    ::unlink(odd.constData());
}

} // namespace

#include "utils/Base64.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Names each parameterised case after its name field.
const auto caseName = [](const auto& info) { return std::string(info.param.name); };

struct EncodeCase
{
    const char* name;
    QByteArray bytes;
    const char* text;
};

void PrintTo(const EncodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class Base64EncodeTest : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(Base64EncodeTest, GivesThePaddedUrlSafeText)
{
    EXPECT_EQ(base64Encoding_URL_SAFE(GetParam().bytes), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Base64, Base64EncodeTest,
    ::testing::Values(EncodeCase{"empty", QByteArray(), ""},
                      EncodeCase{"abc", QByteArray("abc"), "YWJj"},
                      EncodeCase{"urlSafeCharacters", QByteArray("\xFB\xFF", 2), "-_8="},
                      EncodeCase{"oneZeroByte", QByteArray(1, '\0'), "AA=="},
                      EncodeCase{"twoBytes", QByteArray("ab"), "YWI="},
                      EncodeCase{"allHighBits", QByteArray("\xFB\xEF\xBE\xFF", 4), "----_w=="}),
    caseName);

struct DecodeCase
{
    const char* name;
    QString text;
    std::optional<QByteArray> bytes;
};

void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class Base64DecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(Base64DecodeTest, FollowsTheLenientRules)
{
    EXPECT_EQ(dataWithBase64EncodedString_URL_SAFE(GetParam().text), GetParam().bytes)
        << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Base64, Base64DecodeTest,
    ::testing::Values(
        DecodeCase{"plain", QStringLiteral("YWJj"), QByteArray("abc")},
        DecodeCase{"trailingLineFeed", QStringLiteral("YWJj\n"), QByteArray("abc")},
        DecodeCase{"innerSpace", QStringLiteral("YW Jj"), QByteArray("abc")},
        DecodeCase{"fourPaddings", QStringLiteral("YWJj===="), QByteArray("abc")},
        DecodeCase{"whitespaceAndPaddingAnywhere", QStringLiteral("\tY=W\rJ\vj\f"),
                   QByteArray("abc")},
        DecodeCase{"twoBytesUnpadded", QStringLiteral("YWI"), QByteArray("ab")},
        DecodeCase{"oneByteUnpadded", QStringLiteral("YQ"), QByteArray("a")},
        DecodeCase{"urlSafeCharacters", QStringLiteral("-_8="), QByteArray("\xFB\xFF", 2)},
        DecodeCase{"empty", QStringLiteral(""), QByteArray()},
        DecodeCase{"onlyPadding", QStringLiteral("===="), QByteArray()},
        DecodeCase{"noText", QString(), std::nullopt},
        DecodeCase{"loneFinalCharacter", QStringLiteral("YWJjZ"), std::nullopt},
        DecodeCase{"standardPlus", QStringLiteral("YW+j"), std::nullopt},
        DecodeCase{"standardSlash", QStringLiteral("YW/j"), std::nullopt},
        DecodeCase{"nulCharacter", QString(QStringLiteral("YWJj") + QChar(0)), std::nullopt},
        DecodeCase{"nonAsciiLetter", QString::fromUtf8("YW\xC3\xA9j"), std::nullopt},
        DecodeCase{"nonAsciiSpace", QString::fromUtf8("YWJj\xC2\xA0"), std::nullopt}),
    caseName);

TEST(Base64, RoundTripsRandomBytesOfEveryLength)
{
    auto* random = QRandomGenerator::global();
    for (int length = 0; length < 200; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random->bounded(256));
        const QString text = base64Encoding_URL_SAFE(bytes);
        ASSERT_EQ(text.size() % 4, 0);
        ASSERT_EQ(dataWithBase64EncodedString_URL_SAFE(text), bytes) << "length " << length;
    }
}

} // namespace

#include "service/FormEncoding.h"

#include <gtest/gtest.h>

namespace {

struct EncodingCase
{
    const char* label;
    QString value;
    const char* encoded;
};

TEST(FormEncoding, EscapesReservedCharactersAndEncodesUtf8)
{
    const EncodingCase cases[] = {
        {"reserved", QStringLiteral("!*'();:@&=+$,/?%#[]"),
         "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"space and plus", QStringLiteral("a b+c"), "a%20b%2Bc"},
        {"unreserved", QStringLiteral("Az09-._~"), "Az09-._~"},
        {"two-byte UTF-8", QStringLiteral("\u00e9"), "%C3%A9"},
        {"three-byte UTF-8", QStringLiteral("\u20ac"), "%E2%82%AC"},
        {"four-byte UTF-8", QString::fromUtf8("\xF0\x9F\x98\x80"), "%F0%9F%98%80"},
        {"controls and quotes", QStringLiteral("\n\"<>\\"), "%0A%22%3C%3E%5C"},
        {"empty", QString(), ""},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(formEncodedBody({{QStringLiteral("k"), c.value}}), QByteArray("k=") + c.encoded);
        // Keys are encoded by the same rule.
        EXPECT_EQ(formEncodedBody({{c.value, QStringLiteral("v")}}), QByteArray(c.encoded) + "=v");
    }
}

TEST(FormEncoding, JoinsPairsWithAmpersandsInOrder)
{
    EXPECT_EQ(formEncodedBody({{QStringLiteral("computer_id"), QStringLiteral("ab-_")},
                               {QStringLiteral("os_sessions"), QStringLiteral("eJ==")},
                               {QStringLiteral("lifetime"), QStringLiteral("3600")}}),
              QByteArray("computer_id=ab-_&os_sessions=eJ%3D%3D&lifetime=3600"));
    EXPECT_EQ(formEncodedBody({}), QByteArray());
}

} // namespace

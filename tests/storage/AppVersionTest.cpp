#include "storage/AppVersion.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(AppVersion, LongOrMissingShortVersionGivesTheBundleVersion)
{
    struct Case
    {
        QString shortVersion;
        QString expected;
    };
    const QString bundle = QStringLiteral("0.1.0+abc123");
    const Case cases[] = {
        {"0.1.0", "0.1.0"},
        {"", bundle},
        {QString(20, 'v'), QString(20, 'v')},
        {QString(21, 'v'), bundle},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app_version::chooseVersionString(c.shortVersion, bundle), c.expected)
            << c.shortVersion.size();
}

} // namespace

#include "search/MatchIndex.h"

#include "search/TreeIndexing.h"
#include "tests/support/QtPrinters.h"
#include "utils/NativePaths.h"

#include <gtest/gtest.h>

namespace {

// Keys tell names, sizes and folders apart however the names look, and the items of one key
// come back in the order they were added, across the table's growth.
TEST(MatchIndex, FindsEveryItemOfAKeyInOrder)
{
    MatchIndex index;
    const std::uint32_t a = index.addFolder(QStringLiteral("/up/a"));
    const std::uint32_t b = index.addFolder(QStringLiteral("/up/b/"));
    // Enough items to grow the table several times.
    for (int i = 0; i < 5000; ++i)
        index.addItem(i % 2 ? a : b, "photo_" + std::to_string(i % 50) + ".jpg", i % 7);
    index.addItem(a, "x__+_5", 3);
    index.addItem(a, "x", 5);
    index.addItem(a, "x", -1);
    index.addItem(b, "caf\xE9", 2); // not UTF-8
    index.addItem(b, "x", -1);

    const struct
    {
        QString key;
        QStringList paths;
    } cases[] = {
        {treeindex::fileKey(QStringLiteral("x__+_5"), 3), {"/up/a/x__+_5"}},
        {treeindex::fileKey(QStringLiteral("x"), 5), {"/up/a/x"}},
        {treeindex::folderKey(QStringLiteral("x")), {"/up/a/x", "/up/b/x"}},
        {treeindex::fileKey(QStringLiteral("x"), 3), {}},
        {treeindex::fileKey(paths::fromNative("caf\xE9"), 2),
         {"/up/b/" + paths::fromNative("caf\xE9")}},
        {QStringLiteral("no separator"), {}},
        {QStringLiteral("x__+_-1"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.value(c.key), c.paths) << c.key.toStdString();

    // photo_7.jpg has size 0 at i = 7, 357, 707, ...: every 350th item, in order.
    QStringList expected;
    for (int i = 7; i < 5000; i += 350)
        expected << (i % 2 ? QStringLiteral("/up/a/photo_7.jpg")
                           : QStringLiteral("/up/b/photo_7.jpg"));
    EXPECT_EQ(index.value(treeindex::fileKey(QStringLiteral("photo_7.jpg"), 0)), expected);
    EXPECT_EQ(index.size(), 50 * 7 + 4);
    EXPECT_EQ(index.itemCount(), 5005u);
}

} // namespace

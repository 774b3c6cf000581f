#include "search/FinderOrder.h"

#include "service/vt_Searcher.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

ItemRecords recordsNamed(const QStringList& names)
{
    ItemRecords records;
    for (const QString& name : names) {
        ItemRecord record;
        record.display = name;
        records.append(record);
    }
    return records;
}

QStringList namesOf(const ItemRecords& records)
{
    QStringList names;
    for (const ItemRecord& record : records)
        names.append(record.display);
    return names;
}

struct OrderCase
{
    QStringList input;
    QStringList sorted;
};

class FinderOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

// The sort from collation keys and the pairwise comparison give the same order.
TEST_P(FinderOrderTest, SortsAsAFileManagerDoes)
{
    ItemRecords records = recordsNamed(GetParam().input);
    finder::sortByDisplayName(records);
    EXPECT_EQ(namesOf(records), GetParam().sorted);

    ItemRecords pairwise = recordsNamed(GetParam().input);
    std::stable_sort(pairwise.begin(), pairwise.end(), [](const auto& a, const auto& b) {
        return vt_Searcher::finderSortWithLocale(a, b) < 0;
    });
    EXPECT_EQ(namesOf(pairwise), GetParam().sorted);
}

INSTANTIATE_TEST_SUITE_P(Listings, FinderOrderTest,
                         ::testing::Values(OrderCase{{"a10", "a2", "B1"}, {"a2", "a10", "B1"}},
                                           OrderCase{{"file 100.txt", "File 9.txt", "file 20.txt"},
                                                     {"File 9.txt", "file 20.txt", "file 100.txt"}},
                                           OrderCase{{"b", "A", "a", "B"}, {"A", "a", "B", "b"}},
                                           OrderCase{{"ｂ", "a", "c"}, {"a", "ｂ", "c"}},
                                           OrderCase{{}, {}}));

TEST(FinderOrder, DifferentNamesNeverCompareEqual)
{
    const ItemRecords records = recordsNamed({"Report", "report", "Report"});
    EXPECT_NE(vt_Searcher::finderSortWithLocale(records[0], records[1]), 0);
    EXPECT_EQ(vt_Searcher::finderSortWithLocale(records[0], records[1]),
              -vt_Searcher::finderSortWithLocale(records[1], records[0]));
    EXPECT_EQ(vt_Searcher::finderSortWithLocale(records[0], records[2]), 0);
}

} // namespace

#include "service/vt_Searcher.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

struct TokenCase
{
    const char* typed;
    QStringList terms;
};

class TokenizerTest : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenizerTest, CutsTypedTextIntoTerms)
{
    EXPECT_EQ(vt_Searcher::readSpaceAndQuoteDelimitedStringIntoArray(q(GetParam().typed)),
              GetParam().terms);
}

INSTANTIATE_TEST_SUITE_P(
    Search, TokenizerTest,
    ::testing::Values(TokenCase{"ab c", {"ab", "c"}},
                      TokenCase{"\"red  car\" blue", {"red  car", "blue"}},
                      TokenCase{"kind: pdf", {"kind:pdf"}}, TokenCase{"a: b: c", {"a:b:", "c"}},
                      TokenCase{"trailing:", {"trailing:"}},
                      TokenCase{"one \"never closed  here ", {"one", "never closed  here"}},
                      TokenCase{"\"\"", {""}}, TokenCase{"\"phrase\"word", {"phrase", "word"}},
                      TokenCase{"word\"phrase\"", {"word", "phrase"}},
                      TokenCase{"two  spaces", {"two", "spaces"}},
                      TokenCase{"tab\tinside", {"tab\tinside"}}, TokenCase{" \nx\n ", {"x"}},
                      TokenCase{"a \t b", {"a", "", "b"}}, TokenCase{"", {}}));

struct QueryCase
{
    const char* fileType;
    const char* nameSearch;
    const char* searchString;
    const char* query;
};

class QueryStringTest : public ::testing::TestWithParam<QueryCase>
{
};

TEST_P(QueryStringTest, JoinsOneFragmentPerTermAndType)
{
    const QueryCase& c = GetParam();
    EXPECT_EQ(vt_Searcher::currentQueryString(q(c.fileType), q(c.nameSearch), q(c.searchString)),
              q(c.query));
}

INSTANTIATE_TEST_SUITE_P(
    Search, QueryStringTest,
    ::testing::Values(
        QueryCase{"public.image", "ab c", "",
                  "( kMDItemDisplayName == \"*ab*\"cd ) && ( kMDItemDisplayName == \"c*\"cd ) && "
                  "( kMDItemContentTypeTree == \"public.image\" ) && "
                  "(kMDItemSupportFileType != MDSystemFile)"},
        QueryCase{"public.image", "", "",
                  "( kMDItemContentTypeTree == \"public.image\" ) && "
                  "(kMDItemSupportFileType != MDSystemFile)"},
        QueryCase{"kMDItemContentTypeTree == \"public.movie\"", "", "",
                  "( kMDItemContentTypeTree == \"public.movie\" ) && "
                  "(kMDItemSupportFileType != MDSystemFile)"},
        QueryCase{"", "", "x tree",
                  "( * == \"x\"cdw ) && "
                  "( * == \"tree*\"cdw || kMDItemTextContent == \"tree*\"cdw ) && "
                  "(kMDItemSupportFileType != MDSystemFile)"},
        QueryCase{"", "\"\"", "",
                  "( kMDItemDisplayName == \"**\"cd ) && (kMDItemSupportFileType != MDSystemFile)"},
        QueryCase{"", "kind: pdf", "",
                  "( kMDItemDisplayName == \"*kind:pdf*\"cd ) && "
                  "(kMDItemSupportFileType != MDSystemFile)"},
        QueryCase{"", "", "", "(kMDItemSupportFileType != MDSystemFile)"}));

TEST(QueryBuilding, EmptyTextLeavesTheQueryUnchanged)
{
    const QString query = q("( a )");
    EXPECT_EQ(vt_Searcher::addFileNameSearch(query, QString()), query);
    EXPECT_EQ(vt_Searcher::addFileTypeSearch(query, QString()), query);
    EXPECT_EQ(vt_Searcher::addAllSearch(query, QString()), query);
}

TEST(QueryBuilding, OnlyCachesFoldersAreExcludedCaseSensitively)
{
    EXPECT_TRUE(vt_Searcher::excludeSpotlightPath(q("/home/me/Library/Caches/x.db")));
    EXPECT_FALSE(vt_Searcher::excludeSpotlightPath(q("/home/me/library/caches/x.db")));
    EXPECT_FALSE(vt_Searcher::excludeSpotlightPath(q("/home/me/Library/Caches")));
}

} // namespace

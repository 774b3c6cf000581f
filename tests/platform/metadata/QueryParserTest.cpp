#include "platform/metadata/query/QueryParser.h"

#include "platform/metadata/MDQuery.h"
#include "platform/metadata/query/QueryPlanner.h"
#include "tests/support/QtPrinters.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using mdq::Comparison;
using mdq::QueryNode;

struct ParseCase
{
    const char* query;
    bool accepted;
};

class QueryParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(QueryParsing, AcceptsTheLanguageAndRejectsTheRest)
{
    const ParseCase& c = GetParam();
    const QString query = QString::fromUtf8(c.query);
    EXPECT_EQ(mdq::parseQuery(query).has_value(), c.accepted) << c.query;
    EXPECT_EQ(MDQuery::create(query, {}) != nullptr, c.accepted) << c.query;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, QueryParsing,
    ::testing::Values(
        // The fragments the search builds, joined as it joins them.
        ParseCase{"( kMDItemDisplayName == \"*ab*\"cd ) && ( kMDItemDisplayName == \"c*\"cd ) && "
                  "( kMDItemContentTypeTree == \"public.image\" ) && "
                  "(kMDItemSupportFileType != MDSystemFile)",
                  true},
        ParseCase{"( * == \"foo*\"cdw || kMDItemTextContent == \"foo*\"cdw ) && "
                  "(kMDItemSupportFileType != MDSystemFile)",
                  true},
        ParseCase{"( * == \"x\"cdw ) && (kMDItemSupportFileType != MDSystemFile)", true},
        ParseCase{"( kMDItemDisplayName == \"**\"cd ) && (kMDItemSupportFileType != MDSystemFile)",
                  true},
        ParseCase{"(kMDItemSupportFileType != MDSystemFile)", true},
        // An exact name with an escaped quote, backslash and asterisk.
        ParseCase{"kMDItemFSName == \"a\\\"b\\\\c\\*.txt\"", true},
        // A predicate of the web application's own, inserted in parentheses.
        ParseCase{"( kMDItemContentTypeTree == \"public.movie\" || kMDItemContentType == "
                  "\"com.adobe.pdf\" )",
                  true},
        ParseCase{"!(kMDItemFSName == \"a\") && !!(kMDItemFSSize > 10)", true},
        ParseCase{"kMDItemFSSize >= 1024 && kMDItemFSSize <= 2.5e6 && kMDItemPixelWidth < -1",
                  true},
        ParseCase{"kMDItemContentModificationDate > $time.today(-1)", true},
        ParseCase{"kMDItemContentModificationDate >= $time.now(-3600)", true},
        ParseCase{"kMDItemContentModificationDate < $time.iso(2014-03-01T00:00:00Z)", true},
        ParseCase{"kMDItemContentModificationDate < $time.today", true},
        ParseCase{"kMDItemSomethingUnknown == \"x\"", true},
        ParseCase{"((((kMDItemFSName==\"a\"))))", true}, ParseCase{"", false},
        ParseCase{"   ", false}, ParseCase{"kMDItemFSName", false},
        ParseCase{"kMDItemFSName ==", false}, ParseCase{"kMDItemFSName = \"a\"", false},
        ParseCase{"kMDItemFSName == \"a", false}, ParseCase{"kMDItemFSName == \"a\\", false},
        ParseCase{"kMDItemFSName == \"a\"cx", false}, ParseCase{"(kMDItemFSName == \"a\"", false},
        ParseCase{"kMDItemFSName == \"a\")", false},
        ParseCase{"kMDItemFSName == \"a\" & kMDItemFSName == \"b\"", false},
        ParseCase{"kMDItemFSName == \"a\" || ", false},
        ParseCase{"kMDItemFSName == \"a\" kMDItemFSName == \"b\"", false},
        ParseCase{"\"a\" == kMDItemFSName", false}, ParseCase{"kMDItemFSSize > 12abc", false},
        ParseCase{"kMDItemContentModificationDate > $time.yesterdayish", false},
        ParseCase{"kMDItemContentModificationDate > $time.today(x)", false},
        ParseCase{"kMDItemContentModificationDate > $time.iso(not a date)", false},
        ParseCase{"kMDItemContentModificationDate > $time.today(-1", false},
        // Offsets too large to name a date, or not numbers at all.
        ParseCase{"kMDItemContentModificationDate > $time.today(1e300)", false},
        ParseCase{"kMDItemContentModificationDate > $time.today(-inf)", false},
        ParseCase{"kMDItemContentModificationDate > $time.now(1e300)", false},
        ParseCase{"kMDItemContentModificationDate > $time.now(nan)", false},
        ParseCase{"kMDItemContentModificationDate > $time.today(-36500)", true},
        ParseCase{"kMDItemFSName == @", false}));

INSTANTIATE_TEST_SUITE_P(
    PublishedForms, QueryParsing,
    ::testing::Values(
        // Modifiers in brackets after the operator or after the attribute name.
        ParseCase{"kMDItemFSName ==[c] \"a*\"", true},
        ParseCase{"kMDItemFSName ==[d] \"a*\"", true},
        ParseCase{"kMDItemFSName ==[cd] \"a*\"", true},
        ParseCase{"kMDItemTextContent ==[cdw] \"a*\"", true},
        ParseCase{"kMDItemFSName !=[c] \"a\" && kMDItemFSName <[c] \"b\"", true},
        ParseCase{"kMDItemAuthors[c] == \"Ada\"", true},
        ParseCase{"kMDItemFSName[cd] ==[w] \"a\"c", true}, ParseCase{"*[cd] == \"a*\"", true},
        ParseCase{"kMDItemContentType ==[c] public.JPEG", true},
        ParseCase{"kMDItemFSName ==[] \"a\"", false}, ParseCase{"kMDItemFSName ==[x] \"a\"", false},
        ParseCase{"kMDItemFSName ==[c \"a\"", false},
        ParseCase{"kMDItemFSName == [c] \"a\"", false}, ParseCase{"kMDItemFSSize ==[c] 5", false},
        ParseCase{"kMDItemFSSize[c] > 5", false},
        ParseCase{"kMDItemContentModificationDate >[c] $time.today", false},
        // InRange(attribute, low, high).
        ParseCase{"InRange(kMDItemFSSize, 1, 2)", true},
        ParseCase{"InRange(kMDItemContentModificationDate, $time.today(-7), $time.now) && "
                  "!InRange(kMDItemFSSize,0,10)",
                  true},
        ParseCase{"InRange(kMDItemKeywords[c], \"a\", \"m\"d)", true},
        ParseCase{"InRange(kMDItemFSSize, 1)", false},
        ParseCase{"InRange(kMDItemFSSize 1, 2)", false}, ParseCase{"InRange(, 1, 2)", false},
        ParseCase{"InRange(kMDItemFSSize, 1, 2", false},
        ParseCase{"InRange(kMDItemFSSize, 1, 2, 3)", false},
        ParseCase{"InRange[c](kMDItemFSSize, 1, 2)", false},
        ParseCase{"kMDItemFSName == \"a\", kMDItemFSName == \"b\"", false},
        // Dates of the current week, month and year, shifted by whole periods, and yesterday.
        ParseCase{"kMDItemContentModificationDate >= $time.yesterday", true},
        ParseCase{"kMDItemContentModificationDate >= $time.this_week", true},
        ParseCase{"kMDItemContentModificationDate >= $time.this_week(-1)", true},
        ParseCase{"kMDItemContentModificationDate >= $time.this_month", true},
        ParseCase{"kMDItemContentModificationDate >= $time.this_month(-3)", true},
        ParseCase{"kMDItemContentModificationDate >= $time.this_year", true},
        ParseCase{"kMDItemContentModificationDate >= $time.this_year(2)", true},
        ParseCase{"kMDItemContentModificationDate >= $time.yesterday(1)", false},
        ParseCase{"kMDItemContentModificationDate >= $time.this_week(1.5)", false},
        ParseCase{"kMDItemContentModificationDate >= $time.this_month(x)", false},
        ParseCase{"kMDItemContentModificationDate >= $time.this_year(1e9)", false},
        ParseCase{"kMDItemContentModificationDate >= $time.last_year", false},
        // The single-character wildcard, and the file system's content change date.
        ParseCase{"kMDItemFSName == \"a?c.txt\" && kMDItemFSName == \"\\?*\"", true},
        ParseCase{"kMDItemFSContentChangeDate > $time.today(-1)", true}));

TEST(QueryTree, RefusesNestingDeepEnoughToExhaustTheStack)
{
    const QString deep = QString(5000, QLatin1Char('(')) +
                         QStringLiteral("kMDItemFSName == \"a\"") + QString(5000, QLatin1Char(')'));
    EXPECT_FALSE(mdq::parseQuery(deep).has_value());
    const QString negations =
        QString(5000, QLatin1Char('!')) + QStringLiteral("kMDItemFSName == \"a\"");
    EXPECT_FALSE(mdq::parseQuery(negations).has_value());
}

TEST(QueryTree, RefusesQueriesBeyondTheLengthAndComparisonLimits)
{
    const QString clause = QStringLiteral("kMDItemFSName == \"a\"");
    const auto clauses = [&clause](int count, const char* separator) {
        return QStringList(count, clause).join(QLatin1String(separator));
    };
    const auto padded = [&clause](qsizetype length) -> QString {
        return clause + QString(length - clause.size(), QLatin1Char(' '));
    };
    struct Case
    {
        const char* what;
        QString query;
        bool accepted;
    };
    const Case cases[] = {
        {"comparisons at the limit", clauses(mdq::kMaximumComparisons, " || "), true},
        {"one comparison more", clauses(mdq::kMaximumComparisons + 1, " || "), false},
        {"one more, under && and !",
         QStringLiteral("!(") + clauses(mdq::kMaximumComparisons + 1, " && ") + QLatin1Char(')'),
         false},
        {"text at the length limit", padded(mdq::kMaximumQueryLength), true},
        {"one character more", padded(mdq::kMaximumQueryLength + 1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mdq::parseQuery(c.query).has_value(), c.accepted) << c.what;
        EXPECT_EQ(MDQuery::create(c.query, {}) != nullptr, c.accepted) << c.what;
    }
}

TEST(QueryTree, BuildsTheTreeWithPrecedenceAndValues)
{
    // && binds tighter than ||.
    const std::optional<QueryNode> tree = mdq::parseQuery(
        u"kMDItemFSName == \"a\\*b*\"cw || kMDItemFSSize > 5 && kMDItemOther != MDSystemFile");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->kind, QueryNode::Kind::Or);
    ASSERT_EQ(tree->children.size(), 2u);
    const Comparison& name = tree->children[0].comparison;
    EXPECT_EQ(name.target, Comparison::Target::Attribute);
    EXPECT_EQ(name.attribute, mdq::Attribute::FSName);
    EXPECT_EQ(name.value.pattern.text(), QStringLiteral("a*b*"));
    EXPECT_TRUE(name.value.pattern.hasWildcard());
    EXPECT_TRUE(name.value.pattern.modifiers().fold.caseInsensitive);
    EXPECT_FALSE(name.value.pattern.modifiers().fold.diacriticInsensitive);
    EXPECT_TRUE(name.value.pattern.modifiers().wordBased);

    const QueryNode& conjunction = tree->children[1];
    ASSERT_EQ(conjunction.kind, QueryNode::Kind::And);
    EXPECT_EQ(conjunction.children[0].comparison.value.kind, mdq::QueryValue::Kind::Number);
    EXPECT_EQ(conjunction.children[0].comparison.value.number, 5.0);
    EXPECT_EQ(conjunction.children[1].comparison.target, Comparison::Target::UnknownAttribute);
    EXPECT_EQ(conjunction.children[1].comparison.op, mdq::CompareOp::NotEqual);
}

TEST(QueryTree, JoinsModifiersAndReadsRangesAndSingleCharacterWildcards)
{
    const std::optional<QueryNode> tree =
        mdq::parseQuery(u"kMDItemFSName[c] ==[d] \"a?b\\?*\"w && "
                        u"InRange(kMDItemFSContentChangeDate, $time.iso(2014-03-01), 5e8)");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->children.size(), 2u);
    const Comparison& name = tree->children[0].comparison;
    EXPECT_EQ(name.op, mdq::CompareOp::Equal);
    EXPECT_TRUE(name.value.pattern.modifiers().fold.caseInsensitive);
    EXPECT_TRUE(name.value.pattern.modifiers().fold.diacriticInsensitive);
    EXPECT_TRUE(name.value.pattern.modifiers().wordBased);
    EXPECT_EQ(name.value.pattern.text(), QStringLiteral("a?b?*"));
    // The escaped "?" is a literal character, the others wildcards.
    EXPECT_EQ(name.value.pattern.literals(), (QStringList{"a", "b?", ""}));

    const Comparison& range = tree->children[1].comparison;
    EXPECT_EQ(range.op, mdq::CompareOp::InRange);
    EXPECT_EQ(range.attribute, mdq::Attribute::ContentModificationDate);
    EXPECT_EQ(range.value.kind, mdq::QueryValue::Kind::Date);
    EXPECT_EQ(range.value.date, QDateTime(QDate(2014, 3, 1), QTime(0, 0)));
    EXPECT_EQ(range.upper.kind, mdq::QueryValue::Kind::Number);
    EXPECT_EQ(range.upper.number, 5e8);
}

TEST(QueryPlanning, PutsCheapOperandsFirst)
{
    std::optional<QueryNode> tree = mdq::parseQuery(
        u"kMDItemTextContent == \"x\" && kMDItemPixelWidth > 5 && "
        u"(kMDItemKeywords == \"k\" || kMDItemFSName == \"n\") && kMDItemFSName == \"a\"");
    ASSERT_TRUE(tree);
    mdq::planEvaluationOrder(*tree);
    ASSERT_EQ(tree->children.size(), 4u);
    EXPECT_EQ(tree->children[0].comparison.attribute, mdq::Attribute::FSName);
    EXPECT_EQ(tree->children[1].comparison.attribute, mdq::Attribute::PixelWidth);
    const QueryNode& either = tree->children[2];
    ASSERT_EQ(either.kind, QueryNode::Kind::Or);
    EXPECT_EQ(either.children[0].comparison.attribute, mdq::Attribute::FSName);
    EXPECT_EQ(tree->children[3].comparison.attribute, mdq::Attribute::TextContent);
}

} // namespace

namespace {

TEST(QueryPlanning, RecognisesQueriesThatExcludeSystemFiles)
{
    const struct
    {
        const char* query;
        bool excludes;
    } cases[] = {
        {"(kMDItemSupportFileType != MDSystemFile)", true},
        {"( kMDItemDisplayName == \"*a*\"cd ) && (kMDItemSupportFileType != MDSystemFile)", true},
        {"kMDItemFSName == \"a\" && (kMDItemFSSize > 1 && kMDItemSupportFileType != "
         "\"MDSystemFile\")",
         true},
        {"kMDItemFSName == \"a\" || kMDItemSupportFileType != MDSystemFile", false},
        {"!(kMDItemSupportFileType == MDSystemFile)", false},
        {"kMDItemSupportFileType != \"MDSystem*\"", false},
        {"kMDItemSupportFileType == MDSystemFile", false},
        {"kMDItemFSName != MDSystemFile", false},
    };
    for (const auto& c : cases) {
        const std::optional<QueryNode> tree = mdq::parseQuery(QString::fromUtf8(c.query));
        ASSERT_TRUE(tree) << c.query;
        EXPECT_EQ(mdq::excludesSystemFiles(*tree), c.excludes) << c.query;
    }
}

} // namespace

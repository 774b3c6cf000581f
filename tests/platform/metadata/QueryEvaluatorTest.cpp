#include "platform/metadata/query/QueryEvaluator.h"

#include "platform/metadata/query/QueryParser.h"
#include "platform/metadata/query/QueryPlanner.h"
#include "platform/metadata/query/TimeValues.h"
#include "utils/Clock.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>
#include <map>

namespace {

using mdq::Attribute;

// An item with fixed attribute values that records which attributes were read.
class FakeItem : public mdq::AttributeSource
{
public:
    std::map<Attribute, QVariant> values;
    std::vector<Attribute> reads;

    QVariant value(Attribute attribute) override
    {
        reads.push_back(attribute);
        const auto found = values.find(attribute);
        return found == values.end() ? QVariant() : found->second;
    }
};

FakeItem sampleItem()
{
    FakeItem item;
    item.values[Attribute::FSName] = QStringLiteral("Résumé FooBar 2014.txt");
    item.values[Attribute::DisplayName] = QStringLiteral("Résumé FooBar 2014.txt");
    item.values[Attribute::FSSize] = qint64(2048);
    item.values[Attribute::PixelWidth] = 640.0;
    item.values[Attribute::ContentModificationDate] =
        QDateTime(QDate(2014, 3, 1), QTime(12, 0), Qt::UTC);
    item.values[Attribute::ContentType] = QStringLiteral("public.plain-text");
    item.values[Attribute::ContentTypeTree] =
        QStringList{QStringLiteral("public.plain-text"), QStringLiteral("public.text"),
                    QStringLiteral("public.data"), QStringLiteral("public.item")};
    item.values[Attribute::Keywords] =
        QStringList{QStringLiteral("holiday"), QStringLiteral("Sea")};
    item.values[Attribute::TextContent] = QStringLiteral("The quick brown fox, über-quick.");
    return item;
}

bool evaluate(const char* query, FakeItem& item)
{
    std::optional<mdq::QueryNode> tree = mdq::parseQuery(QString::fromUtf8(query));
    EXPECT_TRUE(tree) << query;
    if (!tree)
        return false;
    mdq::planEvaluationOrder(*tree);
    return mdq::QueryEvaluator().matches(*tree, item);
}

struct EvaluationCase
{
    const char* query;
    bool matches;
};

// Evaluated on 4 March 2014 at noon UTC.
class QueryEvaluation : public ::testing::TestWithParam<EvaluationCase>
{
protected:
    void SetUp() override
    {
        const double noon =
            double(QDateTime(QDate(2014, 3, 4), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
        Clock::setOverride([noon] { return noon; });
    }
    void TearDown() override { Clock::setOverride({}); }
};

TEST_P(QueryEvaluation, OnAFixedItem)
{
    FakeItem item = sampleItem();
    EXPECT_EQ(evaluate(GetParam().query, item), GetParam().matches) << GetParam().query;
}

INSTANTIATE_TEST_SUITE_P(
    Wildcards, QueryEvaluation,
    ::testing::Values(EvaluationCase{"kMDItemFSName == \"Résumé FooBar 2014.txt\"", true},
                      EvaluationCase{"kMDItemFSName == \"Résumé\"", false},
                      EvaluationCase{"kMDItemFSName == \"Rés*\"", true},
                      EvaluationCase{"kMDItemFSName == \"*.txt\"", true},
                      EvaluationCase{"kMDItemFSName == \"*Bar*\"", true},
                      EvaluationCase{"kMDItemFSName == \"R*Foo*14*txt\"", true},
                      EvaluationCase{"kMDItemFSName == \"R*txt*txt\"", false},
                      EvaluationCase{"kMDItemFSName == \"*\"", true},
                      EvaluationCase{"kMDItemFSName == \"**\"", true},
                      EvaluationCase{"kMDItemFSName == \"*bar*\"", false},
                      // An escaped asterisk matches only an asterisk.
                      EvaluationCase{"kMDItemFSName == \"Résumé\\*\"", false}));

INSTANTIATE_TEST_SUITE_P(
    Modifiers, QueryEvaluation,
    ::testing::Values(EvaluationCase{"kMDItemFSName == \"*bar*\"c", true},
                      EvaluationCase{"kMDItemFSName == \"resume*\"c", false},
                      EvaluationCase{"kMDItemFSName == \"Resume*\"d", true},
                      EvaluationCase{"kMDItemFSName == \"resume*\"cd", true},
                      EvaluationCase{"kMDItemFSName == \"RÉSUMÉ*\"c", true},
                      // A decomposed é equals a precomposed one.
                      EvaluationCase{"kMDItemFSName == \"Re\xCC\x81sume\xCC\x81*\"", true},
                      // Word-based: the start of any word, a case change starts a word.
                      EvaluationCase{"kMDItemFSName == \"foo*\"cdw", true},
                      EvaluationCase{"kMDItemFSName == \"bar*\"cdw", true},
                      EvaluationCase{"kMDItemFSName == \"oob*\"cdw", false},
                      EvaluationCase{"kMDItemFSName == \"2014\"cdw", true},
                      EvaluationCase{"kMDItemFSName == \"201\"cdw", false},
                      EvaluationCase{"kMDItemFSName == \"txt\"cdw", true},
                      EvaluationCase{"kMDItemFSName == \"resume\"cdw", true},
                      EvaluationCase{"kMDItemFSName == \"resume\"cw", false},
                      EvaluationCase{"kMDItemTextContent == \"uber*\"cdw", true},
                      EvaluationCase{"kMDItemTextContent == \"quick\"cdw", true},
                      EvaluationCase{"kMDItemTextContent == \"ick*\"cdw", false},
                      EvaluationCase{"kMDItemTextContent == \"brown f*\"cdw", true}));

INSTANTIATE_TEST_SUITE_P(
    Logic, QueryEvaluation,
    ::testing::Values(
        EvaluationCase{"kMDItemFSName == \"x\" || kMDItemFSSize == 2048", true},
        EvaluationCase{"kMDItemFSName == \"x\" || kMDItemFSSize == 1", false},
        EvaluationCase{"kMDItemFSName == \"R*\" && kMDItemFSSize == 1", false},
        EvaluationCase{"!(kMDItemFSSize == 1)", true},
        EvaluationCase{"!kMDItemFSSize == 2048", false},
        EvaluationCase{"(kMDItemFSSize == 1 || kMDItemFSSize == 2048) && !(kMDItemFSName == \"x\")",
                       true},
        EvaluationCase{"kMDItemFSSize == 1 || kMDItemFSSize == 2048 && kMDItemFSName == \"x\"",
                       false},
        // A missing or unknown attribute satisfies only "!=".
        EvaluationCase{"kMDItemPageWidth == 1", false},
        EvaluationCase{"kMDItemPageWidth != 1", true},
        EvaluationCase{"kMDItemPageWidth < 1", false},
        EvaluationCase{"kMDItemSupportFileType != MDSystemFile", true},
        EvaluationCase{"kMDItemUnknown != \"x\"", true},
        EvaluationCase{"kMDItemUnknown == \"*\"", false}));

INSTANTIATE_TEST_SUITE_P(
    NumbersAndDates, QueryEvaluation,
    ::testing::Values(
        EvaluationCase{"kMDItemFSSize > 2047 && kMDItemFSSize >= 2048 && kMDItemFSSize <= 2048",
                       true},
        EvaluationCase{"kMDItemFSSize < 2048", false},
        EvaluationCase{"kMDItemPixelWidth == 640", true},
        EvaluationCase{"kMDItemPixelWidth == \"640\"", true},
        EvaluationCase{"kMDItemPixelWidth > 640.5", false},
        EvaluationCase{"kMDItemContentModificationDate > $time.iso(2014-03-01T11:59:59Z)", true},
        EvaluationCase{"kMDItemContentModificationDate < $time.iso(2014-03-01T12:00:00Z)", false},
        EvaluationCase{"kMDItemContentModificationDate == $time.iso(2014-03-01T13:00:00+01:00)",
                       true},
        // The day after and the day before, against the fixed clock of the test.
        EvaluationCase{"kMDItemContentModificationDate >= $time.today(-1)", false},
        EvaluationCase{"kMDItemContentModificationDate >= $time.today(-4)", true},
        EvaluationCase{"kMDItemContentModificationDate < $time.now", true},
        EvaluationCase{"kMDItemContentModificationDate < $time.now(-864000)", false}));

INSTANTIATE_TEST_SUITE_P(
    Arrays, QueryEvaluation,
    ::testing::Values(EvaluationCase{"kMDItemContentTypeTree == \"public.text\"", true},
                      EvaluationCase{"kMDItemContentTypeTree == \"public.image\"", false},
                      EvaluationCase{"kMDItemContentTypeTree != \"public.image\"", true},
                      // "!=" on a list holds when no element equals the value.
                      EvaluationCase{"kMDItemContentTypeTree != \"public.text\"", false},
                      EvaluationCase{"kMDItemKeywords == \"sea\"c", true},
                      EvaluationCase{"kMDItemKeywords == \"sea\"", false},
                      EvaluationCase{"* == \"holi*\"cdw", true},
                      EvaluationCase{"* == \"brown\"cdw", true},
                      EvaluationCase{"* == \"nothing*\"cdw", false},
                      EvaluationCase{"* != \"nothing*\"cdw", true}));

INSTANTIATE_TEST_SUITE_P(
    BracketModifiers, QueryEvaluation,
    ::testing::Values(EvaluationCase{"kMDItemFSName ==[c] \"*bar*\"", true},
                      EvaluationCase{"kMDItemFSName ==[c] \"resume*\"", false},
                      EvaluationCase{"kMDItemFSName ==[d] \"Resume*\"", true},
                      EvaluationCase{"kMDItemFSName ==[cd] \"resume*\"", true},
                      EvaluationCase{"kMDItemFSName ==[cdw] \"foo*\"", true},
                      EvaluationCase{"kMDItemFSName ==[cdw] \"oob*\"", false},
                      EvaluationCase{"kMDItemFSName !=[c] \"*bar*\"", false},
                      // After the attribute name, and joined with the value's own.
                      EvaluationCase{"kMDItemFSName[c] == \"*bar*\"", true},
                      EvaluationCase{"kMDItemFSName[cd] == \"resume*\"", true},
                      EvaluationCase{"kMDItemFSName[c] == \"resume*\"d", true},
                      EvaluationCase{"kMDItemKeywords ==[c] sea", true},
                      EvaluationCase{"kMDItemKeywords == sea", false},
                      EvaluationCase{"*[cdw] == \"holi*\"", true}));

INSTANTIATE_TEST_SUITE_P(SingleCharacterWildcard, QueryEvaluation,
                         ::testing::Values(
                             // One character each, an accented letter included.
                             EvaluationCase{"kMDItemFSName == \"R?sum? FooBar 2014.txt\"", true},
                             EvaluationCase{"kMDItemFSName == \"R?sum?FooBar 2014.txt\"", false},
                             EvaluationCase{"kMDItemFSName == \"*Bar 20??.txt\"", true},
                             EvaluationCase{"kMDItemFSName == \"*Bar 20???.txt\"", false},
                             EvaluationCase{"kMDItemFSName == \"*2014?txt\"", true},
                             EvaluationCase{"kMDItemFSName == \"?\"", false},
                             EvaluationCase{"kMDItemFSName == \"?*\"", true},
                             EvaluationCase{"kMDItemFSName == \"*bar?2014*\"c", true},
                             // An escaped question mark matches only itself.
                             EvaluationCase{"kMDItemFSName == \"R\\?sum*\"", false},
                             EvaluationCase{"kMDItemTextContent == \"qu?ck\"cdw", true},
                             EvaluationCase{"kMDItemTextContent == \"q?ck\"cdw", false},
                             EvaluationCase{"kMDItemTextContent == \"*?ber-qu?ck.\"cd", true},
                             EvaluationCase{"kMDItemTextContent == \"*?ber-qu?ck\"cd", false}));

INSTANTIATE_TEST_SUITE_P(
    Ranges, QueryEvaluation,
    ::testing::Values(
        EvaluationCase{"InRange(kMDItemFSSize, 2000, 3000)", true},
        EvaluationCase{"InRange(kMDItemFSSize, 2048, 2048)", true},
        EvaluationCase{"InRange(kMDItemFSSize, 2049, 3000)", false},
        EvaluationCase{"InRange(kMDItemFSSize, 3000, 2000)", false},
        EvaluationCase{"!InRange(kMDItemFSSize, 0, 10)", true},
        EvaluationCase{"InRange(kMDItemContentModificationDate, $time.iso(2014-03-01T11:00:00Z), "
                       "$time.iso(2014-03-01T12:00:00Z))",
                       true},
        EvaluationCase{"InRange(kMDItemFSContentChangeDate, $time.this_month, $time.now)", true},
        EvaluationCase{"InRange(kMDItemContentModificationDate, $time.yesterday, $time.now)",
                       false},
        EvaluationCase{"InRange(kMDItemFSName, \"R\", \"S\")", true},
        EvaluationCase{"InRange(kMDItemKeywords, \"h\"c, \"i\"c)", true},
        // One keyword lies below the range and one above it: none within.
        EvaluationCase{"InRange(kMDItemKeywords[c], \"i\", \"r\")", false},
        EvaluationCase{"InRange(kMDItemPageWidth, 0, 1000)", false}));

INSTANTIATE_TEST_SUITE_P(
    Periods, QueryEvaluation,
    ::testing::Values(
        // The item changed on Saturday 1 March; the clock says Tuesday 4 March.
        EvaluationCase{"kMDItemContentModificationDate >= $time.yesterday", false},
        EvaluationCase{"kMDItemContentModificationDate >= $time.today(-4) && "
                       "kMDItemContentModificationDate < $time.yesterday",
                       true},
        EvaluationCase{"kMDItemContentModificationDate >= $time.this_week", false},
        EvaluationCase{"kMDItemContentModificationDate >= $time.this_week(-1)", true},
        EvaluationCase{"kMDItemContentModificationDate >= $time.this_month", true},
        EvaluationCase{"kMDItemContentModificationDate >= $time.this_month(1)", false},
        EvaluationCase{"kMDItemContentModificationDate < $time.this_month(-1)", false},
        EvaluationCase{"kMDItemContentModificationDate >= $time.this_year && "
                       "kMDItemContentModificationDate < $time.this_year(1)",
                       true},
        EvaluationCase{"kMDItemContentModificationDate < $time.this_year", false},
        EvaluationCase{"kMDItemFSContentChangeDate == $time.iso(2014-03-01T12:00:00Z)", true}));

// The first days of periods, at local midnight, on Wednesday 5 March 2014 at local noon:
// the week begins on the locale's first day.
TEST(TimeValues, PeriodsBeginAtLocalMidnightOfTheirFirstDay)
{
    const QDateTime noon(QDate(2014, 3, 5), QTime(12, 0));
    Clock::setOverride([noon] { return double(noon.toSecsSinceEpoch()); });
    const struct
    {
        QLocale locale;
        const char* name;
        std::optional<QString> argument;
        QDate expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "time.this_week", {}, QDate(2014, 3, 2)},
        {QLocale(QLocale::German, QLocale::Germany), "time.this_week", {}, QDate(2014, 3, 3)},
        {QLocale(QLocale::German, QLocale::Germany), "time.this_week", "-1", QDate(2014, 2, 24)},
        {QLocale(QLocale::German, QLocale::Germany), "time.this_week", "2", QDate(2014, 3, 17)},
        {QLocale::c(), "time.yesterday", {}, QDate(2014, 3, 4)},
        {QLocale::c(), "time.this_month", {}, QDate(2014, 3, 1)},
        {QLocale::c(), "time.this_month", "-3", QDate(2013, 12, 1)},
        {QLocale::c(), "time.this_month", "10", QDate(2015, 1, 1)},
        {QLocale::c(), "time.this_year", {}, QDate(2014, 1, 1)},
        {QLocale::c(), "time.this_year", "-1", QDate(2013, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + c.argument.value_or(QString()).toStdString() +
                     ") in " + c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        const std::optional<QDateTime> moment =
            mdq::timeValue(QString::fromLatin1(c.name), c.argument);
        ASSERT_TRUE(moment);
        EXPECT_EQ(*moment, c.expected.startOfDay());
    }
    QLocale::setDefault(QLocale::system());
    Clock::setOverride({});
}

TEST(EvaluationOrder, ReadsCostlyAttributesOnlyWhenCheapOnesDoNotDecide)
{
    FakeItem item = sampleItem();
    EXPECT_FALSE(evaluate("kMDItemTextContent == \"*fox*\" && kMDItemFSName == \"x*\"", item));
    EXPECT_EQ(item.reads, std::vector<Attribute>{Attribute::FSName});
    item.reads.clear();
    EXPECT_TRUE(evaluate("kMDItemTextContent == \"*fox*\" || kMDItemFSName == \"R*\"", item));
    EXPECT_EQ(item.reads, std::vector<Attribute>{Attribute::FSName});
}

} // namespace

#include "platform/metadata/query/QueryEvaluator.h"

#include "platform/metadata/query/QueryParser.h"
#include "platform/metadata/query/QueryPlanner.h"
#include "utils/Clock.h"

#include <QDateTime>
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

#include "service/vt_Searcher.h"
#include "storage/vt_SimpleUtils.h"
#include "tests/support/TempHome.h"
#include "utils/Clock.h"

#include <QJsonArray>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

TEST(ByteCountText, FollowsTheTable)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-3, "0"},
        {49, "0.0 KB"},
        {499, "0.4 KB"},
        {500, "1 KB"},
        {2500, "3 KB"},
        {999999, "1000 KB"},
        {1000000, "1000 KB"},
        {1500000, "1.5 MB"},
        {1050000, "1.1 MB"}, // rounds as fixed-point formatting does
        {10000000, "10.0 MB"},
        {10000001, "10 MB"},
        {25600000, "26 MB"},
        {1000000000, "1000 MB"},
        {1000000001, "1.0 GB"},
        {3210000000, "3.2 GB"},
        {5.5e12, "5500.0 GB"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(vt_SimpleUtils::stringFromByteCount(bytes), QString::fromUtf8(expected)) << bytes;
}

using Lines = std::vector<std::pair<QString, QString>>;

Lines linesOf(const QJsonArray& info)
{
    Lines lines;
    for (const QJsonValue& line : info) {
        const QJsonObject record = line.toObject();
        EXPECT_EQ(record.size(), 2);
        lines.emplace_back(record.value("name").toString(), record.value("value").toString());
    }
    return lines;
}

struct InfoCase
{
    const char* name;
    // Makes the item in the home folder and answers its path.
    std::function<QString(const TempHome&)> make;
    Lines lines;
};

// Names the case in test listings.
void PrintTo(const InfoCase& c, std::ostream* out)
{
    *out << c.name;
}

class ItemInfoTest : public ::testing::TestWithParam<InfoCase>
{
};

TEST_P(ItemInfoTest, DescribesTheItem)
{
    TempHome home;
    QJsonObject request{{"request_type", "info"}, {"path", GetParam().make(home)}};
    vt_Searcher().handleItemInfoRequest(request);
    EXPECT_EQ(linesOf(request.value("info").toArray()), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ItemInfoTest,
    ::testing::Values(
        InfoCase{"File",
                 [](const TempHome& h) { return h.writeFile("a.txt", QByteArray(2500, 'x')); },
                 {{"File", "a.txt"}, {"Size", "3 KB"}}},
        InfoCase{"EmptyFolder",
                 [](const TempHome& h) { return h.makeFolder("Empty"); },
                 {{"File", "Empty"}, {"Size", "0"}, {"Number of Files", "1"}}},
        InfoCase{"NestedFolder",
                 [](const TempHome& h) {
                     h.writeFile("Top/sub/one", QByteArray(1000, 'x'));
                     h.writeFile("Top/sub/.two", QByteArray(1000, 'x'));
                     return h.file("Top");
                 },
                 {{"File", "Top"}, {"Size", "2 KB"}, {"Number of Files", "4"}}},
        InfoCase{"Package",
                 [](const TempHome& h) {
                     h.writeFile("Tool.app/Contents/Info.plist", QByteArray(400, 'x'));
                     return h.file("Tool.app");
                 },
                 {{"File", "Tool.app"}, {"Size", "0.4 KB"}, {"Number of Files", "3"}}},
        InfoCase{"LinkedFolderEntriesNotFollowed",
                 [](const TempHome& h) {
                     h.writeFile("Elsewhere/big", QByteArray(5000, 'x'));
                     h.makeFolder("Linking");
                     QFile::link("../Elsewhere", h.file("Linking/link"));
                     return h.file("Linking");
                 },
                 {{"File", "Linking"}, {"Size", "0.0 KB"}, {"Number of Files", "2"}}},
        InfoCase{"Missing",
                 [](const TempHome& h) { return h.file("gone.txt"); },
                 {{"File", "gone.txt"}, {"Size", "0"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemInfo, ARequestWithoutAPathGetsNoInfo)
{
    for (const QJsonObject& given : {QJsonObject{{"request_type", "info"}},
                                     QJsonObject{{"request_type", "info"}, {"path", ""}}}) {
        QJsonObject request = given;
        vt_Searcher().handleItemInfoRequest(request);
        EXPECT_EQ(request, given);
    }
}

TEST(ItemInfo, LinesWithAnEmptyNameOrValueAreLeftOut)
{
    QJsonArray lines;
    vt_Searcher::addItemLine("File", "", lines);
    vt_Searcher::addItemLine("", "x", lines);
    vt_Searcher::addItemLine("Size", "0", lines);
    EXPECT_EQ(linesOf(lines), (Lines{{"Size", "0"}}));
}

// A clock that moves one second on every reading, so that a walk passes its time limit
// after a known number of entries.
class SteppingClock
{
public:
    SteppingClock()
    {
        auto seconds = m_seconds;
        Clock::setOverride([seconds] { return *seconds += 1; });
    }
    ~SteppingClock() { Clock::setOverride({}); }

private:
    std::shared_ptr<double> m_seconds = std::make_shared<double>(1.4e9);
};

TEST(ItemInfo, AWalkCutOffAtTheTimeLimitShowsLowerBounds)
{
    TempHome home;
    for (int i = 0; i < 6; ++i)
        home.writeFile(QStringLiteral("Big/f%1").arg(i), QByteArray(100, 'x'));
    const SteppingClock clock;

    // Readings 1 and 2 s after the start stay within the 2-second limit; the third entry
    // passes it and is in the total but not in the count.
    const Lines lines = linesOf(vt_Searcher::infos(QUrl::fromLocalFile(home.file("Big"))));

    EXPECT_EQ(lines, (Lines{{"File", "Big"}, {"Size", "> 0.3 KB"}, {"Number of Files", "> 3"}}));
}

TEST(ItemSize, NoTimeLimitMeansTenSeconds)
{
    TempHome home;
    for (int i = 0; i < 12; ++i)
        home.writeFile(QStringLiteral("Big/f%1").arg(i), "x");
    const SteppingClock clock;

    qint64 count = 0;
    bool cutOff = false;
    EXPECT_EQ(vt_SimpleUtils::sizeOfItem(home.file("Big"), 0, &count, &cutOff), 11u);
    EXPECT_EQ(count, 11);
    EXPECT_TRUE(cutOff);
}

TEST(ItemSize, OutParametersAreOptionalAndAnEmptyPathLeavesThemAlone)
{
    TempHome home;
    home.writeFile("a.bin", QByteArray(1234, 'x'));
    EXPECT_EQ(vt_SimpleUtils::sizeOfItem("~/a.bin", 2, nullptr, nullptr), 1234u);

    qint64 count = 7;
    bool cutOff = true;
    EXPECT_EQ(vt_SimpleUtils::sizeOfItem(QString(), 2, &count, &cutOff), 0u);
    EXPECT_EQ(count, 7);
    EXPECT_TRUE(cutOff);
    EXPECT_EQ(vt_SimpleUtils::sizeOfItem(home.file("gone"), 2, &count, &cutOff), 0u);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(cutOff);
}

} // namespace

#include "storage/vt_FileUtils.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "utils/Base64.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Reverses the payload envelope with zlib's own inflater: Base64, then the zlib stream.
QByteArray openEnvelope(const QString& envelope)
{
    const auto stream = dataWithBase64EncodedString_URL_SAFE(envelope);
    if (!stream)
        return {};
    QByteArray text(64 * 1024, Qt::Uninitialized);
    uLongf length = uLongf(text.size());
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &length,
                   reinterpret_cast<const Bytef*>(stream->constData()),
                   uLong(stream->size())) != Z_OK)
        return {};
    text.truncate(qsizetype(length));
    return text;
}

TEST(PayloadEnvelope, OfAnEmptyArrayIsTheZlibStreamOfItsTwoCharacters)
{
    const auto envelope = vt_FileUtils::base64URLSafeZlibJSON(QJsonArray());
    ASSERT_TRUE(envelope);
    const auto stream = dataWithBase64EncodedString_URL_SAFE(*envelope);
    ASSERT_TRUE(stream);
    // 0x78 0x9C: deflate with a 15-bit window at the default level.
    EXPECT_EQ(stream->left(2), QByteArray("\x78\x9C"));
    EXPECT_EQ(openEnvelope(*envelope), QByteArray("[]"));
}

TEST(PayloadEnvelope, OfAnObjectIsCompactJsonThatReadsBack)
{
    const QJsonObject result{{QStringLiteral("request_type"), QStringLiteral("search")},
                             {QStringLiteral("items"), QJsonArray{1, 2.5, QStringLiteral("é")}},
                             {QStringLiteral("nested"), QJsonObject{{QStringLiteral("a"), true}}}};
    const auto envelope = vt_FileUtils::base64URLSafeZlibJSON(result);
    ASSERT_TRUE(envelope);
    for (const QChar character : *envelope)
        EXPECT_TRUE(character.isLetterOrNumber() || QStringLiteral("-_=").contains(character));

    const QByteArray text = openEnvelope(*envelope);
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains(' '));
    EXPECT_EQ(QJsonDocument::fromJson(text).object(), result);
}

TEST(PayloadEnvelope, NeedsAnObjectOrArray)
{
    for (const QJsonValue& value :
         {QJsonValue(QJsonValue::Undefined), QJsonValue(), QJsonValue(3), QJsonValue(u"text"_qs)})
        EXPECT_FALSE(vt_FileUtils::base64URLSafeZlibJSON(value)) << int(value.type());
}

TEST(JsonText, IndentedFormReadsBack)
{
    const QJsonObject object{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QJsonArray{true}}};
    const QByteArray text = vt_FileUtils::JSONDataFromObj(object);
    EXPECT_TRUE(text.contains('\n'));
    EXPECT_EQ(QJsonDocument::fromJson(text).object(), object);
    EXPECT_TRUE(vt_FileUtils::JSONDataFromObj(QJsonValue()).isEmpty());
}

struct ReadCase
{
    const char* name;
    std::optional<QByteArray> contents; // nothing: no file at all
    QJsonObject expected;
    QStringList logged;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadJsonFileTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadJsonFileTest, NeverFailsAndLogsOnlyPresentNonObjects)
{
    const ReadCase& c = GetParam();
    TempHome home;
    const QString path = c.contents ? home.writeFile(QStringLiteral("f.json"), *c.contents)
                                    : home.file(QStringLiteral("f.json"));
    LogCapture log;
    EXPECT_EQ(vt_FileUtils::readJsonFileMutableDictionary(path), c.expected);
    EXPECT_EQ(log.messages(), c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    JsonFiles, ReadJsonFileTest,
    ::testing::Values(
        ReadCase{"missing", std::nullopt, {}, {}},
        ReadCase{"object",
                 QByteArray(R"({"date": 1.5, "list": [1, {"x": "y"}]})"),
                 QJsonObject{{QStringLiteral("date"), 1.5},
                             {QStringLiteral("list"),
                              QJsonArray{1, QJsonObject{{QStringLiteral("x"), u"y"_qs}}}}},
                 {}},
        ReadCase{"array", QByteArray("[1, 2]"), {}, {u" you said it was a dictionary! array"_qs}},
        ReadCase{"broken", QByteArray("{\"a\": "), {}, {u" you said it was a dictionary! "_qs}},
        ReadCase{"scalar", QByteArray("12"), {}, {u" you said it was a dictionary! "_qs}},
        ReadCase{"empty", QByteArray(), {}, {u" you said it was a dictionary! "_qs}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(JsonFiles, AFolderCannotBeReadAndGivesAnEmptyObjectSilently)
{
    TempHome home;
    const QString folder = home.makeFolder(u"dir.json"_qs);
    LogCapture log;
    EXPECT_EQ(vt_FileUtils::readJsonFileMutableDictionary(folder), QJsonObject());
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST(JsonFiles, AnObjectLargerThanOneMegabyteIsNotRead)
{
    TempHome home;
    const QByteArray text = QByteArray(R"({"date": 1.5, "pad": ")") + QByteArray(1024 * 1024, 'x') +
                            QByteArray(R"("})");
    const QString path = home.writeFile(u"big.json"_qs, text);
    LogCapture log;
    EXPECT_EQ(vt_FileUtils::readJsonFileMutableDictionary(path), QJsonObject());
    EXPECT_EQ(log.messages(), QStringList{path + u" is larger than 1048576 bytes: not read"_qs});
}

TEST(JsonFiles, WriteReplacesTheFileAtomicallyAndLeavesNoTemporaryFile)
{
    TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("computers"));
    const QString path = folder + QStringLiteral("/info.json");
    home.writeFile(QStringLiteral("computers/info.json"), QByteArray("{\"old\": true}"));

    const QJsonObject object{{QStringLiteral("computer_name"), QStringLiteral("Desk")}};
    vt_FileUtils::writeJsonFile(object, path);

    EXPECT_EQ(vt_FileUtils::readJsonFileMutableDictionary(path), object);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("info.json")});
}

TEST(JsonFiles, WriteIntoAMissingFolderCreatesNothing)
{
    TempHome home;
    vt_FileUtils::writeJsonFile(QJsonObject{{QStringLiteral("a"), 1}},
                                home.file(QStringLiteral("absent/info.json")));
    EXPECT_FALSE(QDir(home.file(QStringLiteral("absent"))).exists());
}

struct DateCase
{
    const char* name;
    QJsonValue value;
    double seconds;
};

void PrintTo(const DateCase& c, std::ostream* out)
{
    *out << c.name;
}

class DateFromJsonTest : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateFromJsonTest, ReadsNumbersAndNumericTexts)
{
    EXPECT_DOUBLE_EQ(vt_FileUtils::dateFromJSON(GetParam().value), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    JsonDate, DateFromJsonTest,
    ::testing::Values(DateCase{"undefined", QJsonValue(QJsonValue::Undefined), 0},
                      DateCase{"null", QJsonValue(), 0}, DateCase{"number", 1.5, 1.5},
                      DateCase{"numericText", u"1.5"_qs, 1.5},
                      DateCase{"paddedText", u" 1700000000.25"_qs, 1700000000.25},
                      DateCase{"letters", u"abc"_qs, 0}, DateCase{"emptyText", u""_qs, 0},
                      DateCase{"notANumber", u"nan"_qs, 0}, DateCase{"boolean", true, 0},
                      DateCase{"array", QJsonArray{1}, 0}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return info.param.name; });

TEST(JsonDate, KeepsTheFraction)
{
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);
    const double seconds = vt_FileUtils::JSONDate(moment);
    EXPECT_DOUBLE_EQ(seconds, 1700000000.25);
    EXPECT_DOUBLE_EQ(vt_FileUtils::dateFromJSON(seconds), seconds);
}

} // namespace

#include "platform/metadata/query/QueryParser.h"
#include "service/vt_Searcher.h"
#include "tests/search/CloudHome.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of count files named f001, f002, ... (sorted order = creation order).
QString folderOfFiles(const TempHome& home, const QString& name, int count)
{
    const QString folder = home.makeFolder(name);
    for (int i = 1; i <= count; ++i)
        home.writeFile(name + QStringLiteral("/f%1").arg(i, 3, 10, QLatin1Char('0')), "x");
    return folder;
}

QJsonObject search(const QJsonObject& fields)
{
    QJsonObject request = fields;
    vt_Searcher searcher;
    searcher.handleSearchRequest(request);
    return request;
}

QStringList displaysOf(const QJsonObject& result)
{
    QStringList names;
    for (const QJsonValue& item : result.value(QLatin1String("items")).toArray())
        names.append(item.toObject().value(QLatin1String("display")).toString());
    return names;
}

struct PagingCase
{
    int files;
    QJsonValue resultPage; // undefined: no result_page key
    int itemCount;
    const char* firstItem; // "" for an empty page
    int numPages;
    int pageSize;
};

class PagingTest : public ::testing::TestWithParam<PagingCase>
{
};

TEST_P(PagingTest, CutsThePageAndKeepsTheTotals)
{
    const PagingCase& c = GetParam();
    CloudHome home;
    const QString folder = folderOfFiles(home, QStringLiteral("list"), c.files);
    QJsonObject request{{"search_dir", folder}, {"vantree_folder", home.storageRoot()}};
    if (!c.resultPage.isUndefined())
        request.insert(QLatin1String("result_page"), c.resultPage);

    const QJsonObject result = search(request);
    const QStringList items = displaysOf(result);
    EXPECT_EQ(items.size(), c.itemCount);
    EXPECT_EQ(items.value(0), QString::fromUtf8(c.firstItem));
    EXPECT_EQ(result.value(QLatin1String("total_item_count")).toInt(-1), c.files);
    EXPECT_EQ(result.value(QLatin1String("num_pages")).toInt(-1), c.numPages);
    EXPECT_EQ(result.value(QLatin1String("page_size")).toInt(-1), c.pageSize);
}

INSTANTIATE_TEST_SUITE_P(
    Search, PagingTest,
    ::testing::Values(PagingCase{0, QJsonValue::Undefined, 0, "", 1, 0},
                      PagingCase{72, 3, 72, "f001", 1, 72},
                      PagingCase{73, QJsonValue::Undefined, 40, "f001", 2, 40},
                      PagingCase{73, 1, 33, "f041", 2, 40}, PagingCase{73, "1", 33, "f041", 2, 40},
                      PagingCase{80, 1, 40, "f041", 2, 40}, PagingCase{80, 2, 0, "", 2, 40},
                      PagingCase{80, -1, 0, "", 2, 40}, PagingCase{80, 1e300, 0, "", 2, 40},
                      PagingCase{80, "many", 40, "f001", 2, 40}));

TEST(SearchRequest, FolderListingResultCarriesEveryKey)
{
    CloudHome home;
    const QString folder = home.makeFolder(QStringLiteral("mixed"));
    for (const char* name : {"a10", "B1", "a2"})
        home.writeFile(QStringLiteral("mixed/") + QLatin1String(name), "x");
    home.makeFolder(QStringLiteral("mixed/inner"));

    const QJsonObject result =
        search({{"search_dir", folder}, {"vantree_folder", home.storageRoot()}, {"extra", 1}});
    EXPECT_EQ(displaysOf(result), (QStringList{"a2", "a10", "B1", "inner"}));
    EXPECT_EQ(result.value(QLatin1String("extra")).toInt(), 1);
    EXPECT_EQ(result.value(QLatin1String("sub_folders")).toArray(),
              QJsonArray::fromStringList({folder + QStringLiteral("/inner")}));
    EXPECT_EQ(result.value(QLatin1String("platform")).toString(), QStringLiteral("osx"));
    EXPECT_EQ(result.value(QLatin1String("dropbox_path")).toString(), home.dropbox());
    const QString uploads = result.value(QLatin1String("uploads_folder")).toString();
    EXPECT_TRUE(uploads.startsWith(home.uploads() + QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(uploads).isDir());
    EXPECT_FALSE(result.value(QLatin1String("computer_name")).toString().isEmpty());
    EXPECT_FALSE(result.value(QLatin1String("app_version")).toString().isEmpty());
    EXPECT_GT(result.value(QLatin1String("last_updated")).toDouble(), 1.6e9);
    EXPECT_FALSE(result.contains(QLatin1String("error")));

    for (const QJsonValue& value : result.value(QLatin1String("items")).toArray()) {
        const QJsonObject item = value.toObject();
        for (const char* key : {"path", "display", "dir", "mod_date", "pkg", "extra_info",
                                "preview_width", "preview_height", "up_ok"})
            EXPECT_TRUE(item.contains(QLatin1String(key))) << key;
        EXPECT_EQ(item.contains(QLatin1String("size")),
                  item.value(QLatin1String("display")) != QLatin1String("inner"));
    }
}

struct UnreadableCase
{
    const char* name;
    const char* folder; // under the home; made empty, then its mode set
    mode_t mode;        // 0: left as made
    const char* nameSearch;
    bool unreadable;
};

void PrintTo(const UnreadableCase& listing, std::ostream* out)
{
    *out << listing.name;
}

class UnreadableListingTest : public ::testing::TestWithParam<UnreadableCase>
{
};

TEST_P(UnreadableListingTest, AnEmptyListingSaysWhenTheFolderCouldNotBeRead)
{
    const UnreadableCase& listing = GetParam();
    if (listing.mode == 0300 && ::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the super-user";
    }
    CloudHome home;
    const QString folder = home.makeFolder(QLatin1String(listing.folder));
    if (listing.mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), listing.mode), 0);
    }
    QJsonObject fields{{"search_dir", folder}, {"vantree_folder", home.storageRoot()}};
    if (*listing.nameSearch)
        fields.insert(QStringLiteral("name_search"), QLatin1String(listing.nameSearch));
    const QJsonObject result = search(fields);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_TRUE(result.value(QLatin1String("items")).toArray().isEmpty());
    EXPECT_EQ(result.value(QLatin1String("unreadable")).toBool(), listing.unreadable);
    EXPECT_EQ(result.contains(QLatin1String("unreadable")), listing.unreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnreadableListingTest,
    ::testing::Values(UnreadableCase{"EmptyFolder", "empty", 0, "", false},
                      UnreadableCase{"WithoutReadPermission", "locked", 0300, "", true},
                      // A search is no listing: finding nothing says nothing of the folder.
                      UnreadableCase{"SearchBelowIt", "locked", 0300, "report", false}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) {
        return std::string(info.param.name);
    });

TEST(SearchRequest, ComputerListIgnoresSearchText)
{
    CloudHome home;
    const QJsonObject result = search({{"search_dir", "root_folders"},
                                       {"name_search", "report"},
                                       {"vantree_folder", home.storageRoot()}});
    const QJsonArray items = result.value(QLatin1String("items")).toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toObject().value(QLatin1String("path")).toString(), QString());
    EXPECT_FALSE(items[0].toObject().contains(QLatin1String("extra_info")));
    EXPECT_EQ(result.value(QLatin1String("sub_folders")).toArray(), QJsonArray());
    EXPECT_EQ(result.value(QLatin1String("page_size")).toInt(), 1);
}

TEST(SearchRequest, RootsKeepTheirOrderAndSubFoldersComeFromTheTop)
{
    CloudHome home;
    home.makeFolder(QStringLiteral("Documents"));
    const QJsonObject result = search({{"vantree_folder", home.storageRoot()}});
    const QJsonArray items = result.value(QLatin1String("items")).toArray();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0].toObject().value(QLatin1String("path")).toString(), home.path());
    EXPECT_EQ(items[1].toObject().value(QLatin1String("path")).toString(),
              home.file(QStringLiteral("Documents")));
    EXPECT_TRUE(
        result.value(QLatin1String("sub_folders")).toArray().contains(QStringLiteral("/usr")));
}

TEST(SearchRequest, NameSearchBelowAFolderSkipsCaches)
{
    CloudHome home;
    home.writeFile(QStringLiteral("tree/report-2012.txt"), "x");
    home.writeFile(QStringLiteral("tree/Library/Caches/report-cache.txt"), "x");
    home.writeFile(QStringLiteral("tree/library/caches/report-lower.txt"), "x");
    home.writeFile(QStringLiteral("tree/other.txt"), "x");

    // A search expands a leading "~", unlike a listing.
    for (const QString& folder : {home.file(QStringLiteral("tree")), QStringLiteral("~/tree")}) {
        const QJsonObject result = search({{"search_dir", folder},
                                           {"name_search", "report"},
                                           {"vantree_folder", home.storageRoot()}});
        QStringList names = displaysOf(result);
        names.sort();
        EXPECT_EQ(names, (QStringList{"report-2012.txt", "report-lower.txt"}));
        EXPECT_EQ(result.value(QLatin1String("total_item_count")).toInt(), 2);
    }
}

TEST(SearchRequest, ARelativeFolderIsSearchedNowhere)
{
    CloudHome home;
    home.writeFile(QStringLiteral("tree/report.txt"), "x");
    // A relative folder would otherwise name one below the agent's working directory.
    const QString workingDirectory = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    for (const char* folder : {"tree", "./tree", "~tree"}) {
        const QJsonObject result = search({{"search_dir", folder},
                                           {"name_search", "report"},
                                           {"vantree_folder", home.storageRoot()}});
        EXPECT_EQ(result.value(QLatin1String("items")).toArray(), QJsonArray()) << folder;
        EXPECT_EQ(result.value(QLatin1String("total_item_count")).toInt(-1), 0) << folder;
    }
    QDir::setCurrent(workingDirectory);
}

TEST(SearchRequest, QueryTheServiceRejectsAnswersAnEmptyPage)
{
    CloudHome home;
    home.writeFile(QStringLiteral("tree/report.txt"), "x");
    const QString tree = home.file(QStringLiteral("tree"));
    // Each request matches report.txt once its query parses; these do not parse.
    const QList<QJsonObject> rejected = {
        {{"file_type", "kMDItemContentTypeTree =="}},
        {{"file_type", "kMDItemContentTypeTree == \"public.text\" &&"}},
        // A lone backslash escapes the quote that closes the value.
        {{"search_string", "\\"}},
        {{"name_search", "report"}, {"file_type", "public.text\\"}},
    };
    for (QJsonObject request : rejected) {
        request.insert(QLatin1String("search_dir"), tree);
        request.insert(QLatin1String("vantree_folder"), home.storageRoot());
        const QJsonObject result = search(request);
        const QByteArray what = QJsonDocument(request).toJson(QJsonDocument::Compact);
        EXPECT_EQ(result.value(QLatin1String("items")).toArray(), QJsonArray()) << what.data();
        EXPECT_EQ(result.value(QLatin1String("total_item_count")).toInt(-1), 0) << what.data();
        EXPECT_EQ(result.value(QLatin1String("num_pages")).toInt(-1), 1) << what.data();
        EXPECT_EQ(result.value(QLatin1String("page_size")).toInt(-1), 0) << what.data();
        EXPECT_EQ(result.value(QLatin1String("sub_folders")).toArray(), QJsonArray())
            << what.data();
        EXPECT_EQ(result.value(QLatin1String("platform")).toString(), QStringLiteral("osx"));
        EXPECT_FALSE(result.contains(QLatin1String("error"))) << what.data();
    }

    // The same search with a type the service accepts finds the file.
    const QJsonObject accepted = search({{"search_dir", tree},
                                         {"file_type", "kMDItemContentTypeTree == \"public.text\""},
                                         {"vantree_folder", home.storageRoot()}});
    EXPECT_EQ(displaysOf(accepted), QStringList{QStringLiteral("report.txt")});
}

TEST(SearchRequest, BuiltQueriesAreHeldToTheQueryLimits)
{
    CloudHome home;
    home.writeFile(QStringLiteral("tree/report.txt"), "x");
    const auto words = [](int count) {
        return QStringList(count, QStringLiteral("report")).join(QLatin1Char(' '));
    };
    const QString type = QStringLiteral("kMDItemContentTypeTree == \"public.text\"");
    struct Case
    {
        const char* what;
        QJsonObject request;
        bool found;
    };
    // Every request matches report.txt once its query is accepted. The system-files
    // fragment is one comparison of the built query.
    const Case cases[] = {
        {"999 name terms", {{"name_search", words(999)}}, true},
        {"1,000 name terms", {{"name_search", words(1000)}}, false},
        {"a type predicate of 1,001 clauses",
         {{"file_type", QStringList(1001, type).join(QLatin1String(" || "))}},
         false},
        {"a type predicate padded beyond the length limit",
         {{"file_type", QString(type + QString(mdq::kMaximumQueryLength, QLatin1Char(' ')))}},
         false},
    };
    for (const Case& c : cases) {
        QJsonObject request = c.request;
        request.insert(QLatin1String("search_dir"), home.file(QStringLiteral("tree")));
        request.insert(QLatin1String("vantree_folder"), home.storageRoot());
        const QJsonObject result = search(request);
        EXPECT_EQ(displaysOf(result),
                  c.found ? QStringList{QStringLiteral("report.txt")} : QStringList())
            << c.what;
        EXPECT_EQ(result.value(QLatin1String("total_item_count")).toInt(-1), c.found ? 1 : 0)
            << c.what;
    }
}

} // namespace

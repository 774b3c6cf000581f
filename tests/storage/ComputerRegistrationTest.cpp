#include "platform/keychain/ls_Keychain.h"
#include "platform/settings/UserDefaults.h"
#include "storage/vt_ComputerRegistration.h"
#include "storage/vt_FileUtils.h"
#include "storage/vt_SimpleUtils.h"
#include "tests/support/StorageFixtures.h"
#include "utils/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace storage_fixtures;

namespace {

class ComputerRegistration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("VANTREE_SECRET_STORE", "file");
        // Should a Trash fallback misplace items, they land in the temporary home.
        savedCurrent = QDir::currentPath();
        QDir::setCurrent(home.path());
        root = home.file("Dropbox/Apps/vantree");
        writeMarker(root, 5);
        computers = root + "/data.vtrdata/computers";
        QDir().mkpath(computers);
        computerId = vt_FileUtils::getComputerUUID();
        ASSERT_FALSE(computerId.isEmpty());
    }
    void TearDown() override
    {
        Clock::setOverride({});
        QDir::setCurrent(savedCurrent);
    }

    QString ownFile() const { return computers + "/" + computerId + ".json"; }

    QString write(const QString& path, const QByteArray& bytes) const
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    }
    QString writeComputerFile(const QString& name, const QJsonObject& content) const
    {
        return write(computers + "/" + name, QJsonDocument(content).toJson());
    }
    QJsonObject readFile(const QString& path) const
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // True when the item of that name was moved to the home Trash with its record.
    bool inTrash(const QString& name) const
    {
        return QFileInfo::exists(home.file(".local/share/Trash/files/" + name)) &&
               QFileInfo::exists(home.file(".local/share/Trash/info/" + name + ".trashinfo"));
    }
    bool trashIsEmpty() const
    {
        return QDir(home.file(".local/share/Trash/files"))
            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // A data folder with one file for each clean-up rule to remove.
    void writeClutter() const
    {
        writeComputerFile("old.json",
                          {{"computer_name", "Old"}, {"last_updated", Clock::now() - 300000}});
        writeComputerFile(QString(61, 'c'),
                          {{"computer_name", "Long"}, {"last_updated", Clock::now()}});
        write(root + "/data.vtrdata/sessions_are_here (1).json", "{}");
    }

    TempHome home;
    QString savedCurrent;
    QString root;
    QString computers;
    QString computerId;
};

TEST_F(ComputerRegistration, FullRewriteWritesEveryKeyAndClearsTheCache)
{
    const double moment =
        double(QDateTime::fromString("2024-05-10T12:00:00Z", Qt::ISODate).toMSecsSinceEpoch()) /
        1000.0;
    Clock::setOverride([moment] { return moment; });
    UserDefaults::setValue("lastBestPath", home.makeFolder("stale/vantree"));

    vt_ComputerRegistration::updateComputerInfo();

    EXPECT_FALSE(UserDefaults::contains("lastBestPath"));
    const QJsonObject info = readFile(ownFile());
    EXPECT_EQ(info.keys(),
              (QStringList{"app_version", "computer_id", "computer_name", "dropbox_path",
                           "last_updated", "platform", "uploads_folder"}));
    EXPECT_EQ(info["computer_id"].toString(), computerId);
    EXPECT_EQ(info["computer_name"].toString(), vt_SimpleUtils::computerName());
    EXPECT_DOUBLE_EQ(info["last_updated"].toDouble(), moment);
    EXPECT_EQ(info["dropbox_path"].toString(), home.file("Dropbox"));
    EXPECT_EQ(info["uploads_folder"].toString(), root + "/uploads/2024/5");
    EXPECT_TRUE(QFileInfo(root + "/uploads/2024/5").isDir());
    EXPECT_EQ(info["app_version"].toString(), vt_FileUtils::getAppVersionString());
    EXPECT_FALSE(info["app_version"].toString().isEmpty());
    EXPECT_EQ(info["platform"].toString(), "osx");
}

TEST_F(ComputerRegistration, FilesOfTwoRootsDifferOnlyInTheirFolders)
{
    const double moment = Clock::now();
    Clock::setOverride([moment] { return moment; });
    QDir(home.file("Dropbox")).removeRecursively();
    const QString box = home.makeFolder("Box");
    writeAccountFile(home, {{"personal", QJsonObject{{"path", box}}}});
    writeMarker(box + "/Apps/vantree", 5);
    home.makeFolder("GDrive");

    vt_ComputerRegistration::updateComputerInfo();
    QJsonObject inBox =
        readFile(box + "/Apps/vantree/data.vtrdata/computers/" + computerId + ".json");
    QJsonObject inDrive =
        readFile(home.file("GDrive/Apps/vantree/data.vtrdata/computers/") + computerId + ".json");
    EXPECT_EQ(inBox["dropbox_path"].toString(), box);
    EXPECT_EQ(inDrive["dropbox_path"].toString(), "");
    EXPECT_TRUE(
        inDrive["uploads_folder"].toString().startsWith(home.file("GDrive/Apps/vantree/uploads/")));
    for (const char* key : {"dropbox_path", "uploads_folder"}) {
        inBox.remove(key);
        inDrive.remove(key);
    }
    EXPECT_EQ(inBox, inDrive);

    // With ~/Dropbox present, the drive's file names it as its Dropbox folder.
    home.makeFolder("Dropbox");
    vt_ComputerRegistration::updateComputerInfo();
    inDrive =
        readFile(home.file("GDrive/Apps/vantree/data.vtrdata/computers/") + computerId + ".json");
    EXPECT_EQ(inDrive["dropbox_path"].toString(), home.file("Dropbox"));
}

TEST_F(ComputerRegistration, CheckOnlyLeavesAnExistingFileAndRunsNoCleanUp)
{
    write(ownFile(), "not JSON at all");
    writeClutter();

    vt_ComputerRegistration::ensureComputerInfo();

    QFile own(ownFile());
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "not JSON at all");
    EXPECT_TRUE(QFileInfo::exists(computers + "/old.json"));
    EXPECT_TRUE(QFileInfo::exists(computers + "/" + QString(61, 'c')));
    EXPECT_TRUE(QFileInfo::exists(root + "/data.vtrdata/sessions_are_here (1).json"));
    EXPECT_TRUE(trashIsEmpty());
}

TEST_F(ComputerRegistration, CheckOnlyWritesAMissingFileAfterTheCleanUp)
{
    writeClutter();

    vt_ComputerRegistration::ensureComputerInfo();

    EXPECT_EQ(readFile(ownFile())["computer_id"].toString(), computerId);
    EXPECT_TRUE(inTrash("old.json"));
    EXPECT_TRUE(inTrash(QString(61, 'c')));
    EXPECT_TRUE(inTrash("sessions_are_here (1).json"));
}

TEST_F(ComputerRegistration, PasswordRequiredOnlyWhileAPasswordIsStored)
{
    ASSERT_TRUE(ls_Keychain::setString("s3cret", vt_FileUtils::keyForComputerPassword()));
    vt_ComputerRegistration::updateComputerInfo();
    EXPECT_EQ(readFile(ownFile())["pword_required"], QJsonValue(true));

    ASSERT_TRUE(ls_Keychain::setString("", vt_FileUtils::keyForComputerPassword()));
    vt_ComputerRegistration::updateComputerInfo();
    EXPECT_FALSE(readFile(ownFile()).contains("pword_required"));
}

TEST_F(ComputerRegistration, ConflictedCopiesGoByNameLengthWhateverTheirContent)
{
    const QString at60 = QString(55, 'a') + ".json";
    const QString at61 = QString(56, 'b') + ".json";
    const QString folder61 = QString(61, 'd');
    writeComputerFile(at60, {{"computer_name", "A"}, {"last_updated", Clock::now()}});
    writeComputerFile(at61, {{"computer_name", "B"}, {"last_updated", Clock::now()}});
    QDir().mkpath(computers + "/" + folder61);

    vt_ComputerRegistration::getRidOfConflictedCopyFiles(root);

    EXPECT_TRUE(QFileInfo::exists(computers + "/" + at60));
    EXPECT_TRUE(inTrash(at61));
    EXPECT_TRUE(inTrash(folder61));
}

TEST_F(ComputerRegistration, OldComputerFilesGoWhenDatedMoreThan200000SecondsAway)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        double modificationAge;
        bool trashed;
    };
    const double now = Clock::now();
    auto dated = [](double when) {
        return QJsonDocument(QJsonObject{{"computer_name", "M"}, {"last_updated", when}}).toJson();
    };
    const Case cases[] = {
        {"199000-old.json", dated(now - 199000), 0, false},
        {"201000-old.json", dated(now - 201000), 0, true},
        {"201000-ahead.json", dated(now + 201000), 0, true},
        {"recent-but-old-mtime.json", dated(now - 10), 300000, false},
        {"undated-old.json", "{\"computer_name\": \"M\"}", 201000, true},
        {"undated-new.json", "{\"computer_name\": \"M\"}", 10, false},
        {"empty-object.json", "{}", 300000, false},
        {"array.json", "[1, 2]", 300000, false},
        {"notes.txt", "plain text", 300000, false},
    };
    for (const Case& c : cases)
        setModificationAge(write(computers + "/" + c.name, c.content), c.modificationAge);
    const QString folder = home.makeFolder("Dropbox/Apps/vantree/data.vtrdata/computers/folder");
    setModificationAge(folder, 300000);

    vt_ComputerRegistration::getRidOfOldComputerFiles(root);

    for (const Case& c : cases) {
        EXPECT_EQ(inTrash(c.name), c.trashed) << c.name;
        EXPECT_EQ(QFileInfo::exists(computers + "/" + c.name), !c.trashed) << c.name;
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ComputerRegistration, OnlyTheNewestFilesOfEachComputerNameStay)
{
    const double now = Clock::now();
    struct Case
    {
        const char* name;
        QJsonObject content;
        bool trashed;
    };
    const Case cases[] = {
        {"t1.json", {{"computer_name", "Mac"}, {"last_updated", now - 300}}, true},
        {"t2.json", {{"computer_name", "Mac"}, {"last_updated", now - 200}}, true},
        {"t3.json", {{"computer_name", "Mac"}, {"last_updated", now - 100}}, false},
        {"undated.json", {{"computer_name", "Mac"}}, true}, // dated by its 1000 s old mtime
        {"twin-a.json", {{"computer_name", "Twin"}, {"last_updated", now - 50}}, false},
        {"twin-b.json", {{"computer_name", "Twin"}, {"last_updated", now - 50}}, false},
        {"lower-case.json", {{"computer_name", "mac"}, {"last_updated", now - 500}}, false},
        {"nameless.json", {{"last_updated", now - 900}}, false},
    };
    for (const Case& c : cases)
        writeComputerFile(c.name, c.content);
    setModificationAge(computers + "/undated.json", 1000);

    vt_ComputerRegistration::getRidOfDuplicateComputerFiles(root);

    for (const Case& c : cases)
        EXPECT_EQ(inTrash(c.name), c.trashed) << c.name;
}

TEST_F(ComputerRegistration, StrayMarkerCopiesGoFromTheDataFolderOnly)
{
    const QString data = root + "/data.vtrdata";
    write(data + "/sessions_are_here (1).json", "{}");
    write(data + "/sessions_are_here", "{}");
    write(data + "/sessions.json", "{}");
    write(computers + "/sessions_are_here (2).json", "{}");

    vt_ComputerRegistration::getRidOfDuplicateSessionsAreHereFiles(root);

    EXPECT_TRUE(QFileInfo::exists(data + "/sessions_are_here.json"));
    EXPECT_TRUE(inTrash("sessions_are_here (1).json"));
    EXPECT_TRUE(inTrash("sessions_are_here"));
    EXPECT_TRUE(QFileInfo::exists(data + "/sessions.json"));
    EXPECT_TRUE(QFileInfo::exists(computers + "/sessions_are_here (2).json"));
}

} // namespace

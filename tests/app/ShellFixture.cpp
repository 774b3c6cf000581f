#include "tests/app/ShellFixture.h"

#include "platform/keychain/ls_Keychain.h"
#include "storage/vt_FileUtils.h"
#include "utils/Clock.h"

#include <QFile>
#include <QJsonDocument>

ShellTest::ShellTest() = default;

ShellTest::~ShellTest()
{
    Clock::setOverride({});
}

vt_AppDelegate::Desktop ShellTest::fakeDesktop()
{
    vt_AppDelegate::Desktop fake;
    const std::shared_ptr<DesktopRecord> log = record;
    fake.trayAvailable = [log] { return log->trayAvailable; };
    fake.openUrl = [log](const QUrl& url) {
        log->openedUrls << url;
        return true;
    };
    fake.revealInFileManager = [log](const QStringList& paths) { log->revealed << paths; };
    fake.alert = [log](const QString& title, const QString&) { log->alertTitles << title; };
    fake.confirmQuit = [log](const QString& title, const QString&) {
        log->quitQuestions << title;
        return log->answerQuit;
    };
    fake.quit = [log] { ++log->quits; };
    fake.installedExecutable = log->installedExecutable;
    fake.welcomeDelayMs = 0;
    return fake;
}

std::unique_ptr<vt_AppDelegate> ShellTest::makeDelegate(bool headless)
{
    if (headless)
        return std::make_unique<vt_AppDelegate>(true, fakeDesktop());
    return makeDesktopDelegate();
}

std::unique_ptr<DesktopAppDelegate> ShellTest::makeDesktopDelegate()
{
    return std::make_unique<DesktopAppDelegate>(fakeDesktop());
}

QStringList ShellTest::addStorageRoots()
{
    const QString dropbox = home.makeFolder(QStringLiteral("Dropbox"));
    home.writeFile(QStringLiteral(".dropbox/info.json"),
                   QJsonDocument(QJsonObject{{QStringLiteral("personal"),
                                              QJsonObject{{QStringLiteral("path"), dropbox}}}})
                       .toJson());
    const QString dropboxRoot = dropbox + QStringLiteral("/Apps/vantree");
    home.writeFile(QStringLiteral("Dropbox/Apps/vantree/data.vtrdata/sessions_are_here.json"),
                   QJsonDocument(QJsonObject{{QStringLiteral("date"), Clock::now()}}).toJson());
    const QString driveRoot = home.makeFolder(QStringLiteral("GDrive/Apps/vantree"));
    return {dropboxRoot, driveRoot};
}

QString ShellTest::computerInfoPath(const QString& storageRoot) const
{
    return storageRoot + QStringLiteral("/data.vtrdata/computers/") +
           vt_FileUtils::getComputerUUID() + QStringLiteral(".json");
}

QJsonObject ShellTest::computerInfo(const QString& storageRoot) const
{
    QFile file(computerInfoPath(storageRoot));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString ShellTest::storedPassword()
{
    return ls_Keychain::stringForKey(vt_FileUtils::keyForComputerPassword()).textOrEmpty();
}

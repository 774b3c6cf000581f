// The application delegate: dock and menu-bar mode, the menus and their actions, the
// launch count and welcome page, the first-launch login item, the status update and the
// storage root cache hooks.
#include "BuildInfo.h"
#include "app/DPOpenAtLogin.h"
#include "platform/keychain/ls_Keychain.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "service/ServiceNotifications.h"
#include "service/vt_Searcher.h"
#include "storage/vt_FileUtils.h"
#include "tests/app/ShellFixture.h"
#include "utils/AgentSettings.h"
#include "utils/Clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <functional>
#include <optional>

namespace {

const QString kRunInDock = QStringLiteral("KPRunInDock");

int trayIconCount(const vt_AppDelegate& delegate)
{
    return int(delegate.findChildren<QSystemTrayIcon*>().size());
}

QStringList actionTitles(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            titles << action->text();
    }
    return titles;
}

QAction* actionTitled(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

QStringList autostartEntries()
{
    return QDir(DPOpenAtLogin::autostartFolder())
        .entryList({QStringLiteral("*.desktop")}, QDir::Files);
}

void writeAutostartEntry(const TempHome& home, const QString& name, const QString& program)
{
    home.writeFile(
        QStringLiteral(".config/autostart/") + name,
        ("[Desktop Entry]\nType=Application\nName=Outside\nExec=" + program + " --flag\n")
            .toUtf8());
}

// Spins the event loop until the zero-delay timers of a launch have run.
void runPendingTimers()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

} // namespace

// --- Dock and menu-bar mode ---------------------------------------------------------------

struct ModeCase
{
    const char* name;
    bool trayAvailable;
    std::optional<bool> storedRunInDock;
    bool expectTrayIcon;
};

void PrintTo(const ModeCase& mode, std::ostream* out)
{
    *out << mode.name;
}

class ModeTest : public ShellTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ModeTest, TrayIconAndWindowFollowTheChosenModeAndTheDesktop)
{
    const ModeCase& mode = GetParam();
    desktop.trayAvailable = mode.trayAvailable;
    if (mode.storedRunInDock)
        UserDefaults::setValue(kRunInDock, *mode.storedRunInDock);
    auto delegate = makeDesktopDelegate();
    vt_AppDelegate::setupUserDefaults();
    delegate->transformApp();

    EXPECT_EQ(delegate->statusItem() != nullptr, mode.expectTrayIcon);
    EXPECT_EQ(trayIconCount(*delegate), mode.expectTrayIcon ? 1 : 0);
    EXPECT_EQ(delegate->window()->isVisible(), !mode.expectTrayIcon);
    EXPECT_EQ(delegate->trayModeAction()->isChecked(), mode.expectTrayIcon);
    EXPECT_EQ(delegate->windowModeAction()->isChecked(), !mode.expectTrayIcon);
    if (mode.expectTrayIcon) {
        EXPECT_EQ(delegate->statusImageName(), QStringLiteral("status_icon_grey"));
        EXPECT_EQ(delegate->statusItem()->contextMenu(), delegate->statusMenu());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTest,
    ::testing::Values(ModeCase{"FirstLaunchIsTrayOnly", true, std::nullopt, true},
                      ModeCase{"DockChosen", true, true, false},
                      ModeCase{"MenuBarChosen", true, false, true},
                      ModeCase{"NoTrayMeansWindow", false, std::nullopt, false},
                      ModeCase{"NoTrayOverridesMenuBarChoice", false, false, false}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, SwitchingModesLeavesOneTrayIconOrNoneAndPersists)
{
    auto delegate = makeDelegate();
    delegate->transformApp();
    ASSERT_EQ(trayIconCount(*delegate), 1);

    delegate->runInDock();
    EXPECT_EQ(trayIconCount(*delegate), 0);
    EXPECT_EQ(delegate->statusItem(), nullptr);
    EXPECT_TRUE(delegate->window()->isVisible());

    // The choice holds for the next launch.
    auto relaunched = makeDelegate();
    relaunched->transformApp();
    EXPECT_EQ(trayIconCount(*relaunched), 0);
    EXPECT_TRUE(relaunched->window()->isVisible());

    delegate->runInMenubar();
    delegate->runInMenubar();
    delegate->transformApp();
    EXPECT_EQ(trayIconCount(*delegate), 1);
    EXPECT_FALSE(delegate->window()->isVisible());
    EXPECT_FALSE(UserDefaults::value(kRunInDock).toBool());
}

TEST_F(ShellTest, MenuBarModeWithoutTrayOnlyAlerts)
{
    desktop.trayAvailable = false;
    UserDefaults::setValue(kRunInDock, true);
    auto delegate = makeDelegate();
    delegate->transformApp();

    delegate->runInMenubar();
    EXPECT_EQ(desktop.alertTitles.size(), 1);
    EXPECT_TRUE(UserDefaults::value(kRunInDock).toBool());
    EXPECT_EQ(trayIconCount(*delegate), 0);
    EXPECT_TRUE(delegate->window()->isVisible());
}

// --- Menus --------------------------------------------------------------------------------

TEST_F(ShellTest, BothMenusHoldEveryActionAndEachDoesItsJob)
{
    const QStringList roots = addStorageRoots();
    auto delegate = makeDelegate();
    delegate->transformApp();
    QMenu* tray = delegate->statusMenu();
    QMenu* main = delegate->mainMenu();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(main, nullptr);
    // The tray menu has the state line above the window menu's items.
    EXPECT_EQ(actionTitles(tray).mid(1), actionTitles(main));

    struct ActionCase
    {
        QString title;
        std::function<void()> verify;
    };
    const QString website = AgentSettings::websiteUrl();
    const std::vector<ActionCase> cases = {
        {QStringLiteral("Open the web app"),
         [&] { EXPECT_EQ(desktop.openedUrls.value(0), QUrl(AgentSettings::webappUrl())); }},
        {QStringLiteral("Support"),
         [&] { EXPECT_EQ(desktop.openedUrls.value(0), QUrl(website + "/support")); }},
        {QStringLiteral("Reveal uploads folders"),
         [&] {
             ASSERT_EQ(desktop.revealed.size(), 2);
             for (int index = 0; index < 2; ++index) {
                 const QString folder = vt_FileUtils::getDefaultDropBoxUploadsFolder(roots[index]);
                 EXPECT_EQ(desktop.revealed[index], QStringList{folder});
                 EXPECT_TRUE(QDir(folder).exists());
             }
         }},
        {QStringLiteral("Preferences…"),
         [&] {
             ASSERT_NE(delegate->preferencesController(), nullptr);
             EXPECT_TRUE(delegate->preferencesController()->isVisible());
         }},
        {QStringLiteral("Show as a window"), [&] { EXPECT_EQ(delegate->statusItem(), nullptr); }},
        {QStringLiteral("Show in the system tray"),
         [&] { EXPECT_NE(delegate->statusItem(), nullptr); }},
        {QStringLiteral("Open at login"),
         [&] {
             EXPECT_TRUE(DPOpenAtLogin::openAtLoginEnabled());
             EXPECT_TRUE(delegate->openAtLoginAction()->isChecked());
         }},
        {QStringLiteral("About Vantree"),
         [&] {
             QMessageBox* about = nullptr;
             for (QWidget* widget : QApplication::topLevelWidgets()) {
                 if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                     about = box;
             }
             ASSERT_NE(about, nullptr);
             for (const QString& fact :
                  {QStringLiteral(VANTREE_VERSION_STRING), QStringLiteral(VANTREE_GIT_COMMIT),
                   QStringLiteral("Licence: "), website})
                 EXPECT_TRUE(about->text().contains(fact)) << fact.toStdString();
             about->close();
         }},
    };
    for (const ActionCase& action : cases) {
        SCOPED_TRACE(action.title.toStdString());
        desktop.openedUrls.clear();
        desktop.revealed.clear();
        for (QMenu* menu : {tray, main})
            ASSERT_NE(actionTitled(menu, action.title), nullptr);
        actionTitled(tray, action.title)->trigger();
        action.verify();
    }
    ASSERT_NE(actionTitled(tray, QStringLiteral("Quit Vantree")), nullptr);
    actionTitled(tray, QStringLiteral("Quit Vantree"))->trigger();
    EXPECT_EQ(desktop.quits, 1);
}

TEST_F(ShellTest, OpeningAMenuClearsTheStorageRootCache)
{
    auto delegate = makeDelegate();
    for (QMenu* menu : {delegate->statusMenu(), delegate->mainMenu()}) {
        UserDefaults::setValue(QStringLiteral("lastBestPath"), home.path());
        Q_EMIT menu->aboutToShow();
        EXPECT_FALSE(UserDefaults::contains(QStringLiteral("lastBestPath")));
    }
}

TEST_F(ShellTest, LoginCheckMarkFollowsTheAutostartFolder)
{
    auto delegate = makeDelegate();
    QAction* login = delegate->openAtLoginAction();
    ASSERT_TRUE(login->isCheckable());
    Q_EMIT delegate->statusMenu()->aboutToShow();
    EXPECT_FALSE(login->isChecked());

    // Entries put there from outside, one of them under another name, count as ours.
    writeAutostartEntry(home, QStringLiteral("mine.desktop"), DPOpenAtLogin::applicationPath());
    writeAutostartEntry(home, QStringLiteral("copy.desktop"), DPOpenAtLogin::applicationPath());
    writeAutostartEntry(home, QStringLiteral("other.desktop"), QStringLiteral("/usr/bin/true"));
    Q_EMIT delegate->mainMenu()->aboutToShow();
    EXPECT_TRUE(login->isChecked());

    login->trigger();
    EXPECT_FALSE(login->isChecked());
    EXPECT_EQ(autostartEntries(), QStringList{QStringLiteral("other.desktop")});

    login->trigger();
    EXPECT_TRUE(login->isChecked());
    EXPECT_EQ(autostartEntries().size(), 2);

    QFile::remove(home.file(QStringLiteral(".config/autostart/vantree.desktop")));
    Q_EMIT delegate->statusMenu()->aboutToShow();
    EXPECT_FALSE(login->isChecked());
}

TEST_F(ShellTest, ShowingPreferencesAgainReplacesTheWindow)
{
    auto delegate = makeDelegate();
    delegate->showPreferences();
    QPointer<vt_PreferencesController> first = delegate->preferencesController();
    ASSERT_TRUE(first);
    delegate->showPreferences();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(delegate->preferencesController(), nullptr);
    EXPECT_TRUE(delegate->preferencesController()->isVisible());
}

// --- Launch -------------------------------------------------------------------------------

TEST_F(ShellTest, WelcomePageOpensDuringTheFirstFourLaunchesOnly)
{
    const QUrl welcome(AgentSettings::websiteUrl() + QStringLiteral("/welcome/"));
    for (int launch = 1; launch <= 5; ++launch) {
        SCOPED_TRACE(launch);
        desktop.openedUrls.clear();
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        runPendingTimers();
        EXPECT_EQ(vt_AppDelegate::launchCount(), launch);
        EXPECT_EQ(desktop.openedUrls, launch <= 4 ? QList<QUrl>{welcome} : QList<QUrl>{});
    }
}

TEST_F(ShellTest, FirstLaunchAddsTheLoginItemOnceOnly)
{
    // Launches from a build folder add nothing and leave the step to an installed one.
    desktop.installedExecutable = false;
    for (int launch = 0; launch < 2; ++launch) {
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        EXPECT_TRUE(autostartEntries().isEmpty());
    }
    desktop.installedExecutable = true;
    {
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        EXPECT_TRUE(DPOpenAtLogin::openAtLoginEnabled());
        EXPECT_TRUE(UserDefaults::value("CheckedEnableOpenAtLoginOnInitialLaunch").toBool());
    }
    // The user removed it: later launches leave it removed.
    DPOpenAtLogin::toggleLoginItem();
    ASSERT_FALSE(DPOpenAtLogin::openAtLoginEnabled());
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(DPOpenAtLogin::openAtLoginEnabled());
}

TEST_F(ShellTest, LaunchWritesComputerInfoAndSetsTheSharedDelegate)
{
    const QStringList roots = addStorageRoots();
    {
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(vt_AppDelegate::shared(), delegate.get());
        for (const QString& root : roots)
            EXPECT_FALSE(computerInfo(root).isEmpty()) << root.toStdString();
    }
    EXPECT_EQ(vt_AppDelegate::shared(), nullptr);
    // Quitting leaves the written files in place.
    for (const QString& root : roots)
        EXPECT_TRUE(QFile::exists(computerInfoPath(root)));
}

TEST_F(ShellTest, HeadlessLaunchShowsNothingButRunsTheRest)
{
    const QStringList roots = addStorageRoots();
    auto delegate = makeDelegate(true);
    delegate->applicationDidFinishLaunching();
    runPendingTimers();

    EXPECT_EQ(delegate->window(), nullptr);
    EXPECT_EQ(delegate->statusItem(), nullptr);
    EXPECT_EQ(delegate->statusMenu(), nullptr);
    EXPECT_EQ(delegate->dropboxNotRunningPanel(), nullptr);
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
    EXPECT_TRUE(autostartEntries().isEmpty());
    EXPECT_EQ(vt_AppDelegate::launchCount(), 1);
    for (const QString& root : roots)
        EXPECT_FALSE(computerInfo(root).isEmpty());

    delegate->showPreferences();
    delegate->showDropBoxNotRunningNotice();
    EXPECT_EQ(delegate->preferencesController(), nullptr);
}

TEST_F(ShellTest, DropboxPanelShowsAndHidesOnItsButton)
{
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    DropboxNotRunningPanel* panel = delegate->dropboxNotRunningPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    delegate->showDropBoxNotRunningNotice();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Q_EMIT panel->dismissed();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ShellTest, UserCameOnlineClearsTheStorageRootCache)
{
    {
        auto delegate = makeDelegate(true);
        delegate->applicationDidFinishLaunching();
        UserDefaults::setValue(QStringLiteral("lastBestPath"), home.path());
        NotificationCenter::post(QLatin1String(kUserCameOnlineNotification));
        EXPECT_FALSE(UserDefaults::contains(QStringLiteral("lastBestPath")));
    }
    // A delegate that is gone no longer observes.
    UserDefaults::setValue(QStringLiteral("lastBestPath"), home.path());
    NotificationCenter::post(QLatin1String(kUserCameOnlineNotification));
    EXPECT_TRUE(UserDefaults::contains(QStringLiteral("lastBestPath")));
}

// --- Status update ------------------------------------------------------------------------

TEST_F(ShellTest, StatusUpdateFollowsSessionActivityAndRestoresAMissingComputerFile)
{
    const QStringList roots = addStorageRoots();
    auto delegate = makeDelegate();
    delegate->transformApp();
    ASSERT_NE(delegate->statusItem(), nullptr);

    home.writeFile(QStringLiteral("Dropbox/Apps/vantree/data.vtrdata/sessions/web.json"),
                   QByteArrayLiteral("{}"));
    ASSERT_TRUE(vt_Searcher::isUserActivelyUsingUs(roots[0]));
    delegate->updateStatus();
    EXPECT_EQ(delegate->statusText(), QStringLiteral("Active: 1 web session"));
    EXPECT_EQ(delegate->window()->statusText(), QStringLiteral("Active: 1 web session"));
    EXPECT_EQ(delegate->statusImageName(), QStringLiteral("status_icon_colour"));
    for (const QString& root : roots)
        EXPECT_TRUE(QFile::exists(computerInfoPath(root)));

    const double later = Clock::now() + 61;
    Clock::setOverride([later] { return later; });
    QFile::remove(computerInfoPath(roots[1]));
    delegate->updateStatus();
    EXPECT_EQ(delegate->statusText(), QStringLiteral("Idle"));
    EXPECT_EQ(delegate->window()->statusText(), QStringLiteral("Idle"));
    EXPECT_EQ(delegate->statusImageName(), QStringLiteral("status_icon_grey"));
    EXPECT_TRUE(QFile::exists(computerInfoPath(roots[1])));
}

// --- What the tray menu, the tooltip and the window say ----------------------------------

TEST_F(ShellTest, TrayMenuOpensWithTheStateAndTheWindowAndTooltipSayTheSame)
{
    // Sessions that earlier tests of this process saw would still count as activity.
    const double later = Clock::now() + 61;
    Clock::setOverride([later] { return later; });
    auto delegate = makeDesktopDelegate();
    delegate->applicationDidFinishLaunching();
    ASSERT_NE(delegate->statusItem(), nullptr);
    const auto expectState = [&](const QString& state) {
        const QAction* first = delegate->statusMenu()->actions().value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->text(), state);
        EXPECT_FALSE(first->isEnabled());
        EXPECT_TRUE(delegate->statusMenu()->actions().value(1)->isSeparator());
        EXPECT_EQ(delegate->window()->statusText(), state);
        EXPECT_TRUE(delegate->statusItem()->toolTip().startsWith(QStringLiteral("Vantree: ") +
                                                                 state + QLatin1Char('\n')))
            << delegate->statusItem()->toolTip().toStdString();
    };
    // A fresh home: no storage root, no password; the window says where the agent looks.
    expectState(QStringLiteral("No storage root found"));
    EXPECT_TRUE(
        delegate->window()->detailsText().contains(QStringLiteral("looks for Apps/vantree")));
    EXPECT_TRUE(delegate->window()->detailsText().contains(QStringLiteral("Password: none")));

    addStorageRoots();
    ASSERT_TRUE(
        ls_Keychain::setString(QStringLiteral("pw"), vt_FileUtils::keyForComputerPassword()));
    delegate->updateStatus();
    expectState(QStringLiteral("Idle"));
    EXPECT_TRUE(delegate->window()->detailsText().contains(
        QStringLiteral("Password: set, kept in the file ~/")));
    EXPECT_TRUE(delegate->statusItem()->toolTip().endsWith(
        QStringLiteral("Password: set, kept in the file ~/.config/vantree/secrets.json")))
        << delegate->statusItem()->toolTip().toStdString();
}

struct CloseCase
{
    const char* name;
    bool answerQuit;
    int quits;
};

void PrintTo(const CloseCase& close, std::ostream* out)
{
    *out << close.name;
}

class CloseWindowTest : public ShellTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseWindowTest, ClosingTheWindowAsksAndQuitsOnlyWhenTheUserSaysSo)
{
    UserDefaults::setValue(kRunInDock, true);
    desktop.answerQuit = GetParam().answerQuit;
    auto delegate = makeDesktopDelegate();
    delegate->transformApp();
    ASSERT_TRUE(delegate->window()->isVisible());

    delegate->window()->close();
    EXPECT_EQ(desktop.quitQuestions, QStringList{QStringLiteral("Quit Vantree?")});
    EXPECT_EQ(desktop.quits, GetParam().quits);
    // Kept, the window stays where it was: no agent is left without a window or tray.
    if (GetParam().quits == 0) {
        EXPECT_TRUE(delegate->window()->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseWindowTest,
                         ::testing::Values(CloseCase{"Quit", true, 1},
                                           CloseCase{"Cancel", false, 0}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.name);
                         });

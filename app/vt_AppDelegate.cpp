// The launch sequence, the shell's timers, the first-launch notices and the computer info
// writes. Mode, tray and menu actions are in app/AppDelegateMenus.cpp.
#include "app/vt_AppDelegate.h"

#include "app/DPOpenAtLogin.h"
#include "app/desktop/DropboxNotRunningPanel.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/vt_PreferencesController.h"
#include "platform/metadata/index/MetadataIndex.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/relocation/Relocation.h"
#include "platform/settings/UserDefaults.h"
#include "platform/workspace/Workspace.h"
#include "service/ServiceNotifications.h"
#include "service/vt_Searcher.h"
#include "storage/DropboxClient.h"
#include "storage/vt_ComputerRegistration.h"
#include "utils/AgentSettings.h"
#include "utils/Logging.h"
#include "utils/vt_FileUtils.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

const char kRunInDockKey[] = "KPRunInDock";
const char kLaunchCountKey[] = "vn_launch_count";
const char kCheckedLoginItemKey[] = "CheckedEnableOpenAtLoginOnInitialLaunch";

// The welcome page opens during this many first launches.
const int kWelcomeLaunches = 4;

const int kStatusUpdateIntervalMs = 10 * 1000;
const int kStatusUpdateOnceMs[] = {2000, 5000, 15000, 18000};
const int kComputerInfoOnceMs[] = {10 * 1000, 20 * 1000};
const int kComputerInfoIntervalMs = 60000 * 1000;
const int kDropboxCheckDelayMs = 4000;
const int kDropboxNoticeDelayMs = 4000;
const int kDropboxNoticeShownMs = 30 * 1000;

vt_AppDelegate* gShared = nullptr;

} // namespace

vt_AppDelegate::Desktop vt_AppDelegate::Desktop::system()
{
    Desktop desktop;
    desktop.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    desktop.openUrl = [](const QUrl& url) { return workspace::openUrl(url); };
    desktop.revealInFileManager = [](const QStringList& paths) {
        workspace::revealInFileManager(paths);
    };
    desktop.alert = [](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
        box.exec();
    };
    desktop.confirmQuit = [](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Cancel);
        QPushButton* quit = box.addButton(tr("Quit"), QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == quit;
    };
    desktop.quit = [] { QCoreApplication::quit(); };
    desktop.installedExecutable =
        !DPOpenAtLogin::isBuildFolderExecutable(DPOpenAtLogin::applicationPath());
    return desktop;
}

vt_AppDelegate::vt_AppDelegate(bool headless, Desktop desktop, QObject* parent)
    : QObject(parent), m_headless(headless), m_desktop(std::move(desktop)),
      m_statusText(tr("Starting")), m_statusToolTip(QStringLiteral("Vantree")),
      m_statusImageName(QStringLiteral("status_icon_grey"))
{
    if (!m_headless) {
        buildMenus();
        m_window = new MainWindow(m_menuActions);
        connect(m_window, &MainWindow::preferencesRequested, this,
                &vt_AppDelegate::showPreferences);
        connect(m_window, &MainWindow::webAppRequested, this, &vt_AppDelegate::openVantreeWebApp);
        connect(m_window, &MainWindow::filesDropped, this, &vt_AppDelegate::application_openFiles);
        connect(m_window, &MainWindow::closeRequested, this, &vt_AppDelegate::mainWindowClosing);
        // Opening either menu refreshes the storage roots and the login item's check mark.
        connect(m_window->mainMenu(), &QMenu::aboutToShow, this, &vt_AppDelegate::menuWillOpen);
    }
}

vt_AppDelegate::~vt_AppDelegate()
{
    if (gShared == this)
        gShared = nullptr;
    if (m_notificationToken >= 0)
        NotificationCenter::removeObserver(m_notificationToken);
    delete m_statusItem;
    delete m_preferencesController;
    delete m_dropboxNotRunningPanel;
    delete m_window;
    delete m_statusMenu;
}

vt_AppDelegate* vt_AppDelegate::shared()
{
    return gShared;
}

void vt_AppDelegate::applicationDidFinishLaunching()
{
    relocation::moveToApplicationsFolderIfNecessary();
    gShared = this;
    if (!m_headless) {
        // Kept above other windows and not hidden when the agent loses focus.
        m_dropboxNotRunningPanel = new DropboxNotRunningPanel;
        connect(m_dropboxNotRunningPanel, &DropboxNotRunningPanel::dismissed, this,
                &vt_AppDelegate::dropboxNotRunningClicked);
    }
    vt_FileUtils::resetVantreeFolderCache();
    setupUserDefaults();
    transformApp();
    vt_Searcher::initializeThings();
    mdindex::MetadataIndex::start();
    if (!m_headless)
        showStatus(AgentStatus::current());

    scheduleRepeating(kStatusUpdateIntervalMs, &vt_AppDelegate::updateStatus);
    for (int delay : kStatusUpdateOnceMs)
        scheduleOnce(delay, &vt_AppDelegate::updateStatus);

    updateComputerInfo();
    for (int delay : kComputerInfoOnceMs)
        scheduleOnce(delay, &vt_AppDelegate::updateComputerInfo);
    scheduleRepeating(kComputerInfoIntervalMs, &vt_AppDelegate::updateComputerInfo);

    if (!m_headless)
        enableOpenAtLoginOnInitialLaunch();

    m_notificationToken = NotificationCenter::addObserver(
        QLatin1String(kUserCameOnlineNotification),
        [this](const QString&, const void*) { userMayHaveLoggedIn(); });

    scheduleOnce(kDropboxCheckDelayMs, &vt_AppDelegate::ensureDropboxIsRunning);
    incrementLaunchCount();
    // The welcome page opens a moment after the count is stored, from a timer so that the
    // main thread keeps handling events meanwhile.
    if (!m_headless)
        scheduleOnce(m_desktop.welcomeDelayMs, &vt_AppDelegate::launchBrowserSoUserCanTest);
}

void vt_AppDelegate::setupUserDefaults()
{
    UserDefaults::registerDefaults({{QLatin1String(kRunInDockKey), false}});
}

void vt_AppDelegate::ensureDropboxIsRunning()
{
    if (dropbox_client::state(vt_FileUtils::dropBoxFolderGETAll(),
                              vt_FileUtils::isDropboxRunning()) !=
        dropbox_client::State::NotRunning)
        return;
    scheduleOnce(kDropboxNoticeDelayMs, &vt_AppDelegate::showDropBoxNotRunningNotice);
}

void vt_AppDelegate::showDropBoxNotRunningNotice()
{
    if (!m_dropboxNotRunningPanel) {
        qCInfo(lcApp, "Dropbox is not running: the web application reaches this computer "
                      "through the Dropbox folder");
        return;
    }
    m_dropboxNotRunningPanel->show();
    m_dropboxNotRunningPanel->raise();
    m_dropboxNotRunningPanel->activateWindow();
    scheduleOnce(kDropboxNoticeShownMs, &vt_AppDelegate::dropboxNotRunningClicked);
}

void vt_AppDelegate::dropboxNotRunningClicked()
{
    if (m_dropboxNotRunningPanel)
        m_dropboxNotRunningPanel->hide();
}

int vt_AppDelegate::launchCount()
{
    return UserDefaults::value(QLatin1String(kLaunchCountKey), 0).toInt();
}

void vt_AppDelegate::incrementLaunchCount()
{
    UserDefaults::setValue(QLatin1String(kLaunchCountKey), launchCount() + 1);
}

void vt_AppDelegate::launchBrowserSoUserCanTest()
{
    if (launchCount() <= kWelcomeLaunches)
        m_desktop.openUrl(QUrl(AgentSettings::websiteUrl() + QStringLiteral("/welcome/")));
}

void vt_AppDelegate::enableOpenAtLoginOnInitialLaunch()
{
    // A build folder's executable leaves the step to the first launch of an installed one.
    if (!m_desktop.installedExecutable ||
        UserDefaults::value(QLatin1String(kCheckedLoginItemKey), false).toBool())
        return;
    if (!DPOpenAtLogin::openAtLoginEnabled())
        DPOpenAtLogin::toggleLoginItem();
    UserDefaults::setValue(QLatin1String(kCheckedLoginItemKey), true);
}

void vt_AppDelegate::userMayHaveLoggedIn()
{
    vt_FileUtils::resetVantreeFolderCache();
}

void vt_AppDelegate::updateComputerInfo()
{
    vt_ComputerRegistration::updateComputerInfo();
}

void vt_AppDelegate::ensureComputerInfo()
{
    vt_ComputerRegistration::ensureComputerInfo();
}

bool vt_AppDelegate::isDockMode() const
{
    return UserDefaults::value(QLatin1String(kRunInDockKey), false).toBool() ||
           !m_desktop.trayAvailable();
}

void vt_AppDelegate::scheduleOnce(int milliseconds, void (vt_AppDelegate::*action)())
{
    QTimer::singleShot(milliseconds, this, action);
}

void vt_AppDelegate::scheduleRepeating(int milliseconds, void (vt_AppDelegate::*action)())
{
    auto* timer = new QTimer(this);
    timer->setInterval(milliseconds);
    connect(timer, &QTimer::timeout, this, action);
    timer->start();
}

// The launch sequence, the agent's timers, the first-launch notices, the computer info
// writes, the menu actions that need no window, and the zep URLs and files handed to the
// agent (URLs resolve in the background and reveal their best hit, files become links on
// the clipboard). What the desktop shell shows is in app/desktop/.
#include "app/vt_AppDelegate.h"

#include "app/AppLog.h"
#include "app/DPOpenAtLogin.h"
#include "links/LinksLog.h"
#include "links/zep_Schema.h"
#include "platform/metadata/index/MetadataIndex.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/relocation/Relocation.h"
#include "platform/settings/UserDefaults.h"
#include "platform/workspace/FileManager.h"
#include "service/ServiceNotifications.h"
#include "service/vt_Searcher.h"
#include "storage/DropboxClient.h"
#include "storage/vt_ComputerRegistration.h"
#include "storage/vt_FileUtils.h"
#include "utils/AgentSettings.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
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

vt_AppDelegate* gShared = nullptr;

} // namespace

vt_AppDelegate::Desktop vt_AppDelegate::Desktop::system()
{
    Desktop desktop;
    desktop.trayAvailable = [] { return false; };
    desktop.openUrl = [](const QUrl& url) { return workspace::openUrl(url); };
    desktop.revealInFileManager = [](const QStringList& paths) {
        workspace::revealInFileManager(paths);
    };
    desktop.alert = [](const QString& title, const QString& text) {
        qCWarning(lcApp, "%s: %s", qUtf8Printable(title), qUtf8Printable(text));
    };
    // Without a window nobody is asked: the agent quits.
    desktop.confirmQuit = [](const QString&, const QString&) { return true; };
    desktop.quit = [] { QCoreApplication::quit(); };
    desktop.installedExecutable =
        !DPOpenAtLogin::isBuildFolderExecutable(DPOpenAtLogin::applicationPath());
    return desktop;
}

vt_AppDelegate::vt_AppDelegate(bool headless, Desktop desktop, QObject* parent)
    : QObject(parent), m_desktop(std::move(desktop)), m_statusText(tr("Starting")),
      m_statusImageName(QStringLiteral("status_icon_grey")), m_headless(headless)
{}

vt_AppDelegate::~vt_AppDelegate()
{
    if (gShared == this)
        gShared = nullptr;
    if (m_notificationToken >= 0)
        NotificationCenter::removeObserver(m_notificationToken);
}

vt_AppDelegate* vt_AppDelegate::shared()
{
    return gShared;
}

void vt_AppDelegate::applicationDidFinishLaunching()
{
    relocation::moveToApplicationsFolderIfNecessary();
    gShared = this;
    if (!m_headless)
        createLaunchWindows();
    vt_FileUtils::resetVantreeFolderCache();
    setupUserDefaults();
    transformApp();
    vt_Searcher::initializeThings();
    mdindex::MetadataIndex::start();
    if (!m_headless)
        showLaunchStatus();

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
    qCInfo(lcApp, "Dropbox is not running: the web application reaches this computer "
                  "through the Dropbox folder");
}

void vt_AppDelegate::dropboxNotRunningClicked() {}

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

void vt_AppDelegate::runInDock()
{
    UserDefaults::setValue(QLatin1String(kRunInDockKey), true);
    transformApp();
}

void vt_AppDelegate::runInMenubar()
{
    if (!m_desktop.trayAvailable()) {
        m_desktop.alert(tr("No system tray on this desktop"),
                        tr("Vantree can run in the system tray only on desktops that show "
                           "tray icons. Until then it runs as an ordinary window."));
        return;
    }
    UserDefaults::setValue(QLatin1String(kRunInDockKey), false);
    transformApp();
}

void vt_AppDelegate::openVanTreeAtLoginAction()
{
    DPOpenAtLogin::toggleLoginItem();
    if (m_openAtLoginAction)
        m_openAtLoginAction->setChecked(DPOpenAtLogin::openAtLoginEnabled());
}

void vt_AppDelegate::supportAction()
{
    m_desktop.openUrl(QUrl(AgentSettings::websiteUrl() + QStringLiteral("/support")));
}

void vt_AppDelegate::openVantreeWebApp()
{
    m_desktop.openUrl(QUrl(AgentSettings::webappUrl()));
}

void vt_AppDelegate::revealUploadsFolder()
{
    for (const QString& root : vt_FileUtils::storageFoldersDropBoxGDriveEtc())
        m_desktop.revealInFileManager({vt_FileUtils::getDefaultDropBoxUploadsFolder(root)});
}

void vt_AppDelegate::menuWillOpen()
{
    vt_FileUtils::resetVantreeFolderCache();
    if (m_openAtLoginAction)
        m_openAtLoginAction->setChecked(DPOpenAtLogin::openAtLoginEnabled());
}

void vt_AppDelegate::openArguments(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return;
    QStringList paths;
    for (const QString& argument : arguments) {
        const QUrl url(argument);
        if (zep_Schema::isZepURL(argument))
            handleOpenURL(argument);
        else if (url.isLocalFile())
            paths << url.toLocalFile();
        else if (QFileInfo(argument).isAbsolute())
            paths << argument;
    }
    if (!paths.isEmpty())
        application_openFiles(paths);
}

void vt_AppDelegate::transformApp() {}

void vt_AppDelegate::showStatusItem(bool) {}

void vt_AppDelegate::updateStatus()
{
    ensureComputerInfo();
}

void vt_AppDelegate::showAboutBox() {}

void vt_AppDelegate::showPreferences() {}

bool vt_AppDelegate::handleOpenURL(const QString& urlText)
{
    if (!urlText.startsWith(QLatin1String("zep")))
        return false;
    // Without a screen there is no file manager to show the hit in: it is only logged.
    zep_Schema::findURL(urlText, m_headless ? zep_Schema::Reveal() : m_desktop.revealInFileManager);
    return true;
}

void vt_AppDelegate::application_openFiles(const QStringList& paths)
{
    QStringList links;
    for (const QString& path : paths) {
        const QUrl link = zep_Schema::zepURLFor(QUrl::fromLocalFile(path));
        if (link.isEmpty())
            continue;
        links << link.toString(QUrl::FullyEncoded);
        qCInfo(lcLinks, "link %s", qUtf8Printable(links.last()));
    }
    if (links.isEmpty())
        return;
    // The clipboard holds one text: the links one per line, in the order given.
    QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
}

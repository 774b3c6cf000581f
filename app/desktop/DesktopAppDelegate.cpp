// The desktop shell's application delegate: its services and launch windows, dock or
// menu-bar mode, the tray icon, the status shown, the menus and the windows the menu
// actions open.
#include "app/desktop/DesktopAppDelegate.h"

#include "BuildInfo.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/vt_PreferencesController.h"
#include "utils/AgentSettings.h"

#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>

// Outside any namespace, as Qt's resource initialisation requires.
static void initArtworkResources()
{
    Q_INIT_RESOURCE(artwork);
}

namespace {

const int kDropboxNoticeShownMs = 30 * 1000;

const char kColourImage[] = "status_icon_colour";
const char kGreyImage[] = "status_icon_grey";

QIcon namedImage(const QString& name)
{
    return QIcon(QStringLiteral(":/artwork/") + name + QStringLiteral(".svg"));
}

} // namespace

vt_AppDelegate::Desktop DesktopAppDelegate::desktopServices()
{
    Desktop desktop = Desktop::system();
    desktop.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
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
    return desktop;
}

DesktopAppDelegate::DesktopAppDelegate(Desktop desktop, QObject* parent)
    : vt_AppDelegate(false, std::move(desktop), parent)
{
    buildMenus();
    m_window = new MainWindow(m_menuActions);
    connect(m_window, &MainWindow::preferencesRequested, this,
            &DesktopAppDelegate::showPreferences);
    connect(m_window, &MainWindow::webAppRequested, this, &DesktopAppDelegate::openVantreeWebApp);
    connect(m_window, &MainWindow::filesDropped, this, &DesktopAppDelegate::application_openFiles);
    connect(m_window, &MainWindow::closeRequested, this, &DesktopAppDelegate::mainWindowClosing);
    // Opening either menu refreshes the storage roots and the login item's check mark.
    connect(m_window->mainMenu(), &QMenu::aboutToShow, this, &DesktopAppDelegate::menuWillOpen);
}

DesktopAppDelegate::~DesktopAppDelegate()
{
    delete m_statusItem;
    delete m_preferencesController;
    delete m_dropboxNotRunningPanel;
    delete m_window;
    delete m_statusMenu;
}

void DesktopAppDelegate::createLaunchWindows()
{
    // Kept above other windows and not hidden when the agent loses focus.
    m_dropboxNotRunningPanel = new DropboxNotRunningPanel;
    connect(m_dropboxNotRunningPanel, &DropboxNotRunningPanel::dismissed, this,
            &DesktopAppDelegate::dropboxNotRunningClicked);
}

void DesktopAppDelegate::showLaunchStatus()
{
    showStatus(AgentStatus::current());
}

void DesktopAppDelegate::showDropBoxNotRunningNotice()
{
    if (!m_dropboxNotRunningPanel) {
        vt_AppDelegate::showDropBoxNotRunningNotice();
        return;
    }
    m_dropboxNotRunningPanel->show();
    m_dropboxNotRunningPanel->raise();
    m_dropboxNotRunningPanel->activateWindow();
    scheduleOnce(kDropboxNoticeShownMs, &vt_AppDelegate::dropboxNotRunningClicked);
}

void DesktopAppDelegate::dropboxNotRunningClicked()
{
    if (m_dropboxNotRunningPanel)
        m_dropboxNotRunningPanel->hide();
}

QMenu* DesktopAppDelegate::mainMenu() const
{
    return m_window ? m_window->mainMenu() : nullptr;
}

void DesktopAppDelegate::buildMenus()
{
    initArtworkResources();
    const auto add = [this](const QString& text, auto action) {
        auto* item = new QAction(text, this);
        connect(item, &QAction::triggered, this, action);
        m_menuActions << item;
        return item;
    };
    add(tr("Open the web app"), &DesktopAppDelegate::openVantreeWebApp);
    add(tr("Reveal uploads folders"), &DesktopAppDelegate::revealUploadsFolder);
    add(tr("Preferences…"), &DesktopAppDelegate::showPreferences);
    m_menuActions << nullptr;
    // The mode as one pair of radio items, the current one checked (transformApp).
    m_trayModeAction = add(tr("Show in the system tray"), &DesktopAppDelegate::runInMenubar);
    m_windowModeAction = add(tr("Show as a window"), &DesktopAppDelegate::runInDock);
    auto* modes = new QActionGroup(this);
    for (QAction* mode : {m_trayModeAction.data(), m_windowModeAction.data()}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    m_openAtLoginAction = add(tr("Open at login"), &DesktopAppDelegate::openVanTreeAtLoginAction);
    m_openAtLoginAction->setCheckable(true);
    m_menuActions << nullptr;
    add(tr("About Vantree"), &DesktopAppDelegate::showAboutBox);
    add(tr("Support"), &DesktopAppDelegate::supportAction);
    add(tr("Quit Vantree"), [this] { m_desktop.quit(); });

    // The tray menu opens with the state, a line to read rather than to choose.
    m_statusMenu = new QMenu;
    m_stateAction = m_statusMenu->addAction(m_statusText);
    m_stateAction->setEnabled(false);
    m_statusMenu->addSeparator();
    for (QAction* item : std::as_const(m_menuActions)) {
        if (item)
            m_statusMenu->addAction(item);
        else
            m_statusMenu->addSeparator();
    }
    connect(m_statusMenu, &QMenu::aboutToShow, this, &DesktopAppDelegate::menuWillOpen);
}

void DesktopAppDelegate::transformApp()
{
    const bool dock = isDockMode();
    showStatusItem(!dock);
    // A refused switch to the tray leaves the window's item checked.
    (dock ? m_windowModeAction : m_trayModeAction)->setChecked(true);
    if (dock) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    } else {
        m_window->hide();
    }
}

void DesktopAppDelegate::showStatusItem(bool show)
{
    delete m_statusItem;
    if (!show)
        return;
    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setToolTip(m_statusToolTip);
    m_statusItem->setContextMenu(m_statusMenu);
    setStatusImage(QLatin1String(kGreyImage));
    // A click on the icon itself opens the menu too, as the status item of the menu bar.
    connect(m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && m_statusMenu)
                    m_statusMenu->popup(QCursor::pos());
            });
    m_statusItem->show();
}

void DesktopAppDelegate::setStatusImage(const QString& name)
{
    m_statusImageName = name;
    if (m_statusItem)
        m_statusItem->setIcon(namedImage(name));
}

void DesktopAppDelegate::updateStatus()
{
    showStatus(AgentStatus::current());
    vt_AppDelegate::updateStatus();
}

void DesktopAppDelegate::showStatus(const AgentStatus& status)
{
    m_statusText = agent_status::stateText(status);
    m_statusToolTip = agent_status::toolTip(status);
    if (m_window) {
        m_window->setStatusText(m_statusText);
        m_window->setDetails({agent_status::storageText(status), agent_status::passwordText(status),
                              tr("Metadata index: %1").arg(status.metadataIndex)});
    }
    if (m_stateAction)
        m_stateAction->setText(m_statusText);
    if (m_statusItem) {
        m_statusItem->setToolTip(m_statusToolTip);
        setStatusImage(QLatin1String(status.active ? kColourImage : kGreyImage));
    }
}

void DesktopAppDelegate::mainWindowClosing()
{
    if (!isDockMode()) {
        m_window->hide();
        return;
    }
    const QString consequence =
        tr("While Vantree is not running, the web application cannot reach this computer's "
           "files.");
    const QString alternative =
        m_desktop.trayAvailable()
            ? tr(" To keep it running without a window, choose \"Show in the system tray\" "
                 "in its menu.")
            : QString();
    if (m_desktop.confirmQuit(tr("Quit Vantree?"), consequence + alternative))
        m_desktop.quit();
}

void DesktopAppDelegate::showAboutBox()
{
    const QString website = AgentSettings::websiteUrl().toHtmlEscaped();
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, tr("About Vantree"),
        tr("<b>Vantree %1</b><p>Reach this computer's files from the Vantree web "
           "application while you are away.</p>"
           "<p>Commit %2<br>Licence: all rights reserved by the Vantree developers (no "
           "licence has been published)<br>Web site: <a href=\"%3\">%3</a></p>")
            .arg(QLatin1String(VANTREE_VERSION_STRING), QLatin1String(VANTREE_GIT_COMMIT), website),
        QMessageBox::Ok);
    box->setTextFormat(Qt::RichText);
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    box->setIconPixmap(namedImage(QLatin1String(kColourImage)).pixmap(64, 64));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    box->raise();
    box->activateWindow();
}

void DesktopAppDelegate::showPreferences()
{
    if (m_preferencesController) {
        m_preferencesController->close();
        delete m_preferencesController;
    }
    m_preferencesController = new vt_PreferencesController;
    m_preferencesController->show();
    m_preferencesController->raise();
    m_preferencesController->activateWindow();
}

void DesktopAppDelegate::openArguments(const QStringList& arguments)
{
    if (arguments.isEmpty() && m_window && isDockMode()) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    vt_AppDelegate::openArguments(arguments);
}

#include "app/desktop/DesktopAppDelegate.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

const int kDropboxNoticeShownMs = 30 * 1000;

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

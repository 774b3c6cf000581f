// The application delegate of the desktop session: the headless agent's launch sequence
// and timers, plus the main window, the menus, the tray icon, the preferences window and
// the panels, with alerts as message boxes. Only the vantree-desktop executable links it,
// so the headless agent and the command line load no widgets.
#pragma once

#include "app/AgentStatus.h"
#include "app/desktop/DropboxNotRunningPanel.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/vt_PreferencesController.h"
#include "app/vt_AppDelegate.h"

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

class DesktopAppDelegate : public vt_AppDelegate
{
    Q_OBJECT

public:
    explicit DesktopAppDelegate(Desktop desktop = desktopServices(), QObject* parent = nullptr);
    ~DesktopAppDelegate() override;

    // The services of this desktop: the headless ones, with the system tray and alerts
    // shown as message boxes.
    static Desktop desktopServices();

    void showDropBoxNotRunningNotice() override;
    void dropboxNotRunningClicked() override;
    void transformApp() override;
    void showStatusItem(bool show) override;
    // The state from AgentStatus, then the headless agent's computer info check.
    void updateStatus() override;
    // Shows the state in the main window, the tray menu's first line and the tooltip.
    void showStatus(const AgentStatus& status);
    // The main window is being closed: in window mode the agent quits once the user
    // confirms (the web application loses this computer meanwhile); otherwise it hides.
    void mainWindowClosing();
    void showAboutBox() override;
    void showPreferences() override;
    void openArguments(const QStringList& arguments) override;

    QSystemTrayIcon* statusItem() const override { return m_statusItem; }
    QMenu* statusMenu() const override { return m_statusMenu; }
    QMenu* mainMenu() const override;
    MainWindow* window() const override { return m_window; }
    vt_PreferencesController* preferencesController() const override
    {
        return m_preferencesController;
    }
    DropboxNotRunningPanel* dropboxNotRunningPanel() const override
    {
        return m_dropboxNotRunningPanel;
    }
    // The tray menu's first, disabled line, and the two radio items of the mode.
    QAction* stateAction() const { return m_stateAction; }
    QAction* trayModeAction() const { return m_trayModeAction; }
    QAction* windowModeAction() const { return m_windowModeAction; }

protected:
    void createLaunchWindows() override;
    void showLaunchStatus() override;

private:
    void buildMenus();
    void setStatusImage(const QString& name);

    QPointer<MainWindow> m_window;
    QPointer<QMenu> m_statusMenu;
    QPointer<QSystemTrayIcon> m_statusItem;
    QPointer<vt_PreferencesController> m_preferencesController;
    QPointer<DropboxNotRunningPanel> m_dropboxNotRunningPanel;
    QPointer<QAction> m_stateAction;
    QPointer<QAction> m_trayModeAction;
    QPointer<QAction> m_windowModeAction;
    QString m_statusToolTip = QStringLiteral("Vantree");
};

// The application delegate of the desktop session: the headless agent's launch sequence
// and timers, plus the main window, the menus, the tray icon, the preferences window and
// the panels, with alerts as message boxes. Only the vantree-desktop executable links it,
// so the headless agent and the command line load no widgets.
#pragma once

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
    void updateStatus() override;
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

protected:
    void createLaunchWindows() override;

private:
    void buildMenus();
    void setStatusImage(const QString& name);

    QPointer<MainWindow> m_window;
    QPointer<QMenu> m_statusMenu;
    QPointer<QSystemTrayIcon> m_statusItem;
    QPointer<vt_PreferencesController> m_preferencesController;
    QPointer<DropboxNotRunningPanel> m_dropboxNotRunningPanel;
};

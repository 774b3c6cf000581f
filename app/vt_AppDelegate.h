// The application delegate: runs the launch sequence and every timer of the agent, and
// receives the URLs and files handed to it. This class is the headless agent, which shows
// nothing and links no widgets; DesktopAppDelegate (app/desktop/, in the vantree-desktop
// executable) adds the windows, the menus and the tray icon by overriding the operations
// that show something.
#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>

class DropboxNotRunningPanel;
class MainWindow;
class QMenu;
class QSystemTrayIcon;
class vt_PreferencesController;

class vt_AppDelegate : public QObject
{
    Q_OBJECT

public:
    // The desktop services the shell uses, replaceable so tests can drive the shell
    // without a system tray, a browser or a file manager.
    struct Desktop
    {
        // True when the desktop shows tray icons.
        std::function<bool()> trayAvailable;
        // Opens the address in the default browser.
        std::function<bool(const QUrl&)> openUrl;
        // Shows the items selected in the file manager.
        std::function<void(const QStringList&)> revealInFileManager;
        // A modal message with one button.
        std::function<void(const QString& title, const QString& text)> alert;
        // A modal question whether to quit; true when the user chose to quit.
        std::function<bool(const QString& title, const QString& text)> confirmQuit;
        // Ends the event loop, and with it the agent.
        std::function<void()> quit;
        // False when the agent's command runs from its build folder (a clone), where no
        // login item should point.
        bool installedExecutable = true;
        // Delay between storing the launch count and opening the welcome page.
        int welcomeDelayMs = 1000;

        // The real services of this desktop, as far as they need no widgets: no tray, and
        // alerts go to the log. The desktop shell adds the rest (DesktopAppDelegate).
        static Desktop system();
    };

    explicit vt_AppDelegate(bool headless, Desktop desktop = Desktop::system(),
                            QObject* parent = nullptr);
    ~vt_AppDelegate() override;

    // The delegate of this process, set by the launch sequence; null before it.
    static vt_AppDelegate* shared();

    bool isHeadless() const { return m_headless; }

    // --- Launch and lifecycle -------------------------------------------------------------

    // The launch sequence: relocation check, storage root cache, defaults, mode, request
    // service, timers, computer info, login item, notifications, launch count, welcome page.
    void applicationDidFinishLaunching();
    // Registers the default of KPRunInDock (false) without overwriting a stored value.
    static void setupUserDefaults();
    // Schedules the Dropbox-not-running notice when a Dropbox folder exists and no Dropbox
    // client runs (storage/DropboxClient.h); headless, the notice is a log line.
    void ensureDropboxIsRunning();
    // Shows the Dropbox-not-running panel and schedules its hiding.
    virtual void showDropBoxNotRunningNotice();
    // Hides the Dropbox-not-running panel.
    virtual void dropboxNotRunningClicked();
    // The stored launch count (0 when absent).
    static int launchCount();
    // Stores the launch count plus one.
    static void incrementLaunchCount();
    // Opens the welcome page during the first four launches.
    void launchBrowserSoUserCanTest();
    // The first-launch login item step: adds the login item once per user, on the first
    // launch of an installed executable.
    void enableOpenAtLoginOnInitialLaunch();
    // Clears the storage root cache; runs when a web session becomes active again.
    void userMayHaveLoggedIn();

    // --- Computer info writes -------------------------------------------------------------

    // Full rewrite of the computer info file in every storage root.
    void updateComputerInfo();
    // Check-only write: writes only missing computer info files.
    void ensureComputerInfo();

    // --- Mode, tray and menus -------------------------------------------------------------

    // Applies dock or menu-bar mode: tray icon, main window.
    virtual void transformApp();
    // True when the agent runs as an ordinary window: chosen, or no tray on this desktop.
    bool isDockMode() const;
    // Shows or removes the tray icon.
    virtual void showStatusItem(bool show);
    // The status update: the desktop shows the state (DesktopAppDelegate); the headless
    // agent, which shows nothing, runs only the check-only computer info write.
    virtual void updateStatus();

    void runInDock();
    void runInMenubar();
    void openVanTreeAtLoginAction();
    virtual void showAboutBox();
    void supportAction();
    void openVantreeWebApp();
    void revealUploadsFolder();
    virtual void showPreferences();
    // Runs whenever one of the menus opens: clears the storage root cache and sets the
    // login item's check mark.
    void menuWillOpen();

    // --- URLs and files handed to the agent (the links feature) ---------------------------

    // Takes a URL whose text begins with "zep" and resolves it in the background; the text is
    // passed as received, since a URL object would lower-case the kind in the host place.
    bool handleOpenURL(const QString& urlText);
    void application_openFiles(const QStringList& paths);
    // Arguments a second process handed over: zep URLs, file URLs and paths. No
    // arguments bring the main window forward in dock mode.
    virtual void openArguments(const QStringList& arguments);

    // --- What the shell shows (null when headless or not shown) -------------------------

    virtual QSystemTrayIcon* statusItem() const { return nullptr; }
    virtual QMenu* statusMenu() const { return nullptr; }
    virtual QMenu* mainMenu() const { return nullptr; }
    virtual MainWindow* window() const { return nullptr; }
    virtual vt_PreferencesController* preferencesController() const { return nullptr; }
    virtual DropboxNotRunningPanel* dropboxNotRunningPanel() const { return nullptr; }
    // The action that toggles the login item (checkable).
    QAction* openAtLoginAction() const { return m_openAtLoginAction; }
    // The one-line state the window, the tray menu and the tooltip show (AgentStatus).
    QString statusText() const { return m_statusText; }
    // Names of the tray icon's image: "status_icon_colour" or "status_icon_grey".
    QString statusImageName() const { return m_statusImageName; }

protected:
    // Makes the windows the launch sequence opens (the Dropbox-not-running panel); the
    // headless agent has none.
    virtual void createLaunchWindows() {}
    // Shows the state once the request service runs; the headless agent shows nothing.
    virtual void showLaunchStatus() {}
    void scheduleOnce(int milliseconds, void (vt_AppDelegate::*action)());
    void scheduleRepeating(int milliseconds, void (vt_AppDelegate::*action)());

    Desktop m_desktop;
    QString m_statusText;
    QString m_statusImageName;
    QPointer<QAction> m_openAtLoginAction;
    QList<QAction*> m_menuActions;

private:
    bool m_headless;
    int m_notificationToken = -1;
};

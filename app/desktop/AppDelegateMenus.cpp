// Dock or menu-bar mode, the tray icon, the status shown, the menus and the windows the
// menu actions open, of the desktop shell.
#include "BuildInfo.h"
#include "app/desktop/DesktopAppDelegate.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/vt_PreferencesController.h"
#include "service/vt_Searcher.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>

// Outside any namespace, as Qt's resource initialisation requires.
static void initArtworkResources()
{
    Q_INIT_RESOURCE(artwork);
}

namespace {

const char kColourImage[] = "status_icon_colour";
const char kGreyImage[] = "status_icon_grey";

QIcon namedImage(const QString& name)
{
    return QIcon(QStringLiteral(":/artwork/") + name + QStringLiteral(".svg"));
}

} // namespace

void DesktopAppDelegate::buildMenus()
{
    initArtworkResources();
    const auto add = [this](const QString& text, auto action) {
        auto* item = new QAction(text, this);
        connect(item, &QAction::triggered, this, action);
        m_menuActions << item;
        return item;
    };
    add(tr("Open the Web App"), &DesktopAppDelegate::openVantreeWebApp);
    add(tr("Reveal Uploads Folders"), &DesktopAppDelegate::revealUploadsFolder);
    add(tr("Preferences…"), &DesktopAppDelegate::showPreferences);
    m_menuActions << nullptr;
    add(tr("Run in Dock"), &DesktopAppDelegate::runInDock);
    add(tr("Run in Menu Bar"), &DesktopAppDelegate::runInMenubar);
    m_openAtLoginAction = add(tr("Open at Login"), &DesktopAppDelegate::openVanTreeAtLoginAction);
    m_openAtLoginAction->setCheckable(true);
    m_menuActions << nullptr;
    add(tr("About Vantree"), &DesktopAppDelegate::showAboutBox);
    add(tr("Support"), &DesktopAppDelegate::supportAction);
    add(tr("Quit Vantree"), [] { QCoreApplication::quit(); });

    m_statusMenu = new QMenu;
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
    m_statusItem->setToolTip(QStringLiteral("Vantree"));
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
    const bool active = vt_Searcher::sActive();
    vt_AppDelegate::updateStatus();
    if (m_window)
        m_window->setStatusText(m_statusText);
    if (m_statusItem)
        setStatusImage(QLatin1String(active ? kColourImage : kGreyImage));
}

void DesktopAppDelegate::showAboutBox()
{
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, tr("About Vantree"),
                        tr("<b>Vantree %1</b><p>Reach this computer's files from the Vantree web "
                           "application while you are away.</p>")
                            .arg(QLatin1String(VANTREE_VERSION_STRING)),
                        QMessageBox::Ok);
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

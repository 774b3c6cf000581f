#include "app/desktop/vt_PreferencesController.h"

#include "app/AgentStatus.h"
#include "app/vt_AppDelegate.h"
#include "platform/workspace/FileManager.h"
#include "storage/vt_ComputerRegistration.h"
#include "storage/vt_FileUtils.h"
#include "utils/AgentSettings.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

vt_PreferencesController::vt_PreferencesController(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // The window manager shows the application's name beside the title already.
    setWindowTitle(tr("Preferences"));
    setWindowIcon(QIcon(QStringLiteral(":/artwork/vantree.svg")));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* explanation =
        new QLabel(tr("The web application asks for this password before it shows anything "
                      "of this computer. Leave it empty to reach the computer without one."),
                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* form = new QFormLayout;
    m_passwordField = new QLineEdit(this);
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(tr("No password"));
    m_passwordField->setMinimumWidth(240);
    form->addRow(tr("Access password:"), m_passwordField);
    layout->addLayout(form);

    m_saved = new QLabel(this);
    m_saved->setWordWrap(true);
    layout->addWidget(m_saved);

    auto* buttons = new QHBoxLayout;
    auto* webApp = new QPushButton(tr("Open the web app"), this);
    connect(webApp, &QPushButton::clicked, this, &vt_PreferencesController::openVantreeWebPressed);
    buttons->addStretch();
    buttons->addWidget(webApp);
    layout->addLayout(buttons);

    // A store that cannot be read shows an empty field, as does no password.
    const ls_Keychain::ReadResult stored =
        ls_Keychain::stringForKey(vt_FileUtils::keyForComputerPassword());
    m_storedPasswordUnread = stored.failed();
    if (!stored.failed() && !stored.textOrEmpty().isEmpty())
        m_passwordField->setText(stored.textOrEmpty());

    connect(m_passwordField, &QLineEdit::editingFinished, this,
            &vt_PreferencesController::savePassword);
    resize(460, 190);
}

ls_Keychain::WriteResult vt_PreferencesController::setPassword(const QString& password)
{
    // The person at the window can answer the prompt a keyring may show for the change.
    const ls_Keychain::WriteResult result = ls_Keychain::setString(
        password, vt_FileUtils::keyForComputerPassword(), ls_Keychain::Waiter::Person);
    if (vt_AppDelegate* delegate = vt_AppDelegate::shared())
        delegate->updateComputerInfo();
    else
        vt_ComputerRegistration::updateComputerInfo();
    return result;
}

QString vt_PreferencesController::savedMessage(ls_Keychain::WriteResult result, bool cleared,
                                               const QString& storeName)
{
    const QString store = agent_status::storeDescription(storeName);
    switch (result) {
    case ls_Keychain::WriteResult::Stored:
        return cleared ? tr("No password: the empty password is saved in %1.").arg(store)
                       : tr("Password saved in %1.").arg(store);
    case ls_Keychain::WriteResult::Unanswered:
        return tr("%1 did not answer in time; it may still save the password once its prompt "
                  "is answered.")
            .arg(store.at(0).toUpper() + store.mid(1));
    case ls_Keychain::WriteResult::Failed:
        break;
    }
    return tr("The password could not be saved in %1.").arg(store);
}

QString vt_PreferencesController::savedText() const
{
    return m_saved->text();
}

void vt_PreferencesController::savePassword()
{
    // The field of a password that could not be read is empty without meaning "none":
    // saving it untouched would remove the password.
    if (m_storedPasswordUnread && !m_passwordField->isModified())
        return;
    const QString password = m_passwordField->text();
    m_saved->setText(
        savedMessage(setPassword(password), password.isEmpty(), ls_Keychain::storeName()));
}

void vt_PreferencesController::openVantreeWebPressed()
{
    if (vt_AppDelegate* delegate = vt_AppDelegate::shared())
        delegate->openVantreeWebApp();
    else
        workspace::openUrl(QUrl(AgentSettings::webappUrl()));
}

void vt_PreferencesController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        savePassword();
}

void vt_PreferencesController::closeEvent(QCloseEvent* event)
{
    savePassword();
    event->accept();
}

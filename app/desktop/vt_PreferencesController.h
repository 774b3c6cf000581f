// The preferences window: the access password of this computer in a masked field, saved
// whenever editing ends, the window loses focus or it closes, a line saying what the last
// save did and where, and a button for the web application.
#pragma once

#include "platform/keychain/ls_Keychain.h"

#include <QWidget>

class QLabel;
class QLineEdit;

class vt_PreferencesController : public QWidget
{
    Q_OBJECT

public:
    // Builds the window and shows the stored password (masked) when one is set.
    explicit vt_PreferencesController(QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return m_passwordField; }
    // What the last save did: "Password saved in the keyring." and the like.
    QString savedText() const;

    // Stores the password ("" clears it) and rewrites the computer info files so that
    // every storage root shows at once whether a password is required.
    static ls_Keychain::WriteResult setPassword(const QString& password);
    // The sentence a save with that outcome shows.
    static QString savedMessage(ls_Keychain::WriteResult result, bool cleared,
                                const QString& storeName);

    // Saves whatever the field holds; when the stored password could not be read, only
    // once the user has typed into the field.
    void savePassword();
    // Opens the web application in the browser.
    void openVantreeWebPressed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* m_passwordField = nullptr;
    QLabel* m_saved = nullptr;
    bool m_storedPasswordUnread = false;
};

// Fixtures of the shell's tests: a temporary home with a file password store and storage
// roots, and a desktop whose browser, file manager, alerts and tray are recorded fakes.
#pragma once

#include "app/desktop/DesktopAppDelegate.h"
#include "tests/support/FileStoreHome.h"
#include "tests/support/QtPrinters.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// What the shell asked of the desktop.
struct DesktopRecord
{
    bool trayAvailable = true;
    QList<QUrl> openedUrls;
    QList<QStringList> revealed;
    QStringList alertTitles;
    // The answer to the question whether to quit, the questions asked, the quits.
    bool answerQuit = false;
    QStringList quitQuestions;
    int quits = 0;
    bool installedExecutable = true;
};

class ShellTest : public ::testing::Test
{
protected:
    ShellTest();
    ~ShellTest() override;

    // A desktop that records into `desktop`; the welcome page opens without delay.
    vt_AppDelegate::Desktop fakeDesktop();
    // A delegate on the fake desktop, not yet launched.
    std::unique_ptr<vt_AppDelegate> makeDelegate(bool headless = false);
    // A desktop delegate on the fake desktop, for what only the desktop shell has.
    std::unique_ptr<DesktopAppDelegate> makeDesktopDelegate();

    // A Dropbox storage root (with a fresh marker) and the Google Drive one; answers both.
    QStringList addStorageRoots();
    // The parsed computer info file of this computer in the storage root; empty if missing.
    QJsonObject computerInfo(const QString& storageRoot) const;
    QString computerInfoPath(const QString& storageRoot) const;

    // The stored password ("" when none).
    static QString storedPassword();

    FileStoreHome home;
    std::shared_ptr<DesktopRecord> record = std::make_shared<DesktopRecord>();
    DesktopRecord& desktop = *record;
};

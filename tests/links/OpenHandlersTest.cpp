// Files and zep URLs handed to the agent: links on the clipboard, URLs resolved in the
// background.
#include "app/vt_AppDelegate.h"
#include "tests/links/LinkFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

using namespace linktest;

namespace {

// A headless delegate whose file manager records what it was asked to show.
class HeadlessDelegate
{
public:
    HeadlessDelegate() : delegate(true, desktop()) {}

    vt_AppDelegate::Desktop desktop()
    {
        vt_AppDelegate::Desktop fake;
        fake.trayAvailable = [] { return false; };
        fake.openUrl = [](const QUrl&) { return true; };
        fake.revealInFileManager = [this](const QStringList& paths) { revealed += paths; };
        fake.alert = [](const QString&, const QString&) {};
        return fake;
    }

    QStringList revealed;
    vt_AppDelegate delegate;
};

} // namespace

TEST(OpenFiles, LinksOfTheItemsThatExistGoToTheClipboardInOrder)
{
    TempHome home;
    LinkBase base;
    HeadlessDelegate shell;
    const QString first = home.writeFile(QStringLiteral("Work/b.txt"), "b");
    const QString second = home.makeFolder(QStringLiteral("Work/a folder"));
    QClipboard* clipboard = QGuiApplication::clipboard();

    shell.delegate.application_openFiles({first, home.file(QStringLiteral("vanished")), second});
    EXPECT_EQ(clipboard->text(), linkText(first) + QLatin1Char('\n') + linkText(second));
    EXPECT_TRUE(clipboard->text().endsWith(QStringLiteral("/Work/a%20folder")));

    clipboard->setText(QStringLiteral("before"));
    shell.delegate.application_openFiles({home.file(QStringLiteral("gone")), QString()});
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
}

TEST(OpenUrl, ZepUrlIsResolvedAndOnlyLoggedWithoutAScreen)
{
    TempHome home;
    HeadlessDelegate shell;
    const QString path = home.writeFile(QStringLiteral("Work/Plans/plan.txt"), "plan");
    LogCapture log;

    EXPECT_TRUE(shell.delegate.handleOpenURL(zepUrlOf(path)));
    EXPECT_FALSE(
        shell.delegate.handleOpenURL(QStringLiteral("https://example.com/p/4/x/y/plan.txt")));
    const QString found = QStringLiteral("best match ") + path;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(found) == 1; }, 20000));
    EXPECT_TRUE(shell.revealed.isEmpty());

    // Only the zep URL started a resolution.
    QTest::qWait(100);
    EXPECT_EQ(log.count(QStringLiteral("tell user nothing found")), 0);
    EXPECT_EQ(log.count(found), 1);
}

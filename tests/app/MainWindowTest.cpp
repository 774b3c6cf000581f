// The main window: dropped local files are handed on as opened files; other drops are
// refused.
#include "app/desktop/MainWindow.h"

#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

struct DropCase
{
    const char* name;
    QList<QUrl> urls;
    QStringList expected; // empty: the drop is refused
};

void PrintTo(const DropCase& drop, std::ostream* out)
{
    *out << drop.name;
}

class MainWindowDropTest : public ::testing::TestWithParam<DropCase>
{
};

TEST_P(MainWindowDropTest, LocalFilesAmongTheDroppedItemsAreOpened)
{
    MainWindow window({});
    QList<QStringList> opened;
    QObject::connect(&window, &MainWindow::filesDropped,
                     [&opened](const QStringList& paths) { opened << paths; });
    QMimeData data;
    data.setUrls(GetParam().urls);
    const QPointF inside(10, 10);

    QDragEnterEvent enter(inside.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);

    const bool accepted = !GetParam().expected.isEmpty();
    EXPECT_EQ(enter.isAccepted(), accepted);
    EXPECT_EQ(opened, accepted ? QList<QStringList>{GetParam().expected} : QList<QStringList>{});
}

INSTANTIATE_TEST_SUITE_P(
    Drops, MainWindowDropTest,
    ::testing::Values(DropCase{"LocalFiles",
                               {QUrl::fromLocalFile(QStringLiteral("/srv/a b.txt")),
                                QUrl::fromLocalFile(QStringLiteral("/srv/dir"))},
                               {QStringLiteral("/srv/a b.txt"), QStringLiteral("/srv/dir")}},
                      DropCase{"MixedKeepsOnlyLocalFiles",
                               {QUrl(QStringLiteral("https://example.com/x")),
                                QUrl::fromLocalFile(QStringLiteral("/srv/c.txt"))},
                               {QStringLiteral("/srv/c.txt")}},
                      DropCase{
                          "WebAddressesOnly", {QUrl(QStringLiteral("https://example.com/x"))}, {}},
                      DropCase{"Nothing", {}, {}}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

} // namespace

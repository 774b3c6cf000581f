#include "app/desktop/MainWindow.h"

#include "utils/AgentSettings.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The local files among the dropped URLs.
QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

MainWindow::MainWindow(const QList<QAction*>& actions, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vantree"));
    setWindowIcon(QIcon(QStringLiteral(":/artwork/vantree.svg")));
    setAcceptDrops(true);

    m_mainMenu = menuBar()->addMenu(QStringLiteral("&Vantree"));
    for (QAction* action : actions) {
        if (action)
            m_mainMenu->addAction(action);
        else
            m_mainMenu->addSeparator();
    }

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(central);
    icon->setPixmap(QIcon(QStringLiteral(":/artwork/vantree.svg")).pixmap(48, 48));
    auto* title = new QLabel(QStringLiteral("<b style='font-size:16pt'>Vantree</b>"), central);
    m_status = new QLabel(central);
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(new QLabel(tr("Status:"), central));
    header->addWidget(m_status);
    layout->addLayout(header);

    const QString webapp = AgentSettings::webappUrl().toHtmlEscaped();
    auto* explanation = new QLabel(
        tr("Vantree lets you search, preview and fetch this computer's files from anywhere, "
           "working through your Dropbox folder while the computer is on. Sign in to the web "
           "application at <a href=\"%1\">%1</a> to reach it.")
            .arg(webapp),
        central);
    explanation->setWordWrap(true);
    explanation->setOpenExternalLinks(false);
    connect(explanation, &QLabel::linkActivated, this, &MainWindow::webAppRequested);
    layout->addWidget(explanation);

    m_details = new QLabel(central);
    m_details->setWordWrap(true);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_details);

    auto* hint = new QLabel(tr("Drop files here to make links to them."), central);
    hint->setEnabled(false);
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    auto* preferences = new QPushButton(tr("Preferences…"), central);
    auto* webApp = new QPushButton(tr("Open the web app"), central);
    webApp->setDefault(true);
    connect(preferences, &QPushButton::clicked, this, &MainWindow::preferencesRequested);
    connect(webApp, &QPushButton::clicked, this, &MainWindow::webAppRequested);
    buttons->addStretch();
    buttons->addWidget(preferences);
    buttons->addWidget(webApp);
    layout->addLayout(buttons);

    setCentralWidget(central);
    resize(560, 300);
}

void MainWindow::setStatusText(const QString& status)
{
    m_status->setText(status);
}

QString MainWindow::statusText() const
{
    return m_status->text();
}

void MainWindow::setDetails(const QStringList& lines)
{
    m_details->setText(lines.join(QLatin1Char('\n')));
}

QString MainWindow::detailsText() const
{
    return m_details->text();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Q_EMIT closeRequested();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT filesDropped(paths);
}

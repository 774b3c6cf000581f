#include "app/desktop/DropboxNotRunningPanel.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DropboxNotRunningPanel::DropboxNotRunningPanel(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(tr("Dropbox is not running"));
    setWindowIcon(QIcon(QStringLiteral(":/artwork/vantree.svg")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* title = new QLabel(tr("<b>Dropbox is not running</b>"), this);
    auto* text = new QLabel(tr("Vantree reaches the web application through your Dropbox "
                               "folder. Start the Dropbox client so that you can reach this "
                               "computer from the web."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &DropboxNotRunningPanel::dismissed);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    resize(400, 140);
}

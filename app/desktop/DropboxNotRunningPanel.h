// A small window telling the user that no Dropbox client runs, so the web application
// cannot reach this computer yet. Stays above other windows.
#pragma once

#include <QWidget>

class DropboxNotRunningPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DropboxNotRunningPanel(QWidget* parent = nullptr);

Q_SIGNALS:
    // The user dismissed the panel.
    void dismissed();
};

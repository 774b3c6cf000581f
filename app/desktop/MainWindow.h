// The main window of dock mode: the state of the agent, where its storage roots are, the
// password and the index, what it does and how to reach it from the web, with buttons for
// the preferences and the web application. Files dropped on it are handed to the agent as
// opened files. Closing it is left to the application delegate (closeRequested).
#pragma once

#include <QList>
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // actions: the items of the window's menu (null for a separator).
    explicit MainWindow(const QList<QAction*>& actions, QWidget* parent = nullptr);

    // The one-line state beside "Status:".
    void setStatusText(const QString& status);
    QString statusText() const;
    // The lines under the explanation: storage roots, password, index.
    void setDetails(const QStringList& lines);
    QString detailsText() const;
    // The window's application menu.
    QMenu* mainMenu() const { return m_mainMenu; }

Q_SIGNALS:
    void preferencesRequested();
    void webAppRequested();
    void filesDropped(const QStringList& paths);
    // The user asked to close the window; it stays open until the delegate acts.
    void closeRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_status = nullptr;
    QLabel* m_details = nullptr;
    QMenu* m_mainMenu = nullptr;
};

// The main window of dock mode: the status of the agent, what it does and how to reach
// it from the web, with buttons for the preferences and the web application. Files
// dropped on it are handed to the agent as opened files.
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

    // The status text: "active" or "idle".
    void setStatusText(const QString& status);
    QString statusText() const;
    // The window's application menu.
    QMenu* mainMenu() const { return m_mainMenu; }

Q_SIGNALS:
    void preferencesRequested();
    void webAppRequested();
    void filesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QLabel* m_status = nullptr;
    QMenu* m_mainMenu = nullptr;
};

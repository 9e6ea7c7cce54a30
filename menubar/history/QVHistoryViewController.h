#pragma once

#include "core/app/QVWindowController.h"
#include "menubar/history/HistoryItemDelegate.h"
#include "platform/base/NotificationCenter.h"

#include <QWidget>

#include <memory>

class ConnectionStore;
class HistoryModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class HistoryStore;

// The upload history window: every stored upload, newest first, searched by file name as the user types, with the
// popover rows' actions, and a button that clears the local history. Reloads on "reloadHistory", which the
// application delegate posts each time it shows the window.
class QVHistoryViewController : public QWidget, public QVWindowController
{
    Q_OBJECT
public:
    QVHistoryViewController(HistoryStore &store, const ConnectionStore &connections, QWidget *parent = nullptr);
    ~QVHistoryViewController() override;

    // The window that "Upload History..." opens, made on its first opening.
    static std::unique_ptr<QVWindowController> makeWindow(const ConnectionStore &connections);

    void showWindow() override;
    void reloadHistory();
    void setSearchText(const QString &text);
    void clearHistory();
    void doubleClick(const QModelIndex &index);

    HistoryModel *model() const { return m_model; }
    QListView *tableView() const { return m_tableView; }
    QLineEdit *searchField() const { return m_searchField; }
    QLabel *countLabel() const { return m_countLabel; }
    QPushButton *clearButton() const { return m_clearButton; }

private:
    void buttonClicked(const QModelIndex &index, HistoryItemDelegate::Button button, QPoint globalPosition);
    void showMenu(int row, QPoint globalPosition);
    void showHistoryDeleted(bool synced);
    // "1 upload", else "N uploads".
    void showCount();

    HistoryStore &m_store;
    const ConnectionStore &m_connections;
    HistoryModel *m_model;
    QListView *m_tableView;
    QLineEdit *m_searchField;
    QLabel *m_countLabel;
    QPushButton *m_clearButton;
    NotificationCenter::Observer m_reloadObserver;
};

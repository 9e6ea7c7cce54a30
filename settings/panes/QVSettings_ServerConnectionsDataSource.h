#pragma once

#include "platform/base/NotificationCenter.h"

#include <QObject>
#include <QVariantMap>

#include <optional>

class ConnectionRecord;
class ConnectionRecords;
class ConnectionStore;
class SettingsFollowers;
class QListWidget;
class QMenu;

// The connections table: one row per connection, oldest first, with the active one marked; adding a connection
// of a chosen type and deleting the selected one.
class QVSettings_ServerConnectionsDataSource : public QObject
{
    Q_OBJECT
public:
    static constexpr int notFound = -1;

    // mainView holds the table and is shown while there are connections, infoView instead of it otherwise.
    QVSettings_ServerConnectionsDataSource(ConnectionRecords &records, ConnectionStore &store,
                                           SettingsFollowers &followers, QListWidget *tableView, QWidget *mainView,
                                           QWidget *infoView, QMenu *connectionMenu, QObject *parent);

    void reloadData();
    // Row i is entry i of the freshly read sorted list.
    QVariantMap connectionAt(int row) const;
    int selectedRow() const;
    // A changed selection posts "reloadSettings"; -1 clears it.
    void selectRow(int row);

    // The type an add-menu item's tag stands for; none for the tag that adds nothing and, logged, for an unknown one.
    static std::optional<QString> typeForTag(int tag);
    void addConnectionBtn(int tag);
    // Adds a "New Connection" of the type, selects it and asks the editor to open it.
    QString addConnection(const QString &type);
    // Deletes the selected connection, after the user confirmed unless forced.
    void deleteConnection(bool force = false);

    // A row that the next reload selects again without reloading the editor.
    void setMaintainedSelection(int row);

private:
    // Deletes the connection that was shown in row.
    void remove(const ConnectionRecord &record, int row);
    void tableViewSelectionDidChange();
    void addRowView(const QVariantMap &record, int row, const QString &activeKey);

    ConnectionRecords &m_records;
    ConnectionStore &m_store;
    SettingsFollowers &m_followers;
    QListWidget *m_tableView;
    QWidget *m_mainView;
    QWidget *m_infoView;
    QMenu *m_connectionMenu;
    int m_maintainedSelection = notFound;
    NotificationCenter::Observer m_reloadObserver;
};

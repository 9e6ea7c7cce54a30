/*
 * Fills a list widget with one row per stored connection and keeps its selection in step with the
 * ConnectionStore. reloadData rebuilds every row from the sorted connections, marks the active one
 * and shows either the main view or, with no connections, the info view. A selection change asks
 * for a settings reload, except when setMaintainedSelection has left a row to keep; that row is
 * reapplied once with signals blocked. Adding a connection selects the new last row and posts a
 * notification with its key, and deleting one asks first unless forced, then selects the row
 * above.
 */
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"

#include "core/CoreEvents.h"
#include "core/connections/ConnectionStore.h"
#include "core/app/SettingsFollowers.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "settings/connections/ConnectionRecord.h"
#include "settings/connections/ConnectionRecords.h"
#include "settings/panes/QVConnectionTableImageCellView.h"
#include "settings/SettingsStrings.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>

namespace Editor = SettingsStrings::Editor;

namespace {

// Height in pixels of each row's list item; the width of 0 leaves the width to the list.
constexpr int rowHeight = 33;

}

QVSettings_ServerConnectionsDataSource::QVSettings_ServerConnectionsDataSource(
    ConnectionRecords &records, ConnectionStore &store, SettingsFollowers &followers, QListWidget *tableView,
    QWidget *mainView, QWidget *infoView, QMenu *connectionMenu, QObject *parent)
    : QObject(parent),
      m_records(records),
      m_store(store),
      m_followers(followers),
      m_tableView(tableView),
      m_mainView(mainView),
      m_infoView(infoView),
      m_connectionMenu(connectionMenu)
{
    connect(m_tableView, &QListWidget::itemSelectionChanged, this,
            &QVSettings_ServerConnectionsDataSource::tableViewSelectionDidChange);
    // The reload event may come from another thread, so the reload is sent to the main thread; the
    // QPointer skips it when this data source has been destroyed before it runs.
    m_reloadObserver = CoreEvents::onReloadConnectionsTable([self = QPointer(this)] {
        Dispatch::onMainThread([self] {
            if (self)
                self->reloadData();
        });
    });
    reloadData();
}

void QVSettings_ServerConnectionsDataSource::reloadData()
{
    const QVariantList connections = m_store.getConnectionsDictionaryCorrectlySorted();
    const QString activeKey = m_store.activeConnectionKey();
    // Read before the list is cleared, which would otherwise drop the selection.
    const int previous = selectedRow();
    const int count = static_cast<int>(connections.size());
    {
        // Clearing and refilling would emit itemSelectionChanged for each step and trigger a
        // settings reload every time; the blocker stops all of them.
        const QSignalBlocker blocker(m_tableView);
        m_tableView->clear();
        for (int row = 0; row < count; ++row)
            addRowView(connections[row].toMap(), row, activeKey);
        // A maintained row wins over the earlier selection, and it is used only once. A row past
        // the end selects nothing.
        const int kept = m_maintainedSelection != notFound ? m_maintainedSelection : previous;
        m_maintainedSelection = notFound;
        m_tableView->setCurrentRow(kept < count ? kept : -1);
    }
    m_mainView->setVisible(count > 0);
    m_infoView->setVisible(count == 0);
    // Rows that are gone take the selection with them, as a changed selection.
    if (previous != notFound && previous >= count)
        tableViewSelectionDidChange();
}

void QVSettings_ServerConnectionsDataSource::addRowView(const QVariantMap &record, int row, const QString &activeKey)
{
    const ConnectionRecord connection(record);
    // Only the stored active key counts: a connection used because it is the only one shows no marker.
    auto *view = new QVConnectionTableImageCellView(connection.type(), connection.name(),
                                                    !activeKey.isEmpty() && connection.key() == activeKey);
    // The captured row index stays right because each reload rebuilds every row; the menu button
    // selects its row first, then opens the menu below the button.
    connect(view, &QVConnectionTableImageCellView::menuRequested, this, [this, view, row] {
        selectRow(row);
        m_connectionMenu->popup(view->menuBtn()->mapToGlobal(QPoint(0, view->menuBtn()->height())));
    });
    auto *item = new QListWidgetItem(m_tableView);
    item->setSizeHint(QSize(0, rowHeight));
    m_tableView->setItemWidget(item, view);
}

QVariantMap QVSettings_ServerConnectionsDataSource::connectionAt(int row) const
{
    // An out-of-range row gives an empty map, because value() returns an empty variant there.
    return m_store.getConnectionsDictionaryCorrectlySorted().value(row).toMap();
}

int QVSettings_ServerConnectionsDataSource::selectedRow() const
{
    const QList<QListWidgetItem *> selected = m_tableView->selectedItems();
    return selected.isEmpty() ? notFound : m_tableView->row(selected.first());
}

void QVSettings_ServerConnectionsDataSource::selectRow(int row)
{
    // Selecting the row that is already selected would do nothing, so it returns before touching
    // the list.
    if (row == selectedRow())
        return;
    if (row < 0 || row >= m_tableView->count())
        m_tableView->clearSelection();
    else
        m_tableView->setCurrentRow(row);
}

void QVSettings_ServerConnectionsDataSource::tableViewSelectionDidChange()
{
    // Without a maintained row, every selection change asks for a settings reload; with one, that
    // row is restored without signals and no reload happens.
    if (m_maintainedSelection == notFound) {
        CoreEvents::reloadSettings();
        return;
    }
    const int row = m_maintainedSelection;
    m_maintainedSelection = notFound;
    const QSignalBlocker blocker(m_tableView);
    m_tableView->setCurrentRow(row);
}

std::optional<QString> QVSettings_ServerConnectionsDataSource::typeForTag(int tag)
{
    constexpr int addsNothing = 7;
    if (tag == addsNothing)
        return std::nullopt;
    // The first connector whose add-menu item has this tag decides the type; an unknown tag is
    // logged and adds nothing.
    for (const ConnectorDescriptor &connector : ConnectorRegistry::shared().descriptors()) {
        if (connector.addItem.tag == tag)
            return connector.type;
    }
    FW_LOG_WARNING(QStringLiteral("The add menu has no connection type for the tag %1").arg(tag));
    return std::nullopt;
}

void QVSettings_ServerConnectionsDataSource::addConnectionBtn(int tag)
{
    if (const auto type = typeForTag(tag))
        addConnection(*type);
}

QString QVSettings_ServerConnectionsDataSource::addConnection(const QString &type)
{
    const QString key = m_records.addConnection(type);
    // The reload must come first so the new connection's row exists before it is selected.
    reloadData();
    // The new connection is the newest, so it is the last row.
    selectRow(m_tableView->count() - 1);
    NotificationCenter::defaultCenter().post(SettingsStrings::Notification::openSheetAfterCreatedConnection,
                                             {{SettingsStrings::Notification::connection, key}});
    return key;
}

void QVSettings_ServerConnectionsDataSource::deleteConnection(bool force)
{
    const int row = selectedRow();
    if (row == notFound) {
        Alert::show({Editor::noMoreConnections, QString()});
        return;
    }
    // The record is copied before the question, so the answer can still remove it by its key and
    // name.
    const ConnectionRecord record(connectionAt(row));
    if (force) {
        remove(record, row);
        return;
    }
    Alert::ask({Editor::confirmDelete.arg(record.name()), QString(), {Editor::cancel, Editor::deleteButton}},
               [this, record, row](int answer) {
                   // Answer 1 is the second button, the delete button; cancel leaves the
                   // connection.
                   if (answer == 1)
                       remove(record, row);
               },
               this);
}

void QVSettings_ServerConnectionsDataSource::remove(const ConnectionRecord &record, int row)
{
    // The connection's shortcut is unregistered before the record is deleted; a true result from
    // deleteConnection brings the active-deleted alert.
    m_followers.unregisterShortcutForConnection(record.key());
    if (m_records.deleteConnection(record.key()))
        Alert::show({Editor::activeDeleted, Editor::activePromoted});
    reloadData();
    // Selects the row above the deleted one, e.g. deleting row 3 selects row 2; deleting row 0
    // clears the selection.
    selectRow(row > 0 ? row - 1 : notFound);
}

void QVSettings_ServerConnectionsDataSource::setMaintainedSelection(int row)
{
    m_maintainedSelection = row;
}

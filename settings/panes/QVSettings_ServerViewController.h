#pragma once

#include "platform/base/NotificationCenter.h"
#include "settings/connections/ConnectionRecord.h"
#include "settings/connections/ConnectionRecords.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class ConnectionStore;
class QListWidget;
class QMenu;
class QVConnectionEditPanel;
class QVConnectionExchangeSheets;
class QVConnectionRenamePanel;
class QVConnectionShortcutPanel;
class QVConnectionTestPanel;
class QVSettings_ServerConnectionsDataSource;
class SettingsFollowers;

// The connection pane of the preferences: the connections table with its add and delete buttons, and the sheets
// in which the selected connection is edited, tested and renamed.
class QVSettings_ServerViewController : public QWidget
{
    Q_OBJECT
public:
    // Starts the connection test of the stored connection; its reports arrive as "testProgressNotification".
    using ConnectionTester = std::function<void(const QString &connectionKey)>;

    QVSettings_ServerViewController(ConnectionStore &store, SettingsFollowers &followers, ConnectionTester tester,
                                    QWidget *parent = nullptr);
    ~QVSettings_ServerViewController() override;

    QVSettings_ServerConnectionsDataSource *connectionDelegate() const;

    // The record of the selected row; without a selection the first stored one, or none.
    ConnectionRecord getSelectedConnection() const;
    void saveConnection(const ConnectionRecord &record);
    // Loads the selected record into the form.
    void reloadSettings();

    void editConnection();
    void closeEditConnection();
    void cancelEditConnection();
    void saveBtn();
    void testConnection();
    void closeTestConnection();
    void makeDefault();
    void renameConnection();
    void closeRenameConnection();
    // The row menu's shortcut sheet; not while an upload runs.
    void editShortcut();
    // The row menu's delete of the connection, which asks first.
    void deleteShortcut();
    void privatKey();
    void publicKey();
    void clearPrivateKey();
    void clearPublicKey();
    void support();

    // Export and import of the selected connection, each through its passphrase sheet.
    void exportConnection();
    void importConnection();

private:
    void showSecret(const ConnectionRecord &record);
    void buildView();
    QWidget *buildTableArea();
    QWidget *buildAddButtons();
    QMenu *buildConnectionMenu();
    void observeNotifications();
    void openSheetAfterCreatedConnection();
    void createNewCloudConnection();
    void testProgressNotification(const QVariantMap &report);
    void updateS3RegionForCurrentConnection(const QString &region, const QString &connectionKey);
    void typeTabChosen(const QString &type);
    void chooseKeyFile(const QString &field);
    void keyFileChosen(const QString &connectionKey, const QString &field, const QString &path);
    void clearKeyFile(const QString &field);
    void showKeyTitles(const ConnectionRecord &record);
    // Keeps the selected row while the table shows what was just saved.
    void reloadTableKeepingSelection();
    bool anySheetVisible() const;
    static bool isUploading();

    ConnectionStore &m_store;
    SettingsFollowers &m_followers;
    ConnectionRecords m_records;
    ConnectionTester m_tester;
    bool m_initiallyCreated = false;
    // The secret kinds read into the form since it was last loaded.
    QSet<QString> m_shownSecrets;

    QListWidget *m_tableView = nullptr;
    QWidget *m_mainView = nullptr;
    QWidget *m_infoView = nullptr;
    QWidget *m_helpView = nullptr;
    QMenu *m_connectionMenu = nullptr;
    QMenu *m_createConnectionMenu = nullptr;
    QVSettings_ServerConnectionsDataSource *m_connectionDelegate = nullptr;
    QVConnectionEditPanel *m_editPanel = nullptr;
    QVConnectionTestPanel *m_testPanel = nullptr;
    QVConnectionRenamePanel *m_renamePanel = nullptr;
    QVConnectionShortcutPanel *m_shortcutPanel = nullptr;
    QVConnectionExchangeSheets *m_exchangeSheets = nullptr;
    std::vector<NotificationCenter::Observer> m_observers;
};

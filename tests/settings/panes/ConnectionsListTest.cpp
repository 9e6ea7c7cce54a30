/*
 * Checks the preferences' connection list against the fixture's window and store: adding a
 * connection by menu tag or by type, which row is marked active, deleting through the confirmation
 * alerts, dismissing the real message box, and the types that cannot be added yet. Each connection
 * owns a set of keychain accounts named after its key; the helpers below spell those names, fill
 * them with secrets and report which are still there. The table-driven tests empty the store with
 * saveConnections({}) and reopen the window on every case, so no case sees an earlier one's rows.
 */
#include "tests/settings/PrefsFixture.h"

#include "core/CoreStrings.h"
#include "platform/security/Keychain.h"
#include "platform/base/NotificationCenter.h"
#include "settings/sheets/QVConnectionEditPanel.h"
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using ConnectionsListTest = PrefsFixture;

// One value for both "no row selected" in a case's input and "no row selected" in what a deletion
// must leave behind.
constexpr int none = QVSettings_ServerConnectionsDataSource::notFound;

const QStringList everyAccountKind = {"scp", "s3", "rackspace", "azure", "b2", "fwcloud-secret-key",
                                      "fwcloud-session-token"};

// For a key K: seven names "connection-K-<kind>", one per entry of everyAccountKind, then
// "Ferrywing: Google Drive - K", eight in all and always in that order.
QStringList accountsOf(const QString &key)
{
    QStringList accounts;
    for (const QString &kind : everyAccountKind)
        accounts << QString("connection-%1-%2").arg(key, kind);
    accounts << "Ferrywing: Google Drive - " + key;
    return accounts;
}

// Every secret names its own account, so an account that survives can be told apart from one that
// was rewritten.
void fillKeychain(const QString &key)
{
    for (const QString &account : accountsOf(key))
        Keychain::shared().setPassword("Ferrywing", account, "secret of " + account);
}

// The keyring wait is an EXPECT, so a slow keyring is recorded but the lookups still run. The
// result keeps accountsOf order, so it equals accountsOf(key) only when all eight accounts are
// present.
QStringList keychainItemsOf(const QString &key)
{
    EXPECT_TRUE(TestEnvironment::waitForKeyring());
    QStringList found;
    for (const QString &account : accountsOf(key)) {
        if (Keychain::shared().password("Ferrywing", account).ok())
            found << account;
    }
    return found;
}

// Tag 0 adds a fwcloud connection, and tags 7 and 9 add nothing. Every other tag adds exactly one
// record of its type and opens it in the editor.
TEST_F(ConnectionsListTest, addingByTagStoresANewConnectionOfThatTypeAndOpensItsEditor)
{
    struct Case
    {
        int tag;
        std::optional<QString> type;
    };
    const Case cases[] = {
        {1, "scp"},      {2, "s3"}, {3, "rackspace"}, {4, "drive"},   {5, "b2"},
        {6, "customs3"}, {7, {}},   {8, "azure"},     {0, "fwcloud"}, {9, {}},
    };
    for (const Case &c : cases) {
        delegate.connectionStore().saveConnections({});
        openWindow();
        QStringList opened;
        // Collects the key carried by each openSheetAfterCreatedConnection notification, so the
        // test can tell which connection the editor was opened for.
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            "openSheetAfterCreatedConnection",
            [&](const Notification &n) { opened << n.userInfo.value("connection").toString(); });

        list().addConnectionBtn(c.tag);

        const QVariantMap connections = delegate.connectionStore().getConnections();
        // A tag without a type must leave the store empty, post no notification and keep the
        // editor hidden.
        if (!c.type) {
            EXPECT_TRUE(connections.isEmpty()) << c.tag;
            EXPECT_TRUE(opened.isEmpty()) << c.tag;
            EXPECT_FALSE(editPanel().isVisible()) << c.tag;
            continue;
        }
        ASSERT_EQ(connections.size(), 1) << c.tag;
        const QString key = connections.firstKey();
        const QVariantMap record = connections.first().toMap();
        // Exactly four fields are stored and three are checked here. The key is 36 uppercase
        // characters and is repeated inside the record.
        EXPECT_EQ(record.value("uploadMethod").toString(), *c.type) << c.tag;
        EXPECT_EQ(record.value("name").toString(), "New Connection") << c.tag;
        EXPECT_EQ(record.value("key").toString(), key) << c.tag;
        EXPECT_EQ(key, key.toUpper()) << c.tag;
        EXPECT_EQ(key.size(), 36) << c.tag;
        EXPECT_EQ(record.size(), 4) << c.tag;
        // The store was emptied for this case, so the new connection is also the first one and
        // becomes the active one.
        EXPECT_EQ(delegate.connectionStore().activeConnectionKey(), key) << "the first connection becomes active";
        EXPECT_EQ(list().selectedRow(), 0) << c.tag;
        EXPECT_EQ(opened, QStringList{key}) << c.tag;
        EXPECT_TRUE(editPanel().isVisible()) << c.tag;
    }
}

// The fixture starts with no connections, so the info view shows in place of the list.
TEST_F(ConnectionsListTest, onlyTheFirstConnectionBecomesActiveAndANewOneIsTheSelectedLastRow)
{
    EXPECT_TRUE(find<QLabel>("infoView")->isVisibleTo(window.get()));
    EXPECT_FALSE(find("mainView")->isVisibleTo(window.get()));
    saveScreenshot(window.get(), "preferences-connections-empty");
    // Each editor is closed before the next add, so the second add starts from the list again.
    const QString first = list().addConnection("scp");
    editPanel().closeSheet();
    list().addConnection("s3");
    editPanel().closeSheet();

    EXPECT_EQ(delegate.connectionStore().activeConnectionKey(), first);
    EXPECT_EQ(rowNames(), (QStringList{"New Connection", "New Connection"}));
    EXPECT_EQ(markedRows().size(), 1);
    // The newer connection sits in the last row and is selected, while the active marker stays on
    // the first.
    EXPECT_EQ(list().selectedRow(), 1);
    EXPECT_FALSE(find<QLabel>("infoView")->isVisibleTo(window.get()));
    EXPECT_TRUE(find("mainView")->isVisibleTo(window.get()));
}

// The marker follows only the active key that is stored. Having a single connection does not mark
// it.
TEST_F(ConnectionsListTest, theMarkerFollowsTheStoredActiveKeyOnly)
{
    const QString key = storeConnection("scp", "only", 0);
    // An active key that names no stored connection marks no row at all.
    delegate.connectionStore().setActiveConnection("no such connection");
    EXPECT_TRUE(markedRows().isEmpty()) << "the only connection is used, but not named active";
    delegate.connectionStore().setActiveConnection(key);
    EXPECT_EQ(markedRows(), QStringList{"only"}) << "the table follows ReloadConnectionsTable";
}

// Three connections with secrets for the active and the newest one; the active one, in row 1, is
// deleted.
TEST_F(ConnectionsListTest, deletingTheActiveOneOfThreePromotesTheOldestRemainingAndRemovesItsSecrets)
{
    const QString oldest = storeConnection("s3", "oldest", 1);
    const QString active = storeConnection("scp", "active", 2);
    const QString newest = storeConnection("b2", "newest", 3);
    delegate.connectionStore().setActiveConnection(active);
    fillKeychain(active);
    fillKeychain(newest);
    list().selectRow(1);
    saveScreenshot(window.get(), "preferences-connections");
    // Index 1 answers with the second button, "Delete", in the alert's {"Cancel", "Delete"}.
    alertAnswer = 1;

    server().deleteShortcut();

    // Two alerts are expected: the question before the delete, then the notice that another
    // connection was made active.
    ASSERT_TRUE(waitForAlerts(2));
    ASSERT_EQ(alerts().size(), 2);
    EXPECT_EQ(alerts()[0].message, "Are you sure you want to delete the selected connection (active)?");
    EXPECT_EQ(alerts()[0].informativeText, "");
    EXPECT_EQ(alerts()[0].buttons, (QStringList{"Cancel", "Delete"}));
    EXPECT_EQ(alerts()[1].message, "You deleted the currently active connection.");
    EXPECT_EQ(alerts()[1].informativeText,
              "Ferrywing automatically promoted the first connection in your list to the currently active "
              "connection.");
    EXPECT_EQ(delegate.connectionStore().getConnections().size(), 2);
    EXPECT_TRUE(stored(active).isEmpty());
    EXPECT_FALSE(stored(oldest).isEmpty());
    EXPECT_FALSE(stored(newest).isEmpty());
    // The oldest remaining connection becomes active, and the selection moves to it in row 0.
    EXPECT_EQ(delegate.connectionStore().activeConnectionKey(), oldest);
    EXPECT_EQ(rowNames(), (QStringList{"oldest", "newest"}));
    EXPECT_EQ(markedRows(), QStringList{"oldest"});
    EXPECT_EQ(list().selectedRow(), 0);
    // Only the deleted connection loses its keychain accounts; the newest keeps all eight.
    EXPECT_TRUE(keychainItemsOf(active).isEmpty());
    EXPECT_EQ(keychainItemsOf(newest), accountsOf(newest));
}

// Each case fills the store with connections c0, c1 and so on, makes row `active` the active one
// and selects row `selected`. It then answers the question with `answer` and checks the rows that
// remain, the selection and every alert message raised.
TEST_F(ConnectionsListTest, deletingAsksFirstAndSelectsTheRowBefore)
{
    struct Case
    {
        const char *name;
        int connections;
        int active;
        int selected;
        int answer;
        QStringList remaining;
        int selectedAfter;
        QStringList alertMessages;
    };
    const QString ask = "Are you sure you want to delete the selected connection (%1)?";
    const Case cases[] = {
        {"cancelled", 3, 0, 1, 0, {"c0", "c1", "c2"}, 1, {ask.arg("c1")}},
        {"first row, another one active", 3, 2, 0, 1, {"c1", "c2"}, none, {ask.arg("c0")}},
        {"last row", 3, 0, 2, 1, {"c0", "c1"}, 1, {ask.arg("c2")}},
        {"only connection, active", 1, 0, 0, 1, {}, none, {ask.arg("c0")}},
        {"nothing selected", 2, 0, none, 1, {"c0", "c1"}, none, {"No more connections available."}},
    };
    for (const Case &c : cases) {
        delegate.connectionStore().saveConnections({});
        for (int i = 0; i < c.connections; ++i)
            storeConnection("scp", QString("c%1").arg(i), i);
        // The active key is set before openWindow so that the list is built with its marker
        // already in place.
        delegate.connectionStore().setActiveConnection(list().connectionAt(c.active).value("key").toString());
        openWindow();
        list().selectRow(c.selected);
        alertAnswer = c.answer;
        // The fixture keeps alerts across cases, so only the ones raised after this count are
        // compared.
        const qsizetype alertsBefore = alerts().size();

        server().deleteShortcut();

        EXPECT_TRUE(waitForAlerts(alertsBefore + c.alertMessages.size())) << c.name;
        QStringList messages;
        for (const AlertRequest &alert : alerts().mid(alertsBefore))
            messages << alert.message;
        EXPECT_EQ(messages, c.alertMessages) << c.name;
        EXPECT_EQ(rowNames(), c.remaining) << c.name;
        EXPECT_EQ(list().selectedRow(), c.selectedAfter) << c.name;
    }
}

// Polls with zero-delay timers until a QMessageBox is the active modal widget, then runs act on
// it. It is scheduled before the delete starts, so it fires from the event loop while the question
// is showing.
void whenAlertShown(const std::function<void(QMessageBox *)> &act)
{
    QTimer::singleShot(0, [act] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            act(box);
        else
            whenAlertShown(act);
    });
}

// The real message box, not the recorder: Escape and the close box must keep the connection and its secrets.
TEST_F(ConnectionsListTest, dismissingTheDeleteQuestionKeepsTheConnection)
{
    Alert::setPresenter({});
    const QString key = storeConnection("scp", "kept", 1);
    fillKeychain(key);
    const std::function<void(QMessageBox *)> dismissals[] = {
        [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); },
        [](QMessageBox *box) { box->close(); },
    };
    // The same connection has to survive both Escape and the close box, and the row is selected
    // afresh for each.
    for (const auto &dismiss : dismissals) {
        list().selectRow(0);
        whenAlertShown(dismiss);

        server().deleteShortcut();
        // Waits up to 5 s for the box to go away before checking that nothing was deleted.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        QCoreApplication::processEvents();  // the answer

        EXPECT_EQ(rowNames(), QStringList{"kept"});
        EXPECT_FALSE(stored(key).isEmpty());
        EXPECT_EQ(keychainItemsOf(key), accountsOf(key));
    }
}

// The fixture has uploaders for the types the program has built; the others wait for theirs.
TEST_F(ConnectionsListTest, typesThatCannotUploadYetCannotBeAddedAndSayWhy)
{
    // button is the object name, title is both the menu action's text and the name used in the
    // tooltip, and canUpload decides whether both are enabled.
    struct Case
    {
        const char *button;
        QString title;
        bool canUpload;
    };
    const Case cases[] = {
        {"scpButton", "SCP / SFTP", true},
        {"s3Button", "Amazon S3", true},
        {"s3ApiButton", "S3 API-Compliant Server", true},
        {"rackspaceButton", "Rackspace Cloud Files", false},
        {"backblazeButton", "Backblaze B2", true},
        {"azureButton", "Azure Blob Storage", true},
        {"googleDriveButton", "Google Drive", true},
        {"ferrywingCloudButton", "Ferrywing Cloud", false},
    };
    const QList<QAction *> menuItems = find<QMenu>("createConnectionMenu")->actions();
    for (const Case &c : cases) {
        // Empty for types that can upload. For Rackspace it reads "Ferrywing for Linux cannot
        // upload to Rackspace Cloud Files yet."
        const QString why = c.canUpload ? QString() : "Ferrywing for Linux cannot upload to " + c.title + " yet.";
        const auto *button = find<QPushButton>(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), c.canUpload) << c.button;
        EXPECT_EQ(button->toolTip(), why) << c.button;
        const auto item = std::find_if(menuItems.begin(), menuItems.end(),
                                       [&](const QAction *action) { return action->text() == c.title; });
        ASSERT_NE(item, menuItems.end()) << c.button;
        EXPECT_EQ((*item)->isEnabled(), c.canUpload) << c.button;
        // The menu tooltip is only checked for disabled items; enabled items may carry any
        // tooltip.
        if (!c.canUpload) {
            EXPECT_EQ((*item)->toolTip(), why) << c.button;
        }
    }

    // A stored connection of such a type is still listed and opens in the editor.
    storeConnection("rackspace", "stored earlier", 1);
    // Editing a stored connection of a type that cannot be added still opens the editor on that
    // type's view, with its fields usable.
    list().selectRow(0);
    server().editConnection();
    EXPECT_EQ(rowNames(), QStringList{"stored earlier"});
    EXPECT_TRUE(editPanel().isVisible());
    EXPECT_TRUE(find("rackspaceView")->isVisible());
    EXPECT_TRUE(waitUntilEnabled(find("rackspace_username")));
}

}

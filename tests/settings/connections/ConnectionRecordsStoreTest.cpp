/*
 * Checks the storage side of ConnectionRecords: how new records are ordered and keyed, how
 * deletion promotes the active connection and removes every keychain account a connection owns,
 * that a secret stays out of the defaults file, and how keychain failures reach the user.
 * Clock::setNowForTesting fixes creation times, and fillEveryItem seeds each owned account.
 * UnavailableKeychainInstalled makes keychain calls fail while it lives.
 */
#include "tests/settings/connections/ConnectionRecordsFixture.h"

#include "platform/plist/UserDefaults.h"
#include "settings/connections/ConnectionRecordSecrets.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnavailableKeychain.h"

#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace {

using ConnectionRecordsStore = ConnectionRecordsFixture;

// Collects each record's key in the given order, so lists can be compared with the order the keys
// were added.
QStringList keysOf(const QVariantList &sorted)
{
    QStringList keys;
    for (const QVariant &record : sorted)
        keys << record.toMap().value("key").toString();
    return keys;
}

// Account templates in which %1 is the connection key. On delete, each must vanish for the deleted
// key and stay for the others.
const QStringList everyOwnedAccount = {"connection-%1-scp",
                                       "connection-%1-s3",
                                       "connection-%1-rackspace",
                                       "connection-%1-azure",
                                       "connection-%1-b2",
                                       "connection-%1-fwcloud-secret-key",
                                       "connection-%1-fwcloud-session-token",
                                       "Ferrywing: Google Drive - %1"};

void fillEveryItem(const QString &key)
{
    for (const QString &account : everyOwnedAccount)
        Keychain::shared().setPassword("Ferrywing", account.arg(key), "secret of " + account);
}

}

// Creation times lie 100 ms apart within one second, so the sorted list must follow the stored
// milliseconds. Keys must be uppercase UUIDs, and a new record holds only key, name, created and
// uploadMethod.
TEST_F(ConnectionRecordsStore, NewConnectionsAreListedInCreationOrderAndTheFirstIsActive)
{
    const QDateTime start = QDateTime::fromString("2026-03-01T10:00:00.250", Qt::ISODate);
    QStringList added;
    const QStringList types = {"s3", "scp", "drive", "fwcloud"};
    for (const QString &type : types) {
        // Within one second, so the order rests on the stored milliseconds.
        const QDateTime now = start.addMSecs(100 * added.size());
        Clock::setNowForTesting([now] { return now; });
        added << records.addConnection(type);
    }

    EXPECT_EQ(keysOf(store.getConnectionsDictionaryCorrectlySorted()), added);
    // SetUp cleared the active key, and the first connection added must become the active one.
    EXPECT_EQ(store.activeConnectionKey(), added.first());
    EXPECT_EQ(store.getCurrectlyActiveConnection().value("key").toString(), added.first());
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    for (qsizetype i = 0; i < added.size(); ++i) {
        const QVariantMap record = stored(added[i]);
        EXPECT_TRUE(uuid.match(added[i]).hasMatch()) << added[i].toStdString();
        EXPECT_EQ(record, (QVariantMap{{"key", added[i]},
                                       {"name", "New Connection"},
                                       {"created", start.addMSecs(100 * i)},
                                       {"uploadMethod", types[i]}}));
    }
}

// deleteConnection returns true only when it deleted the active connection and others remain; the
// oldest remaining connection then becomes active. Deleting the only connection leaves its key
// stored as active.
TEST_F(ConnectionRecordsStore, DeletingRemovesEveryKeychainItemAndPromotesTheOldest)
{
    struct Case
    {
        const char *what;
        int connections;
        int active;
        int deleted;
        bool promoted;
        int activeAfter;  // among the remaining connections; -1: the deleted key stays the stored one
    };
    const QList<Case> cases = {
        {"oldest and active of three", 3, 0, 0, true, 0},
        {"newest and active of three", 3, 2, 2, true, 0},
        {"active in the middle", 3, 1, 1, true, 0},
        {"inactive of three", 3, 2, 0, false, 1},
        {"inactive of two", 2, 0, 1, false, 0},
        {"the only one", 1, 0, 0, false, -1},
    };
    for (const Case &c : cases) {
        store.saveConnections({});
        QStringList keys;
        for (int i = 0; i < c.connections; ++i) {
            // One second apart, so keys[0] is always the oldest and comes first in the sorted
            // list.
            const QDateTime now = QDateTime::fromString("2026-03-01T10:00:00", Qt::ISODate).addSecs(i);
            Clock::setNowForTesting([now] { return now; });
            keys << records.addConnection("s3");
            fillEveryItem(keys.last());
        }
        store.setActiveConnection(keys[c.active]);
        const QString deleted = keys.takeAt(c.deleted);

        EXPECT_EQ(records.deleteConnection(deleted), c.promoted) << c.what;

        EXPECT_EQ(keysOf(store.getConnectionsDictionaryCorrectlySorted()), keys) << c.what;
        EXPECT_EQ(store.activeConnectionKey(), c.activeAfter < 0 ? deleted : keys[c.activeAfter]) << c.what;
        for (const QString &account : everyOwnedAccount) {
            EXPECT_EQ(keychainItem(account.arg(deleted)).status, KeychainResult::Status::NotFound) << c.what;
            for (const QString &kept : keys)
                EXPECT_TRUE(keychainItem(account.arg(kept)).ok()) << c.what;
        }
    }
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_FALSE(records.deleteConnection("NO-SUCH-KEY"));
}

// The file is searched for the secret as UTF-8, UTF-16, Base64 and hex. The stored record is
// searched too, because the file may hold the settings encrypted.
TEST_F(ConnectionRecordsStore, SecretNeverReachesTheDefaultsFile)
{
    const QString secret = "wJylsPOwsXORZ/F8NJCIB/fIdRwfOBvOacqvf";
    const QString key = addConnection("s3");
    ConnectionForm form;
    form.setText("s3_bucket", "bucket");
    form.setText("s3_access_key", "AKIDEXAMPLE");
    form.setText("s3_secret_key", secret);
    ASSERT_TRUE(records.saveBtn(key, form));
    // Flushes the defaults to disk, so the file read next holds the save.
    ASSERT_TRUE(UserDefaults::standard().synchronize());

    QFile file(UserDefaults::standard().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_FALSE(bytes.isEmpty());
    const QByteArray utf16(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2);
    for (const QByteArray &encoded : {secret.toUtf8(), utf16, secret.toUtf8().toBase64(), secret.toUtf8().toHex()})
        EXPECT_FALSE(bytes.contains(encoded)) << encoded.toStdString();
    // The file holds the settings encrypted, so look into the record itself too.
    for (const QVariant &value : stored(key))
        EXPECT_FALSE(value.toString().contains(secret));
    EXPECT_EQ(secretOf(key, "s3").secret, secret);
}

// With the keychain unavailable, each operation alerts once with its own title. A save reports
// false to its callback and stores no fields but keeps the form. Deletion still removes the
// record.
TEST_F(ConnectionRecordsStore, KeychainFailuresReachTheUserAndNothingElseIsLost)
{
    const QString key = addConnection("s3");
    ConnectionForm form;
    form.setText("s3_bucket", "bucket");
    form.setText("s3_access_key", "AKIDEXAMPLE");
    form.setText("s3_secret_key", "s3-secret");
    // Lives until the end of the test, so every keychain call below fails.
    const UnavailableKeychainInstalled unavailable;

    // An optional, so a callback that is never called is told apart from one that reports false.
    std::optional<bool> saved;
    records.save(key, form, [&saved](bool stored) { saved = stored; });
    expectOneAlert("Unable to store the connection's secret in the keyring.", UnavailableKeychain::message, "save");
    EXPECT_EQ(saved, false) << "the editor is told, and keeps the form";
    EXPECT_EQ(stored(key).value("s3_bucket").toString(), "") << "no record is stored without its secret";
    EXPECT_EQ(form.text("s3_bucket"), "bucket");

    m_alerts.clear();
    form.setText("s3_secret_key", "");
    records.save(key, form);
    expectOneAlert("Unable to store the connection's secret in the keyring.", UnavailableKeychain::message,
                   "delete by empty secret");

    m_alerts.clear();
    // A failed read returns an empty secret and alerts, rather than reporting an empty secret
    // silently.
    EXPECT_TRUE(ConnectionRecordSecrets::read(key, "s3").isEmpty());
    expectOneAlert("Unable to read the connection's secret from the keyring.", UnavailableKeychain::message, "read");

    m_alerts.clear();
    records.deleteConnection(key);
    expectOneAlert("Unable to remove the connection's secrets from the keyring.", UnavailableKeychain::message,
                   "delete connection");
    EXPECT_TRUE(store.getConnections().isEmpty());
}

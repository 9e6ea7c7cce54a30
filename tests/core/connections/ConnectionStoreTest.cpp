/*
 * Exercises ConnectionStore over an encrypted settings file in a temporary folder. Records are
 * saved as a map keyed by connection key, then read back as the active connection, as a list
 * sorted by creation time, or one at a time. The fixture's members build on each other in
 * declaration order: UserDefaults on the folder, SecureDefaults on those, and the store on the
 * settings. SetUp installs the secret before any test reads or writes.
 */
#include "core/connections/ConnectionStore.h"
#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QVariantMap record(const QString &key, const QString &created)
{
    // Name mirrors key, and created is parsed as an ISO date, so records sort by the times in
    // these strings.
    return {{CoreStrings::key, key}, {CoreStrings::name, key}, {CoreStrings::created, QDateTime::fromString(created, Qt::ISODate)}};
}

class ConnectionStoreTest : public testing::Test
{
protected:
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.plist")};
    SecureDefaults settings{defaults};
    ConnectionStore store{settings};

    void SetUp() override { settings.setSecret(SecureDefaults::defaultSecret()); }

    void save(const QList<QVariantMap> &records)
    {
        QVariantMap map;
        for (const QVariantMap &r : records)
            map.insert(r.value(CoreStrings::key).toString(), r);
        store.saveConnections(map);
    }

    QStringList sortedKeys() const
    {
        QStringList keys;
        for (const QVariant &r : store.getConnectionsDictionaryCorrectlySorted())
            keys << r.toMap().value(CoreStrings::key).toString();
        return keys;
    }
};


TEST_F(ConnectionStoreTest, ActiveConnectionRules)
{
    struct Case {
        const char *what;
        QList<QVariantMap> records;
        QString activeKey;
        QString expected;
    };
    // A stale active key with exactly one record falls back to that record. With two records and
    // no key, or with no records at all, nothing is active.
    const QList<Case> cases = {
        {"no connections", {}, "A", ""},
        {"active key names a record", {record("A", "2026-01-01T10:00:00"), record("B", "2026-01-01T11:00:00")}, "B", "B"},
        {"one record, active key deleted", {record("A", "2026-01-01T10:00:00")}, "GONE", "A"},
        {"two records, no active key", {record("A", "2026-01-01T10:00:00"), record("B", "2026-01-01T11:00:00")}, "", ""},
    };
    // Each case overwrites the whole saved map before setting its active key.
    for (const Case &c : cases) {
        save(c.records);
        store.setActiveConnection(c.activeKey);
        EXPECT_EQ(store.getCurrectlyActiveConnection().value(CoreStrings::key).toString(), c.expected) << c.what;
    }
}

TEST_F(ConnectionStoreTest, SortedByCreationStableForEqualDates)
{
    // TEN and TEN-B share a time and must keep their input order, so the sort has to be stable.
    const QVariantList input = {record("TEN", "2026-01-01T10:00:00"), record("NINE", "2026-01-01T09:00:00"),
                                record("ELEVEN", "2026-01-01T11:00:00"), record("TEN-B", "2026-01-01T10:00:00")};
    QStringList keys;
    for (const QVariant &r : ConnectionStore::mergeSort(input))
        keys << r.toMap().value(CoreStrings::key).toString();
    EXPECT_EQ(keys, (QStringList{"NINE", "TEN", "TEN-B", "ELEVEN"}));
}

TEST_F(ConnectionStoreTest, ListedRecordsTakeTheirMapKey)
{
    QVariantMap stray = record("INSIDE", "2026-01-01T10:00:00");
    // The map key wins over the key stored inside the record.
    store.saveConnections({{"MAPKEY", stray}});
    EXPECT_EQ(sortedKeys(), QStringList{"MAPKEY"});
    EXPECT_TRUE(store.getConnectionWithKey("missing").isEmpty());
}

TEST_F(ConnectionStoreTest, SavingRunsHookAndActivatingAlwaysPosts)
{
    int hookRuns = 0;
    int reloads = 0;
    store.setWillSaveHook([&] { ++hookRuns; });
    auto observer = CoreEvents::onReloadConnectionsTable([&] { ++reloads; });
    // Two saves and two activations of the same key together give two hook runs and two reload
    // posts.
    save({record("A", "2026-01-01T10:00:00")});
    save({record("A", "2026-01-01T10:00:00")});
    store.setActiveConnection("A");
    store.setActiveConnection("A");
    EXPECT_EQ(hookRuns, 2);
    EXPECT_EQ(reloads, 2);
}

TEST_F(ConnectionStoreTest, UuidIsUpperCase36)
{
    const QString uuid = ConnectionStore::UUIDString();
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_NE(uuid, ConnectionStore::UUIDString());
}

TEST_F(ConnectionStoreTest, UnreadableMapReadsEmpty)
{
    // Raw bytes written straight into the plain defaults bypass the encryption layer. The store
    // cannot read them back and reports no connections.
    defaults.setObject(CoreSettings::connections.key, QByteArray("not encrypted"));
    EXPECT_TRUE(store.getConnections().isEmpty());
    EXPECT_TRUE(sortedKeys().isEmpty());
}

}  // namespace

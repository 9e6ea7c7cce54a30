/*
 * Checks that a history change made on one signed-in machine reaches the other through the fake
 * sync service. Each test signs both fixture machines in, changes the history of `first`, and
 * polls `service->changes()` with QTest::qWaitFor for up to ten seconds. The push does not happen
 * within the call that makes the change, so the test waits for it before `second->pull()` and only
 * then reads the second machine's history. NoUploads lets the app controller be built without
 * starting any transfer.
 */
#include "core/CoreStrings.h"
#include "core/app/QVAppController.h"
#include "core/app/UploadStarter.h"
#include "core/sync/SyncStrings.h"
#include "tests/support/QtPrinters.h"
#include "tests/core/sync/SyncFixture.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QImage>
#include <QMap>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Adds nothing of its own; the machines, the service, the delegate and the collected notifications
// all come from SyncFixture.
class TwoMachinesTest : public SyncFixture
{
};

// Upload starter whose methods all do nothing, so QVAppController can be constructed and driven
// without real uploads.
class NoUploads : public UploadStarter
{
public:
    void upload(const Item &) override {}
    void shorten(const QString &, bool) override {}
    QString randomName(int) override { return {}; }
};

// What the status-item controller records at the end of an upload goes to sync as well.
TEST_F(TwoMachinesTest, AFinishedUploadReachesTheOtherMachine)
{
    signInBoth();
    // Routes the delegate to the first machine's driver; the node check below depends on the
    // change going out from there.
    delegate->setSyncDriver(&first->driver);
    NoUploads uploads;
    QVAppController controller(first->history, uploads);
    // The record holds only an identifier and a file name, which is enough for it to be pushed and
    // pulled.
    controller.uploadEnd({{CoreStrings::identifier, QStringLiteral("finished1")},
                          {CoreStrings::originalFilename, QStringLiteral("done.txt")}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->changes().isEmpty(); }, 10000));
    // The node on a change names the machine that sent it.
    EXPECT_EQ(service->changes().last().node, first->context.node);
    ASSERT_TRUE(second->pull());
    EXPECT_TRUE(second->hasEntry(QStringLiteral("finished1")));
}

// The first machine's upload reaches the second with its preview, and its delete follows.
TEST_F(TwoMachinesTest, UploadAndDeleteOnOneMachineReachTheOther)
{
    signInBoth();
    // Preview syncing must be on for the pushed change to carry an image, which the wait below
    // requires.
    first->client.setSyncPreviewImages(true);
    const QString identifier = QStringLiteral("Xy7kQ2pLm9ZtR4vB8nW1cD6fH3jS5gA0");
    // The 460×230 thumbnail has to exist before the upload is recorded so that it goes out with
    // the change; it arrives at 92×46, one fifth of each side, keeping the 2:1 shape.
    writeThumbnail(*first, identifier, QSize(460, 230));
    first->recordUpload(identifier, QStringLiteral("harbour.png"));
    // A change without an image does not end the wait; only one whose image is filled does.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto changes = service->changes();
        return !changes.isEmpty() && !changes.last().image.isEmpty();
    }, 10000));

    ASSERT_TRUE(second->pull());
    ASSERT_TRUE(second->hasEntry(identifier));
    const QVariantMap pulled = *second->history.uploadById(identifier)->record();
    EXPECT_EQ(pulled.value(CoreStrings::originalFilename), QStringLiteral("harbour.png"));
    EXPECT_EQ(pulled.value(CoreStrings::date).toDateTime(), QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26)));
    // A pulled record is flagged as synced, unlike one recorded locally.
    EXPECT_TRUE(pulled.value(CoreStrings::hasBeenSynced).toBool());
    const QImage preview(second->thumbnailPath(identifier));
    EXPECT_EQ(preview.size(), QSize(92, 46));
    // The notification counts the pull: one entry added and none removed.
    EXPECT_TRUE(notifications.contains(QStringLiteral("Sync Completed: 1 upload(s) have been added to your history, 0 "
                                                      "have been removed from your history.")));

    deleteFromHistory(*first, identifier);
    // The list already holds the upload's change, so last() has an element to read while waiting
    // for the removal to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto changes = service->changes();
        return changes.last().action == SyncStrings::remove;
    }, 10000));
    ASSERT_TRUE(second->pull());
    EXPECT_FALSE(second->hasEntry(identifier));
    // The sending machine must also report its update as finished, not only the receiver.
    EXPECT_TRUE(first->waitForStatus(SyncStrings::updateFinished));
}

// Each connection type's own record keys reach the other machine, so that it can delete the upload from the server
// too: those of the registered types, and those of a type registered only now.
TEST_F(TwoMachinesTest, TheRecordKeysOfEveryConnectionTypeReachTheOtherMachine)
{
    // Registers a connector type before signing in, so the loop below finds it among the
    // registry's descriptors.
    ConnectorRegistry::shared().add(
        {.type = QStringLiteral("ninth"), .recordKeys = {QStringLiteral("ninth_objectId")}});
    signInBoth();
    QMap<QString, QVariantMap> sent;
    // For each type with record keys, sets every key to "<key> of <type>", e.g. ninth_objectId
    // becomes "ninth_objectId of ninth" under identifier "keys-ninth".
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors()) {
        if (descriptor.recordKeys.isEmpty())
            continue;
        QVariantMap keys{{CoreStrings::uploadType, descriptor.type}};
        for (const QString &key : descriptor.recordKeys)
            keys.insert(key, key + QStringLiteral(" of ") + descriptor.type);
        const QString identifier = QStringLiteral("keys-") + descriptor.type;
        first->recordUpload(identifier, identifier + QStringLiteral(".png"), keys);
        sent.insert(identifier, keys);
    }
    ASSERT_TRUE(sent.contains(QStringLiteral("keys-ninth")));
    // Pushes may arrive in any order, so the wait ends only once every sent identifier shows up
    // among the changes.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QSet<QString> arrived;
        for (const FakeSyncService::Change &change : service->changes())
            arrived.insert(change.identifier);
        return std::all_of(sent.keyBegin(), sent.keyEnd(), [&](const QString &id) { return arrived.contains(id); });
    }, 10000));

    ASSERT_TRUE(second->pull());
    for (auto upload = sent.cbegin(); upload != sent.cend(); ++upload) {
        SCOPED_TRACE(upload.key().toStdString());
        ASSERT_TRUE(second->hasEntry(upload.key()));
        const QVariantMap pulled = *second->history.uploadById(upload.key())->record();
        // Every sent key must come back with an equal value; extra keys in the pulled record are
        // not checked.
        for (auto key = upload.value().cbegin(); key != upload.value().cend(); ++key)
            EXPECT_EQ(pulled.value(key.key()), key.value()) << key.key().toStdString();
    }
}

}

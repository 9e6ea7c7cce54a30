/*
 * Checks the sync client's rules against the fake service: the pull interval, overlapping pulls,
 * how a batch of changes is merged, and which changes are skipped. It also checks what stops sync,
 * what sign-in and sign-out do to the key and token, and that keychain reads stay off the
 * interface thread. Most tests add raw changes to the service, which serves them to every later
 * pull after the recorded changes, then pull on the second machine, signed in by SetUp. They then
 * inspect its history, status message, stored marker and the notifications the fixture records.
 * failNext replaces the service's next answer to one path, which the failure tests use to shape
 * replies. Tests that swap the keychain backend restore the test backends at their end.
 */
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "core/sync/SyncCipher.h"
#include "core/sync/QVSyncDriver.h"
#include "core/sync/SyncSettings.h"
#include "core/sync/SyncStrings.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/security/Keychain.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/core/sync/SyncFixture.h"
#include "tests/support/FakeHttpServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <thread>

namespace {

// The notification texts the client shows for a 401, a 500 and a missing pass phrase; the tests
// compare them whole.
const QString expiredText = QStringLiteral("Sync Failure: Your Ferrywing Sync session has expired and you need to log "
                                           "in again.");
const QString serverErrorText = QStringLiteral("Sync Failure: Ferrywing Sync reported a server error. Sync has been "
                                               "stopped.");
const QString noPassPhraseText = QStringLiteral("Sync Failure: Ferrywing Sync did not find a valid passphrase. Please "
                                                "log in again.");

// A minimal entry as compact JSON with a fixed date. For identifier "x" it holds identifier "x"
// and originalFilename "x.txt".
QString entryText(const QString &identifier)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("identifier"), identifier},
                                                       {QStringLiteral("originalFilename"), identifier + ".txt"},
                                                       {QStringLiteral("date"), QStringLiteral("2026-01-02 03:04:05")}})
                                 .toJson(QJsonDocument::Compact));
}

// Reads take a while, as while a keyring asks the user to unlock it.
class SlowReadingKeychain : public InMemoryKeychain
{
public:
    KeychainResult read(const QString &service, const QString &account) override
    {
        // Every read blocks its calling thread for 300 ms, so a read made on the interface thread
        // keeps that thread waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return InMemoryKeychain::read(service, account);
    }
};

// The second machine's history after one pull from the first's account, the first signed in alone.
class SyncRulesTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        if (IsSkipped())
            return;
        // An ASSERT in SetUp ends SetUp, and gtest then skips the test body.
        ASSERT_EQ(second->signIn(FakeSyncService::email, FakeSyncService::password), SyncSignIn::Outcome::SignedIn);
    }

    // A create change in the service's raw form, with a payload the service encrypted with its own
    // key, as a pull receives it.
    QJsonObject create(const QString &identifier) const
    {
        return {{QStringLiteral("action"), QStringLiteral("create")},
                {QStringLiteral("identifier"), identifier},
                {QStringLiteral("payload"), service->encrypt(entryText(identifier))}};
    }
};

TEST_F(SyncRulesTest, IntervalComesFromTheSettingsWithSixtySecondsWhenUnset)
{
    const struct
    {
        qint64 stored;
        int seconds;
    } cases[] = {{0, 60}, {30, 30}, {300, 300}, {1800, 1800}};
    for (const auto &c : cases) {
        second->secureDefaults.setValue(SyncSettings::syncInterval, c.stored);
        // Each setUpSync rereads the setting and restarts the timer with it.
        second->driver.setUpSync();
        EXPECT_TRUE(second->driver.isTimerRunning()) << c.stored;
        EXPECT_EQ(second->driver.timerIntervalMilliseconds(), c.seconds * second->context.millisecondsPerSecond)
            << c.stored;
    }
    // Stops the timer so it fires no pull during the teardown wait.
    second->driver.stopSync();
}

TEST_F(SyncRulesTest, APullWhileAnotherRunsSendsNothing)
{
    second->driver.doSync();
    // The second call comes while the first pull is still running and must neither send nor queue
    // a request.
    second->driver.doSync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second->driver.isSyncing(); }, 10000));
    // Exactly one request reached the updates path: the second call added nothing.
    EXPECT_EQ(service->requestsTo(SyncStrings::updatesPath).size(), 1);
}

TEST_F(SyncRulesTest, ACreateAndADeleteOfOneEntryInOneBatchLeaveTheHistoryAlone)
{
    service->addRawUpdate(create(QStringLiteral("both")));
    // The delete follows the create in one pull, so the entry is never added, and nothing is
    // counted for the user.
    service->addRawUpdate({{QStringLiteral("action"), QStringLiteral("delete")}, {QStringLiteral("identifier"), QStringLiteral("both")}});
    ASSERT_TRUE(second->pull());
    EXPECT_FALSE(second->hasEntry(QStringLiteral("both")));
    EXPECT_TRUE(notifications.isEmpty());
    EXPECT_EQ(second->driver.syncStatus().value(SyncStrings::statusMessage), SyncStrings::successfullySynchronized);
}

// The machine that made the entry pulls its own create with another machine's delete: the delete wins.
TEST_F(SyncRulesTest, ADeleteFromAnotherMachineRemovesTheEntryEvenBesideItsCreate)
{
    // This row exists locally and its create is also pushed; the service serves the raw changes
    // below whatever node made them.
    second->recordUpload(QStringLiteral("made-here"), QStringLiteral("made-here.txt"));
    ASSERT_TRUE(second->hasEntry(QStringLiteral("made-here")));
    service->addRawUpdate(create(QStringLiteral("made-here")));
    service->addRawUpdate({{QStringLiteral("action"), QStringLiteral("delete")},
                           {QStringLiteral("identifier"), QStringLiteral("made-here")},
                           {QStringLiteral("hasAlreadyBeenDeleted"), true}});
    ASSERT_TRUE(second->pull());
    EXPECT_FALSE(second->hasEntry(QStringLiteral("made-here")));
    // The create of an entry already present adds nothing, and the delete removes it: 0 added and
    // 1 removed.
    EXPECT_TRUE(notifications.contains(QStringLiteral("Sync Completed: 0 upload(s) have been added to your history, 1 "
                                                      "have been removed from your history.")));
}

// The program's start does not wait for the keyring: only a worker reads the token.
TEST_F(SyncRulesTest, SyncStartsAtLaunchWithoutTheInterfaceThreadWaitingForTheKeyring)
{
    Keychain &keychain = Keychain::shared();
    // Replaces the shared keychain's backend for this test only; installTestBackends() at the end
    // puts the test backends back.
    keychain.setBackend(std::make_unique<SlowReadingKeychain>());
    // A stored token gives the launch something to read.
    keychain.setPassword(second->context.keychainService, SyncStrings::tokenAccount, QStringLiteral("token"));
    // A fresh client and driver over the second machine's context, as a program start would make
    // them.
    QVSync client(second->context);
    QVSyncDriver driver(client);
    QSignalSpy waiting(&keychain, &Keychain::interfaceWaiting);

    driver.setUpSyncAtLaunch();

    // The timer starts once a worker has read the token, 300 ms or more later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.isTimerRunning(); }, 10000));
    // An empty spy means interfaceWaiting was never emitted during the launch.
    EXPECT_TRUE(waiting.isEmpty()) << "the interface thread waited for the keyring";
    // Only non-fatal EXPECTs come before this line, so the restore runs even when they fail.
    TestEnvironment::installTestBackends();
}

// Scaling the thumbnail and reading the pass phrase happen on a worker, not on the interface thread.
TEST_F(SyncRulesTest, APreviewIsSentWithoutTheInterfaceThreadWaitingForTheKeyring)
{
    second->client.setSyncPreviewImages(true);
    // Written as 460 by 230, so the client has a thumbnail to scale before sending.
    writeThumbnail(*second, QStringLiteral("shown"), QSize(460, 230));
    Keychain &keychain = Keychain::shared();
    keychain.setBackend(std::make_unique<SlowReadingKeychain>());
    // Set after the slow backend is in place, so the later read of the pass phrase goes through
    // it.
    second->setPassPhrase(SyncCipher::syncKey(FakeSyncService::email, FakeSyncService::password));
    QSignalSpy waiting(&keychain, &Keychain::interfaceWaiting);

    // Called on the interface thread; the test expects the work itself to run on a worker.
    second->client.updatePreview(QStringLiteral("shown"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return service->requestsTo(SyncStrings::updatePath).size() == 1; }, 10000));
    EXPECT_TRUE(waiting.isEmpty()) << "the interface thread waited for the keyring";
    TestEnvironment::installTestBackends();
}

// A 401 or 500 stops the timer and signs out; other failures leave sync running.
TEST_F(SyncRulesTest, ServiceFailuresStopSyncOnlyFor401And500)
{
    const struct
    {
        int status;
        bool stops;
        QString notification;
    } cases[] = {{401, true, expiredText}, {500, true, serverErrorText}, {404, false, {}}, {200, false, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        notifications.clear();
        // A stopping case leaves the client signed out, so the next case signs in again first.
        if (!second->client.isSignedIn()) {
            ASSERT_EQ(second->signIn(FakeSyncService::email, FakeSyncService::password), SyncSignIn::Outcome::SignedIn);
        }
        // Starts the timer so that each case can show whether the failure stopped it.
        second->driver.setUpSync();
        // 200 with a body that is no JSON counts as a failure too.
        service->failNext(SyncStrings::updatesPath, c.status, c.status == 200 ? "<html>" : "{\"detail\":\"no\"}");
        // pull() answers true once the merge has ended, whether it succeeded or failed; the status
        // below tells which.
        ASSERT_TRUE(second->pull());
        EXPECT_EQ(second->driver.syncStatus().value(SyncStrings::statusMessage), SyncStrings::syncError);
        EXPECT_EQ(second->driver.isTimerRunning(), !c.stops);
        EXPECT_EQ(second->client.isSignedIn(), !c.stops);
        // For non-stopping cases the condition is true at once. Stopping cases wait up to 5
        // seconds for their notification.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.stops || !notifications.isEmpty(); }, 5000));
        EXPECT_EQ(notifications, c.stops ? QStringList{c.notification} : QStringList());
    }
}

TEST_F(SyncRulesTest, AMissingPassPhraseDuringAMergeStopsSyncUntilTheNextSignIn)
{
    second->driver.setUpSync();
    service->addRawUpdate(create(QStringLiteral("later")));
    // An empty pass phrase is stored before the pull, so the merge finds no key to decrypt
    // "later".
    second->setPassPhrase({});
    ASSERT_TRUE(second->pull());
    // The change is not merged, and the stored marker does not move past it.
    EXPECT_FALSE(second->hasEntry(QStringLiteral("later")));
    EXPECT_FALSE(second->driver.isTimerRunning());
    EXPECT_FALSE(second->client.isSignedIn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.contains(noPassPhraseText); }, 5000));

    // Seconds pass as milliseconds from here on, so the timer's first pull comes at once.
    second->context.millisecondsPerSecond = 1;
    // The sign-in stores the key again and restarts the timer. Its first pull fetches "later"
    // again, because the marker stayed put.
    ASSERT_EQ(second->signIn(FakeSyncService::email, FakeSyncService::password), SyncSignIn::Outcome::SignedIn);
    EXPECT_TRUE(second->driver.isTimerRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->hasEntry(QStringLiteral("later")); }, 10000));
}

TEST_F(SyncRulesTest, PushingWithoutAPassPhraseSendsNothingAndTellsTheUser)
{
    second->setPassPhrase({});
    // The upload is still stored in the history; only the push is refused, and the user is told
    // so.
    second->recordUpload(QStringLiteral("kept-here"), QStringLiteral("a.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.contains(noPassPhraseText); }, 5000));
    // With no key, nothing reaches the update path.
    EXPECT_TRUE(service->requestsTo(SyncStrings::updatePath).isEmpty());
}

// Base64 ciphertext holds "+" and "/", which a form must escape or the service reads a space.
TEST_F(SyncRulesTest, CiphertextWithPlusSignsArrivesIntact)
{
    // True once any update request's data field holds a '+' as decoded by the service.
    auto sentWithPlus = [&] {
        for (const FakeSyncService::Request &request : service->requestsTo(SyncStrings::updatePath)) {
            if (request.fields.value(SyncStrings::data).contains(QLatin1Char('+')))
                return true;
        }
        return false;
    };
    // Each upload makes new ciphertext, so up to 20 uploads are tried until one holds a '+'.
    for (int n = 0; n < 20 && !sentWithPlus(); ++n) {
        second->recordUpload(QStringLiteral("plus%1").arg(n), QStringLiteral("plus.txt"));
        // Waits for this upload's request before checking again, so the count is n + 1 after
        // upload n.
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->requestsTo(SyncStrings::updatePath).size() == n + 1; }, 10000));
    }
    EXPECT_TRUE(sentWithPlus());
    // One recorded change for every update request; a '+' read as a space would leave fewer
    // changes than requests.
    EXPECT_EQ(service->changes().size(), service->requestsTo(SyncStrings::updatePath).size());
}

TEST_F(SyncRulesTest, SignInFailuresAreTold)
{
    // A wrong password is refused by the service's password grant and reported as Failed.
    EXPECT_EQ(first->signIn(FakeSyncService::email, QStringLiteral("wrong")), SyncSignIn::Outcome::Failed);
    // A 200 without an access token is a separate outcome, NoToken, and leaves no key behind.
    service->failNext(SyncStrings::accessTokenPath, 200, "{\"token_type\":\"Bearer\"}");
    EXPECT_EQ(first->signIn(FakeSyncService::email, FakeSyncService::password), SyncSignIn::Outcome::NoToken);
    EXPECT_FALSE(first->client.isSignedIn());
    EXPECT_TRUE(first->passPhrase().isEmpty());
}

TEST_F(SyncRulesTest, SignInStoresTheSyncKeyOfExactlyTheTypedTexts)
{
    // The key is derived from exactly the typed e-mail and password.
    EXPECT_EQ(second->passPhrase().size(), 88);
    EXPECT_EQ(second->passPhrase(), SyncCipher::syncKey(FakeSyncService::email, FakeSyncService::password));
    // Upper-casing the e-mail gives a different key, so no case folding takes place.
    EXPECT_NE(SyncCipher::syncKey(FakeSyncService::email.toUpper(), FakeSyncService::password), second->passPhrase());
}

TEST_F(SyncRulesTest, SignOutStopsSyncAndRemovesTheKeyAndToken)
{
    second->driver.setUpSync();
    SyncSignIn::signOut(second->driver);
    // The timer stops and the key goes at once; the token removal and the logout request finish
    // asynchronously.
    EXPECT_FALSE(second->driver.isTimerRunning());
    EXPECT_TRUE(second->passPhrase().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second->client.isSignedIn(); }, 10000));
    // Exactly one logout request was sent to the service.
    EXPECT_EQ(service->requestsTo(SyncStrings::logoutPath).size(), 1);
}

// Bad changes from the service are skipped one by one; the good change of the same batch and the rest of the
// history stay.
TEST_F(SyncRulesTest, BadChangesAreSkippedAndTheRestIsMerged)
{
    // Added straight to the history without a push, so only the merge could remove it.
    second->history.newUploadFromDict({{CoreStrings::identifier, QStringLiteral("mine")},
                                       {CoreStrings::date, QDateTime::currentDateTime()}});
    // The folder above the support folder, where a thumbnail named from "../escape" would land if
    // the path were followed.
    const QString parent = QDir(second->context.applicationSupport).absoluteFilePath(QStringLiteral(".."));
    const struct
    {
        const char *name;
        QJsonObject update;
        QString absent;  // the entry that must not exist afterwards
    } cases[] = {
        {"not our ciphertext",
         {{QStringLiteral("action"), QStringLiteral("create")}, {QStringLiteral("identifier"), QStringLiteral("alien")},
          {QStringLiteral("payload"), QStringLiteral("bm90IGEgY2lwaGVydGV4dCBhdCBhbGw=")}},
         QStringLiteral("alien")},
        {"no JSON inside",
         {{QStringLiteral("action"), QStringLiteral("create")}, {QStringLiteral("identifier"), QStringLiteral("garbled")},
          {QStringLiteral("payload"), service->encrypt(QStringLiteral("{\"identifier\": garbled"))}},
         QStringLiteral("garbled")},
        {"a slash in the identifier",
         {{QStringLiteral("action"), QStringLiteral("create")}, {QStringLiteral("identifier"), QStringLiteral("../escape")},
          {QStringLiteral("payload"), service->encrypt(entryText(QStringLiteral("../escape")))},
          {QStringLiteral("image_payload"), QStringLiteral("AAAA")}},
         QStringLiteral("../escape")},
        {"the identifier ..",
         {{QStringLiteral("action"), QStringLiteral("create")}, {QStringLiteral("identifier"), QStringLiteral("..")},
          {QStringLiteral("payload"), service->encrypt(entryText(QStringLiteral("..")))}},
         QStringLiteral("..")},
        {"a delete of ..",
         {{QStringLiteral("action"), QStringLiteral("delete")}, {QStringLiteral("identifier"), QStringLiteral("..")}},
         QStringLiteral("..")},
    };
    for (const auto &c : cases)
        service->addRawUpdate(c.update);
    // An image payload of 8 × 1024 × 1024 = 8,388,608 characters. The entry itself must still be
    // merged, but no thumbnail may be written for it.
    QJsonObject huge = create(QStringLiteral("huge"));
    huge.insert(QStringLiteral("image_payload"), QString(8 * 1024 * 1024, QLatin1Char('A')));
    service->addRawUpdate(huge);
    // A valid change placed after all the bad ones in the same batch.
    service->addRawUpdate(create(QStringLiteral("good")));

    ASSERT_TRUE(second->pull());
    for (const auto &c : cases)
        EXPECT_FALSE(second->hasEntry(c.absent)) << c.name;
    EXPECT_TRUE(second->hasEntry(QStringLiteral("good")));
    EXPECT_TRUE(second->hasEntry(QStringLiteral("mine")));
    EXPECT_TRUE(second->hasEntry(QStringLiteral("huge")));
    EXPECT_FALSE(QFile::exists(second->thumbnailPath(QStringLiteral("huge"))));
    // No file appeared outside the support folder through the "../escape" identifier.
    EXPECT_FALSE(QFile::exists(parent + QStringLiteral("/escape-medium.png")));
    EXPECT_EQ(second->driver.syncStatus().value(SyncStrings::statusMessage), SyncStrings::successfullySynchronized);
    // The skipped changes do not stop the marker from being stored once the merge ends.
    EXPECT_FALSE(second->secureDefaults.value(SyncSettings::syncLatest).isEmpty());
}

// The marker of a pull is kept only once its changes are merged, so a merge stopped early is pulled again.
TEST_F(SyncRulesTest, TheMarkerMovesOnlyAfterAMerge)
{
    const QString before = second->secureDefaults.value(SyncSettings::syncLatest);
    service->addRawUpdate(create(QStringLiteral("again")));
    // Without a pass phrase the merge stops early, so the marker must stay where it was.
    second->setPassPhrase({});
    ASSERT_TRUE(second->pull());
    EXPECT_EQ(second->secureDefaults.value(SyncSettings::syncLatest), before);
}

// A pull whose reply never ends fails once the reply outgrows the client's cap, and the next pull runs as usual.
TEST_F(SyncRulesTest, APullWhoseReplyNeverEndsFailsAndTheNextOneRuns)
{
    FakeHttpServer endless;
    // The reply opens a JSON array and never ends, so only the client's cap on reply size ends the
    // pull.
    endless.setReply({200, "OK", "{\"data\": [", {}, FakeHttpServer::Reply::Ending::NeverFlooding});
    // The real address is saved so the second pull can go back to the fake service.
    const QString address = second->defaults.string(SyncSettings::syncServiceAddress.key);
    // The client now pulls from the endless server over plain HTTP.
    second->defaults.setObject(SyncSettings::syncServiceAddress.key, QStringLiteral("http://") + endless.origin());
    ASSERT_TRUE(second->pull());
    EXPECT_EQ(second->driver.syncStatus().value(SyncStrings::statusMessage), SyncStrings::syncError);
    // An oversized reply counts as a failure that neither signs out nor stops sync.
    EXPECT_TRUE(second->client.isSignedIn());

    // With the address restored, the next pull must work normally.
    second->defaults.setObject(SyncSettings::syncServiceAddress.key, address);
    service->addRawUpdate(create(QStringLiteral("after")));
    ASSERT_TRUE(second->pull());
    EXPECT_TRUE(second->hasEntry(QStringLiteral("after")));
}

// A row keeps the entry's own fields, each of its own kind; whatever else a server puts in is not kept.
TEST_F(SyncRulesTest, AnEntryKeepsItsOwnFieldsOfTheirOwnKindsOnly)
{
    const QJsonObject base{{QStringLiteral("originalFilename"), QStringLiteral("a.txt")},
                           {QStringLiteral("date"), QStringLiteral("2026-01-02 03:04:05")}};
    const struct
    {
        const char *identifier;
        QJsonObject extra;
        bool kept;
    } cases[] = {
        {"added-fields", {{QStringLiteral("serverNote"), QStringLiteral("x")}, {QStringLiteral("nested"), QJsonObject{}}},
         true},
        {"flags-as-numbers", {{QStringLiteral("isImage"), 1}, {QStringLiteral("isDirectory"), 0}}, true},
        {"huge-flag", {{QStringLiteral("isImage"), 1e300}}, false},
        {"text-as-array", {{QStringLiteral("uploadedTo"), QJsonArray{QStringLiteral("a")}}}, false},
        {"text-as-number", {{QStringLiteral("connection"), 7}}, false},
    };
    for (const auto &c : cases) {
        QJsonObject entry = base;
        entry.insert(QStringLiteral("identifier"), QString::fromLatin1(c.identifier));
        for (auto field = c.extra.constBegin(); field != c.extra.constEnd(); ++field)
            entry.insert(field.key(), field.value());
        service->addRawUpdate({{QStringLiteral("action"), QStringLiteral("create")},
                               {QStringLiteral("identifier"), QString::fromLatin1(c.identifier)},
                               {QStringLiteral("payload"), service->encrypt(QString::fromUtf8(
                                                               QJsonDocument(entry).toJson(QJsonDocument::Compact)))}});
    }

    ASSERT_TRUE(second->pull());
    for (const auto &c : cases)
        EXPECT_EQ(second->hasEntry(QString::fromLatin1(c.identifier)), c.kept) << c.identifier;
    const std::optional<Upload> addedRow = second->history.uploadById(QStringLiteral("added-fields"));
    ASSERT_TRUE(addedRow);
    const std::optional<QVariantMap> added = addedRow->record();
    ASSERT_TRUE(added);
    // The unknown fields are not stored in the kept row.
    EXPECT_FALSE(added->contains(QStringLiteral("serverNote")));
    EXPECT_FALSE(added->contains(QStringLiteral("nested")));
    EXPECT_EQ(added->value(QStringLiteral("originalFilename")), QStringLiteral("a.txt"));
    const std::optional<Upload> flagsRow = second->history.uploadById(QStringLiteral("flags-as-numbers"));
    ASSERT_TRUE(flagsRow);
    const std::optional<QVariantMap> flags = flagsRow->record();
    ASSERT_TRUE(flags);
    // The numbers 1 and 0 are stored as the booleans true and false.
    EXPECT_EQ(flags->value(QStringLiteral("isImage")), QVariant(true));
    EXPECT_EQ(flags->value(QStringLiteral("isDirectory")), QVariant(false));
}

// The marker is sent back as a 64-bit integer's decimal text; one no such integer can hold is not kept.
TEST_F(SyncRulesTest, AMarkerOutOfRangeIsNotKept)
{
    service->addRawUpdate(create(QStringLiteral("first")));
    ASSERT_TRUE(second->pull());
    const QString kept = second->secureDefaults.value(SyncSettings::syncLatest);
    ASSERT_FALSE(kept.isEmpty());
    // -1e300 and 1e300 are far outside any 64-bit integer. 9223372036854775808 is one more than
    // the largest signed 64-bit value. Each must leave the stored marker unchanged.
    for (const QByteArray latest : {"1e300", "-1e300", "9223372036854775808"}) {
        SCOPED_TRACE(latest.constData());
        // Each iteration replaces the next updates reply once, with no changes and only the marker
        // under test.
        service->failNext(SyncStrings::updatesPath, 200, "{\"latest\": " + latest + ", \"data\": []}");
        ASSERT_TRUE(second->pull());
        EXPECT_EQ(second->secureDefaults.value(SyncSettings::syncLatest), kept);
    }
    // This value fits in a 64-bit integer and must come back as exactly the same decimal text.
    service->failNext(SyncStrings::updatesPath, 200, "{\"latest\": 9007199254740992, \"data\": []}");
    ASSERT_TRUE(second->pull());
    EXPECT_EQ(second->secureDefaults.value(SyncSettings::syncLatest), QStringLiteral("9007199254740992"));
}

}

/*
 * Tests how the upload engine judges a request before any transfer begins. It covers which stored
 * connections count as having credentials, which failed checks stop an upload and with which
 * alert, and the refusal of items that are neither files nor folders. It also covers queuing while
 * another upload runs, the session key the engine stores, and how the connection chooser's answer
 * picks the connection and switches shortening. Every test works through EngineFixture, which
 * saves connections, sets the online state, and records alerts, notifications and posted names.
 * The fixture's fake transport has a call count that shows whether an upload began at all.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/security/Keychain.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/upload/EngineFixture.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadSettings.h"

#include <QFile>

#include <optional>

#include <sys/stat.h>

namespace {

// The alert messages the engine shows when a check stops an upload; the cases compare them word
// for word.
const QString noConnection = QStringLiteral("You have not yet created a connection to upload files with.");
const QString missingCredentials = QStringLiteral("Required credentials are missing.");
const QString offline = QStringLiteral("There seems to be no Internet connection available right now.");

// Builds a stored connection from the given fields plus its key, so each case can be found by the
// key it was saved under.
QVariantMap record(const QString &key, const QString &type, const QVariantMap &fields)
{
    QVariantMap connection = fields;
    connection.insert(CoreStrings::key, key);
    // Only a null type is left out; an empty string is still stored, and that difference is what
    // separates the k1 and k2 cases.
    if (!type.isNull())
        connection.insert(CoreStrings::uploadMethod, type);
    return connection;
}

// Saves a password under the account connection-<key>-<kind>, so key k4 with kind s3 gives
// connection-k4-s3. The engine must look under the kind its connection type needs, which is why
// k12 stores an s3 secret for a b2 connection and expects false.
void storeSecret(const QString &key, const QString &kind)
{
    Keychain::shared().setPassword("Ferrywing", "connection-" + key + "-" + kind, "secret");
}

// A complete set of fields for a connection of the ssh kind; removing url from a copy makes it
// incomplete.
const QVariantMap sshFields{
    {"hostname", "example.test"}, {"username", "me"}, {"savePath", "/srv"}, {"url", "https://example.test"}};
// The S3 fields hold no secret; the secret is stored apart in the keychain through storeSecret.
const QVariantMap s3Fields{{"s3_bucket", "bucket"}, {"s3_access_key", "AKIA"}};

using RequestTest = EngineFixture;

}

TEST_F(RequestTest, CredentialRulesPerConnectionType)
{
    // One stored connection, the secret kind to save for it (empty for none), and whether the
    // engine should report its credentials as present.
    struct Case
    {
        const char *what;
        QVariantMap connection;
        QString secretKind;  // stored in the keychain when set
        bool expected;
    };
    // Copies with one field removed or blanked, so that a missing url and an empty bucket are both
    // shown to count as absent.
    QVariantMap sshWithoutUrl = sshFields;
    sshWithoutUrl.remove("url");
    QVariantMap emptyBucket = s3Fields;
    emptyBucket.insert("s3_bucket", "");
    // These field sets are only paired with their own secret kinds below, except the b2 case that
    // deliberately stores an s3 secret.
    const QVariantMap b2Fields{{"b2_accountId", "a"}, {"b2_bucketId", "b"}, {"b2_bucketName", "c"}};
    const QVariantMap azureFields{{"azure_storageAccount", "a"}, {"azure_container", "c"}};
    const QVariantMap rackspaceFields{{"rackspace_container", "c"}, {"rackspace_username", "u"}};
    // All cases are saved together and checked against a single engine, so every case needs its
    // own key.
    const QList<Case> cases = {
        {"ssh without a type, no password needed", record("k1", QString(), sshFields), {}, true},
        {"ssh with an empty type", record("k2", "", sshFields), {}, true},
        {"ssh without url", record("k3", "scp", sshWithoutUrl), {}, false},
        {"s3 with secret", record("k4", "s3", s3Fields), "s3", true},
        {"s3 without secret", record("k5", "s3", s3Fields), {}, false},
        {"s3 with an empty bucket", record("k6", "s3", emptyBucket), "s3", false},
        {"custom s3 without server", record("k7", "customs3", s3Fields), "s3", false},
        {"custom s3 with server",
         record("k8", "customs3", {{"s3_bucket", "b"}, {"s3_access_key", "k"}, {"customs3_server", "s3.test"}}), "s3",
         true},
        {"rackspace", record("k9", "rackspace", rackspaceFields), "rackspace", true},
        {"rackspace without secret", record("k10", "rackspace", rackspaceFields), {}, false},
        {"b2", record("k11", "b2", b2Fields), "b2", true},
        {"b2 with secret of another kind", record("k12", "b2", b2Fields), "s3", false},
        {"azure", record("k13", "azure", azureFields), "azure", true},
        {"azure without container", record("k14", "azure", {{"azure_storageAccount", "a"}}), "azure", false},
        {"drive needs nothing", record("k15", "drive", {}), {}, true},
        {"product cloud needs nothing", record("k16", "fwcloud", {}), {}, true},
        {"unknown type needs nothing", record("k17", "ftp", {}), {}, true},
    };
    // Secrets are stored before the engine is created, and all records go into one saveConnections
    // call.
    QList<QVariantMap> records;
    for (const Case &c : cases) {
        records << c.connection;
        if (!c.secretKind.isEmpty())
            storeSecret(c.connection.value(CoreStrings::key).toString(), c.secretKind);
    }
    saveConnections(records);
    const auto engine = UploadEngine::create();
    // Asks about one key and waits for the callback. The answer must arrive later from the event
    // loop, so present is still empty right after the call. If no answer comes, waitFor fails and
    // the result falls back to false.
    const auto check = [&engine](const QString &key) {
        std::optional<bool> present;
        engine->checkCredentialsWith(key, [&present](bool answer) { present = answer; });
        EXPECT_FALSE(present.has_value()) << "answered inside the call";
        EXPECT_TRUE(waitFor([&present] { return present.has_value(); }));
        return present.value_or(false);
    };
    for (const Case &c : cases)
        EXPECT_EQ(check(c.connection.value(CoreStrings::key).toString()), c.expected) << c.what;
    // A key with no saved connection must still be answered, and with false, or waitFor inside
    // check fails.
    EXPECT_FALSE(check("no-such-key"));
}

// Each case must leave exactly one alert. Where two problems exist together, the alert shown
// reveals the order of the checks: no connection first, then missing credentials, then being
// offline.
TEST_F(RequestTest, ChecksStopTheUploadWithTheFirstFailingChecksAlert)
{
    struct Case
    {
        const char *what;
        QList<QVariantMap> connections;
        QString key;
        bool online;
        QString alert;
        QString informative;
        QList<DeliveredNotification> notifications;
        // Only cases that found a connection post reloadPopover after stopping; the two
        // no-connection cases post nothing.
        bool cleanedUp;
    };
    // A custom S3 connection without customs3_server; its s3 secret is stored, so it stops on the
    // missing server field.
    const QVariantMap customS3 = record("s3-key", "customs3", s3Fields);
    storeSecret("s3-key", "s3");
    const QList<Case> cases = {
        {"no connection at all", {}, {}, true, noConnection,
         "Open the connection preferences to get started with Ferrywing for Linux.", {}, false},
        {"a key naming no connection, though others exist", {fakeConnection()}, "missing-key", true, noConnection,
         "Open the connection preferences to get started with Ferrywing for Linux.", {}, false},
        {"no connection comes before no network", {}, {}, false, noConnection,
         "Open the connection preferences to get started with Ferrywing for Linux.", {}, false},
        {"custom s3 without its server", {customS3}, "s3-key", true, missingCredentials,
         "It seems you have not yet entered all required information in the Connection preferences.",
         {{"Error", "Required credentials are missing, please first enter the settings."}}, true},
        {"missing credentials come before no network", {customS3}, "s3-key", false, missingCredentials,
         "It seems you have not yet entered all required information in the Connection preferences.",
         {{"Error", "Required credentials are missing, please first enter the settings."}}, true},
        {"no network", {fakeConnection()}, QString::fromLatin1(fakeKey), false, offline,
         "Ferrywing requires a working Internet connection so it can connect and upload to your server.",
         {{"Error", offline}}, true},
    };
    // TearDown then SetUp gives each case a fresh fixture, so alerts, posts and settings from one
    // case do not reach the next.
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        saveConnections(c.connections);
        setOnline(c.online);
        // With the busy flag on, WhileUploadingItemsQueueInOrderWithDuplicates shows that requests
        // only queue. Here the failing check still alerts and the queue stays empty, so the checks
        // run before a request is queued.
        UserDefaults::standard().setObject(CoreSettings::isUploading.key, true);

        waitUntilDone(upload(writeFile("a.txt"), c.key));

        ASSERT_EQ(alerts().size(), 1) << c.what;
        EXPECT_EQ(alerts().first().message, c.alert) << c.what;
        EXPECT_EQ(alerts().first().informativeText, c.informative) << c.what;
        EXPECT_EQ(delivered(), c.notifications) << c.what;
        EXPECT_TRUE(posted(CoreStrings::uploadStart).isEmpty()) << c.what;
        EXPECT_EQ(transport().calls(), 0) << c.what;
        // The busy flag belongs to the upload that set it: a stopped request never clears it.
        EXPECT_TRUE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key)) << c.what;
        // The popover reload is expected exactly when cleanedUp is true.
        EXPECT_EQ(posted(CoreStrings::reloadPopover).isEmpty(), !c.cleanedUp) << c.what;
        EXPECT_TRUE(UserDefaults::standard().array(CoreSettings::queue.key).isEmpty()) << c.what;
        EXPECT_TRUE(host().uploadInProgress().isEmpty()) << c.what << ": a stopped request shows as running";
    }
}

// Reading such an item never ends, so the upload would hold the busy flag until the program ends.
TEST_F(RequestTest, ItemsThatAreNeitherFileNorFolderAreRefusedBeforeTheUploadStarts)
{
    // A named pipe and a symbolic link to /dev/zero in the items folder, plus /dev/zero itself: a
    // FIFO, a device, and a link that resolves to a device.
    const QString pipe = m_items.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString deviceLink = m_items.filePath("zeros");
    ASSERT_TRUE(QFile::link("/dev/zero", deviceLink));
    struct Case
    {
        QString item;
        bool busy;
    };
    // Only the link case runs with the busy flag on. It shows the refusal comes before queuing and
    // leaves the flag of the running upload alone.
    const QList<Case> cases = {{pipe, false}, {"/dev/zero", false}, {deviceLink, true}};
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        UserDefaults::standard().setObject(CoreSettings::isUploading.key, c.busy);

        waitUntilDone(upload(c.item));

        const std::string what = c.item.toStdString();
        ASSERT_EQ(alerts().size(), 1) << what;
        EXPECT_EQ(alerts().first().message, "Upload failed because the item is neither a file nor a folder") << what;
        EXPECT_EQ(alerts().first().informativeText,
                  c.item + " is a device, a pipe or a socket; Ferrywing uploads files and folders only.")
            << what;
        EXPECT_TRUE(posted(CoreStrings::uploadStart).isEmpty()) << what;
        EXPECT_EQ(transport().calls(), 0) << what;
        // The refusal neither sets nor clears the flag, so it ends as the case set it.
        EXPECT_EQ(UserDefaults::standard().boolValue(CoreSettings::isUploading.key), c.busy) << what;
        EXPECT_TRUE(UserDefaults::standard().array(CoreSettings::queue.key).isEmpty()) << what;
        // The queue goes on, or its session ends, as after a failed upload; the running upload's end does it.
        flushMainThread();
        // For example, busy false gives one uploadQueue post, while busy true gives none.
        EXPECT_EQ(posted(CoreStrings::uploadQueue).size(), c.busy ? 0 : 1) << what;
    }
    // A regular file uploads once afterwards, so none of the refusals left state that blocks later
    // uploads.
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, false);
    waitUntilDone(upload(writeFile("a.txt")));
    EXPECT_EQ(transport().calls(), 1);
}

TEST_F(RequestTest, NoConnectionAlertOffersThePreferences)
{
    saveConnections({});
    waitUntilDone(upload(writeFile("a.txt"), {}));
    ASSERT_EQ(alerts().size(), 1);
    // The button order matters: the next test answers with index 1 to pick Open Preferences.
    EXPECT_EQ(alerts().first().buttons, (QStringList{"Cancel", "Open Preferences"}));
}

// Its "Open Preferences" opens the connection settings of the program around the engine.
TEST_F(RequestTest, NoConnectionAlertOpensTheConnectionSettings)
{
    saveConnections({});
    // The presenter returns 1, the second button, without showing anything.
    Alert::setPresenter([](const AlertRequest &) { return 1; });
    // Counting from the current value means only this upload's opening is seen.
    const int opened = host().connectionSettingsOpened();
    waitUntilDone(upload(writeFile("a.txt"), {}));
    // The settings are opened after the upload call returns, so the count is awaited rather than
    // checked at once.
    EXPECT_TRUE(waitFor([&] { return host().connectionSettingsOpened() == opened + 1; }));
    EXPECT_EQ(transport().calls(), 0);
}

TEST_F(RequestTest, WhileUploadingItemsQueueInOrderWithDuplicates)
{
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, true);
    const QString first = writeFile("first.txt");
    const QString second = writeFile("second.txt");
    // With the busy flag on, each request only appends to the saved queue. Duplicates are kept and
    // order follows the calls, giving first, first, second.
    for (const QString &path : {first, first, second})
        waitUntilDone(upload(path));

    EXPECT_EQ(UserDefaults::standard().array(CoreSettings::queue.key), (QVariantList{first, first, second}));
    EXPECT_TRUE(posted(CoreStrings::uploadStart).isEmpty());
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(transport().calls(), 0);
    // Queuing leaves the busy flag as it was.
    EXPECT_TRUE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key));
    EXPECT_TRUE(host().uploadInProgress().isEmpty()) << "a queued item shows as running";
}

TEST_F(RequestTest, SessionKeyIsTheGivenKeyOrNone)
{
    struct Case
    {
        const char *what;
        QString key;
        QVariant stored;
    };
    const QList<Case> cases = {
        {"an explicit key is stored", QString::fromLatin1(fakeKey), QString::fromLatin1(fakeKey)},
        {"the active connection removes the setting", {}, QVariant()},
    };
    for (const Case &c : cases) {
        // The setting is reset to "earlier" before each case, so a case that failed to write or
        // remove it would show.
        UserDefaults::standard().setObject(CoreSettings::connectionKeyForCurrentUploadSession.key, "earlier");
        // The fake transport is set to succeed, so this case's upload reaches it as a job.
        transport().reset(FakeTransport::Outcome::Succeed);
        waitUntilDone(upload(writeFile("a.txt"), c.key));
        // An explicit key replaces the stored one, and no key removes the setting. In both cases
        // the job goes to fakeKey, the active connection.
        EXPECT_EQ(UserDefaults::standard().object(CoreSettings::connectionKeyForCurrentUploadSession.key), c.stored)
            << c.what;
        EXPECT_EQ(transport().jobs().value(0).connectionKey, QString::fromLatin1(fakeKey)) << c.what;
    }
    const QStringList names = postedNames();
    // indexOf finds first occurrences, so this checks that the first upload posts updateQueue
    // right after uploadStart.
    EXPECT_EQ(names.indexOf(CoreStrings::uploadStart) + 1, names.indexOf(CoreStrings::updateQueue));
}

TEST_F(RequestTest, ChooserAnswerDecidesConnectionAndShortening)
{
    struct Case
    {
        const char *what;
        QString chosenKey;
        bool shortenerSwitch;
        int uploads;
        bool shortened;
    };
    const QList<Case> cases = {
        {"cancelled chooser leaves no trace", {}, true, 0, false},
        {"shortener switch off skips shortening", QString::fromLatin1(fakeKey), false, 1, false},
        {"shortener switch on keeps the setting", QString::fromLatin1(fakeKey), true, 1, true},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        // Asking on every upload and having shortening on means only the chooser's answer decides
        // both the connection and the shortening.
        SecureDefaults::shared().setValue(UploadSettings::alwaysAskForConnection, true);
        SecureDefaults::shared().setValue(UploadSettings::shortener, true);
        int asked = 0;
        // The chooser answers at once with the case's key, false as its second argument, and the
        // case's shortener switch.
        host().setConnectionChooser([&](const ConnectionChoice &choice) {
            ++asked;
            choice(c.chosenKey, false, c.shortenerSwitch);
        });

        const auto engine = UploadEngine::create();
        engine->upload(writeFile("a.txt"));
        waitUntilDone(engine);

        EXPECT_EQ(asked, 1) << c.what;
        EXPECT_EQ(transport().calls(), c.uploads) << c.what;
        // A cancelled chooser, shown by an empty key, must post no names at all.
        if (c.uploads == 0)
            EXPECT_TRUE(postedNames().isEmpty()) << c.what;
        else
            EXPECT_EQ(transport().jobs().value(0).shortener, c.shortened) << c.what;
    }
}

namespace {

// A keychain backend for which every read, write and removal fails with an Error status and a
// message, modelling a keyring that cannot be reached.
class UnavailableKeychain : public KeychainBackend
{
public:
    KeychainResult read(const QString &, const QString &) override { return failure(); }
    KeychainResult write(const QString &, const QString &, const QString &) override { return failure(); }
    KeychainResult remove(const QString &, const QString &) override { return failure(); }

private:
    // The message passes unchanged into the alert text and the notification, as the test below
    // checks.
    static KeychainResult failure() { return {KeychainResult::Status::Error, {}, "Install and unlock gnome-keyring."}; }
};

}

// The connection's fields are complete and only the keychain read fails, so the alert must name
// the keyring rather than report missing credentials.
TEST_F(RequestTest, UnreadableKeychainIsNamedNotTakenForMissingCredentials)
{
    saveConnections({record("s3-key", "s3", s3Fields)});
    Keychain::shared().setBackend(std::make_unique<UnavailableKeychain>());
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, true);
    waitUntilDone(upload(writeFile("a.txt"), "s3-key"));
    // The in-memory backend is restored before the assertions, because a failing ASSERT returns
    // early and would leave the failing backend in place.
    Keychain::shared().setBackend(std::make_unique<InMemoryKeychain>());

    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, "Unable to read the connection's password from the keyring.");
    EXPECT_EQ(alerts().first().informativeText, "Install and unlock gnome-keyring.");
    EXPECT_EQ(delivered(), (QList<DeliveredNotification>{{"Error", "Install and unlock gnome-keyring."}}));
    EXPECT_TRUE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key)) << "another upload's busy flag";
    EXPECT_EQ(transport().calls(), 0);
}

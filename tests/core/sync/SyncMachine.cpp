/*
 * Builds one simulated machine of the sync account inside its own temporary folder and drives its
 * sync client through the calls the application makes. The members are built in declaration order:
 * the temporary root, then the defaults, secure defaults and history stored under it, then a
 * SyncContext referring to them, then the client over the context and the driver over the client.
 * Helpers that start asynchronous work (sign-in, pulls, pass-phrase writes) spin the event loop
 * with QTest::qWaitFor until the result arrives or a timeout passes. This way queued replies and
 * worker results reach the main thread before the helper returns.
 */
#include "tests/core/sync/SyncMachine.h"

#include "core/CoreStrings.h"
#include "core/sync/SyncSettings.h"
#include "core/sync/SyncStrings.h"
#include "platform/security/Keychain.h"
#include "tests/core/sync/FakeSyncService.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <optional>

// The context's connectivity callback reads the atomic online flag, so a test can change it while
// workers run. The keychain service name holds both the machine name and the temporary root, so
// two machines, or two tests of one process, never share keychain items.
SyncMachine::SyncMachine(const QString &name, const QString &serviceAddress)
    : defaults(root.filePath(QStringLiteral("defaults.plist"))), secureDefaults(defaults),
      history(root.filePath(QStringLiteral("History.sqlite"))),
      context{defaults,
              secureDefaults,
              history,
              root.path() + QStringLiteral("/support/"),
              // Keychain items of their own, also apart from those of earlier tests of the process
              QStringLiteral("Ferrywing %1 %2").arg(name, root.path()),
              name,
              {},
              [this] { return online.load(); },
              [] { return QString(); },
              [](const QString &) {}},
      client(context), driver(client)
{
    // The support folder path ends with a slash, so thumbnailPath() can append file names to it
    // directly. The folder must exist before thumbnails are written into it.
    QDir().mkpath(context.applicationSupport);
    secureDefaults.setSecret(SecureDefaults::defaultSecret());
    // These are the service address and OAuth client credentials the client reads. They are the
    // same values the fake service checks, and any other credentials would be recorded there as
    // unexpected.
    defaults.setObject(SyncSettings::syncServiceAddress.key, serviceAddress);
    defaults.setObject(SyncSettings::syncClientId.key, FakeSyncService::clientId);
    defaults.setObject(SyncSettings::syncClientSecret.key, FakeSyncService::clientSecret);
    // Requests give up after 20 seconds, well inside pull()'s 60-second wait, so a stalled request
    // ends as a failure rather than outlasting the test's wait.
    context.requestTimeoutSeconds = 20;
}

SyncSignIn::Outcome SyncMachine::signIn(const QString &email, const QString &password)
{
    std::optional<SyncSignIn::Outcome> outcome;
    // The callback sets outcome on the main thread; qWaitFor below spins the event loop that
    // delivers it.
    SyncSignIn::signIn(driver, email, password, [&outcome](SyncSignIn::Outcome result) { outcome = result; });
    // No answer within 10 seconds is reported as Failed, the same outcome as a refused sign-in.
    if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 10000))
        return SyncSignIn::Outcome::Failed;
    // A successful sign-in sends the initial history. Waiting for its status keeps that upload
    // from overlapping the test's next step. The wait's own result is not checked.
    if (*outcome == SyncSignIn::Outcome::SignedIn)
        waitForStatus(SyncStrings::initialDataSent);
    // Runs for every outcome, so whatever the sign-in wrote to the keychain has landed before the
    // caller looks.
    settleKeychain();
    return *outcome;
}

QVariantMap SyncMachine::recordUpload(const QString &identifier, const QString &fileName, const QVariantMap &extra)
{
    // Every record gets the same fixed date. The connection name carries the node, so records from
    // the two machines differ. For example, machine-a records "conn-machine-a".
    QVariantMap record{{CoreStrings::identifier, identifier},
                             {CoreStrings::originalFilename, fileName},
                             {QStringLiteral("url"), QStringLiteral("https://files.example.net/%1").arg(fileName)},
                             {CoreStrings::uploadType, QStringLiteral("scp")},
                             {CoreStrings::connection, QStringLiteral("conn-%1").arg(context.node)},
                             {CoreStrings::uploadedTo, QStringLiteral("/srv/up/%1").arg(fileName)},
                             {QStringLiteral("isImage"), true},
                             {CoreStrings::date, QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26))}};
    // QVariantMap::insert(map) overwrites keys already present, so extra both replaces defaults
    // and adds fields.
    record.insert(extra);
    history.newUploadFromDict(record);
    history.save();
    // The map as stored goes to the driver as a create. The send is asynchronous, so callers wait
    // on the service's recorded requests.
    driver.sendUpdate(record, SyncStrings::create);
    return record;
}

bool SyncMachine::pull()
{
    // doSync returns at once; isSyncing() stays true until the merge has ended or failed, so true
    // here says nothing about success.
    driver.doSync();
    // Generous: a merge of megabytes under the sanitizers on a busy machine; only a failing pull waits it out.
    return QTest::qWaitFor([this] { return !driver.isSyncing(); }, 60000);
}

bool SyncMachine::waitForStatus(const QString &message, int timeoutMs) const
{
    // The message must match exactly; any other message, or none, keeps waiting until timeoutMs
    // passes.
    return QTest::qWaitFor(
        [this, message] { return driver.syncStatus().value(SyncStrings::statusMessage).toString() == message; },
        timeoutMs);
}

bool SyncMachine::hasEntry(const QString &identifier)
{
    return history.uploadById(identifier).has_value();
}

QString SyncMachine::thumbnailPath(const QString &identifier) const
{
    // For identifier "abc" this gives "<root>/support/abc-medium.png", because applicationSupport
    // already ends with a slash.
    return context.applicationSupport + identifier + QStringLiteral("-medium.png");
}

QString SyncMachine::passPhrase() const
{
    return client.passPhrase();
}

void SyncMachine::setPassPhrase(const QString &passPhrase)
{
    client.setPassPhrase(passPhrase);
    // Client writes to the keychain are asynchronous; settling makes passPhrase() and a later read
    // see the new value.
    settleKeychain();
}

// The keychain answers the main thread's calls in order: once a read asked now is answered, every write the client
// asked for before it has landed, and the keychain no longer reports the interface waiting.
void SyncMachine::settleKeychain() const
{
    // The flag is shared rather than a local, since the callback may still run after a timed-out
    // wait has returned, and the capture keeps the flag alive.
    const auto answered = std::make_shared<bool>(false);
    Keychain::shared().password(context.keychainService, SyncStrings::passPhraseAccount,
                                [answered](const KeychainResult &) { *answered = true; });
    // ADD_FAILURE is non-fatal: the caller continues even when the keychain stayed silent.
    if (!QTest::qWaitFor([answered] { return *answered; }, 10000))
        ADD_FAILURE() << "the keychain never answered";
}

/*
 * Tests the keychain facade and its back ends. A parameterised suite runs the same write, read,
 * overwrite, delete and threading checks on the in-memory back end and, when a Secret Service peer
 * is configured, on the Secret Service back end. The death tests run Secret Service failures and
 * prompt delays in child processes, so that libsecret meets a chosen session bus on first use, and
 * report through the exit code and stderr. The completion tests install a slow back end to check
 * that asynchronous calls answer later on the main thread, that a deleted context silences the
 * answer, and that interfaceWaiting marks each busy spell exactly once.
 */
#include "platform/security/InMemoryKeychain.h"
#include "platform/security/Keychain.h"
#include "platform/security/SecretServiceKeychain.h"
#include "tests/support/DelayingSecretService.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeers.h"

#include <QDirIterator>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <ostream>
#include <vector>

// Lets failed EXPECT_EQs print a status by name; the array must follow the enum's order, Ok,
// NotFound, Error, numbered from zero.
static void PrintTo(KeychainResult::Status status, std::ostream *out)
{
    const char *names[] = {"Ok", "NotFound", "Error"};
    *out << names[static_cast<int>(status)];
}

namespace {

using Status = KeychainResult::Status;

// make builds a fresh back end for each test; needsSecretService lets SetUp skip the case when no
// Secret Service peer is configured.
struct BackendCase
{
    const char *name;
    std::function<std::unique_ptr<KeychainBackend>()> make;
    bool needsSecretService;
};

// Gives the parameter a readable name in gtest output instead of a byte dump.
void PrintTo(const BackendCase &backend, std::ostream *out)
{
    *out << backend.name;
}

const BackendCase backendCases[] = {
    {"InMemory", [] { return std::make_unique<InMemoryKeychain>(); }, false},
    {"SecretService", [] { return std::make_unique<SecretServiceKeychain>(); }, true},
};

// Every back end behind the shared keychain must behave the same; accounts are unique per run because the keyring
// of the test peer is shared by all suites.
class KeychainBackendTest : public testing::TestWithParam<BackendCase>
{
protected:
    void SetUp() override
    {
        // The in-memory case always runs; the Secret Service case runs only when
        // FW_TEST_SECRET_SERVICE names a peer.
        SKIP_WITHOUT_PEER(!GetParam().needsSecretService || !TestEnvironment::peer("FW_TEST_SECRET_SERVICE").isEmpty(),
                          "the Secret Service (FW_TEST_SECRET_SERVICE)");
        // The new back end is handed to the shared keychain, so every facade call in the test goes
        // through it.
        Keychain::shared().setBackend(GetParam().make());
    }

    // Puts back the back ends the test environment installs, so the one chosen in SetUp does not
    // carry into later suites.
    void TearDown() override { TestEnvironment::installTestBackends(); }

    Keychain &keychain = Keychain::shared();
    const QString service = "Ferrywing Test";
    const QString account = "connection-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "-scp";
};

TEST_P(KeychainBackendTest, WriteReadOverwriteDelete)
{
    // The fresh account must not exist yet; a leftover item would show up as Ok here.
    EXPECT_EQ(keychain.password(service, account).status, Status::NotFound);

    ASSERT_TRUE(keychain.setPassword(service, account, "first secret").ok());
    EXPECT_EQ(keychain.password(service, account).secret, "first secret");

    // The multi-byte UTF-8 tail checks that non-ASCII text survives the trip through the back end
    // unchanged.
    ASSERT_TRUE(keychain.setPassword(service, account, QString::fromUtf8("zweites Geheimnis \xe2\x9c\x93")).ok());
    const KeychainResult read = keychain.password(service, account);
    EXPECT_EQ(read.status, Status::Ok);
    EXPECT_EQ(read.secret, QString::fromUtf8("zweites Geheimnis \xe2\x9c\x93"));

    EXPECT_TRUE(keychain.deletePassword(service, account).ok());
    EXPECT_EQ(keychain.password(service, account).status, Status::NotFound);
    EXPECT_TRUE(keychain.deletePassword(service, account).ok()) << "deleting what is gone is no error";
}

TEST_P(KeychainBackendTest, ServiceAndAccountBothNameTheItem)
{
    const QString otherAccount = account + "-other";
    ASSERT_TRUE(keychain.setPassword(service, account, "mine").ok());
    // A different service with the same account, and the same service with a different account,
    // must both miss, so an item is found only by the pair.
    EXPECT_EQ(keychain.password(service + " Other", account).status, Status::NotFound);
    EXPECT_EQ(keychain.password(service, otherAccount).status, Status::NotFound);

    ASSERT_TRUE(keychain.setPassword(service, otherAccount, "other").ok());
    // Deleting the other item must leave this one untouched.
    EXPECT_TRUE(keychain.deletePassword(service, otherAccount).ok());
    EXPECT_EQ(keychain.password(service, account).secret, "mine");
    // Cleanup only; the result is not checked.
    keychain.deletePassword(service, account);
}

TEST_P(KeychainBackendTest, WorksFromManyThreadsAtOnce)
{
    // The vector is sized before any thread starts, and each thread writes only its own slot, so
    // the slots never move and need no lock.
    std::vector<KeychainResult> reads(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < reads.size(); ++i) {
        // i is captured by value; the rest is captured by reference, which holds because every
        // thread is joined before the function returns.
        threads.emplace_back([&, i] {
            const QString own = account + QString::number(i);
            keychain.setPassword(service, own, "secret " + QString::number(i));
            reads[i] = keychain.password(service, own);
            keychain.deletePassword(service, own);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // The checks run after the joins, so all assertions are made on the test's own thread.
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(reads[i].secret, "secret " + QString::number(i)) << i;
}

// The parameter name becomes the test-name suffix, for example
// Backends/KeychainBackendTest.WriteReadOverwriteDelete/InMemory.
INSTANTIATE_TEST_SUITE_P(Backends, KeychainBackendTest, testing::ValuesIn(backendCases),
                         [](const testing::TestParamInfo<BackendCase> &info) { return info.param.name; });

TEST(SecretServiceKeychain, StoresItemsOtherSecretServiceClientsFind)
{
    SKIP_WITHOUT_PEER(!TestEnvironment::peer("FW_TEST_SECRET_SERVICE").isEmpty(), "the Secret Service (FW_TEST_SECRET_SERVICE)");
    // The back end is used directly, with no facade in between.
    SecretServiceKeychain keychain;
    const QString account = "connection-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "-s3";
    ASSERT_TRUE(keychain.write("Ferrywing", account, "s3 secret key").ok());

    QProcess lookup;
    // secret-tool looks the item up by the attributes server and user, so the back end must store
    // service and account under exactly those names.
    lookup.start("secret-tool", {"lookup", "server", "Ferrywing", "user", account});
    ASSERT_TRUE(lookup.waitForFinished());
    EXPECT_EQ(lookup.readAllStandardOutput(), "s3 secret key");
    keychain.remove("Ferrywing", account);
}

// Reads every file under the test's home parent, hidden ones included, and reports whether any
// contains the secret's bytes; a file that cannot be opened is skipped.
bool secretStoredInPlainText(const QByteArray &secret)
{
    // The test's whole throw-away home: HOME and every XDG folder.
    QDirIterator files(TestEnvironment::home() + "/..", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            return true;
    }
    return false;
}

// Runs in a child process, so libsecret meets the given bus on first use; reports through the exit code.
void expectErrorAndExit(const QByteArray &busAddress, const QString &expectedError, bool alsoRead)
{
    // This must happen before the back end first touches the bus, which is why it runs in a fresh
    // child.
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);
    // The one-second limit keeps a bus that never answers from hanging the child.
    SecretServiceKeychain keychain(std::chrono::seconds(1));
    const KeychainResult write = keychain.write("Ferrywing", "sync", "must not land anywhere");
    // The error goes to stderr, where EXPECT_EXIT matches it against its pattern.
    std::fprintf(stderr, "%s\n", qPrintable(write.error));
    bool asExpected = write.status == Status::Error && write.error == expectedError;
    if (alsoRead) {
        const KeychainResult read = keychain.read("Ferrywing", "sync");
        asExpected = asExpected && read.status == Status::Error && read.error == expectedError;
    }
    // Exit 0 needs every status and message to match and the secret to appear in no file under the
    // throw-away home.
    std::exit(asExpected && !secretStoredInPlainText("must not land anywhere") ? 0 : 1);
}

class SecretServiceKeychainDeathTest : public testing::Test
{
protected:
    // The threadsafe style re-runs the test binary for the child instead of forking a process that
    // may already have threads running.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SecretServiceKeychainDeathTest, MissingServiceIsAnErrorNamingWhatToInstallAndNeverFallsBack)
{
    const QString message =
        "No Secret Service is available. Install and unlock a keyring such as GNOME Keyring or KWallet.";
    // The socket path does not exist, so no bus listens there; both the write and the read must
    // report the same message.
    EXPECT_EXIT(expectErrorAndExit("unix:path=" + TestEnvironment::home().toUtf8() + "/no-bus-here", message, true),
                testing::ExitedWithCode(0), "No Secret Service is available");
}

TEST_F(SecretServiceKeychainDeathTest, BusThatNeverAnswersEndsInAnErrorInsteadOfHanging)
{
    const QString message = "The Secret Service did not answer. Make sure your keyring (GNOME Keyring or KWallet) is "
                            "running and unlocked.";
    // The server is created inside the child, so the socket exists only there; any old socket file
    // is removed first so that listen does not fail on it.
    EXPECT_EXIT(
        {
            // The kernel accepts the connection; nobody ever reads or answers on it.
            QLocalServer silentBus;
            QLocalServer::removeServer(TestEnvironment::home() + "/silent-bus");
            silentBus.listen(TestEnvironment::home() + "/silent-bus");
            expectErrorAndExit("unix:path=" + silentBus.fullServerName().toUtf8(), message, false);
        },
        testing::ExitedWithCode(0), "did not answer");
}

// A write the keyring answers only after its unlock prompt, far beyond the time limit: the service keeps answering
// pings meanwhile, so the wait goes on and the write succeeds. Runs in a child process, so libsecret meets the
// stand-in's bus on first use; reports through the exit code.
void expectHeldBackWriteToSucceedAndExit()
{
    bool succeeded = false;
    {
        const QString keyringBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        DelayingSecretService service(keyringBus, std::chrono::milliseconds(1500));
        const QString failure = service.start();
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(failure.isEmpty() ? service.busAddress() : failure));
        qputenv("DBUS_SESSION_BUS_ADDRESS", service.busAddress().toUtf8());
        // 200 ms is far below the 1500 ms hold, so the write succeeds only if the wait is extended
        // past the limit.
        SecretServiceKeychain keychain(std::chrono::milliseconds(200));
        const QString account = "connection-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "-scp";
        const KeychainResult write = keychain.write("Ferrywing", account, "typed during the prompt");
        const KeychainResult read = keychain.read("Ferrywing", account);
        keychain.remove("Ferrywing", account);
        std::fprintf(stderr, "write: %s, held back: %d\n", qPrintable(write.error), service.heldBack());
        // heldBack() == 1 shows that the write really went through the delay exactly once.
        succeeded = failure.isEmpty() && write.ok() && read.secret == "typed during the prompt"
            && service.heldBack() == 1;
    }
    std::exit(succeeded ? 0 : 1);
}

TEST_F(SecretServiceKeychainDeathTest, WaitsForAKeyringPromptBeyondTheTimeLimit)
{
    SKIP_WITHOUT_PEER(!TestEnvironment::peer("FW_TEST_SECRET_SERVICE").isEmpty(), "the Secret Service (FW_TEST_SECRET_SERVICE)");
    EXPECT_EXIT(expectHeldBackWriteToSucceedAndExit(), testing::ExitedWithCode(0), "held back: 1");
}

// The same held-back write asked from the main thread by an object that is deleted before the keyring answers: the
// write lands, nobody hears of it, and the event loop ran all along. Reports through the exit code.
void expectHeldBackWriteOfADeletedCallerToLandAndExit()
{
    bool succeeded = false;
    {
        DelayingSecretService service(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                      std::chrono::milliseconds(1500));
        const QString failure = service.start();
        qputenv("DBUS_SESSION_BUS_ADDRESS", service.busAddress().toUtf8());
        Keychain &keychain = Keychain::shared();
        // This child gets its own shared keychain, so replacing the back end here does not touch
        // the parent.
        keychain.setBackend(std::make_unique<SecretServiceKeychain>(std::chrono::milliseconds(200)));
        const QString account = "connection-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "-b2";
        bool answered = false;
        bool waitEnded = false;
        // The lambda keeps the latest signal value, so waitEnded turns true when a false arrives.
        QObject::connect(&keychain, &Keychain::interfaceWaiting, [&](bool waiting) { waitEnded = !waiting; });
        auto caller = std::make_unique<QObject>();
        keychain.setPassword("Ferrywing", account, "typed during the prompt",
                             [&](const KeychainResult &) { answered = true; }, caller.get());
        int ticks = 0;
        QTimer ticker;
        ticker.callOnTimeout([&] { ++ticks; });
        // A 20 ms ticker measures whether the event loop kept running through the 1500 ms hold.
        ticker.start(20);
        // The caller is deleted after 100 ms, long before the hold ends.
        QTimer::singleShot(100, [&] { caller.reset(); });
        const bool ended = QTest::qWaitFor([&] { return waitEnded; }, 10000);
        const KeychainResult read = keychain.password("Ferrywing", account);
        keychain.deletePassword("Ferrywing", account);
        std::fprintf(stderr, "ended: %d, answered: %d, ticks: %d, held back: %d\n", ended, answered, ticks,
                     service.heldBack());
        // ticks >= 50 means at least a second of 20 ms ticks ran during the wait, so the main
        // thread was not blocked; !answered shows the completion was dropped along with its
        // context.
        succeeded = failure.isEmpty() && ended && !answered && ticks >= 50 && !caller
            && read.secret == "typed during the prompt" && service.heldBack() == 1;
    }
    std::exit(succeeded ? 0 : 1);
}

TEST_F(SecretServiceKeychainDeathTest, AWriteHeldBackByThePromptLandsAfterItsCallerWasDeleted)
{
    SKIP_WITHOUT_PEER(!TestEnvironment::peer("FW_TEST_SECRET_SERVICE").isEmpty(), "the Secret Service (FW_TEST_SECRET_SERVICE)");
    EXPECT_EXIT(expectHeldBackWriteOfADeletedCallerToLandAndExit(), testing::ExitedWithCode(0), "held back: 1");
}

// Holds every call for a while, as a keyring does while it asks the user.
class SlowKeychain : public InMemoryKeychain
{
public:
    KeychainResult read(const QString &service, const QString &account) override
    {
        std::this_thread::sleep_for(slowness);
        return InMemoryKeychain::read(service, account);
    }
    KeychainResult write(const QString &service, const QString &account, const QString &secret) override
    {
        std::this_thread::sleep_for(slowness);
        return InMemoryKeychain::write(service, account, secret);
    }
    KeychainResult remove(const QString &service, const QString &account) override
    {
        std::this_thread::sleep_for(slowness);
        return InMemoryKeychain::remove(service, account);
    }

private:
    // 400 ms per call is twenty ticker periods yet well inside the 5 s waits, which leaves room on
    // a loaded machine.
    static constexpr std::chrono::milliseconds slowness{400};
};

// ask issues exactly one asynchronous call; expected holds the status and secret that the
// completion must receive.
struct CompletionCase
{
    const char *name;
    std::function<void(Keychain &, Keychain::Completion, QObject *)> ask;
    KeychainResult expected;
    QString storedAfterwards;  // what the item holds once the keyring answered
};

void PrintTo(const CompletionCase &c, std::ostream *out)
{
    *out << c.name;
}

// SetUp stores "stored" under account "slow" before every case; "absent" never exists, so reading
// it gives NotFound while deleting it still gives Ok.
const CompletionCase completionCases[] = {
    {"Read",
     [](Keychain &keychain, Keychain::Completion done, QObject *context) {
         keychain.password("Ferrywing Test", "slow", std::move(done), context);
     },
     {Status::Ok, "stored", {}}, "stored"},
    {"ReadMissing",
     [](Keychain &keychain, Keychain::Completion done, QObject *context) {
         keychain.password("Ferrywing Test", "absent", std::move(done), context);
     },
     {Status::NotFound, {}, {}}, "stored"},
    {"Write",
     [](Keychain &keychain, Keychain::Completion done, QObject *context) {
         keychain.setPassword("Ferrywing Test", "slow", "written", std::move(done), context);
     },
     {Status::Ok, {}, {}}, "written"},
    {"DeleteMissingIsNoError",
     [](Keychain &keychain, Keychain::Completion done, QObject *context) {
         keychain.deletePassword("Ferrywing Test", "absent", std::move(done), context);
     },
     {Status::Ok, {}, {}}, "stored"},
    {"Delete",
     [](Keychain &keychain, Keychain::Completion done, QObject *context) {
         keychain.deletePassword("Ferrywing Test", "slow", std::move(done), context);
     },
     {Status::Ok, {}, {}}, {}},
};

// The main thread asks and goes on; the answer arrives later through the completion, or not at all when the object
// that asked is gone by then (a menu closed, a window deleted).
class KeychainCompletionTest : public testing::TestWithParam<CompletionCase>
{
protected:
    void SetUp() override
    {
        keychain.setBackend(std::make_unique<SlowKeychain>());
        // This is the synchronous overload, so the item exists before the test's own call starts.
        keychain.setPassword("Ferrywing Test", "slow", "stored");
        ticker.callOnTimeout([this] { ++ticks; });
        ticker.start(20);
    }
    void TearDown() override { TestEnvironment::installTestBackends(); }

    // Runs the event loop until the keyring has answered every call.
    bool waitedForTheKeyring()
    {
        // The spy must hold at least one signal, and the last one must be false, meaning the busy
        // spell that began with true has ended.
        return QTest::qWaitFor([this] { return !waiting.isEmpty() && !waiting.last().at(0).toBool(); }, 5000);
    }

    Keychain &keychain = Keychain::shared();
    // This is declared after keychain, and members are set up in declaration order, so the spy
    // attaches to a reference that is already bound.
    QSignalSpy waiting{&keychain, &Keychain::interfaceWaiting};
    QTimer ticker;
    int ticks = 0;
};

TEST_P(KeychainCompletionTest, AnswersAfterTheCallReturnedWhileTheInterfaceKeepsRunning)
{
    std::optional<KeychainResult> answer;
    bool askReturned = false;
    QObject context;
    GetParam().ask(
        keychain,
        [&](const KeychainResult &result) {
            // askReturned turns true only after ask returns, so a completion called from inside
            // the call fails here.
            EXPECT_TRUE(askReturned) << "answered inside the call";
            answer = result;
        },
        &context);
    askReturned = true;

    ASSERT_TRUE(waitedForTheKeyring());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, GetParam().expected.status);
    EXPECT_EQ(answer->secret, GetParam().expected.secret);
    // A thread that stood still would tick once at most; a loaded machine gives far fewer than the 60 of an idle one.
    EXPECT_GE(ticks, 3) << "the interface thread stood still while the keyring was asked";
    // Exactly two signals are expected: true when the call began and false when it ended.
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_TRUE(waiting[0][0].toBool());
    // A synchronous read after the wait checks what the asynchronous call left behind.
    EXPECT_EQ(keychain.password("Ferrywing Test", "slow").secret, GetParam().storedAfterwards);
}

TEST_P(KeychainCompletionTest, ACallerDeletedWhileTheKeyringIsSlowHearsNothingAndTheCallStillCompletes)
{
    bool answered = false;
    auto context = std::make_unique<QObject>();
    GetParam().ask(keychain, [&](const KeychainResult &) { answered = true; }, context.get());
    // 50 ms is well before the 400 ms back end answers, so the context is gone when the completion
    // would run.
    QTimer::singleShot(50, [&] { context.reset(); });

    ASSERT_TRUE(waitedForTheKeyring());
    // Both checks together show that the context really was deleted and that the completion was
    // still dropped.
    EXPECT_FALSE(context);
    EXPECT_FALSE(answered);
    EXPECT_EQ(keychain.password("Ferrywing Test", "slow").secret, GetParam().storedAfterwards);
}

TEST(KeychainCompletion, CallsOverlappingInTimeShowOneBusySpell)
{
    Keychain &keychain = Keychain::shared();
    keychain.setBackend(std::make_unique<SlowKeychain>());
    QSignalSpy waiting(&keychain, &Keychain::interfaceWaiting);
    int answers = 0;
    for (const char *account : {"a", "b", "c"})
        keychain.setPassword("Ferrywing Test", account, "x", [&](const KeychainResult &) { ++answers; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 3; }, 5000));
    // Three overlapping 400 ms calls must give a single true-then-false pair, not one pair per
    // call.
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_TRUE(waiting[0][0].toBool());
    EXPECT_FALSE(waiting[1][0].toBool());
    // A plain TEST has no TearDown, so the test back ends are restored here by hand.
    TestEnvironment::installTestBackends();
}

// Each case runs both completion tests, named Operations/KeychainCompletionTest.<test>/<case>.
INSTANTIATE_TEST_SUITE_P(Operations, KeychainCompletionTest, testing::ValuesIn(completionCases),
                         [](const testing::TestParamInfo<CompletionCase> &info) { return info.param.name; });

}

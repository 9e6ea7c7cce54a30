/*
 * Runs the same write, read, overwrite and delete checks against every keychain back end installed
 * into the shared Keychain. The Secret Service back end is then checked against an outside client
 * and against a missing bus and a bus that never answers. Cases that need a Secret Service skip
 * unless the test environment names a peer for it, and TearDown reinstalls the test back ends
 * afterwards. The failure cases run in child death-test processes. Each child writes, optionally
 * reads, scans the throw-away home for the secret in plain text, and exits 0 only if everything
 * matched.
 */
#include "platform/InMemoryKeychain.h"
#include "platform/Keychain.h"
#include "platform/SecretServiceKeychain.h"
#include "tests/support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>
#include <ostream>
#include <vector>

// Lets gtest print a status by name. The array is indexed by the enum's numeric value, so its
// order must follow the enum's.
static void PrintTo(KeychainResult::Status status, std::ostream *out)
{
    const char *names[] = {"Ok", "NotFound", "Error"};
    *out << names[static_cast<int>(status)];
}

namespace {

using Status = KeychainResult::Status;

struct BackendCase
{
    const char *name;
    // A factory, so each test gets a fresh back end.
    std::function<std::unique_ptr<KeychainBackend>()> make;
    bool needsSecretService;
};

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
        // Checked before setBackend, so a skipped case leaves the shared keychain as it was.
        if (GetParam().needsSecretService && TestEnvironment::peer("FW_TEST_SECRET_SERVICE").isEmpty())
            GTEST_SKIP() << "FW_TEST_SECRET_SERVICE is not set; run through ./test.sh";
        Keychain::shared().setBackend(GetParam().make());
    }

    void TearDown() override { TestEnvironment::installTestBackends(); }

    Keychain &keychain = Keychain::shared();
    const QString service = "Ferrywing Test";
    // Initialised per test object, so every test gets its own random account.
    const QString account = "connection-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "-scp";
};

TEST_P(KeychainBackendTest, WriteReadOverwriteDelete)
{
    // A fresh account must start out absent.
    EXPECT_EQ(keychain.password(service, account).status, Status::NotFound);

    ASSERT_TRUE(keychain.setPassword(service, account, "first secret").ok());
    EXPECT_EQ(keychain.password(service, account).secret, "first secret");

    // A non-ASCII secret checks that the round trip keeps the text intact.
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
    // The service and the account both name the item: changing only one of them finds nothing.
    EXPECT_EQ(keychain.password(service + " Other", account).status, Status::NotFound);
    EXPECT_EQ(keychain.password(service, otherAccount).status, Status::NotFound);

    ASSERT_TRUE(keychain.setPassword(service, otherAccount, "other").ok());
    EXPECT_TRUE(keychain.deletePassword(service, otherAccount).ok());
    // Deleting the other account must leave the first item in place.
    EXPECT_EQ(keychain.password(service, account).secret, "mine");
    keychain.deletePassword(service, account);
}

TEST_P(KeychainBackendTest, WorksFromManyThreadsAtOnce)
{
    // Each thread uses only its own slot and its own account suffix, so the results can be read
    // without a lock once every thread has been joined.
    std::vector<KeychainResult> reads(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < reads.size(); ++i) {
        threads.emplace_back([&, i] {
            const QString own = account + QString::number(i);
            keychain.setPassword(service, own, "secret " + QString::number(i));
            reads[i] = keychain.password(service, own);
            keychain.deletePassword(service, own);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(reads[i].secret, "secret " + QString::number(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(Backends, KeychainBackendTest, testing::ValuesIn(backendCases),
                         [](const testing::TestParamInfo<BackendCase> &info) { return info.param.name; });

TEST(SecretServiceKeychain, StoresItemsOtherSecretServiceClientsFind)
{
    if (TestEnvironment::peer("FW_TEST_SECRET_SERVICE").isEmpty())
        GTEST_SKIP() << "FW_TEST_SECRET_SERVICE is not set; run through ./test.sh";
    SecretServiceKeychain keychain;
    const QString account = "connection-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "-s3";
    ASSERT_TRUE(keychain.write("Ferrywing", account, "s3 secret key").ok());

    QProcess lookup;
    // The test expects the item under the attributes server and user, where an outside
    // command-line client looks it up.
    lookup.start("secret-tool", {"lookup", "server", "Ferrywing", "user", account});
    ASSERT_TRUE(lookup.waitForFinished());
    EXPECT_EQ(lookup.readAllStandardOutput(), "s3 secret key");
    keychain.remove("Ferrywing", account);
}

bool secretStoredInPlainText(const QByteArray &secret)
{
    // The test's whole throw-away home: HOME and every XDG folder.
    QDirIterator files(TestEnvironment::home() + "/..", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is skipped, not counted as a match.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            return true;
    }
    return false;
}

// Runs in a child process, so libsecret meets the given bus on first use; reports through the exit code.
void expectErrorAndExit(const QByteArray &busAddress, const QString &expectedError, bool alsoRead)
{
    // Set before the keychain is first used in this process, so the bus connection is made to this
    // address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);
    SecretServiceKeychain keychain;
    const KeychainResult write = keychain.write("Ferrywing", "sync", "must not land anywhere");
    // Printed to stderr so EXPECT_EXIT can match the message in the child's output.
    std::fprintf(stderr, "%s\n", qPrintable(write.error));
    bool asExpected = write.status == Status::Error && write.error == expectedError;
    if (alsoRead) {
        const KeychainResult read = keychain.read("Ferrywing", "sync");
        asExpected = asExpected && read.status == Status::Error && read.error == expectedError;
    }
    // The exit code carries the verdict: 0 only when every error matched and the secret is in no
    // file.
    std::exit(asExpected && !secretStoredInPlainText("must not land anywhere") ? 0 : 1);
}

class SecretServiceKeychainDeathTest : public testing::Test
{
protected:
    // The threadsafe style re-executes the test binary for the child instead of forking the
    // current process with its threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SecretServiceKeychainDeathTest, MissingServiceIsAnErrorNamingWhatToInstallAndNeverFallsBack)
{
    const QString message =
        "No Secret Service is available. Install and unlock a keyring such as GNOME Keyring or KWallet.";
    // Points at a path where no socket exists, so the connection fails at once.
    EXPECT_EXIT(expectErrorAndExit("unix:path=" + TestEnvironment::home().toUtf8() + "/no-bus-here", message, true),
                testing::ExitedWithCode(0), "No Secret Service is available");
}

TEST_F(SecretServiceKeychainDeathTest, BusThatNeverAnswersEndsInAnErrorInsteadOfHanging)
{
    const QString message = "The Secret Service did not answer. Make sure your keyring (GNOME Keyring or KWallet) is "
                            "running and unlocked.";
    // Any leftover socket file is removed so listen can succeed. Only the write is checked here,
    // because alsoRead is false.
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

}

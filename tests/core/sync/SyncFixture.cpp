/*
 * Builds and tears down the shared state of the sync suites: a fake HTTPS service, two machines of
 * one account pointed at its address, one application delegate, and recorders for alerts and user
 * notifications. SetUp creates the service first and stops at SKIP_WITHOUT_PEER when it is not
 * listening, so nothing else is built for a skipped test. TearDown first waits for global dispatch
 * work to end, then checks that the service saw nothing unexpected, unhooks the recorders, and
 * only then destroys the machines, the delegate and the service in that order.
 */
#include "tests/core/sync/SyncFixture.h"

#include "core/CoreStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/desktop/UserNotifications.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeers.h"

#include <QImage>
#include <QTest>

namespace {

// As long as a test's own waits: only work that never ends takes it all.
constexpr int workEndsWithinMs = 60000;

}

void SyncFixture::SetUp()
{
    // With empty certificate paths the service has no server, and isListening() then answers
    // false.
    service = std::make_unique<FakeSyncService>(TestEnvironment::peer("FW_TEST_TLS_CERT"),
                                                TestEnvironment::peer("FW_TEST_TLS_KEY"));
    SKIP_WITHOUT_PEER(service->isListening(), "the test certificate authority (FW_TEST_TLS_CERT)");
    // The environment variable is set before either machine exists, so every client built below
    // already sees it.
    qputenv("FERRYWING_TEST_CA_FILE", TestEnvironment::peer("FW_TEST_TLS_CA").toUtf8());
    delegate = std::make_unique<QVAppDelegate>();
    first = std::make_unique<SyncMachine>(QStringLiteral("machine-a"), service->address());
    second = std::make_unique<SyncMachine>(QStringLiteral("machine-b"), service->address());
    // Pulled deletes go on through the one delegate, as the user's do.
    for (SyncMachine *machine : {first.get(), second.get()})
        machine->context.deleteServices = [this] { return delegate->deleteServices(); };
    // Records the message and answers 0 without showing anything, so no test blocks on an alert.
    Alert::setPresenter([this](const AlertRequest &request) {
        alerts.append(request.message);
        return 0;
    });
    UserNotifications::setSink([this](const QString &title, const QString &text) {
        notifications.append(title + QStringLiteral(": ") + text);
    });
}

void SyncFixture::TearDown()
{
    // The drivers' workers read the machines' histories: the machines go once the workers have ended.
    EXPECT_EQ(Dispatch::finishGlobalWork(workEndsWithinMs), 0) << "sync work still running after the test";
    // The service is created first in SetUp, so it is null only if SetUp never got that far.
    if (service) {
        EXPECT_EQ(service->unexpected(), QStringList());
    }
    // The sink and the presenter capture this and append to the fixture's lists; they are cleared
    // before the fixture goes.
    UserNotifications::setSink({});
    Alert::setPresenter({});
    // The machines go before the delegate, whose sync driver pointer may still name one of their
    // drivers.
    first.reset();
    second.reset();
    delegate.reset();
    service.reset();
}

void SyncFixture::signInBoth()
{
    // ASSERT_EQ in a void helper returns only from the helper: the calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_EQ(first->signIn(FakeSyncService::email, FakeSyncService::password), SyncSignIn::Outcome::SignedIn);
    ASSERT_EQ(second->signIn(FakeSyncService::email, FakeSyncService::password), SyncSignIn::Outcome::SignedIn);
}

void SyncFixture::pushDeletesFrom(SyncMachine &machine)
{
    // Only the driver the delegate hands deletes to changes; nothing is sent here.
    delegate->setSyncDriver(&machine.driver);
}

void SyncFixture::deleteFromHistory(SyncMachine &machine, const QString &identifier)
{
    pushDeletesFrom(machine);
    // An identifier not in the history fails the assertion and returns before anything is deleted.
    const std::optional<Upload> row = machine.history.uploadById(identifier);
    ASSERT_TRUE(row);
    // The delete goes out through the delegate's services, which now reach this machine's driver;
    // the completion result is ignored, and the row is removed and saved right after.
    QVUpload(*row->record(), delegate->deleteServices()).deleteFromServer([](bool) {});
    machine.history.deleteObject(*row);
    machine.history.save();
}

void SyncFixture::writeThumbnail(SyncMachine &machine, const QString &identifier, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    // The file name comes from thumbnailPath(), so the merge and the tests look for the same file.
    ASSERT_TRUE(image.save(machine.thumbnailPath(identifier), "PNG"));
}

/*
 * Exercises the shared Reachability object. It covers how each QNetworkInformation reachability
 * value maps to a Status, and that a forced status overrides everything and is announced through
 * changed on the main thread. It also checks that the FERRYWING_FORCE_OFFLINE variable reports
 * offline. Reachability::shared() gives every test the same object, so the fixture clears both
 * overrides after each test.
 */
#include "platform/base/Dispatch.h"
#include "platform/network/Reachability.h"

#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

using Status = Reachability::Status;
using Backend = QNetworkInformation::Reachability;

class ReachabilityTest : public testing::Test
{
protected:
    // Without this reset, a status forced in one test, or the offline variable, would carry into
    // later tests that use the same shared object.
    void TearDown() override
    {
        Reachability::shared().forceStatus(std::nullopt);
        qunsetenv("FERRYWING_FORCE_OFFLINE");
    }
};


// Unknown maps to WAN reachability, so Disconnected is the only backend value that yields
// NotReachable.
TEST(ReachabilityMapping, OnlyADisconnectedBackendMeansOffline)
{
    const struct
    {
        Backend backend;
        Status status;
    } cases[] = {
        {Backend::Online, Status::ReachableViaWan},
        {Backend::Site, Status::ReachableViaLocalNetwork},
        {Backend::Local, Status::ReachableViaLocalNetwork},
        {Backend::Disconnected, Status::NotReachable},
        {Backend::Unknown, Status::ReachableViaWan},
    };
    for (const auto &mapping : cases)
        EXPECT_EQ(Reachability::statusFor(mapping.backend), mapping.status) << static_cast<int>(mapping.backend);
}

TEST_F(ReachabilityTest, ForcedStatusWinsAndIsAnnouncedOnTheMainThread)
{
    Reachability &reachability = Reachability::shared();
    QList<bool> announcedOnMain;
    // With context as receiver, the lambda runs in context's thread, the main one. Announcements
    // emitted on another thread therefore arrive through the event loop.
    QObject context;
    QObject::connect(&reachability, &Reachability::changed, &context,
                     [&] { announcedOnMain << Dispatch::isMainThread(); });

    // The status read right after join already shows the forced value. The announcement waits for
    // the event loop, which qWaitFor spins for up to 5000 ms.
    std::thread([&] { reachability.forceStatus(Status::NotReachable); }).join();
    EXPECT_EQ(reachability.status(), Status::NotReachable);
    ASSERT_TRUE(QTest::qWaitFor([&] { return announcedOnMain.size() == 1; }, 5000));
    EXPECT_TRUE(announcedOnMain.first());

    // When the status is forced from the main thread, the test expects the announcement to be
    // counted without running the event loop.
    reachability.forceStatus(Status::ReachableViaLocalNetwork);
    EXPECT_EQ(reachability.status(), Status::ReachableViaLocalNetwork);
    EXPECT_EQ(announcedOnMain.size(), 2);
    reachability.forceStatus(Status::ReachableViaLocalNetwork);
    EXPECT_EQ(announcedOnMain.size(), 2) << "no change, no announcement";
}

TEST_F(ReachabilityTest, OfflineSwitchInTheEnvironment)
{
    Reachability &reachability = Reachability::shared();
    reachability.startNotifier();
    // The variable is set after startNotifier, yet status() reports offline at once, so it is read
    // whenever the status is asked for.
    qputenv("FERRYWING_FORCE_OFFLINE", "1");
    EXPECT_EQ(reachability.status(), Status::NotReachable);
    reachability.forceStatus(Status::ReachableViaWan);
    EXPECT_EQ(reachability.status(), Status::ReachableViaWan) << "a forced status still wins";
}

}  // namespace

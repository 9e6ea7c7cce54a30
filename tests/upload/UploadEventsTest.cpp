/*
 * Checks UploadEvents' typed post and observe helpers against the default notification center.
 * Progress observers run synchronously on the posting thread. Each typed post reaches only its
 * matching typed observer, under the same name and payload that by-name observers see.
 */
#include "upload/UploadEvents.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Progress is posted on the transfer's worker: the observer runs there, before the post returns, with the percentage
// as observers by name read it.
TEST(UploadEventsTest, progressIsDeliveredOnThePostingWorker)
{
    std::vector<double> percentages;
    std::thread::id observedOn;
    const NotificationCenter::Observer typed = UploadEvents::onSetUploadPercentage([&](double percentage) {
        percentages.push_back(percentage);
        observedOn = std::this_thread::get_id();
    });
    QVariantMap userInfo;
    const NotificationCenter::Observer byName = NotificationCenter::defaultCenter().addObserver(
        "setUploadPercentage", [&](const Notification &n) { userInfo = n.userInfo; });
    std::thread::id workerId;
    bool deliveredBeforeReturn = false;
    // Posting from a separate thread shows that delivery stays on the posting thread; join()
    // orders the worker's writes before the checks.
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        UploadEvents::setUploadPercentage(40);
        // Read as soon as the post returns, so it is true only if the observer had already run.
        deliveredBeforeReturn = !percentages.empty();
    });
    worker.join();
    EXPECT_TRUE(deliveredBeforeReturn);
    EXPECT_EQ(observedOn, workerId);
    EXPECT_EQ(percentages, std::vector<double>{40.0});
    // By-name observers read the value under the "percentage" key.
    EXPECT_EQ(userInfo, (QVariantMap{{"percentage", 40}}));
}

// Each typed post reaches its own typed observer only, with the payload intact.
TEST(UploadEventsTest, eachPostReachesItsObserverOnly)
{
    const QVariantMap report{{"failure", true}, {"progressText", "Connecting..."}, {"originalError", "refused"}};
    QStringList seen;
    QVariantMap reportSeen;
    const NotificationCenter::Observer reset = UploadEvents::onResetUploadPercentage([&] { seen << "reset"; });
    const NotificationCenter::Observer set =
        UploadEvents::onSetUploadPercentage([&](double p) { seen << QString("set %1").arg(p); });
    const NotificationCenter::Observer test = UploadEvents::onTestProgressNotification([&](const QVariantMap &r) {
        seen << "test";
        reportSeen = r;
    });
    QStringList names;
    // Registered with an empty name, this observer sees all three posts and keeps their order.
    const NotificationCenter::Observer all =
        NotificationCenter::defaultCenter().addObserver({}, [&](const Notification &n) { names << n.name; });

    UploadEvents::resetUploadPercentage();
    UploadEvents::setUploadPercentage(75);
    UploadEvents::testProgressNotification(report);

    // "set 75" is the double 75 formatted by arg() with no decimals.
    EXPECT_EQ(seen, (QStringList{"reset", "set 75", "test"}));
    EXPECT_EQ(reportSeen, report);
    EXPECT_EQ(names, (QStringList{"resetUploadPercentage", "setUploadPercentage", "testProgressNotification"}));
}

}

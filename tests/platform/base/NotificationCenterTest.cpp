/*
 * Checks NotificationCenter's delivery rules. An observer registered for a name gets only posts of
 * that name, with their payload, on the posting thread. An observer registered for the empty name
 * gets every post, including one posted from inside a delivery. Destroying an Observer handle,
 * during a running post or after it, stops further calls.
 */
#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

TEST(NotificationCenter, DeliversByNameWithPayloadOnPostingThread)
{
    NotificationCenter center;
    QStringList seen;
    std::thread::id deliveredOn;
    auto observer = center.addObserver("uploadStart", [&](const Notification &n) {
        seen << n.userInfo.value("text").toString();
        deliveredOn = std::this_thread::get_id();
    });
    // Joining the posting thread before checking makes deliveredOn differ from the test thread
    // only if delivery ran on the poster itself.
    std::thread([&] { center.post("uploadStart", {{"text", "a"}}); }).join();
    center.post("uploadEnd", {{"text", "b"}});
    EXPECT_EQ(seen, QStringList{"a"});
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
}

TEST(NotificationCenter, ReentrantPostAndRemovalDuringDelivery)
{
    NotificationCenter center;
    QStringList order;
    std::optional<NotificationCenter::Observer> second;
    auto first = center.addObserver("", [&](const Notification &n) {
        order << n.name;
        if (n.name == "outer") {
            center.post("inner");
            second.reset();  // an observer that goes away while a post is running is not called
        }
    });
    second = center.addObserver("outer", [&](const Notification &) { order << "second"; });
    center.post("outer");
    EXPECT_EQ(order, (QStringList{"outer", "inner"}));
}

TEST(NotificationCenter, ObserverGoneAfterDestruction)
{
    NotificationCenter center;
    int calls = 0;
    {
        auto observer = center.addObserver("x", [&](const Notification &) { ++calls; });
        center.post("x");
    }
    center.post("x");
    EXPECT_EQ(calls, 1);
}

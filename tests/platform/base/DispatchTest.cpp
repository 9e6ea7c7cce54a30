#include "platform/base/Dispatch.h"

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Posted work runs in order, so once this has run, everything posted before it has had its turn.
void waitForPostedWork()
{
    bool reached = false;
    Dispatch::main([&reached] { reached = true; });
    ASSERT_TRUE(QTest::qWaitFor([&reached] { return reached; }, 5000));
}

}

TEST(Dispatch, OnMainThreadRunsInlineThereAndIsPostedFromWorkers)
{
    bool ranInline = false;
    Dispatch::onMainThread([&ranInline] { ranInline = true; });
    EXPECT_TRUE(ranInline);

    QList<bool> ranOnMain;
    std::thread([&ranOnMain] { Dispatch::onMainThread([&ranOnMain] { ranOnMain << Dispatch::isMainThread(); }); }).join();
    EXPECT_TRUE(ranOnMain.isEmpty()) << "the worker must not run it itself";
    waitForPostedWork();
    EXPECT_EQ(ranOnMain, QList<bool>{true});
}

TEST(Dispatch, WorkForAContextDeletedBeforeItRunsIsDropped)
{
    auto context = std::make_unique<QObject>();
    int runs = 0;
    std::thread([&runs, &context] { Dispatch::onMainThread([&runs] { ++runs; }, context.get()); }).join();
    std::thread([&runs, &context] { Dispatch::onMainThread([&runs] { runs += 10; }); }).join();
    context.reset();
    waitForPostedWork();
    EXPECT_EQ(runs, 10);
}

// A quit waits for stopped transfers this way: the main thread keeps serving the work that reports back to it.
TEST(Dispatch, AfterGlobalWorkWaitsForRunningWorkWhileTheMainThreadServesIt)
{
    // Shared with the work, which may read it once more after the test has returned.
    const auto release = std::make_shared<std::atomic<bool>>(false);
    bool reportedBack = false;
    Dispatch::global(Dispatch::Priority::Low, [release, &reportedBack] {
        Dispatch::mainSync([&reportedBack] { reportedBack = true; });
        while (!*release)
            std::this_thread::yield();
    });
    bool done = false;
    Dispatch::afterGlobalWork(60000, [&done] { done = Dispatch::isMainThread(); });
    ASSERT_TRUE(QTest::qWaitFor([&reportedBack] { return reportedBack; }, 5000));
    waitForPostedWork();
    EXPECT_FALSE(done) << "the work still runs";
    *release = true;
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
}

TEST(Dispatch, AfterGlobalWorkGivesUpWaitingAtItsTime)
{
    const auto release = std::make_shared<std::atomic<bool>>(false);
    Dispatch::global(Dispatch::Priority::High, [release] {
        while (!*release)
            std::this_thread::yield();
    });
    bool done = false;
    Dispatch::afterGlobalWork(50, [&done] { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
    *release = true;
}

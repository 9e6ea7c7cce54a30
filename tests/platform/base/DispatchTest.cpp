/*
 * Checks two rules of Dispatch: onMainThread runs work at once when called on the main thread and
 * posts it when called from a worker. Work posted with a context object is dropped if that object
 * is deleted before the work runs.
 */
#include "platform/base/Dispatch.h"

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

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
    // join has returned, but the main thread has not processed its events yet.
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
    // The context is deleted before the queue drains, so only the job without a context runs and
    // runs ends at 10 rather than 11.
    context.reset();
    waitForPostedWork();
    EXPECT_EQ(runs, 10);
}

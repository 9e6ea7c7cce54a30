#include "platform/process/TerminationSignals.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

// Each signal that ends a session asks for the program's own quit, on the main thread, instead of ending it at once.
TEST(TerminationSignalsTest, eachSignalAsksForTheQuitOnTheMainThread)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        int quits = 0;
        const TerminationSignals termination([&quits] { ++quits; });
        ASSERT_EQ(std::raise(number), 0);
        EXPECT_TRUE(QTest::qWaitFor([&quits] { return quits > 0; }, 5000)) << sigabbrev_np(number);
        EXPECT_EQ(quits, 1) << sigabbrev_np(number);
    }
}

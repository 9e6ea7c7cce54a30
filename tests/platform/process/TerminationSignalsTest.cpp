#include "platform/process/TerminationSignals.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

// Each signal that ends a session asks for the program's own quit, on the main thread, instead of ending it at once;
// so does one that came before the program could watch for it.
TEST(TerminationSignalsTest, eachSignalAsksForTheQuitOnTheMainThread)
{
    for (const bool early : {false, true}) {
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
            const int pipe = TerminationSignals::catchSignals();
            ASSERT_GE(pipe, 0);
            if (early) {
                ASSERT_EQ(std::raise(number), 0);
            }
            int quits = 0;
            const TerminationSignals termination(pipe, [&quits] { ++quits; });
            if (!early) {
                ASSERT_EQ(std::raise(number), 0);
            }
            EXPECT_TRUE(QTest::qWaitFor([&quits] { return quits > 0; }, 5000)) << sigabbrev_np(number);
            EXPECT_EQ(quits, 1) << sigabbrev_np(number) << (early ? " before" : " after");
        }
    }
}

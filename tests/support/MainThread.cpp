#include "tests/support/MainThread.h"

#include "platform/base/Dispatch.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

void MainThread::flush(int timeoutMs)
{
    // Shared, so that a block still queued after a timeout never writes to a finished frame.
    auto done = std::make_shared<std::atomic<bool>>(false);
    Dispatch::main([done] { *done = true; });
    EXPECT_TRUE(QTest::qWaitFor([done] { return done->load(); }, timeoutMs));
}

#include "tests/support/TestExit.h"

#include "platform/base/Dispatch.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// As long as a test's own waits: only work that never ends takes it all. FW_TEST_WORK_ENDS_WITHIN_MS sets another.
constexpr int workEndsWithinMs = 60000;

int workEndsWithin()
{
    bool set = false;
    const int milliseconds = qEnvironmentVariableIntValue("FW_TEST_WORK_ENDS_WITHIN_MS", &set);
    return set ? milliseconds : workEndsWithinMs;
}

}

int TestExit::status(int testsStatus)
{
    const int limit = workEndsWithin();
    const int running = Dispatch::finishGlobalWork(limit);
    if (running == 0)
        return testsStatus;
    std::fprintf(stderr,
                 "[  FAILED  ] %d task(s) of the thread pools still running %d ms after the last test: a test left "
                 "work behind that outlives it\n",
                 running, limit);
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(leftWorkStatus);
}

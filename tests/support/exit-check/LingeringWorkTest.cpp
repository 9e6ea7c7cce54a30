#include "platform/base/Dispatch.h"

#include <QSemaphore>
#include <gtest/gtest.h>

#include <cstdio>

// Work planted on the pools for the end of the executable; run one case at a time by exit-check.cmake.

TEST(LingeringWork, EndsOnceTheMainThreadHasAnswered)
{
    // Started from the main thread after the test, and waiting for it.
    Dispatch::main([] {
        Dispatch::global(Dispatch::Priority::Low,
                         [] { Dispatch::mainSync([] { std::puts("the late work has ended"); }); });
    });
}

TEST(LingeringWork, NeverEnds)
{
    static QSemaphore never;
    Dispatch::global(Dispatch::Priority::High, [] { never.acquire(); });
}

/*
 * Shared main of the test executables: isolate the home, run every test, then pass the result
 * through the peers' skip status and the lingering-work check.
 */
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestExit.h"
#include "tests/support/TestPeers.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Runs before QApplication exists, so nothing reads the real home.
    TestEnvironment::isolateHome();
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    TestEnvironment::installTestBackends();
    return TestExit::status(TestPeers::exitStatus(RUN_ALL_TESTS()));
}

/*
 * Remembers whether any test went without its peer, and turns that into the skipped status when
 * nothing failed.
 */
#include "tests/support/TestPeers.h"

#include <gtest/gtest.h>

namespace {

bool anyMissing = false;

}

void TestPeers::missing(const QString &peer)
{
    // GTEST_FAIL returns from this function, so a required peer never reaches the skip.
    if (!qEnvironmentVariableIsEmpty("FW_TEST_PEERS_REQUIRED"))
        GTEST_FAIL() << peer.toStdString() << " did not come up under ./test.sh";
    anyMissing = true;
    GTEST_SKIP() << peer.toStdString() << " is not there (run through ./test.sh)";
}

int TestPeers::exitStatus(int testsResult)
{
    // A failure wins over a skip: 1 stays 1, and 0 becomes 77 only after a missing peer.
    return testsResult == 0 && anyMissing ? skippedStatus : testsResult;
}

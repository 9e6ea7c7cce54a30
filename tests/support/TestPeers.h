#pragma once

#include <QString>

// The peers that ./test.sh starts (tests/support/peers/*.sh) announce themselves through environment variables. A
// test that needs a missing one is skipped, and its executable then ends with skippedStatus, so that CTest reports the
// suite as skipped rather than passed. Under ./test.sh, which exports FW_TEST_PEERS_REQUIRED, a missing peer is a
// fault of the run and fails the test instead.
class TestPeers
{
public:
    static constexpr int skippedStatus = 77;

    // Skips or fails the running test for want of the peer named ("the sshd peer"); the test must return then.
    static void missing(const QString &peer);
    // The exit status of a test executable whose tests ended with testsResult (RUN_ALL_TESTS()).
    static int exitStatus(int testsResult);
};

// Ends the running test unless the peer named is there.
#define SKIP_WITHOUT_PEER(present, peer)                                                                                 \
    if (!(present))                                                                                                    \
    return TestPeers::missing(peer)

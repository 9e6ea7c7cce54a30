#pragma once

#include <QString>

// Every test executable runs in a throw-away home, so no test touches the user's settings, keys or files.
class TestEnvironment
{
public:
    static void isolateHome();
    static void installTestBackends();
    static QString home();
    // A peer started by ./test.sh announces itself through an environment variable; empty when not running.
    static QString peer(const char *variable);
    // Waits until the keyring has answered every call of the interface thread and their completions have run.
    static bool waitForKeyring();
};

#pragma once

// The end of a test executable. The work its tests left on the global pools gets time to end, with what it posts to
// the main thread delivered meanwhile; work still running then fails the executable, which ends at once: that work
// would otherwise run on into the destruction of the application and of the static objects it uses.
class TestExit
{
public:
    static constexpr int leftWorkStatus = 3;

    // The exit status for testsStatus; does not return when work is still running.
    static int status(int testsStatus);
};

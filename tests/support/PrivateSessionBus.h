#pragma once

#include <QProcess>

// A D-Bus session bus of this test process alone, so that services faked here meet no one else's.
// Started before anything talks to the session bus; without dbus-daemon the bus stays absent.
class PrivateSessionBus
{
public:
    static bool start();
    static bool available();
    static void stop();
};

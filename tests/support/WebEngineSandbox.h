#pragma once

#include <QtGlobal>

#include <unistd.h>

// The web engine's sandbox refuses to run as root, which the test machines are; the program itself never turns it
// off.
inline void allowWebEngineAsRoot()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

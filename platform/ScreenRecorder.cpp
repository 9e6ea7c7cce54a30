#include "platform/ScreenRecorder.h"

#include "platform/ScreenAreaRecorder.h"
#include "platform/ScreenCastRecorder.h"

#include <QGuiApplication>

std::unique_ptr<ScreenRecorder> ScreenRecorder::forSession()
{
    // An X client inside Wayland sees only the other X clients: the screen belongs to the compositor.
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")) || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return std::make_unique<ScreenCastRecorder>();
    return std::make_unique<ScreenAreaRecorder>();
}

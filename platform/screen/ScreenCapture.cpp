/*
 * Picks a capture back end from the Qt platform plugin and the session's environment. It also
 * gives every back end one way to finish a request later on the main thread, so a completion never
 * runs inside capture() itself.
 */
#include "platform/screen/ScreenCapture.h"

#include "platform/base/Dispatch.h"
#include "platform/screen/ScreenCapturePortal.h"
#include "platform/screen/ScreenCaptureUnavailable.h"
#include "platform/screen/ScreenCaptureX11.h"

#include <QGuiApplication>

std::unique_ptr<ScreenCapture> ScreenCapture::forSession()
{
    const QString platform = QGuiApplication::platformName();
    const bool insideWayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    // An xcb program with WAYLAND_DISPLAY set runs under XWayland, so it goes to the portal just
    // like a native Wayland program.
    if (platform.startsWith(QLatin1String("wayland")) || (platform == QLatin1String("xcb") && insideWayland))
        return std::make_unique<ScreenCapturePortal>();
    if (platform == QLatin1String("xcb"))
        return std::make_unique<ScreenCaptureX11>();
    return std::make_unique<ScreenCaptureUnavailable>(
        QStringLiteral("Screenshots need an X11 or Wayland desktop session. This session (\"%1\") offers no way to "
                       "capture the screen.")
            .arg(platform));
}

void ScreenCapture::finishLater(Completion done, Result result)
{
    Dispatch::main([done = std::move(done), result = std::move(result)] { done(result); });
}

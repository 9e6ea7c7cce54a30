#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// Still pictures of the screen: the whole screen, or an area the user drags out (Escape cancels).
// Each kind of desktop session has its own back end; forSession() picks the one that works here.
class ScreenCapture
{
public:
    enum class Area { WholeScreen, Selection };

    struct Result
    {
        QImage image;   // in device pixels; null when cancelled or failed
        QString error;  // why no picture could be taken; empty when the user cancelled
    };
    using Completion = std::function<void(const Result &result)>;

    virtual ~ScreenCapture() = default;

    // Call on the main thread; done runs there exactly once, always after this call has returned.
    virtual void capture(Area area, Completion done) = 0;

    // X11: a grab through Qt with our own selection overlay. Wayland, and X11 programs inside a Wayland session
    // (where a grab only sees black): the desktop portal. Anything else explains why it cannot capture.
    static std::unique_ptr<ScreenCapture> forSession();

protected:
    static void finishLater(Completion done, Result result);
};

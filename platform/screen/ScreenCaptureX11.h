#pragma once

#include "platform/screen/ScreenCapture.h"

#include <QPointer>

class ScreenSelectionOverlay;

// X11: the screen is grabbed through Qt at once; for a selection the frozen picture is shown full-screen and the
// user drags out the area on it, so what is captured is what was on the screen when the capture started.
class ScreenCaptureX11 : public ScreenCapture
{
public:
    void capture(Area area, Completion done) override;

private:
    QPointer<ScreenSelectionOverlay> m_overlay;
};

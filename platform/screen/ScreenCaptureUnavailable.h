#pragma once

#include "platform/screen/ScreenCapture.h"

// A session in which the screen cannot be captured: every capture fails with the reason given.
class ScreenCaptureUnavailable : public ScreenCapture
{
public:
    explicit ScreenCaptureUnavailable(QString reason);
    void capture(Area area, Completion done) override;

private:
    QString m_reason;
};

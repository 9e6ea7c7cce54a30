/*
 * Answers every capture with the reason it was built with, through finishLater.
 */
#include "platform/screen/ScreenCaptureUnavailable.h"

ScreenCaptureUnavailable::ScreenCaptureUnavailable(QString reason) : m_reason(std::move(reason))
{
}

void ScreenCaptureUnavailable::capture(Area, Completion done)
{
    finishLater(std::move(done), {{}, m_reason});
}

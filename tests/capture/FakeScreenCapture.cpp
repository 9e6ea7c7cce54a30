/*
 * Records each capture request, and whether it arrived on the main thread, then finishes it with
 * the preset result.
 */
#include "tests/capture/FakeScreenCapture.h"

#include "platform/base/Dispatch.h"

void FakeScreenCapture::capture(Area area, Completion done)
{
    m_requests << Request{area, Dispatch::isMainThread()};
    finishLater(std::move(done), m_result);
}

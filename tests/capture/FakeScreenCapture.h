#pragma once

#include "platform/screen/ScreenCapture.h"

#include <QList>

// Answers every capture with the result it was given, and keeps what it was asked.
class FakeScreenCapture : public ScreenCapture
{
public:
    struct Request
    {
        Area area;
        bool onMainThread;
    };

    explicit FakeScreenCapture(Result result) : m_result(std::move(result)) {}

    void capture(Area area, Completion done) override;
    QList<Request> requests() const { return m_requests; }

private:
    Result m_result;
    QList<Request> m_requests;
};

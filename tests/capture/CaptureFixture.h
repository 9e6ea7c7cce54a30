#pragma once

#include "tests/capture/FakeUploadTransport.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/Patience.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

// Captures and detected screenshots go through the real upload engine to the fake transport of the connection
// type "capturetest"; alerts and posted notifications are recorded, and each test starts with empty settings and
// an empty application-support folder.
class CaptureFixture : public testing::Test, protected NotificationRecorder
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static FakeUploadTransport &transport();
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = patienceMs);
    // Waits for that many finished uploads, then lets the main thread run what they queued.
    static bool waitForUploads(int count);
    static void flushMainThread();
    // The Screen-Shot files in the application-support folder.
    static QStringList screenshotFiles();
    // A picture in which every pixel differs from every other: red and green are x and y, blue their high bits.
    static QImage pattern(QSize size);
};

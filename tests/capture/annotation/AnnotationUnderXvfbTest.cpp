#include "tests/capture/annotation/OnDisplay.h"
#include "tests/support/VirtualDisplay.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

// The overlay view and the editor run against a real X server: this test starts Xvfb with a 1440 x 900 screen
// and runs the Display tests of this program again inside it, on the xcb platform.
TEST(AnnotationUnderXvfb, RunsTheWindowTests)
{
    if (VirtualDisplay::isInside(OnDisplay::marker))
        GTEST_SKIP() << "already inside Xvfb";
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh --test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start(QSize(1440, 900)));
    EXPECT_TRUE(display.runsTestsInside(QStringLiteral("*Display*"), OnDisplay::marker, 31, 300000));
}

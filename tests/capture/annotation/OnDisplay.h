#pragma once

#include "tests/support/VirtualDisplay.h"

#include <QImage>
#include <QString>

// The window tests run inside an Xvfb that AnnotationUnderXvfb starts; outside it they skip.
namespace OnDisplay {

inline constexpr const char *marker = "FERRYWING_ANNOTATION_XVFB";
// Grey noise: every pixel differs from its neighbours, as text on a screen does, so a blur shows in its variance.
QImage noise(QSize size, quint32 seed = 7);
// Writes a picture of a window to the test output folder.
void saveScreenshot(const QImage &image, const QString &name);

}

#define SKIP_OUTSIDE_DISPLAY()                                                                                         \
    if (!VirtualDisplay::isInside(OnDisplay::marker))                                                                  \
    GTEST_SKIP() << "runs inside the Xvfb of AnnotationUnderXvfb"

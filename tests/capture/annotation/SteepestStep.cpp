/*
 * Finds the largest single-channel difference between any two pixels of the area that touch
 * horizontally or vertically, comparing each pixel only with its left and upper neighbours so each
 * pair is measured once.
 */
#include "tests/capture/annotation/SteepestStep.h"

#include <algorithm>
#include <cstdlib>

int steepestStep(const QImage &image, const QRect &area)
{
    const auto step = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    int steepest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb here = image.pixel(x, y);
            // The area's first column and first row have no neighbour inside the area to their
            // left or above.
            if (x > area.left())
                steepest = std::max(steepest, step(here, image.pixel(x - 1, y)));
            if (y > area.top())
                steepest = std::max(steepest, step(here, image.pixel(x, y - 1)));
        }
    }
    return steepest;
}

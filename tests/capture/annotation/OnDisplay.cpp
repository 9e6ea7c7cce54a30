/*
 * Helpers for the window tests. noise draws a picture from a seeded generator, so the same seed
 * always gives the same image and a test can rebuild its source to compare with what was shown.
 */
#include "tests/capture/annotation/OnDisplay.h"

#include "tests/support/BuildTree.h"

#include <QDir>
#include <QRandomGenerator>

namespace OnDisplay {

QImage noise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int grey = int(random.bounded(256));
            // Red holds the random level, green its complement and blue that level shifted by x.
            // The tests that read qRed therefore see the raw noise.
            image.setPixel(x, y, qRgb(grey, 255 - grey, (grey + x) & 0xff));
        }
    }
    return image;
}

void saveScreenshot(const QImage &image, const QString &name)
{
    // The folder is created first so that save has somewhere to write.
    QDir().mkpath(BuildTree::testOutput("annotation"));
    image.save(BuildTree::testOutput("annotation") + "/" + name + ".png");
}

}

// The annotation editor's blur and opening, for annotation-blur.sh:
//   annotation_blur picture OUT.png      writes a 3840 x 2160 picture of noise
//   annotation_blur blur IN OUT          reads IN, blurs all of it as a blur region does, writes OUT
//   annotation_blur open IN              prints the milliseconds until the editor shows IN, best of five
#include "capture/annotation/QVScreenshotAnnotationWindowController.h"
#include "capture/annotation/RedactingBlur.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <limits>

namespace {

int picture(const QString &out)
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    QRandomGenerator random(1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000;
    }
    return image.save(out) ? 0 : 1;
}

int blur(const QString &in, const QString &out)
{
    QImage image(in);
    if (image.isNull())
        return 1;
    RedactingBlur::apply(image, image.rect());
    return image.save(out) ? 0 : 1;
}

int open(const QString &in)
{
    const QImage image(in);
    if (image.isNull())
        return 1;
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        QVScreenshotAnnotationWindowController::openEditor(image, in);
        QVScreenshotAnnotationWindowController *window = QVScreenshotAnnotationWindowController::openWindow();
        if (!QTest::qWaitForWindowExposed(window))
            return 1;
        best = std::min(best, timer.elapsed());
        delete window;
        QApplication::processEvents();
    }
    std::printf("%lld\n", static_cast<long long>(best));
    return 0;
}

}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("picture"))
        return picture(arguments[2]);
    if (arguments.size() == 4 && arguments[1] == QLatin1String("blur"))
        return blur(arguments[2], arguments[3]);
    if (arguments.size() == 3 && arguments[1] == QLatin1String("open"))
        return open(arguments[2]);
    std::fprintf(stderr, "usage: annotation_blur picture OUT | blur IN OUT | open IN\n");
    return 2;
}

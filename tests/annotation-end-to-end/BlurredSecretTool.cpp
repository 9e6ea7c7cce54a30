// What the annotation run needs besides the program:
//   annotation_e2e_secret show                 a window at (40, 100) showing a secret in a magenta frame
//   annotation_e2e_secret locate PICTURE       prints "X Y W H", the inside of the frame as PICTURE shows it
//   annotation_e2e_secret check UPLOAD X Y W H the blur region (X, Y, W, H) of UPLOAD, inverted as an attacker
//                                              would: prints the correlations and fails when text comes back
#include "capture/annotation/RedactingBlur.h"
#include "tests/capture/annotation/BoxBlurInverse.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <cstdio>

namespace {

const QColor frameColour(255, 0, 255);
constexpr int frameWidth = 4;

// The secret as the window shows it: 28-px text on white inside the frame.
QImage secretPicture()
{
    QImage picture(560, 110, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), frameColour);
    painter.fillRect(picture.rect().adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth), Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("PIN 4711 hunter2"));
    return picture;
}

bool isFrame(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) > 200;
}

// The smallest rectangle holding every frame pixel of the picture; empty when there is none.
QRect frameIn(const QImage &picture)
{
    QRect found;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (isFrame(picture.pixel(x, y)))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

int show()
{
    auto *window = new QLabel;
    window->setWindowTitle(QStringLiteral("Secret"));
    window->setPixmap(QPixmap::fromImage(secretPicture()));
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->move(40, 100);
    window->show();
    return QApplication::exec();
}

int locate(const QString &path)
{
    const QRect frame = frameIn(QImage(path));
    if (frame.isEmpty())
        return 1;
    // The frame's width as shown, whatever the zoom.
    const int inset = frameWidth * frame.width() / secretPicture().width() + 1;
    const QRect inside = frame.adjusted(inset, inset, -inset, -inset);
    std::printf("%d %d %d %d\n", inside.x(), inside.y(), inside.width(), inside.height());
    return 0;
}

int check(const QString &path, const QRect &region)
{
    const QImage upload = QImage(path).convertToFormat(QImage::Format_RGB32);
    const QRect frame = frameIn(upload);
    if (frame.size() != secretPicture().size() || !frame.contains(region)) {
        std::fprintf(stderr, "the upload does not show the framed secret around the region\n");
        return 1;
    }
    const QImage original = secretPicture().copy(region.translated(-frame.topLeft()));
    const std::vector<double> truth = BoxBlurInverse::greyLevels(original);
    BoxBlurInverse attacker(RedactingBlur::radius);
    const double plain = BoxBlurInverse::correlation(attacker.inverted(attacker.blurred(original)), truth);
    const double ours = BoxBlurInverse::correlation(attacker.inverted(upload.copy(region)), truth);
    std::printf("inverse of a box blur alone: correlation %.3f; of the uploaded blur: %.3f\n", plain, ours);
    return plain > 0.2 && std::abs(ours) < 0.3 ? 0 : 1;
}

}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 2 && arguments[1] == QLatin1String("show"))
        return show();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("locate"))
        return locate(arguments[2]);
    if (arguments.size() == 7 && arguments[1] == QLatin1String("check"))
        return check(arguments[2], QRect(arguments[3].toInt(), arguments[4].toInt(), arguments[5].toInt(),
                                         arguments[6].toInt()));
    std::fprintf(stderr, "usage: annotation_e2e_secret show | locate PICTURE | check UPLOAD X Y W H\n");
    return 2;
}

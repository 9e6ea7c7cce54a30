#include "capture/annotation/RedactingBlur.h"
#include "tests/capture/annotation/BoxBlurInverse.h"
#include "tests/capture/annotation/SteepestStep.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString secret = QStringLiteral("PIN 4711 hunter2");
// Laid out like the secret, each with other characters in its place: what a dictionary attack would try.
const QStringList guesses = {
    QStringLiteral("PIN 8096 letmein"), QStringLiteral("PIN 2358 dragon7"), QStringLiteral("PIN 0142 monkey9"),
    QStringLiteral("PIN 9630 shadow1"), QStringLiteral("PIN 5827 master3"), QStringLiteral("PIN 3074 qwerty5"),
    QStringLiteral("PIN 6419 sunset8"), QStringLiteral("PIN 1985 secret4"),
};

struct TextCase
{
    int pixelSize;
    QColor ink;
    QColor paper;
};

const QList<TextCase> texts = {
    {12, Qt::black, Qt::white},
    {20, Qt::black, Qt::white},
    {28, QColor(30, 30, 30), QColor(250, 250, 250)},
    {40, Qt::black, Qt::white},
    {28, QColor(220, 220, 220), QColor(20, 24, 28)},  // a terminal
    {20, QColor(0, 0, 200), Qt::white},               // a link
};

// A line of text as a user would blur it: the region drawn a little larger than the text.
QImage rendered(const QString &text, const TextCase &look)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(look.pixelSize);
    const QFontMetrics metrics(font);
    const int margin = 16;
    QImage image(metrics.horizontalAdvance(secret) + 2 * margin, metrics.height() + 2 * margin, QImage::Format_RGB32);
    image.fill(look.paper);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(look.ink);
    painter.drawText(margin, margin + metrics.ascent(), text);
    return image;
}

double squaredDistance(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    }
    return sum;
}

// Each block of the blur's window filled with its mean colour: all an attacker can predict of our blur without
// its noise.
QImage blockMeans(const QImage &image)
{
    const int side = 2 * RedactingBlur::radius + 1;
    QImage result = image.copy();
    QPainter painter(&result);
    for (int top = 0; top < image.height(); top += side) {
        for (int left = 0; left < image.width(); left += side) {
            const QRect block = QRect(left, top, side, side).intersected(image.rect());
            double sum[3] = {};
            for (int y = block.top(); y <= block.bottom(); ++y) {
                for (int x = block.left(); x <= block.right(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    sum[0] += qRed(pixel);
                    sum[1] += qGreen(pixel);
                    sum[2] += qBlue(pixel);
                }
            }
            const double count = double(block.width()) * block.height();
            painter.fillRect(block, QColor(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)));
        }
    }
    return result;
}

// A dictionary attack: every guess is drawn, blurred as the attacker expects, and compared with the blurred
// secret. The secret's distance over the guesses' median: near 0 when the secret stands out, near 1 when the
// secret fits the blurred picture no better than a wrong guess does.
double secretFit(const QImage &blurred, const TextCase &look, const std::function<QImage(const QImage &)> &expected)
{
    std::vector<double> wrong;
    for (const QString &guess : guesses)
        wrong.push_back(squaredDistance(expected(rendered(guess, look)), blurred));
    std::nth_element(wrong.begin(), wrong.begin() + long(wrong.size() / 2), wrong.end());
    return squaredDistance(expected(rendered(secret, look)), blurred) / wrong[wrong.size() / 2];
}

std::string described(const TextCase &look)
{
    return std::to_string(look.pixelSize) + " px " + look.ink.name().toStdString() + " on "
        + look.paper.name().toStdString();
}

// The attacks work: a box blur alone gives the text back to a least-squares inverse, and a dictionary attack
// singles the secret out.
TEST(RedactingBlur, AttacksRecoverTextFromABoxBlurAlone)
{
    BoxBlurInverse attacker(RedactingBlur::radius);
    for (const TextCase &look : texts) {
        SCOPED_TRACE(described(look));
        const QImage original = rendered(secret, look);
        const QImage blurred = attacker.blurred(original);
        const std::vector<double> truth = BoxBlurInverse::greyLevels(original);
        EXPECT_GT(BoxBlurInverse::correlation(attacker.inverted(blurred), truth), 0.2);
        EXPECT_LT(secretFit(blurred, look, [&](const QImage &guess) { return attacker.blurred(guess); }), 0.2);
    }
}

// The same attacks on our blur, by an attacker who knows everything of it but the noise, find nothing.
TEST(RedactingBlur, AttacksRecoverNoTextFromTheBlur)
{
    BoxBlurInverse attacker(RedactingBlur::radius);
    for (const TextCase &look : texts) {
        SCOPED_TRACE(described(look));
        const QImage original = rendered(secret, look);
        const QImage blurred = RedactingBlur::blurred(original, original.rect());
        const std::vector<double> truth = BoxBlurInverse::greyLevels(original);
        EXPECT_LT(std::abs(BoxBlurInverse::correlation(attacker.inverted(blurred), truth)), 0.3);
        EXPECT_GT(secretFit(blurred, look, [&](const QImage &guess) { return attacker.blurred(blockMeans(guess)); }),
                  0.6);
    }
}

// Still a blur to look at: the region's size, opaque, and soft, with no step between neighbouring pixels.
TEST(RedactingBlur, LooksLikeABlurOfTheRegion)
{
    for (const TextCase &look : texts) {
        SCOPED_TRACE(described(look));
        QImage picture = rendered(secret, look);
        const QRect region = picture.rect().adjusted(10, 5, -30, -5);
        const QImage blurred = RedactingBlur::blurred(picture, region);
        ASSERT_EQ(blurred.size(), region.size());
        EXPECT_LE(steepestStep(blurred, blurred.rect()), 8);
        EXPECT_EQ(qAlpha(blurred.pixel(0, 0)), 255);
        QImage expected = picture.copy();
        QPainter(&expected).drawImage(region.topLeft(), blurred);
        RedactingBlur::apply(picture, region);
        EXPECT_EQ(picture, expected) << "the region alone changes, and as it did the first time";
    }
}

// Noise that were the same wherever it is drawn could be learnt from one blurred picture and taken off another:
// two plain pictures one grey level apart must differ by more than that level once blurred.
TEST(RedactingBlur, NoiseIsNoFixedPattern)
{
    QImage first(300, 200, QImage::Format_RGB32);
    first.fill(QColor(120, 120, 120));
    QImage second(first.size(), QImage::Format_RGB32);
    second.fill(QColor(121, 121, 121));
    const QImage a = RedactingBlur::blurred(first, first.rect());
    const QImage b = RedactingBlur::blurred(second, second.rect());
    int lowest = 255;
    int highest = -255;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int difference = qGray(b.pixel(x, y)) - qGray(a.pixel(x, y));
            lowest = std::min(lowest, difference);
            highest = std::max(highest, difference);
        }
    }
    EXPECT_GT(highest - lowest, 10);
}

}

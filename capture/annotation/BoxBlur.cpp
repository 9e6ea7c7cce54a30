#include "capture/annotation/BoxBlur.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

constexpr int channels = 3;

struct Rgb
{
    int value[channels];
};

Rgb channelsOf(QRgb pixel)
{
    return {{qRed(pixel), qGreen(pixel), qBlue(pixel)}};
}

// One pass along each row: every output pixel is the mean of the 2r + 1 pixels around it, the row's end pixels
// standing in for those beyond its ends. A running sum keeps the cost independent of the radius.
void blurRows(QImage &image)
{
    const int width = image.width();
    const int window = 2 * BoxBlur::radius + 1;
    std::vector<QRgb> row(width);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::copy(line, line + width, row.begin());
        const auto at = [&row, width](int x) { return row[std::clamp(x, 0, width - 1)]; };
        int sum[channels] = {};
        for (int x = -BoxBlur::radius; x <= BoxBlur::radius; ++x) {
            const Rgb pixel = channelsOf(at(x));
            for (int c = 0; c < channels; ++c)
                sum[c] += pixel.value[c];
        }
        for (int x = 0; x < width; ++x) {
            line[x] = qRgb(sum[0] / window, sum[1] / window, sum[2] / window);
            const Rgb entering = channelsOf(at(x + BoxBlur::radius + 1));
            const Rgb leaving = channelsOf(at(x - BoxBlur::radius));
            for (int c = 0; c < channels; ++c)
                sum[c] += entering.value[c] - leaving.value[c];
        }
    }
}

// The same along the columns, kept row by row with one running sum per column so memory is read in order.
void blurColumns(QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    const int window = 2 * BoxBlur::radius + 1;
    const QImage source = image.copy();
    const auto line = [&source, height](int y) {
        return reinterpret_cast<const QRgb *>(source.constScanLine(std::clamp(y, 0, height - 1)));
    };
    std::vector<int> sums(std::size_t(width) * channels, 0);
    for (int y = -BoxBlur::radius; y <= BoxBlur::radius; ++y) {
        const QRgb *row = line(y);
        for (int x = 0; x < width; ++x) {
            const Rgb pixel = channelsOf(row[x]);
            for (int c = 0; c < channels; ++c)
                sums[std::size_t(x) * channels + c] += pixel.value[c];
        }
    }
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const QRgb *entering = line(y + BoxBlur::radius + 1);
        const QRgb *leaving = line(y - BoxBlur::radius);
        for (int x = 0; x < width; ++x) {
            int *sum = &sums[std::size_t(x) * channels];
            out[x] = qRgb(sum[0] / window, sum[1] / window, sum[2] / window);
            const Rgb come = channelsOf(entering[x]);
            const Rgb gone = channelsOf(leaving[x]);
            for (int c = 0; c < channels; ++c)
                sum[c] += come.value[c] - gone.value[c];
        }
    }
}

}

QImage BoxBlur::blurred(const QImage &image, const QRect &region)
{
    const QRect clipped = region.intersected(image.rect());
    if (clipped.isEmpty())
        return {};
    // RGB32 drops any transparency: the result covers the region completely.
    QImage result = image.copy(clipped).convertToFormat(QImage::Format_RGB32);
    blurRows(result);
    blurColumns(result);
    return result;
}

void BoxBlur::apply(QImage &image, const QRect &region)
{
    const QImage blur = blurred(image, region);
    if (blur.isNull())
        return;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(region.intersected(image.rect()).topLeft(), blur);
}

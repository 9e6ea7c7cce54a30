#include "capture/annotation/RedactingBlur.h"

#include "platform/security/Crypto.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int channels = 3;
// Blocks as wide as the blur's window: the blur then only softens their edges, so the region keeps the look of a
// plain blur of this radius, while nothing finer than a block is left for an inverse to find.
constexpr int blockSize = 2 * RedactingBlur::radius + 1;
// Largest move of a block's colour: its grey level, and each channel on top of that, so coloured text is hidden
// as well as black on white.
constexpr int greyNoise = 48;
constexpr int tintNoise = 16;

struct Rgb
{
    int value[channels];
};

Rgb channelsOf(QRgb pixel)
{
    return {{qRed(pixel), qGreen(pixel), qBlue(pixel)}};
}

// A block's pixels, the last blocks of a row or column cut at the image's edge.
QRect blockAt(const QImage &image, int column, int row)
{
    return QRect(column * blockSize, row * blockSize, blockSize, blockSize).intersected(image.rect());
}

int blocksAcross(int length)
{
    return (length + blockSize - 1) / blockSize;
}

std::vector<Rgb> blockMeans(const QImage &image)
{
    std::vector<Rgb> means;
    for (int row = 0; row < blocksAcross(image.height()); ++row) {
        for (int column = 0; column < blocksAcross(image.width()); ++column) {
            const QRect block = blockAt(image, column, row);
            qint64 sum[channels] = {};
            for (int y = block.top(); y <= block.bottom(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = block.left(); x <= block.right(); ++x) {
                    const Rgb pixel = channelsOf(line[x]);
                    for (int c = 0; c < channels; ++c)
                        sum[c] += pixel.value[c];
                }
            }
            const qint64 count = qint64(block.width()) * block.height();
            means.push_back({{int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)}});
        }
    }
    return means;
}

// The noise's source: keyed by a secret of this process and seeded by the blocks, so equal blocks get equal noise.
QRandomGenerator noiseFor(const QImage &image, const std::vector<Rgb> &means)
{
    static const QByteArray key = Crypto::randomBytes(32);
    QByteArray blocks = QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + ':';
    for (const Rgb &mean : means) {
        for (int c = 0; c < channels; ++c)
            blocks.append(char(mean.value[c]));
    }
    const QByteArray seed = Crypto::hmac(Crypto::Algorithm::Sha256, key, blocks);
    std::array<quint32, 8> words{};
    std::memcpy(words.data(), seed.constData(), std::min(std::size_t(seed.size()), sizeof words));
    return QRandomGenerator(words.data(), qsizetype(words.size()));
}

// A colour level moved by noise; a move past black or white turns back, so the noise keeps its size there too.
int moved(int level, int noise)
{
    const int value = level + noise;
    return value > 255 ? 510 - value : std::abs(value);
}

int noise(QRandomGenerator &random, int bound)
{
    return random.bounded(-bound, bound + 1);
}

// Fills every block with its mean colour moved by noise.
void reduceToBlocks(QImage &image)
{
    const std::vector<Rgb> means = blockMeans(image);
    QRandomGenerator random = noiseFor(image, means);
    const int columns = blocksAcross(image.width());
    QPainter painter(&image);
    for (std::size_t i = 0; i < means.size(); ++i) {
        const int grey = noise(random, greyNoise);
        int level[channels];
        for (int c = 0; c < channels; ++c)
            level[c] = moved(means[i].value[c], grey + noise(random, tintNoise));
        painter.fillRect(blockAt(image, int(i) % columns, int(i) / columns), QColor(level[0], level[1], level[2]));
    }
}

// One pass along each row: every output pixel is the mean of the 2r + 1 pixels around it, the row's end pixels
// standing in for those beyond its ends. A running sum keeps the cost independent of the radius.
void blurRows(QImage &image)
{
    const int width = image.width();
    const int window = 2 * RedactingBlur::radius + 1;
    std::vector<QRgb> row(width);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::copy(line, line + width, row.begin());
        const auto at = [&row, width](int x) { return row[std::clamp(x, 0, width - 1)]; };
        int sum[channels] = {};
        for (int x = -RedactingBlur::radius; x <= RedactingBlur::radius; ++x) {
            const Rgb pixel = channelsOf(at(x));
            for (int c = 0; c < channels; ++c)
                sum[c] += pixel.value[c];
        }
        for (int x = 0; x < width; ++x) {
            line[x] = qRgb(sum[0] / window, sum[1] / window, sum[2] / window);
            const Rgb entering = channelsOf(at(x + RedactingBlur::radius + 1));
            const Rgb leaving = channelsOf(at(x - RedactingBlur::radius));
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
    const int window = 2 * RedactingBlur::radius + 1;
    const QImage source = image.copy();
    const auto line = [&source, height](int y) {
        return reinterpret_cast<const QRgb *>(source.constScanLine(std::clamp(y, 0, height - 1)));
    };
    std::vector<int> sums(std::size_t(width) * channels, 0);
    for (int y = -RedactingBlur::radius; y <= RedactingBlur::radius; ++y) {
        const QRgb *row = line(y);
        for (int x = 0; x < width; ++x) {
            const Rgb pixel = channelsOf(row[x]);
            for (int c = 0; c < channels; ++c)
                sums[std::size_t(x) * channels + c] += pixel.value[c];
        }
    }
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const QRgb *entering = line(y + RedactingBlur::radius + 1);
        const QRgb *leaving = line(y - RedactingBlur::radius);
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

QImage RedactingBlur::blurred(const QImage &image, const QRect &region)
{
    const QRect clipped = region.intersected(image.rect());
    if (clipped.isEmpty())
        return {};
    // RGB32 drops any transparency: the result covers the region completely.
    QImage result = image.copy(clipped).convertToFormat(QImage::Format_RGB32);
    reduceToBlocks(result);
    blurRows(result);
    blurColumns(result);
    return result;
}

void RedactingBlur::apply(QImage &image, const QRect &region)
{
    const QImage blur = blurred(image, region);
    if (blur.isNull())
        return;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(region.intersected(image.rect()).topLeft(), blur);
}

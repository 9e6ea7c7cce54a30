/*
 * Builds one box-blur matrix per axis length and its regularised least-squares inverse, and keeps
 * both in per-object maps so each size is built only once. throughAxes applies a pair of matrices
 * to a grey picture, mixing rows along y first and then columns along x. blurred() runs the
 * forward blur on an image's grey levels and rounds the result back to 8 bits. inverted() centres
 * a blurred picture's grey levels on their mean and applies the inverses. correlation() scores
 * that estimate against the original. References returned from the maps stay valid when other
 * sizes are added later, because std::map nodes do not move.
 */
#include "tests/capture/annotation/BoxBlurInverse.h"

#include <algorithm>
#include <cmath>
#include <numeric>

BoxBlurInverse::BoxBlurInverse(int radius, double lambda) : m_radius(radius), m_lambda(lambda) {}

const BoxBlurInverse::Matrix &BoxBlurInverse::blurMatrix(int n)
{
    // Row i averages the 2r+1 taps around i, and any tap past either end is clamped onto the edge
    // column, so each row still sums to 1. For example, with radius 1 and n = 3, row 0 visits j =
    // -1, 0, 1, which clamp to 0, 0, 1: that gives 2/3 at column 0 and 1/3 at column 1.
    Matrix &k = m_blurs[n];
    if (!k.empty())
        return k;
    k.assign(std::size_t(n) * n, 0);
    for (int i = 0; i < n; ++i) {
        for (int j = i - m_radius; j <= i + m_radius; ++j)
            k[std::size_t(i) * n + std::clamp(j, 0, n - 1)] += 1.0 / (2 * m_radius + 1);
    }
    return k;
}

// Gauss-Jordan on the normal equations, which are symmetric and positive definite: no pivoting needed.
const BoxBlurInverse::Matrix &BoxBlurInverse::inverseMatrix(int n)
{
    // Elimination turns normal into the identity, and the same row operations turn result, which
    // starts as Kᵀ, into (KᵀK + λI)⁻¹Kᵀ.
    Matrix &result = m_inverses[n];
    if (!result.empty())
        return result;
    const Matrix &k = blurMatrix(n);
    Matrix normal(std::size_t(n) * n);
    result.resize(std::size_t(n) * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // λ on the diagonal keeps the normal matrix invertible even when KᵀK alone is
            // singular.
            double sum = i == j ? m_lambda : 0;
            for (int t = 0; t < n; ++t)
                sum += k[std::size_t(t) * n + i] * k[std::size_t(t) * n + j];
            normal[std::size_t(i) * n + j] = sum;
            // result is filled with the transpose of k, ready for the elimination.
            result[std::size_t(i) * n + j] = k[std::size_t(j) * n + i];
        }
    }
    for (int c = 0; c < n; ++c) {
        const double pivot = normal[std::size_t(c) * n + c];
        for (int j = 0; j < n; ++j) {
            normal[std::size_t(c) * n + j] /= pivot;
            result[std::size_t(c) * n + j] /= pivot;
        }
        for (int r = 0; r < n; ++r) {
            const double factor = normal[std::size_t(r) * n + c];
            // Skipping zero factors saves work, since the band of the blur leaves many of them
            // zero.
            if (r == c || factor == 0)
                continue;
            for (int j = 0; j < n; ++j) {
                normal[std::size_t(r) * n + j] -= factor * normal[std::size_t(c) * n + j];
                result[std::size_t(r) * n + j] -= factor * result[std::size_t(c) * n + j];
            }
        }
    }
    return result;
}

std::vector<double> BoxBlurInverse::throughAxes(const Matrix &rows, const Matrix &columns,
                                                std::vector<double> picture, int width, int height)
{
    // In the first pass, each output row i is the sum of input rows t weighted by rows[i][t]. Zero
    // weights are skipped, so a banded blur matrix costs little.
    std::vector<double> down(picture.size(), 0);
    for (int i = 0; i < height; ++i) {
        for (int t = 0; t < height; ++t) {
            const double factor = rows[std::size_t(i) * height + t];
            for (int j = 0; factor != 0 && j < width; ++j)
                down[std::size_t(i) * width + j] += factor * picture[std::size_t(t) * width + j];
        }
    }
    // The second pass multiplies by the transpose of columns: pixel (i, j) is the dot product of
    // row i of down with row j of columns.
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            double sum = 0;
            for (int t = 0; t < width; ++t)
                sum += down[std::size_t(i) * width + t] * columns[std::size_t(j) * width + t];
            // picture was taken by value, so it is overwritten here as the output and the caller's
            // vector is left untouched.
            picture[std::size_t(i) * width + j] = sum;
        }
    }
    return picture;
}

QImage BoxBlurInverse::blurred(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    // The row matrix has the picture's height and the column matrix its width, matching the two
    // passes of throughAxes.
    const std::vector<double> grey =
        throughAxes(blurMatrix(height), blurMatrix(width), greyLevels(image), width, height);
    QImage result(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rounding and then clamping to 0..255 loses detail, and this is the only loss besides
            // the blur itself.
            const int level = std::clamp(int(std::lround(grey[std::size_t(y) * width + x])), 0, 255);
            result.setPixel(x, y, qRgb(level, level, level));
        }
    }
    return result;
}

std::vector<double> BoxBlurInverse::inverted(const QImage &blurred)
{
    std::vector<double> grey = greyLevels(blurred);
    // The mean is removed because a correlation ignores a constant offset.
    const double mean = std::accumulate(grey.begin(), grey.end(), 0.0) / double(grey.size());
    for (double &level : grey)
        level -= mean;
    return throughAxes(inverseMatrix(blurred.height()), inverseMatrix(blurred.width()), std::move(grey),
                       blurred.width(), blurred.height());
}

std::vector<double> BoxBlurInverse::greyLevels(const QImage &image)
{
    std::vector<double> grey;
    grey.reserve(std::size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            grey.push_back(qGray(image.pixel(x, y)));
    }
    return grey;
}

double BoxBlurInverse::correlation(const std::vector<double> &a, const std::vector<double> &b)
{
    // a and b must have the same length, because the loop indexes b by the positions of a.
    const double meanA = std::accumulate(a.begin(), a.end(), 0.0) / double(a.size());
    const double meanB = std::accumulate(b.begin(), b.end(), 0.0) / double(b.size());
    double ab = 0;
    double aa = 0;
    double bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    // If either list is constant, its variance is zero, and the quotient is then not a number in
    // -1..1.
    return ab / std::sqrt(aa * bb);
}

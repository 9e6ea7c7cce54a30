#pragma once

#include <QImage>

#include <map>
#include <vector>

// An attacker's tool: a regularised least-squares inverse of a box blur of the given radius over a region alone,
// sampled clamp-to-edge. The blur is separable, so it is one matrix K per axis, and the inverse of each axis is
// (KᵀK + λI)⁻¹Kᵀ. Grey levels only, centred on their mean, which is all a correlation needs.
class BoxBlurInverse
{
public:
    explicit BoxBlurInverse(int radius, double lambda = 1e-3);

    // The picture, box-blurred exactly as the matrices say and rounded to 8 bits: a blur with nothing else done.
    QImage blurred(const QImage &image);
    // The attacker's estimate of the grey levels before the blur, row by row.
    std::vector<double> inverted(const QImage &blurred);

    // A picture's grey levels, row by row, and how well two such lists agree (Pearson's correlation, -1 to 1).
    static std::vector<double> greyLevels(const QImage &image);
    static double correlation(const std::vector<double> &a, const std::vector<double> &b);

private:
    using Matrix = std::vector<double>;  // n x n, row by row

    const Matrix &blurMatrix(int n);
    const Matrix &inverseMatrix(int n);
    // Each axis of an n x m picture through its matrix: A · picture · Bᵀ.
    static std::vector<double> throughAxes(const Matrix &rows, const Matrix &columns, std::vector<double> picture,
                                           int width, int height);

    int m_radius;
    double m_lambda;
    std::map<int, Matrix> m_blurs;
    std::map<int, Matrix> m_inverses;
};

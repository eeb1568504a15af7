#include "labelslant.h"

#include "labelink.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Point {
    int x, y;
};

// How sharply the ink falls into rows when the image is turned by `degrees`: the sum of the
// squared ink counts of its pixel rows (text rows and ruled lines make few, full rows).
double rowSharpness(const std::vector<Point>& ink, int width, int height, double degrees) {
    const double slope = std::tan(degrees * M_PI / 180);
    const int margin = int(std::ceil(std::abs(slope) * width)) + 1;
    std::vector<double> rows(std::size_t(height + 2 * margin), 0);
    for (const Point& p : ink)
        rows[std::size_t(std::lround(p.y - p.x * slope) + margin)] += 1;
    double sum = 0;
    for (const double r : rows)
        sum += r * r;
    return sum;
}

} // namespace

double levellingTurn(const QImage& grey) {
    // A copy of at most 800 pixels a side is precise to a tenth of a degree.
    const double factor = std::min(1.0, 800.0 / std::max(grey.width(), grey.height()));
    const QImage small = factor < 1 ? grey.scaled(grey.size() * factor, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation)
                                    : grey;
    std::vector<Point> ink;
    for (int y = 0; y < small.height(); ++y) {
        const uchar* line = small.constScanLine(y);
        for (int x = 0; x < small.width(); ++x)
            if (line[x] < normalisedInkLevel)
                ink.push_back({x, y});
    }
    if (ink.size() < 50)
        return 0;
    const int w = small.width(), h = small.height();
    auto best = [&](double from, double to, double step) {
        double bestDegrees = 0, bestSharpness = -1;
        for (double d = from; d <= to + step / 2; d += step) {
            const double sharpness = rowSharpness(ink, w, h, d);
            if (sharpness > bestSharpness) {
                bestSharpness = sharpness;
                bestDegrees = d;
            }
        }
        return bestDegrees;
    };
    const double coarse = best(-5, 5, 0.25);
    const double slant = best(coarse - 0.25, coarse + 0.25, 0.05);
    // Rows that fall to the right (y grows with x) are levelled by an anti-clockwise turn.
    return std::abs(slant) < 0.05 ? 0 : -slant;
}

/*
 * Splits a region of a grey image into ink and ground and gathers the ink into connected pieces.
 * inkThreshold() picks a level from the region's histogram, and inkPieces() takes such a level,
 * marks the pixels up to and including it as dark and flood-fills them. Both clip the box to the
 * image first, so a box may reach over its edge.
 */
#include "labelink.h"

#include <algorithm>
#include <array>

int inkThreshold(const QImage& grey, QRect box) {
    box = box.intersected(grey.rect());
    std::array<int, 256> histogram{};
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = box.left(); x <= box.right(); ++x)
            ++histogram[line[x]];
    }
    const double total = double(box.width()) * box.height();
    double sum = 0;
    for (int v = 0; v < 256; ++v)
        sum += double(v) * histogram[v];
    double below = 0, belowSum = 0, best = -1;
    // This stays the result when there is nothing to split: an empty box, or one with a single
    // grey level.
    int threshold = 128;
    for (int v = 0; v < 255; ++v) {
        below += histogram[v];
        belowSum += double(v) * histogram[v];
        if (below == 0 || below == total)
            continue;
        const double meanBelow = belowSum / below, meanAbove = (sum - belowSum) / (total - below);
        const double between =
            below * (total - below) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        // The first of equally good levels wins. With pixels only at 50 and 200, the levels 50 to
        // 199 all score the same and 50 is returned, which still counts as ink in inkPieces().
        if (between > best) {
            best = between;
            threshold = v;
        }
    }
    return threshold;
}

std::vector<InkPiece> inkPieces(const QImage& grey, QRect box, int threshold) {
    box = box.intersected(grey.rect());
    if (box.isEmpty())
        return {};
    const int w = box.width(), h = box.height();
    std::vector<uchar> dark(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = grey.constScanLine(box.top() + y);
        for (int x = 0; x < w; ++x)
            dark[std::size_t(y) * w + x] = line[box.left() + x] <= threshold;
    }
    std::vector<InkPiece> found;
    std::vector<int> stack;
    // Pieces come out in the order of their topmost rows, not left to right; a caller that needs
    // reading order must sort them.
    for (int start = 0; start < w * h; ++start) {
        if (!dark[std::size_t(start)])
            continue;
        // The box starts inside out, so the first pixel sets all four sides.
        InkPiece piece{w, h, -1, -1, 0};
        dark[std::size_t(start)] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w, y = at / w;
            piece.left = std::min(piece.left, x);
            piece.right = std::max(piece.right, x);
            piece.top = std::min(piece.top, y);
            piece.bottom = std::max(piece.bottom, y);
            ++piece.pixels;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || !dark[std::size_t(ny) * w + nx])
                        continue;
                    // Cleared when pushed, not when popped; otherwise several neighbours could
                    // push the same pixel and it would be counted more than once.
                    dark[std::size_t(ny) * w + nx] = 0;
                    stack.push_back(ny * w + nx);
                }
        }
        // Up to here the coordinates are relative to the clipped box; callers get them in pixels
        // of the image.
        piece.left += box.left(), piece.right += box.left();
        piece.top += box.top(), piece.bottom += box.top();
        found.push_back(piece);
    }
    return found;
}

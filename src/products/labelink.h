#pragma once

#include <QImage>
#include <QRect>
#include <vector>

// The ink of a photographed table: connected pieces of dark pixels in a grey image with dark
// ink on a light ground.

// The grey level that splits ink from ground in a normalised grey image (stretched to the full
// range of brightness, dark ink on a light ground).
constexpr int normalisedInkLevel = 128;

// A connected piece of dark pixels (8-neighbourhood) and its box, inclusive, in pixels of the
// image.
struct InkPiece {
    int left = 0, top = 0, right = 0, bottom = 0;
    int pixels = 0;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    double centerX() const { return (left + right) / 2.0; }
};

// The grey level that best splits the pixels inside `box` into ink and ground (Otsu).
int inkThreshold(const QImage& grey, QRect box);

// The pieces of pixels inside `box` no lighter than `threshold`.
std::vector<InkPiece> inkPieces(const QImage& grey, QRect box, int threshold);

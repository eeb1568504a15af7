#include "labeltextsize.h"

#include "labelink.h"

#include <algorithm>

namespace {

// A text line, ascender to descender, is about this many times as high as the taller letters
// and digits (capitals, digits, "d", "h", "l").
constexpr double lineToLetters = 1.3;

} // namespace

double textLineHeight(const QImage& grey) {
    // Letter-sized pieces: not specks, not ruled lines or frames, not runs of letters joined
    // by blur into a long piece.
    std::vector<int> heights;
    for (const InkPiece& piece : inkPieces(grey, grey.rect(), normalisedInkLevel)) {
        const int h = piece.height(), w = piece.width();
        if (h >= 6 && 4 * h <= grey.height() && w <= 2.5 * h && 8 * w >= h)
            heights.push_back(h);
    }
    if (heights.empty())
        return 0;
    // The upper quartile of the heights: the taller letters, whatever the share of small ones.
    const auto taller = heights.begin() + std::ptrdiff_t(0.75 * double(heights.size() - 1));
    std::nth_element(heights.begin(), taller, heights.end());
    return lineToLetters * *taller;
}

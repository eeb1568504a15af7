#include "labelfigures.h"

#include "labelink.h"

#include <QRect>
#include <algorithm>
#include <vector>

namespace {

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

bool isUnit(const QString& text) {
    const QString lower = text.toLower();
    return lower == u"g" || lower == u"mg" || lower == u"kcal" || lower == u"kj" || lower == u"ml";
}

QString joined(const QList<Glyph>& glyphs) {
    QString text;
    for (const Glyph& g : glyphs)
        text += g.text;
    return text;
}

bool isSeparator(const Glyph& g) {
    return g.text == u"," || g.text == u".";
}

// The vertical extent of a line's digits: the median top and bottom of their boxes.
struct DigitBand {
    double top = 0, bottom = 0;
    bool known = false;
};

DigitBand digitBand(const QList<Word>& words) {
    std::vector<double> tops, bottoms;
    for (const Word& word : words)
        for (const Glyph& g : word.glyphs)
            if (g.isDigit()) {
                tops.push_back(g.top);
                bottoms.push_back(g.bottom);
            }
    if (tops.size() < 2)
        return {};
    return {median(tops), median(bottoms), true};
}

// A "g" stands lower than the digits: its top at the height of small letters, its tail below
// the base line. The engine reads it as "9", "8" or "q" and keeps its box.
bool isMisreadG(const Glyph& g, DigitBand band, double height) {
    return (g.text == u"9" || g.text == u"8" || g.text == u"q") && band.known && height > 0 &&
           g.top - band.top > 0.15 * height && g.bottom - band.bottom > 0.1 * height;
}

// ---------------------------------------------------------------------------------------------
// The ink of a figure

// The ink of a figure's digits, told apart from the rest of its word by their shape: digits
// reach from the top of the figures to their base line; a "g" starts lower and reaches below
// the base line; a comma or point is a small piece at the base line.
struct FigureInk {
    std::vector<InkPiece> digits; // left to right
    std::vector<InkPiece> marks;  // small pieces at the base line
    std::vector<InkPiece> tails;  // pieces hanging below the base line, like a "g"
    double base = 0;              // the digits' base line
};

// The ink from `left` to `right` (pixels), measured against the digits among `glyphs` from
// `first` to `last`.
FigureInk figureInk(const QImage& ink, const QList<Glyph>& glyphs, qsizetype first, qsizetype last,
                    int left, int right, double height) {
    std::vector<double> tops, bottoms;
    for (qsizetype i = first; i <= last; ++i)
        if (glyphs[i].isDigit()) {
            tops.push_back(glyphs[i].top);
            bottoms.push_back(glyphs[i].bottom);
        }
    FigureInk result;
    if (tops.empty())
        return result;
    const double top = median(tops), bottom = median(bottoms);
    const QRect box(QPoint(left, int(top - 0.15 * height)),
                    QPoint(right, int(bottom + 0.4 * height)));
    const std::vector<InkPiece> pieces = inkPieces(ink, box, inkThreshold(ink, box));
    // The base line from the pieces as wide as one digit; when all digits run together, from
    // the characters' boxes.
    std::vector<double> bases;
    for (const InkPiece& piece : pieces)
        if (piece.top <= top + 0.25 * height && piece.height() >= 0.6 * height &&
            piece.width() <= 1.0 * height)
            bases.push_back(piece.bottom);
    const double base = bases.empty() ? bottom : median(bases);
    result.base = base;
    for (const InkPiece& piece : pieces) {
        // Digits stand on the base line; digits run together with a comma reach below it.
        if (piece.top <= top + 0.15 * height && piece.height() >= 0.6 * height &&
            (piece.bottom <= base + 0.15 * height || piece.width() > 1.0 * height))
            result.digits.push_back(piece);
        else if (piece.top > top + 0.15 * height && piece.bottom > base + 0.15 * height &&
                 piece.height() >= 0.5 * height)
            result.tails.push_back(piece);
        else if (piece.height() <= 0.45 * height && piece.width() <= 0.4 * height &&
                 piece.bottom >= base - 0.15 * height && piece.top >= base - 0.45 * height &&
                 piece.pixels >= std::max(3.0, 0.01 * height * height))
            result.marks.push_back(piece);
    }
    std::sort(result.digits.begin(), result.digits.end(),
              [](const InkPiece& a, const InkPiece& b) { return a.left < b.left; });
    return result;
}

// What the digits' ink shows of a decimal separator the text has not.
constexpr int noSeparator = -1;  // none: the figure is as read
constexpr int lostSeparator = 0; // one, or a place that may hide one, but not certainly where

// The separator the text lost: after how many digits it stands when the ink shows it clearly
// (one mark at the base line between two digits, as many pieces of ink as digits read);
// lostSeparator when the ink shows a separator less clearly (a gap between two digits wide
// enough to have held one, several marks, digits run together into a piece that reaches below
// the base line or is wider than its digits); noSeparator otherwise.
int separatorInInk(const FigureInk& figure, double height, qsizetype digitCount) {
    // Digits run together into one piece hide a comma when the piece reaches below the base
    // line, as a comma does and digits do not, or when it is wider than its digits are (a
    // digit's ink is at most about 0.8 of its height wide).
    const qsizetype pieces = qsizetype(figure.digits.size());
    for (const InkPiece& digit : figure.digits) {
        if (digit.width() <= 1.0 * height)
            continue;
        const qsizetype held = digitCount - (pieces - 1);
        if (digit.bottom > figure.base + 0.1 * height ||
            (held >= 2 && digit.width() > 0.8 * height * double(held)))
            return lostSeparator;
    }
    int place = noSeparator, found = 0;
    bool certain = true;
    for (std::size_t i = 1; i < figure.digits.size(); ++i) {
        const InkPiece& before = figure.digits[i - 1];
        const InkPiece& after = figure.digits[i];
        int marks = 0;
        for (const InkPiece& mark : figure.marks)
            if (mark.centerX() > before.centerX() && mark.centerX() < after.centerX()) {
                ++marks;
                certain = certain && mark.left > before.right && mark.right < after.left;
            }
        if (marks > 0 || after.left - before.right > 0.42 * height) {
            ++found;
            certain = certain && marks == 1;
            place = int(i);
        }
    }
    if (found == 0)
        return noSeparator;
    return found == 1 && certain && qsizetype(figure.digits.size()) == digitCount ? place
                                                                                  : lostSeparator;
}

// Characters the engine reads for digits when no language model tells it a figure stands
// there.
QString asDigit(const QString& text) {
    if (text == u"O" || text == u"o")
        return QStringLiteral("0");
    if (text == u"l" || text == u"I")
        return QStringLiteral("1");
    return text;
}

// The text of one word with its figures mended or marked.
QString correctedWord(const QList<Word>& words, qsizetype index, DigitBand band, double height,
                      const QImage& ink) {
    const Word& word = words[index];
    const QList<Glyph>& glyphs = word.glyphs;
    const bool unitFollows = index + 1 < words.size() && isUnit(joined(words[index + 1].glyphs));
    const bool afterFigure =
        index > 0 && !words[index - 1].glyphs.isEmpty() && words[index - 1].glyphs.back().isDigit();

    // A word of one character after a figure: a "g" on its own ("1,96 9").
    if (glyphs.size() == 1 && afterFigure && isMisreadG(glyphs[0], band, height))
        return QStringLiteral("g");

    QList<Glyph> mended = glyphs;
    // Letters for digits in a word that is otherwise a figure and its unit ("Og", "l,lg").
    {
        qsizetype end = 0;
        bool letters = false;
        while (end < mended.size() && (mended[end].isDigit() || isSeparator(mended[end]) ||
                                       asDigit(mended[end].text) != mended[end].text)) {
            letters = letters || (!mended[end].isDigit() && !isSeparator(mended[end]));
            ++end;
        }
        const QString rest = joined(mended.mid(end));
        if (letters && end > 0 && !isSeparator(mended[0]) &&
            ((rest.isEmpty() && unitFollows) || isUnit(rest)))
            for (qsizetype i = 0; i < end; ++i)
                mended[i].text = asDigit(mended[i].text);
    }

    // The figure: the first run of digits and separators. The engine's boxes of single
    // characters reach too far to the right, but their left edges hold: the figure's ink
    // lies between its first character's left edge and the next character's.
    qsizetype first = 0;
    while (first < mended.size() && !mended[first].isDigit())
        ++first;
    if (first == mended.size())
        return joined(mended);
    qsizetype last = first;
    bool separated = false;
    while (last + 1 < mended.size() &&
           (mended[last + 1].isDigit() || isSeparator(mended[last + 1]))) {
        separated = separated || isSeparator(mended[last + 1]);
        ++last;
    }
    const int left = first == 0 ? word.left : int(mended[first].left - 0.1 * height);
    const int right = last + 1 < mended.size() ? mended[last + 1].left - 1 : word.right;

    // A final "g" read as a digit or "q" right after the figure: its ink hangs below the
    // base line.
    bool unitRead = false;
    if (last + 1 == mended.size() && last > first && !unitFollows && height > 0) {
        const Glyph& final = mended[last];
        if (final.text == u"9" || final.text == u"8" || final.text == u"2") {
            const FigureInk whole = figureInk(ink, mended, first, last - 1, left, right, height);
            const bool hangs =
                !whole.tails.empty() && whole.tails.back().left >= final.left - 0.3 * height &&
                (whole.digits.empty() || whole.tails.back().left > whole.digits.back().left);
            if (hangs || isMisreadG(final, band, height)) {
                mended[last].text = QStringLiteral("g");
                unitRead = true;
                --last;
            }
        }
    } else if (last + 1 < mended.size() && mended[last + 1].text == u"q" &&
               last + 2 == mended.size()) {
        mended[last + 1].text = QStringLiteral("g");
    }

    int separator = noSeparator;
    if (last > first && !separated) {
        const QString digits = joined(mended.mid(first, last - first + 1));
        QString unit = joined(mended.mid(last + 1));
        if (unit.isEmpty() && unitFollows)
            unit = QStringLiteral("g");
        const bool basis = digits == u"100" && (unit.toLower() == u"g" || unit.toLower() == u"ml");
        if (!basis && height > 0) {
            const int end = last + 1 < mended.size() ? mended[last + 1].left - 1 : right;
            separator = separatorInInk(figureInk(ink, mended, first, last, left, end, height),
                                       height, last - first + 1);
        }
        // "0,5" never reads "05".
        if (separator == noSeparator && digits.startsWith(u'0'))
            separator = lostSeparator;
    }

    QString text;
    for (qsizetype i = 0; i < mended.size(); ++i) {
        const Glyph& g = mended[i];
        // Letters run into a figure ("je100g") are set apart from it, and so is a unit that
        // was read as a digit.
        if (i > 0 && g.isDigit() && mended[i - 1].text.size() == 1 &&
            mended[i - 1].text[0].isLetter())
            text += QLatin1Char(' ');
        if (i == first && separator == lostSeparator)
            text += QLatin1Char('~');
        if (separator > 0 && i == first + separator)
            text += QLatin1Char(',');
        if (unitRead && i + 1 == mended.size())
            text += QLatin1Char(' ');
        text += g.text;
    }
    return text;
}

} // namespace

double digitHeight(const QList<QList<Word>>& lines) {
    std::vector<double> heights;
    for (const QList<Word>& line : lines)
        for (const Word& word : line)
            for (const Glyph& g : word.glyphs)
                if (g.isDigit())
                    heights.push_back(g.bottom - g.top);
    return heights.size() < 3 ? 0 : median(heights);
}

QString correctedLine(const QList<Word>& words, double height, const QImage& ink) {
    const DigitBand band = digitBand(words);
    QStringList texts;
    for (qsizetype w = 0; w < words.size(); ++w) {
        QString text = correctedWord(words, w, band, height, ink);
        // "ml" read as "mi" after a figure.
        if (text == u"mi" && !texts.isEmpty() && !texts.last().isEmpty() &&
            texts.last().back().isDigit())
            text = QStringLiteral("ml");
        texts.append(text);
    }
    return texts.join(QLatin1Char(' ')).simplified();
}

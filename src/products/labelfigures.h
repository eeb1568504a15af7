#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Figures in the text the engine read from a nutrition table, mended or marked with the help
// of the characters' geometry and the ink of the photo. Without a language model the engine
// confuses a few things in such tables:
// - the unit "g" is read as the digit "9" or "8" or as the letter "q" ("6,8 g" → "6,89");
// - the digit "0" is read as the letter "O" ("Og");
// - a decimal comma or point is dropped ("8,4 g" → "84g"), which would give a figure ten or
//   a hundred times too large.

// One recognised character and its box in pixels of the image the engine read (y down).
struct Glyph {
    QString text;
    int left = 0, top = 0, right = 0, bottom = 0;

    bool isDigit() const { return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9'; }
};

// One recognised word: its characters and its box (the engine's character boxes are close
// vertically but often overlap horizontally; the word's box is reliable).
struct Word {
    QList<Glyph> glyphs;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The typical height of a digit on the page, from the digits' boxes; 0 when fewer than three
// digits were read.
double digitHeight(const QList<QList<Word>>& lines);

// The text of one line, its figures mended where the geometry is certain. A figure that lost
// its decimal separator gets it back where the separator's ink stands clearly between two of
// its digits ("7.4" read "74" becomes "7,4"). Where the ink shows a separator less clearly (a
// gap too wide between two digits, digits run together) or the figure starts with a zero, it
// stays a figure with its unit but is marked unreadable by a leading "~", so that its row
// keeps its number of columns and the parser takes no value from it. `ink` is the grey image
// the engine read (dark text on a light ground).
QString correctedLine(const QList<Word>& words, double digitHeight, const QImage& ink);

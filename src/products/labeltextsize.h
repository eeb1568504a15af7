#pragma once

#include <QImage>

// The size of the text in a photographed table, measured on its ink: the letters and digits
// keep their height when the photo is turned, unlike the boxes of whole text lines, which
// grow by their width times the slant.

// The typical height of a text line in `grey` (dark ink on a light ground), in pixels, from
// the ascender to the descender; 0 when no letter-sized ink was found.
double textLineHeight(const QImage& grey);

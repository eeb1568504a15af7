#pragma once

#include <QImage>

// The slant of a photographed table, found from its text rows and ruled lines alike (the text
// engine's own analysis finds none in some ruled tables). Works on grey images with dark ink
// on a light ground (normalisedGrey).

// The clockwise turn, in degrees (up to 5 either way), that levels the rows of `grey`.
double levellingTurn(const QImage& grey);

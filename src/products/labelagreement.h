#pragma once

#include "nutritionlabel.h"

#include <QList>
#include <QStringList>

// What several readings of one photo (the lines each reading recognised) agree on.
//
// The layout (basis and columns) is the one most readings found; a reading that lost the
// basis line, or the portion column's heading, is read in that layout as well. A value is
// taken when at least two readings found it and more readings found it than any other figure
// for the same row: the engine's slips (a lost comma, one digit for another) rarely repeat at
// another text size.
struct LabelAgreement {
    NutritionLabel label;
    // Every reading found the same layout and the same values (or no text at all): a further
    // reading could add nothing, since a value needs two readings.
    bool unanimous = false;
};

LabelAgreement agreedLabel(const QList<QStringList>& readings);

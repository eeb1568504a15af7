#pragma once

#include "backup.h"
#include "dates.h"
#include "shopping.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

// The shopping list of a range of days: one line per ingredient name and unit, with the
// amounts of all planned entries in the range added up, sorted by name; `incomplete` counts
// the planned entries whose ingredients are not fully known.
struct ShoppingList {
    QList<ShoppingIngredient> items;
    int incomplete = 0;

    bool operator==(const ShoppingList&) const = default;
};

// The week starting on the day of `date` in the diary calendar of `zone`, nothing ticked.
ShoppingSelection shoppingSelectionFrom(const QDateTime& date,
                                        const QTimeZone& zone = Dates::deviceZone());

// True when `line` was ticked at the amount it has now (up to a relative 10^-12); a line
// whose amount changed since the tick counts as open.
bool isChecked(const ShoppingSelection& selection, const ShoppingIngredient& line);

// The shopping list of the planned (not eaten) entries of `backup` dated from
// `selection.start` to `selection.end`, both included. `selection` must be valid.
ShoppingList shoppingItems(const Backup& backup, const ShoppingSelection& selection);

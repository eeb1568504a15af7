#pragma once

#include "dates.h"
#include "enums.h"

#include <QMap>
#include <QString>
#include <optional>

// The text naming a unit in shopping ids, labels and sorting: "g", "ml", or "g/ml" when the
// unit is not known.
QString unitKey(const std::optional<FoodUnit>& unit);

// One ingredient to buy, in g or ml (or either, when `unit` is absent).
struct ShoppingIngredient {
    QString name;
    double amount = 0;
    std::optional<FoodUnit> unit;

    // The name with white space runs collapsed to single blanks and trimmed.
    QString displayName() const;
    // Unit key, ":", then the display name lower-cased (German rules) in NFC form.
    // Lines with the same id are the same thing to buy.
    QString id() const;
    // The amount with two decimals at most and the unit key ("< 0,01" below 0.01).
    QString amountLabel() const;

    bool operator==(const ShoppingIngredient&) const = default;
};

// The stored state of the shopping list: the range of days and the ticked lines, each with
// the amount the line had when it was ticked.
struct ShoppingSelection {
    DayKey start;
    DayKey end;
    QMap<QString, double> checked;

    // Both days are valid day keys, start is not after end, every ticked amount is finite and
    // above 0.
    bool isValid() const;

    bool operator==(const ShoppingSelection&) const = default;
};

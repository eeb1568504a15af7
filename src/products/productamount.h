#pragma once

#include "nutrients.h"

#include <QString>
#include <optional>

// A packaged product and the amount of it that was eaten or goes into a recipe, as the product
// form hands it over. `kcal` and `nutrition` (grams) are per 100 g or 100 ml; the owner scales
// them to `amount`.
struct ProductAmount {
    QString name;   // trimmed, never empty
    double kcal = 0;   // 0 to 1000 per 100 g or ml
    double amount = 0; // 0.1 to 100000, in `unit`
    QString unit;      // "g" or "ml"
    QString source;    // "Open Food Facts", "Verpackung" or "Manuell"
    std::optional<NutrientMap> nutrition; // absent when no nutrient was entered

    bool operator==(const ProductAmount&) const = default;
};

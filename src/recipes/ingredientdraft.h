#pragma once

#include "enums.h"
#include "nutrients.h"
#include "recipe.h"

#include <QMap>
#include <QString>
#include <optional>

// One ingredient of the recipe editor as typed: the amount in g or ml and kcal per 100 g or
// ml as texts, the nutrient inputs in grams per 100 g or ml. `id` tells the rows on screen
// apart and is never stored.
struct IngredientDraft {
    QString id;
    QString name;
    QString amount;
    QString kcal;
    std::optional<FoodUnit> unit = FoodUnit::g; // absent: "g/ml (offen)"
    QMap<Nutrient::Case, QString> nutrients;

    // A fresh row with empty texts, unit g and no nutrient inputs.
    static IngredientDraft empty();
    // A fresh row holding `ingredient`'s values as input texts.
    static IngredientDraft from(const Ingredient& ingredient);

    // The ingredient the texts stand for: a name, 0.1 ≤ amount ≤ 100000, 0 ≤ kcal ≤ 1000 and
    // nutrient inputs that read; absent otherwise.
    std::optional<Ingredient> ingredient() const;
    // Nothing typed at all: every text exactly empty (blanks count as typed).
    bool isBlank() const;

    bool operator==(const IngredientDraft&) const = default;
};

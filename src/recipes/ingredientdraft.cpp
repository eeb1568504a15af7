/*
 * Converts one ingredient between its stored values and the texts of an editor row. from() writes
 * the numbers as input texts, and ingredient() reads them back, giving a result only when the
 * name, both numbers and the nutrient inputs all pass.
 */
#include "ingredientdraft.h"

#include "ids.h"
#include "numbers.h"

#include <cmath>

namespace {

// The typed number when it lies within [minimum, maximum].
std::optional<double> numberWithin(QStringView text, double minimum, double maximum) {
    const std::optional<double> value = readNumber(text);
    // The finite check is needed for NaN, which would slip through both range comparisons because
    // each comes out false.
    if (!value || !std::isfinite(*value) || *value < minimum || *value > maximum)
        return std::nullopt;
    return value;
}

} // namespace

IngredientDraft IngredientDraft::empty() {
    IngredientDraft draft;
    draft.id = newId();
    return draft;
}

IngredientDraft IngredientDraft::from(const Ingredient& ingredient) {
    IngredientDraft draft;
    draft.id = newId();
    draft.name = ingredient.name;
    draft.amount = inputNumber(ingredient.amount);
    draft.kcal = inputNumber(ingredient.kcal);
    draft.unit = ingredient.unit;
    draft.nutrients = Nutrient::inputs(ingredient.nutrition);
    return draft;
}

std::optional<Ingredient> IngredientDraft::ingredient() const {
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return std::nullopt;
    const std::optional<double> grams = numberWithin(amount, 0.1, 100000);
    const std::optional<double> energy = numberWithin(kcal, 0, 1000);
    const std::optional<NutrientMap> nutrition = Nutrient::parse(nutrients);
    if (!grams || !energy || !nutrition)
        return std::nullopt;
    Ingredient result;
    result.name = trimmedName;
    result.amount = *grams;
    result.kcal = *energy;
    // With no nutrient given, the ingredient's nutrition is left unset instead of holding an empty
    // table.
    if (!nutrition->isEmpty())
        result.nutrition = nutrition;
    result.unit = unit;
    return result;
}

// The unit is not looked at: a row where only the unit was changed still counts as blank.
bool IngredientDraft::isBlank() const {
    if (!name.isEmpty() || !amount.isEmpty() || !kcal.isEmpty())
        return false;
    for (const QString& text : nutrients)
        if (!text.isEmpty())
            return false;
    return true;
}

/*
 * Derives portion and shopping figures from ingredient amounts; servings must not be zero, since
 * each method divides by it.
 */
#include "recipe.h"

double Recipe::perServing() const {
    double sum = 0;
    // 250 g at 80 kcal per 100 g adds 200, which 4 servings share as 50 each.
    for (const Ingredient& ingredient : ingredients)
        sum += ingredient.kcal * ingredient.amount / 100;
    return sum / servings;
}

std::optional<NutrientMap> Recipe::nutritionPerServing() const {
    QList<std::optional<NutrientMap>> tables;
    tables.reserve(ingredients.size());
    for (const Ingredient& ingredient : ingredients)
        tables.append(Nutrient::scaled(ingredient.nutrition, ingredient.amount / 100));
    // Sums the tables already scaled to the amounts used, then shares the total among the
    // servings.
    return Nutrient::scaled(Nutrient::total(tables, true), 1 / servings);
}

QList<ShoppingIngredient> Recipe::shoppingIngredients(double portions) const {
    QList<ShoppingIngredient> lines;
    lines.reserve(ingredients.size());
    // 6 portions of a recipe for 4 give 1.5 times each amount.
    const double factor = portions / servings;
    for (const Ingredient& ingredient : ingredients)
        lines.append({ingredient.name, factor * ingredient.amount, ingredient.unit});
    return lines;
}

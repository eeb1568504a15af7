/*
 * Copies a diary entry to another day at a new amount. One factor, new amount over base amount,
 * scales energy, nutrients and shopping lines alike, and the finished copy is checked as a whole
 * before it is handed out.
 */
#include "repetition.h"

#include "basequantity.h"
#include "ids.h"
#include "numbers.h"

std::optional<QList<ShoppingIngredient>> recipeIngredientsForShopping(const MealEntry& entry,
                                                                      const Recipe* recipe) {
    if (entry.shoppingIngredients)
        return entry.shoppingIngredients;
    if (!recipe)
        return std::nullopt;
    const std::optional<MealQuantity> base = baseQuantity(entry);
    if (!base || base->unit != MealQuantity::Unit::portions)
        return std::nullopt;
    return recipe->shoppingIngredients(base->amount);
}

std::optional<MealEntry> repeated(const MealEntry& entry, const DayKey& day, double amount,
                                  bool eaten, const Recipe* recipe) {
    const std::optional<MealQuantity> base = baseQuantity(entry);
    // Without a base quantity the amount is a percentage of the entry.
    double maximum = 10000;
    if (base)
        maximum = base->unit == MealQuantity::Unit::portions ? 100 : 100000;
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(amount >= 0.1 && amount <= maximum))
        return std::nullopt;
    // From 2 portions to 3 the factor is 1.5, so 600 kcal become 900; without a base, an amount of
    // 150 gives the same factor.
    const double factor = amount / (base ? base->amount : 100);

    MealEntry result = entry;
    result.id = newId();
    result.date = day;
    result.eaten = eaten;
    result.kcal = factor * entry.kcal;
    result.nutrition = Nutrient::scaled(entry.nutrition, factor);
    result.quantity = base ? std::optional(MealQuantity{amount, base->unit}) : std::nullopt;
    // Read from the original entry, at its base amount, because the loop below applies the factor;
    // starting from scaled values would count it twice.
    result.shoppingIngredients = recipeIngredientsForShopping(entry, recipe);
    if (result.shoppingIngredients)
        for (ShoppingIngredient& line : *result.shoppingIngredients)
            line.amount = line.amount * factor;
    if (factor != 1)
        result.detail = result.quantity ? result.quantity->detail()
                                        : number(amount, 2) + QStringLiteral(" % der Vorlage");

    if (!result.hasValidAmounts())
        return std::nullopt;
    return result;
}

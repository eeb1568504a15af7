#pragma once

#include "dates.h"
#include "mealentry.h"
#include "recipe.h"
#include "shopping.h"

#include <QList>
#include <optional>

// What an entry made from a recipe puts on the shopping list: its stored shopping
// ingredients when it has them (even an empty list); otherwise, given its recipe and a base
// quantity in portions, the recipe's ingredients for that many portions; otherwise nothing.
// `recipe` is the recipe whose id is the entry's recipeId, or null when there is none.
std::optional<QList<ShoppingIngredient>> recipeIngredientsForShopping(const MealEntry& entry,
                                                                      const Recipe* recipe);

// A new entry for `day` made from `entry` with a new amount: energy, nutrients and shopping
// ingredients scaled by amount ÷ base amount, a fresh id, the given eaten state. The amount is
// in the unit of the entry's base quantity (0.1 to 100 portions, 0.1 to 100000 g or ml), or a
// percentage of the entry (0.1 to 10000) when it has none. Nothing when the amount or the
// result lies outside the data limits. `recipe` as for recipeIngredientsForShopping.
std::optional<MealEntry> repeated(const MealEntry& entry, const DayKey& day, double amount,
                                  bool eaten, const Recipe* recipe);

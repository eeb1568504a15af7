#pragma once

#include "ingredientdraft.h"
#include "recipe.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The recipe editor's input as typed: name, portions, minutes, category, preparation steps
// and the ingredient rows in screen order. recipe() reads it into the recipe it stands for.
struct RecipeDraft {
    QString name;
    QString servings;
    QString time;
    QString tag;
    QString steps;
    QList<IngredientDraft> ingredients;

    // Longest recipe name, in user-perceived characters.
    static constexpr qsizetype nameLength = 100;

    // A new recipe: no name, 1 portion, 15 minutes, "Mittagessen" and one empty ingredient.
    static RecipeDraft forNewRecipe();
    // The values of `recipe`, one ingredient row per ingredient.
    static RecipeDraft from(const Recipe& recipe);

    // The recipe the input stands for, or absent when anything is invalid: a name of 1 to 100
    // user-perceived characters after trimming, at least one ingredient and every one valid,
    // 0.1 ≤ portions ≤ 1000 and 0 ≤ minutes ≤ 3000. Id, image and sample flag come from
    // `edited`; a new recipe gets a fresh id at each call.
    std::optional<Recipe> recipe(const std::optional<Recipe>& edited) const;

    // Adds `ingredient` at the end after dropping every row the user has not typed into.
    void take(IngredientDraft ingredient);

    // The number of user-perceived characters (grapheme clusters) of `text`.
    static qsizetype characterCount(QStringView text);

    bool operator==(const RecipeDraft&) const = default;
};

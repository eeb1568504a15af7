#pragma once

#include "enums.h"
#include "nutrients.h"
#include "shopping.h"

#include <QList>
#include <QString>
#include <optional>

// One ingredient of a recipe: the amount used (g or ml), energy and nutrients per 100 g or ml.
struct Ingredient {
    QString name;
    double amount = 0;
    double kcal = 0;
    std::optional<NutrientMap> nutrition;
    std::optional<FoodUnit> unit;

    bool operator==(const Ingredient&) const = default;
};

// A recipe whose ingredient amounts make `servings` portions; `time` in minutes.
struct Recipe {
    QString id;
    QString name;
    QString tag;
    double time = 0;
    double servings = 1;
    QList<Ingredient> ingredients;
    std::optional<QString> steps;
    std::optional<QString> image;
    std::optional<bool> example;

    // kcal per portion.
    double perServing() const;
    // Grams of each nutrient per portion, for the nutrients every ingredient states.
    std::optional<NutrientMap> nutritionPerServing() const;
    // What to buy for `portions` portions, one line per ingredient.
    QList<ShoppingIngredient> shoppingIngredients(double portions) const;

    bool operator==(const Recipe&) const = default;
};

#pragma once

#include "dates.h"
#include "enums.h"
#include "nutrients.h"
#include "shopping.h"

#include <QList>
#include <QString>
#include <optional>

// An amount in machine-readable form: grams, millilitres or recipe portions.
struct MealQuantity {
    enum class Unit : std::uint8_t { g, ml, portions };

    double amount = 0;
    Unit unit = Unit::g;

    // The amount as shown: "250 g", "1 Portion", "1,5 Portionen".
    QString detail() const;
    // 0.1 to 100 portions, 0.1 to 100000 g or ml.
    bool isWithinLimits() const;
    // The title of the amount input for a unit: "Menge in g", "Menge in ml", "Portionen".
    static QString inputLabel(Unit unit);
    // Reads the amount back from a detail text written by older versions ("1.250,5 ml").
    static std::optional<MealQuantity> fromLegacyDetail(QStringView detail);

    bool operator==(const MealQuantity&) const = default;
};

template <> struct EnumTraits<MealQuantity::Unit> {
    static constexpr std::array<std::u16string_view, 3> raw{u"g", u"ml", u"portions"};
};

// One planned or eaten meal on one day; kcal and nutrients are for the whole entry.
struct MealEntry {
    QString id;
    DayKey date;
    Meal meal = Meal::breakfast;
    QString name;
    double kcal = 0;
    QString detail;
    bool eaten = false;
    std::optional<QString> image;
    std::optional<QString> recipeId;
    std::optional<QString> source;
    std::optional<NutrientMap> nutrition;
    std::optional<MealQuantity> quantity;
    std::optional<QList<ShoppingIngredient>> shoppingIngredients;

    // kcal 0 to 10^6, nutrients 0 to 10^9 g, the quantity within its limits and every
    // shopping amount finite and above 0.
    bool hasValidAmounts() const;

    bool operator==(const MealEntry&) const = default;
};

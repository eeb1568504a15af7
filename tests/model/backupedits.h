#pragma once

#include "backup.h"

#include <QString>
#include <cmath>
#include <limits>

// Edits of a small data set of the kinds the app makes (add, edit, delete and tick entries;
// recipes; the weight log; the profile; the shopping list), some of them breaking a rule.
// `pick(n)` chooses a number from 0 to n - 1, from a seeded generator or from fuzzer input.
namespace BackupEdits {

inline MealEntry entry(const QString& id, const QString& date) {
    MealEntry e;
    e.id = id;
    e.date = date;
    e.name = QStringLiteral("Müsli \"groß\"");
    e.kcal = 350.5;
    e.detail = QStringLiteral("1 Portion");
    e.nutrition = NutrientMap{{Nutrient::protein, 12.25}, {Nutrient::fat, 3}};
    e.quantity = MealQuantity{1, MealQuantity::Unit::portions};
    return e;
}

inline Recipe recipe(const QString& id) {
    Recipe r;
    r.id = id;
    r.name = QStringLiteral("Brot");
    r.tag = QStringLiteral("Backen");
    r.time = 60;
    r.servings = 10;
    r.ingredients = {
        {QStringLiteral("Mehl"), 500, 350, NutrientMap{{Nutrient::protein, 10}}, FoodUnit::g}};
    return r;
}

// A valid data set of a few records in every list.
inline Backup small() {
    Backup b = Backup::empty();
    for (int i = 0; i < 3; ++i)
        b.recipes.append(recipe(QStringLiteral("R%1").arg(i)));
    for (int i = 0; i < 12; ++i)
        b.entries.append(
            entry(QStringLiteral("E%1").arg(i),
                  QStringLiteral("2024-03-%1").arg(1 + i / 3, 2, 10, QLatin1Char('0'))));
    for (int i = 0; i < 4; ++i)
        b.weightLog->append({QStringLiteral("2024-02-%1").arg(10 + i), 70.5 + i});
    b.profile.name = QStringLiteral("Anna");
    b.profile.weight = QStringLiteral("70,5");
    b.shoppingList = ShoppingSelection{QStringLiteral("2024-03-01"),
                                       QStringLiteral("2024-03-07"),
                                       {{QStringLiteral("g:mehl"), 50}}};
    return b;
}

template <typename Pick> QString pickDay(Pick& pick) {
    // Mostly days already used, sometimes one that does not exist.
    static const char* const days[] = {"2024-03-01", "2024-03-02", "2024-03-05", "2024-02-10",
                                       "2024-02-11", "2024-02-29", "2024-02-30", "2011-12-30"};
    return QString::fromLatin1(days[pick(8)]);
}

template <typename Pick> double pickAmount(Pick& pick) {
    static const double amounts[] = {
        0, -0.0, 1, 250.75, 1e-7, 0.1, 70, 1e6, 1e12, -5, std::numeric_limits<double>::quiet_NaN()};
    return amounts[pick(11)];
}

template <typename Pick> QString pickId(Pick& pick, const QString& prefix, qsizetype count) {
    // A new id, or now and then one that may be taken.
    return pick(4) == 0 ? prefix + QString::number(pick(int(count) + 1))
                        : prefix + QStringLiteral("n") + QString::number(pick(1000000));
}

// One random edit of `b`.
template <typename Pick> void edit(Backup& b, Pick& pick) {
    const qsizetype entries = b.entries.size();
    switch (pick(16)) {
    case 0: // tick
    case 1:
        if (entries > 0)
            b.entries[pick(int(entries))].eaten ^= true;
        break;
    case 2: // add an entry
        b.entries.append(entry(pickId(pick, QStringLiteral("E"), entries), pickDay(pick)));
        break;
    case 3: // edit an entry's amounts
        if (entries > 0) {
            MealEntry& e = b.entries[pick(int(entries))];
            e.kcal = pickAmount(pick);
            if (pick(3) == 0)
                e.nutrition = std::nullopt;
            else if (pick(2) == 0)
                e.nutrition = NutrientMap{{Nutrient::sugars, pickAmount(pick)}};
            if (pick(3) == 0)
                e.quantity = MealQuantity{pickAmount(pick), MealQuantity::Unit::g};
            if (pick(3) == 0)
                e.shoppingIngredients = QList<ShoppingIngredient>{
                    {QStringLiteral("Milch"), pickAmount(pick), FoodUnit::ml}};
        }
        break;
    case 4: // edit an entry's texts and day
        if (entries > 0) {
            MealEntry& e = b.entries[pick(int(entries))];
            e.name = pick(2) ? QStringLiteral("Käse\n\t\\ 🧀") : QString();
            e.date = pickDay(pick);
            e.image = pick(2) ? std::optional<QString>(QStringLiteral("a.jpg")) : std::nullopt;
            e.meal = Meal(pick(4));
            if (pick(4) == 0)
                e.id = pickId(pick, QStringLiteral("E"), entries);
        }
        break;
    case 5: // delete one entry
        if (entries > 0)
            b.entries.removeAt(pick(int(entries)));
        break;
    case 6: { // delete a day's entries
        const QString day = pickDay(pick);
        b.entries.removeIf([&](const MealEntry& e) { return e.date == day; });
        break;
    }
    case 7: // move an entry
        if (entries > 1)
            b.entries.move(pick(int(entries)), pick(int(entries)));
        break;
    case 8: // add a recipe
        b.recipes.append(recipe(pickId(pick, QStringLiteral("R"), b.recipes.size())));
        break;
    case 9: // edit or break a recipe
        if (!b.recipes.isEmpty()) {
            Recipe& r = b.recipes[pick(int(b.recipes.size()))];
            r.servings = pickAmount(pick);
            if (pick(4) == 0)
                r.ingredients.clear();
            else
                r.ingredients.append(
                    {QStringLiteral("Salz"), pickAmount(pick), 0, std::nullopt, std::nullopt});
            r.steps = pick(2) ? std::optional<QString>(QStringLiteral("Kneten.")) : std::nullopt;
        }
        break;
    case 10: // delete a recipe
        if (!b.recipes.isEmpty())
            b.recipes.removeAt(pick(int(b.recipes.size())));
        break;
    case 11: // weigh in
        if (!b.weightLog)
            b.weightLog = QList<Measurement>{};
        b.weightLog->append({pickDay(pick), pick(2) ? 60 + pick(30) : pickAmount(pick)});
        break;
    case 12: // drop a weighing, or the whole log
        if (b.weightLog && !b.weightLog->isEmpty() && pick(4) != 0)
            b.weightLog->removeAt(pick(int(b.weightLog->size())));
        else
            b.weightLog = std::nullopt;
        break;
    case 13: // the profile
        b.profile.goal = QString::number(pick(3000)) + (pick(2) ? QStringLiteral(",5") : QString());
        b.profile.sex = pick(2) ? QStringLiteral("female") : QStringLiteral("male");
        break;
    case 14: // the shopping list
        if (pick(4) == 0)
            b.shoppingList = std::nullopt;
        else
            b.shoppingList = ShoppingSelection{
                pickDay(pick), pickDay(pick), {{QStringLiteral("ml:milch"), pickAmount(pick)}}};
        break;
    case 15: // the version
        b.version = pick(8) == 0 ? 2 : 1;
        break;
    }
}

} // namespace BackupEdits

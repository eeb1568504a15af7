#include "shoppinglist.h"

#include "basequantity.h"
#include "numbers.h"
#include "repetition.h"

#include <QCollator>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// The recipes by id, indexed on the first look-up: entries that store their shopping
// ingredients (all entries made by this version) never need it.
class RecipeIndex {
public:
    explicit RecipeIndex(const QList<Recipe>& recipes) : m_recipes(recipes) {}

    const Recipe* find(const QString& id) {
        if (!m_built) {
            m_index.reserve(m_recipes.size());
            for (const Recipe& recipe : m_recipes)
                if (!m_index.contains(recipe.id)) // the first of equal ids, as everywhere else
                    m_index.insert(recipe.id, &recipe);
            m_built = true;
        }
        return m_index.value(id, nullptr);
    }

private:
    const QList<Recipe>& m_recipes;
    QHash<QString, const Recipe*> m_index;
    bool m_built = false;
};

// What a planned entry puts on the list: the ingredients of its recipe (stored with the entry
// or computed from the recipe), or for a product or typed entry the entry itself in g or ml.
// Nothing when they are not known.
std::optional<QList<ShoppingIngredient>> entryItems(const MealEntry& entry, RecipeIndex& recipes) {
    // The repetition's rule for recipe entries; the recipe is only looked up when the entry
    // does not store its ingredients.
    if (entry.shoppingIngredients)
        return recipeIngredientsForShopping(entry, nullptr);
    if (entry.recipeId)
        return recipeIngredientsForShopping(entry, recipes.find(*entry.recipeId));
    const std::optional<MealQuantity> base = baseQuantity(entry);
    if (!base || base->unit == MealQuantity::Unit::portions)
        return std::nullopt;
    const FoodUnit unit = base->unit == MealQuantity::Unit::ml ? FoodUnit::ml : FoodUnit::g;
    return QList<ShoppingIngredient>{{entry.name, base->amount, unit}};
}

// A line of the list with the text it is sorted by.
struct Line {
    ShoppingIngredient item;
    QString displayName;
};

} // namespace

ShoppingSelection shoppingSelectionFrom(const QDateTime& date, const QTimeZone& zone) {
    const QDateTime local = date.toTimeZone(zone);
    QDateTime last = local.addDays(6);
    if (!last.isValid())
        last = local;
    return {Dates::key(local, zone), Dates::key(last, zone), {}};
}

bool isChecked(const ShoppingSelection& selection, const ShoppingIngredient& line) {
    const auto tick = selection.checked.constFind(line.id());
    return tick != selection.checked.cend() && std::abs(*tick - line.amount) <= line.amount * 1e-12;
}

ShoppingList shoppingItems(const Backup& backup, const ShoppingSelection& selection) {
    RecipeIndex recipes(backup.recipes);
    QList<Line> lines;
    QHash<QString, qsizetype> lineById;
    int incomplete = 0;
    for (const MealEntry& entry : backup.entries) {
        if (entry.eaten || entry.date < selection.start || entry.date > selection.end)
            continue;
        const std::optional<QList<ShoppingIngredient>> items = entryItems(entry, recipes);
        if (!items || items->isEmpty()) {
            ++incomplete;
            continue;
        }
        bool unnamed = false;
        for (const ShoppingIngredient& item : *items) {
            QString displayName = item.displayName();
            if (displayName.isEmpty()) {
                unnamed = true;
                continue;
            }
            const QString id = item.id();
            if (const auto found = lineById.constFind(id); found != lineById.cend()) {
                lines[*found].item.amount += item.amount;
            } else {
                lineById.insert(id, lines.size());
                lines.append({item, std::move(displayName)});
            }
        }
        if (unnamed)
            ++incomplete;
    }

    // File-name order: case-insensitive, runs of digits by their value; ties by unit key.
    QCollator collator(germanLocale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
        const int byName = collator.compare(a.displayName, b.displayName);
        if (byName != 0)
            return byName < 0;
        return unitKey(a.item.unit) < unitKey(b.item.unit);
    });

    ShoppingList list;
    list.incomplete = incomplete;
    list.items.reserve(lines.size());
    for (Line& line : lines)
        list.items.append(std::move(line.item));
    return list;
}

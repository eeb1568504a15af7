// The rules every stored data set keeps, checked in a fixed order; the first broken rule
// refuses the whole data set with one message.

#include "backup.h"

#include <cmath>
#include <string_view>
#include <unordered_set>

namespace {

bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

bool isPositiveAmount(double amount) {
    return std::isfinite(amount) && amount > 0;
}

// A set of texts that refers to strings owned elsewhere; std::hash over the UTF-16 units is
// several times faster than qHash for the thousands of ids checked here.
class TextSet {
public:
    explicit TextSet(qsizetype expected = 0) { m_set.reserve(std::size_t(expected)); }
    // False when the text was in the set already.
    bool insert(const QString& text) { return m_set.insert(view(text)).second; }
    bool contains(const QString& text) const { return m_set.contains(view(text)); }

private:
    static std::u16string_view view(const QString& text) {
        return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
    }
    std::unordered_set<std::u16string_view> m_set;
};

template <typename T, typename Key> bool allDifferent(const QList<T>& items, Key key) {
    TextSet seen(items.size());
    for (const T& item : items)
        if (!seen.insert(key(item)))
            return false;
    return true;
}

bool isValidIngredient(const Ingredient& ingredient) {
    return within(ingredient.amount, 0.1, 100000) && within(ingredient.kcal, 0, 1000) &&
           Nutrient::isValid(ingredient.nutrition, 100);
}

bool isValidRecipe(const Recipe& recipe) {
    if (!within(recipe.servings, 0.1, 1000) || !within(recipe.time, 0, 3000) ||
        recipe.ingredients.isEmpty())
        return false;
    return std::all_of(recipe.ingredients.cbegin(), recipe.ingredients.cend(), isValidIngredient);
}

// Whether texts are valid day keys in the device's zone, looked up once per distinct text:
// thousands of entries share a few hundred days.
class DayKeyCheck {
public:
    bool operator()(const QString& text) {
        if (text == m_lastValid)
            return true;
        if (m_valid.contains(text))
            return remember(text);
        if (!Dates::date(text, m_zone))
            return false;
        m_valid.insert(text);
        return remember(text);
    }

private:
    bool remember(const QString& text) {
        m_lastValid = text;
        return true;
    }

    QTimeZone m_zone = Dates::deviceZone();
    TextSet m_valid;
    QString m_lastValid;
};

bool keepsEveryRule(const Backup& b) {
    if (b.version != 1 || b.recipes.size() > 1000 || b.entries.size() > 50000)
        return false;
    if (b.weightLog && b.weightLog->size() > 10000)
        return false;
    if (b.shoppingList && !b.shoppingList->isValid())
        return false;
    if (!allDifferent(b.recipes, [](const Recipe& r) -> const QString& { return r.id; }) ||
        !allDifferent(b.entries, [](const MealEntry& e) -> const QString& { return e.id; }))
        return false;
    const QList<Measurement> measurements = b.measurements();
    if (!allDifferent(measurements, [](const Measurement& m) -> const QString& { return m.date; }))
        return false;
    DayKeyCheck isDayKey;
    for (const Measurement& m : measurements)
        if (!isDayKey(m.date) || !within(m.weight, 10, 500))
            return false;
    for (const MealEntry& entry : b.entries)
        if (!isDayKey(entry.date) || !entry.hasValidAmounts())
            return false;
    return std::all_of(b.recipes.cbegin(), b.recipes.cend(), isValidRecipe);
}

} // namespace

bool ShoppingSelection::isValid() const {
    if (!Dates::date(start) || !Dates::date(end) || end < start)
        return false;
    return std::all_of(checked.cbegin(), checked.cend(), isPositiveAmount);
}

bool MealEntry::hasValidAmounts() const {
    if (!within(kcal, 0, 1000000) || !Nutrient::isValid(nutrition, 1000000000))
        return false;
    if (quantity && !quantity->isWithinLimits())
        return false;
    if (shoppingIngredients)
        for (const ShoppingIngredient& line : *shoppingIngredients)
            if (!isPositiveAmount(line.amount))
                return false;
    return true;
}

std::expected<Backup, AppError> Backup::validated() const {
    if (!keepsEveryRule(*this))
        return std::unexpected(
            AppError{QStringLiteral("Die Datei enthält ungültige Kostkladde-Daten.")});
    Backup result = *this;
    for (QString* text : {&result.profile.height, &result.profile.weight, &result.profile.age,
                          &result.profile.goal, &result.profile.targetWeight})
        text->replace(QLatin1Char(','), QLatin1Char('.'));
    return result;
}

// The rules every stored data set keeps, checked in a fixed order; the first broken rule
// refuses the whole data set with one message.

#include "backup.h"
#include "rules.h"

#include <cmath>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

bool isPositiveAmount(double amount) {
    return std::isfinite(amount) && amount > 0;
}

std::u16string_view view(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const {
        return std::hash<std::u16string_view>{}(text);
    }
};

// A set of texts owned elsewhere, with open addressing: checking tens of thousands of ids
// this way is several times faster than with qHash or node-based sets.
class TextSet {
public:
    explicit TextSet(qsizetype expected) {
        std::size_t size = 16;
        while (size < std::size_t(expected) * 2)
            size *= 2;
        m_slots.assign(size, nullptr);
    }
    // False when an equal text was in the set already.
    bool insert(const QString& text) {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = TextHash{}(view(text)) & mask;; i = (i + 1) & mask) {
            if (!m_slots[i]) {
                m_slots[i] = &text;
                return true;
            }
            if (*m_slots[i] == text)
                return false;
        }
    }

private:
    std::vector<const QString*> m_slots;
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

// The day keys found valid in one time zone, kept across checks on this thread: whether a key
// names a day of the calendar depends only on the zone, and a data set repeats the same few
// thousand days on every change.
struct ValidDays {
    QByteArray zone;
    std::unordered_set<std::u16string, TextHash, std::equal_to<>> days;
};
thread_local ValidDays validDays;

bool keepsEveryRule(const Backup& b) {
    if (!Rules::keepsLimits(b))
        return false;
    if (!allDifferent(b.recipes, [](const Recipe& r) -> const QString& { return r.id; }) ||
        !allDifferent(b.entries, [](const MealEntry& e) -> const QString& { return e.id; }))
        return false;
    const QList<Measurement> measurements = b.measurements();
    if (!allDifferent(measurements, [](const Measurement& m) -> const QString& { return m.date; }))
        return false;
    Rules::DayKeyCheck isDayKey;
    for (const Measurement& m : measurements)
        if (!Rules::isValidMeasurement(m, isDayKey))
            return false;
    for (const MealEntry& entry : b.entries)
        if (!Rules::isValidEntry(entry, isDayKey))
            return false;
    return std::all_of(b.recipes.cbegin(), b.recipes.cend(), Rules::isValidRecipe);
}

} // namespace

bool Rules::keepsLimits(const Backup& b) {
    if (b.version != 1 || b.recipes.size() > maxRecipes || b.entries.size() > maxEntries)
        return false;
    if (b.weightLog && b.weightLog->size() > maxMeasurements)
        return false;
    return !b.shoppingList || b.shoppingList->isValid();
}

bool Rules::isValidRecipe(const Recipe& recipe) {
    if (!within(recipe.servings, 0.1, 1000) || !within(recipe.time, 0, 3000) ||
        recipe.ingredients.isEmpty())
        return false;
    return std::all_of(recipe.ingredients.cbegin(), recipe.ingredients.cend(), isValidIngredient);
}

Rules::DayKeyCheck::DayKeyCheck() : m_zone(Dates::deviceZone()) {
    if (validDays.zone != m_zone.id() || validDays.days.size() > 100000) {
        validDays.zone = m_zone.id();
        validDays.days.clear();
    }
}

bool Rules::DayKeyCheck::operator()(const QString& text) {
    // No valid key is empty: before the first one, m_lastValid is the null text, which
    // QString finds equal to the empty text.
    if (!m_lastValid.isEmpty() && text == m_lastValid)
        return true;
    if (!validDays.days.contains(view(text))) {
        if (!Dates::date(text, m_zone))
            return false;
        validDays.days.emplace(view(text));
    }
    m_lastValid = text;
    return true;
}

bool Rules::isValidMeasurement(const Measurement& m, DayKeyCheck& isDayKey) {
    return isDayKey(m.date) && within(m.weight, 10, 500);
}

bool Rules::isValidEntry(const MealEntry& entry, DayKeyCheck& isDayKey) {
    return isDayKey(entry.date) && entry.hasValidAmounts();
}

void Rules::normalize(Profile& profile) {
    for (QString* text :
         {&profile.height, &profile.weight, &profile.age, &profile.goal, &profile.targetWeight})
        text->replace(QLatin1Char(','), QLatin1Char('.'));
}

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
    Rules::normalize(result.profile);
    return result;
}

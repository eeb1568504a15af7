/*
 * Turns a recipe into the editor's input texts and back. forNewRecipe() and from() fill a draft,
 * take() adds a row to it, and recipe() reads the texts again, giving a result only when the name,
 * the numbers and every row pass. characterCount() measures the name for that check in characters
 * as a reader sees them, not in code units.
 */
#include "recipedraft.h"

#include "ids.h"
#include "numbers.h"

#include <QTextBoundaryFinder>
#include <cmath>

namespace {

std::optional<double> numberWithin(QStringView text, double minimum, double maximum) {
    const std::optional<double> value = readNumber(text);
    if (!value || !std::isfinite(*value) || *value < minimum || *value > maximum)
        return std::nullopt;
    return value;
}

} // namespace

RecipeDraft RecipeDraft::forNewRecipe() {
    RecipeDraft draft;
    draft.servings = QStringLiteral("1");
    draft.time = QStringLiteral("15");
    draft.tag = QStringLiteral("Mittagessen");
    draft.ingredients = {IngredientDraft::empty()};
    return draft;
}

RecipeDraft RecipeDraft::from(const Recipe& recipe) {
    RecipeDraft draft;
    draft.name = recipe.name;
    draft.servings = inputNumber(recipe.servings);
    draft.time = inputNumber(recipe.time);
    draft.tag = recipe.tag;
    draft.steps = recipe.steps.value_or(QString());
    for (const Ingredient& ingredient : recipe.ingredients)
        draft.ingredients.append(IngredientDraft::from(ingredient));
    return draft;
}

qsizetype RecipeDraft::characterCount(QStringView text) {
    // Qt 6.4 pairs regional indicators (the halves of a flag) wrongly after an emoji: "👩🇩🇪"
    // comes out as three characters. So boundaries inside a run of regional indicators are
    // left to the rule itself: one character per two indicators, counted from the run start.
    const auto isRegionalIndicator = [text](qsizetype i) {
        // The subtraction is unsigned: a code point below U+1F1E6 wraps to a huge value, so one
        // comparison covers both ends of the range.
        return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() &&
               QChar::surrogateToUcs4(text[i], text[i + 1]) - 0x1F1E6u <= 0x1F1FF - 0x1F1E6;
    };
    qsizetype count = 0;
    QList<std::pair<qsizetype, qsizetype>> runs; // [start, end) of each run of indicators
    for (qsizetype i = 0; i < text.size();) {
        if (!isRegionalIndicator(i)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (isRegionalIndicator(i))
            i += 2;
        runs.append({start, i});
        // Two flags side by side are 8 code units, so 4 indicators, and (4 - 1) / 2 adds 1; the
        // boundary at the run's end is counted below, which makes 2.
        count += ((i - start) / 2 - 1) / 2; // boundaries inside the run, one after each pair
    }

    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    auto run = runs.cbegin();
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        while (run != runs.cend() && run->second <= end)
            ++run;
        // Boundaries strictly inside a run are skipped, those at its start or end count. In the
        // example above the run is [2, 6): 2 and 6 count, a boundary at 4 does not.
        if (run == runs.cend() || end <= run->first)
            ++count;
    }
    return count;
}

std::optional<Recipe> RecipeDraft::recipe(const std::optional<Recipe>& edited) const {
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || characterCount(trimmedName) > nameLength)
        return std::nullopt;
    if (ingredients.isEmpty())
        return std::nullopt;
    const std::optional<double> portions = numberWithin(servings, 0.1, 1000);
    const std::optional<double> minutes = numberWithin(time, 0, 3000);
    if (!portions || !minutes)
        return std::nullopt;

    Recipe result;
    for (const IngredientDraft& draft : ingredients) {
        std::optional<Ingredient> ingredient = draft.ingredient();
        // A single row that does not read, a blank one included, leaves the whole recipe absent.
        if (!ingredient)
            return std::nullopt;
        result.ingredients.append(std::move(*ingredient));
    }
    // An edited recipe keeps its id, and below its image and example, which from() does not carry
    // into the draft.
    result.id = edited ? edited->id : newId();
    result.name = trimmedName;
    result.tag = tag;
    result.time = *minutes;
    result.servings = *portions;
    result.steps = steps;
    if (edited) {
        result.image = edited->image;
        result.example = edited->example;
    }
    return result;
}

void RecipeDraft::take(IngredientDraft ingredient) {
    // Clears the untouched row that forNewRecipe() starts with, so the added ingredient does not
    // end up below an empty one that would make recipe() fail.
    ingredients.removeIf([](const IngredientDraft& draft) { return draft.isBlank(); });
    ingredients.append(std::move(ingredient));
}

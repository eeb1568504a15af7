/*
 * Holds the input for one new diary entry and turns it into a MealEntry, either from a chosen
 * recipe and portion count or from a product amount. Setters ignore an unchanged value; those that
 * affect the recipe result also call recompute(), which refreshes the preview of calories and
 * nutrients. Adding doesn't use that preview: addRecipe() looks up the recipe and parses the
 * portions again. Both kinds of entry end in add(), which emits finished() only after the diary
 * has accepted the entry.
 */
#include "addmealscreen.h"

#include "follow.h"
#include "ids.h"
#include "meals.h"
#include "numbers.h"
#include "nutrienttexts.h"

#include <algorithm>
#include <cmath>

AddMealScreen::AddMealScreen(QObject* parent) : QObject(parent) {}

void AddMealScreen::setDiary(Diary* diary) {
    const auto reload = [this](const DataChange& change) {
        if (!change.touches(DataChange::recipes))
            return;
        // The titles are announced before recompute() emits resultChanged(), which also notifies
        // recipeIndex, so a picker has the new list before it reads the position in it.
        Q_EMIT recipesChanged();
        recompute();
    };
    if (!follow(m_diary, diary, this, &Diary::dataChanged, reload))
        return;
    Q_EMIT diaryChanged();
    Q_EMIT recipesChanged();
    recompute();
}

void AddMealScreen::setDate(const QDateTime& date) {
    if (m_date == date)
        return;
    m_date = date;
    Q_EMIT inputChanged();
}

void AddMealScreen::setMeal(Meal meal) {
    if (m_meal == meal)
        return;
    m_meal = meal;
    Q_EMIT inputChanged();
}

void AddMealScreen::setMealIndex(int meal) {
    // An index out of range moves to the nearest meal, so the cast gets a listed position: with
    // four meals, -1 becomes 0 and 7 becomes 3.
    setMeal(Meal(std::clamp(meal, 0, int(allCases<Meal>().size()) - 1)));
}

// The id is stored unchecked; one that matches no recipe gives index 0 and no result.
void AddMealScreen::setRecipe(const QString& id) {
    if (m_recipe == id)
        return;
    m_recipe = id;
    Q_EMIT inputChanged();
    recompute();
}

void AddMealScreen::setUseProduct(bool on) {
    if (m_useProduct == on)
        return;
    // The mode is only stored: whether addRecipe() or addProduct() is called decides which entry
    // is made.
    m_useProduct = on;
    Q_EMIT inputChanged();
}

void AddMealScreen::setBarcodeText(const QString& code) {
    const std::optional<QString> next =
        code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    if (m_barcodeToLookup == next)
        return;
    m_barcodeToLookup = next;
    Q_EMIT barcodeToLookupChanged();
}

void AddMealScreen::setPortions(const QString& text) {
    if (m_portions == text)
        return;
    m_portions = text;
    Q_EMIT inputChanged();
    recompute();
}

void AddMealScreen::setEaten(bool on) {
    if (m_eaten == on)
        return;
    m_eaten = on;
    Q_EMIT inputChanged();
}

QStringList AddMealScreen::mealTitles() const {
    QStringList titles;
    for (Meal meal : allCases<Meal>())
        titles.append(mealTitle(meal));
    return titles;
}

QStringList AddMealScreen::recipeTitles() const {
    QStringList titles{QStringLiteral("Auswählen")};
    if (m_diary)
        for (const Recipe& recipe : m_diary->data().recipes)
            titles.append(recipe.name);
    return titles;
}

int AddMealScreen::recipeIndex() const {
    if (!m_diary || m_recipe.isEmpty())
        return 0;
    const QList<Recipe>& recipes = m_diary->data().recipes;
    const auto found = std::find_if(recipes.begin(), recipes.end(),
                                    [this](const Recipe& r) { return r.id == m_recipe; });
    // Position 0 belongs to "Auswählen", so the recipe at offset 2 is shown at 3. An id no longer
    // in the list falls back to 0.
    return found == recipes.end() ? 0 : int(found - recipes.begin()) + 1;
}

void AddMealScreen::chooseRecipe(int index) {
    if (index <= 0 || !m_diary || index > m_diary->data().recipes.size()) {
        setRecipe(QString());
        return;
    }
    setRecipe(m_diary->data().recipes[index - 1].id);
}

// The pointer leads into the diary's own list, so use it at once and don't keep it across a change
// of the recipes.
const Recipe* AddMealScreen::chosenRecipe() const {
    if (!m_diary || m_recipe.isEmpty())
        return nullptr;
    for (const Recipe& recipe : m_diary->data().recipes)
        if (recipe.id == m_recipe)
            return &recipe;
    return nullptr;
}

void AddMealScreen::recompute() {
    std::optional<Result> next;
    const Recipe* recipe = chosenRecipe();
    const std::optional<double> portions = portionCount(m_portions);
    if (recipe && portions)
        next = Result{*portions * recipe->perServing(),
                      Nutrient::scaled(recipe->nutritionPerServing(), *portions)};
    m_result = next;
    // Emitted even when the numbers stay the same, because recipeIndex depends on this signal too
    // and may have moved.
    Q_EMIT resultChanged();
}

QString AddMealScreen::kcalText() const {
    return m_result ? number(m_result->kcal, 0) + QStringLiteral(" kcal") : QString();
}

QVariantMap AddMealScreen::nutrientValues() const {
    QVariantMap values;
    // A recipe without nutrition gives an empty map although hasResult() is true.
    if (m_result && m_result->nutrition)
        m_result->nutrition->forEach(
            [&](QStringView name, double grams) { values.insert(name.toString(), grams); });
    return values;
}

QString AddMealScreen::takeBarcodeToLookup() {
    const QString code = barcodeText();
    // Cleared only after the copy is taken, so a second call returns "".
    setBarcodeText(QString());
    return code;
}

std::optional<double> AddMealScreen::portionCount(QStringView text) {
    const std::optional<double> x = readNumber(text);
    // NaN would pass both range comparisons, hence the isfinite() test. The bounds themselves are
    // accepted.
    if (!x || !std::isfinite(*x) || *x < 0.1 || *x > 100)
        return std::nullopt;
    return x;
}

MealEntry AddMealScreen::recipeEntry(const Recipe& recipe, double portions, const DayKey& day,
                                     Meal meal, bool eaten) {
    const MealQuantity quantity{portions, MealQuantity::Unit::portions};
    MealEntry entry;
    entry.id = newId();
    entry.date = day;
    entry.meal = meal;
    entry.name = recipe.name;
    entry.kcal = portions * recipe.perServing();
    entry.detail = quantity.detail();
    entry.eaten = eaten;
    entry.image = recipe.image;
    entry.recipeId = recipe.id;
    entry.nutrition = Nutrient::scaled(recipe.nutritionPerServing(), portions);
    entry.quantity = quantity;
    entry.shoppingIngredients = recipe.shoppingIngredients(portions);
    return entry;
}

MealEntry AddMealScreen::productEntry(const ProductAmount& product, const DayKey& day, Meal meal,
                                      bool eaten) {
    // Any unit other than "ml" counts as grams.
    const MealQuantity quantity{product.amount, product.unit == QStringLiteral("ml")
                                                    ? MealQuantity::Unit::ml
                                                    : MealQuantity::Unit::g};
    MealEntry entry;
    entry.id = newId();
    entry.date = day;
    entry.meal = meal;
    entry.name = product.name;
    // Product values are per 100 g or ml: 250 g at 60 kcal give 150 kcal, and the nutrients are
    // scaled by 2.5.
    entry.kcal = product.amount * product.kcal / 100;
    entry.detail = quantity.detail();
    entry.eaten = eaten;
    entry.source = product.source;
    entry.nutrition = Nutrient::scaled(product.nutrition, product.amount / 100);
    entry.quantity = quantity;
    return entry;
}

bool AddMealScreen::addRecipe() {
    const Recipe* recipe = chosenRecipe();
    const std::optional<double> portions = portionCount(m_portions);
    if (!recipe || !portions)
        return false;
    // The entry is built completely before add() changes the diary, so the recipe pointer isn't
    // needed afterwards.
    return add(recipeEntry(*recipe, *portions, Dates::key(m_date), m_meal, m_eaten));
}

bool AddMealScreen::addProduct(ProductFields* fields) {
    if (!fields)
        return false;
    const std::optional<ProductAmount> product = fields->product();
    return product && addProduct(*product);
}

bool AddMealScreen::addProduct(const ProductAmount& product) {
    return add(productEntry(product, Dates::key(m_date), m_meal, m_eaten));
}

bool AddMealScreen::add(const MealEntry& entry) {
    // The QPointer becomes null when the diary is destroyed, so this also covers a diary that has
    // gone.
    if (!m_diary)
        return false;
    // On failure the store keeps its data and shows its error; the sheet stays open.
    if (!m_diary->addEntries({entry}))
        return false;
    Q_EMIT finished();
    return true;
}

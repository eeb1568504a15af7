/*
 * Turns the texts typed for one recipe into a draft and, after each edit, into the recipe that
 * would be stored. An edit changes a copy of m_draft and passes it to update(), which takes it
 * over, refreshes the ingredient list and rebuilds m_recipe. start() picks a stored recipe or a
 * blank draft and runs again when the diary or the recipe id changes. save() writes the m_recipe
 * built last and emits finished() only after the diary has accepted the change.
 */
#include "recipeeditorscreen.h"

#include "ids.h"
#include "numbers.h"

#include <algorithm>

RecipeEditorScreen::RecipeEditorScreen(QObject* parent) : QObject(parent) {
    start();
}

void RecipeEditorScreen::setDiary(Diary* diary) {
    // start() throws unsaved input away, so setting the same diary again must end here.
    if (m_diary == diary)
        return;
    m_diary = diary;
    Q_EMIT diaryChanged();
    start();
}

void RecipeEditorScreen::setRecipeId(const QString& id) {
    if (m_recipeId == id)
        return;
    m_recipeId = id;
    start();
}

QString RecipeEditorScreen::title() const {
    return m_edited ? QStringLiteral("Rezept bearbeiten") : QStringLiteral("Neues Rezept");
}

// An id that the diary does not hold leaves m_edited empty, and the screen then behaves as for a
// new recipe.
void RecipeEditorScreen::start() {
    m_edited.reset();
    if (m_diary && !m_recipeId.isEmpty())
        for (const Recipe& recipe : m_diary->data().recipes)
            if (recipe.id == m_recipeId) {
                m_edited = recipe;
                break;
            }
    Q_EMIT recipeChanged();
    setFindingProduct(false);
    update(m_edited ? RecipeDraft::from(*m_edited) : RecipeDraft::forNewRecipe());
}

void RecipeEditorScreen::update(RecipeDraft next) {
    // Must be compared before m_draft is replaced. Only these five texts count for inputChanged();
    // ingredient edits are announced through m_ingredients and draftChanged().
    const bool inputDiffers = next.name != m_draft.name || next.servings != m_draft.servings ||
                              next.time != m_draft.time || next.tag != m_draft.tag ||
                              next.steps != m_draft.steps;
    m_draft = std::move(next);
    m_ingredients.setDrafts(m_draft.ingredients);
    if (inputDiffers)
        Q_EMIT inputChanged();
    // Rebuilt before draftChanged(), so that listeners read values of the new draft. While the
    // draft yields no recipe, the kcal text is empty and save() refuses.
    m_recipe = m_draft.recipe(m_edited);
    Q_EMIT draftChanged();
}

void RecipeEditorScreen::setText(QString RecipeDraft::*field, const QString& text) {
    RecipeDraft next = m_draft;
    next.*field = text;
    update(std::move(next));
}

void RecipeEditorScreen::setName(const QString& text) {
    setText(&RecipeDraft::name, text);
}

void RecipeEditorScreen::setServings(const QString& text) {
    setText(&RecipeDraft::servings, text);
}

void RecipeEditorScreen::setTime(const QString& text) {
    setText(&RecipeDraft::time, text);
}

void RecipeEditorScreen::setTag(const QString& text) {
    setText(&RecipeDraft::tag, text);
}

void RecipeEditorScreen::setSteps(const QString& text) {
    setText(&RecipeDraft::steps, text);
}

void RecipeEditorScreen::setFindingProduct(bool on) {
    if (m_findingProduct == on)
        return;
    m_findingProduct = on;
    Q_EMIT findingProductChanged();
}

QString RecipeEditorScreen::kcalPerServingText() const {
    return m_recipe ? number(m_recipe->perServing(), 0) + QStringLiteral(" kcal") : QString();
}

QVariantMap RecipeEditorScreen::nutrientValues() const {
    // The map stays empty both when there is no recipe yet and when the recipe has no nutrition
    // per serving.
    QVariantMap values;
    if (m_recipe)
        if (const std::optional<NutrientMap> perServing = m_recipe->nutritionPerServing())
            perServing->forEach(
                [&](QStringView name, double grams) { values.insert(name.toString(), grams); });
    return values;
}

// An id without a draft, such as that of a row just removed, changes nothing and emits nothing.
// The edit works on a copy, which leaves update() the old draft to compare with.
template <typename Edit> void RecipeEditorScreen::editIngredient(const QString& id, Edit edit) {
    RecipeDraft next = m_draft;
    const auto found = std::find_if(next.ingredients.begin(), next.ingredients.end(),
                                    [&id](const IngredientDraft& draft) { return draft.id == id; });
    if (found == next.ingredients.end())
        return;
    edit(*found);
    update(std::move(next));
}

void RecipeEditorScreen::setIngredientName(const QString& id, const QString& text) {
    editIngredient(id, [&text](IngredientDraft& draft) { draft.name = text; });
}

void RecipeEditorScreen::setIngredientAmount(const QString& id, const QString& text) {
    editIngredient(id, [&text](IngredientDraft& draft) { draft.amount = text; });
}

void RecipeEditorScreen::setIngredientKcal(const QString& id, const QString& text) {
    editIngredient(id, [&text](IngredientDraft& draft) { draft.kcal = text; });
}

void RecipeEditorScreen::setIngredientUnit(const QString& id, int unitIndex) {
    // Index 0 gives g and 1 gives ml; any other index, -1 included, clears the unit.
    const std::optional<FoodUnit> unit = unitIndex == 0   ? std::optional(FoodUnit::g)
                                         : unitIndex == 1 ? std::optional(FoodUnit::ml)
                                                          : std::nullopt;
    editIngredient(id, [unit](IngredientDraft& draft) { draft.unit = unit; });
}

void RecipeEditorScreen::setIngredientNutrient(const QString& id, const QString& rawValue,
                                               const QString& text) {
    const std::optional<Nutrient::Case> nutrient = Nutrient::fromRawValue(QStringView(rawValue));
    // An unknown nutrient name ends here without a signal. An empty text for a known one is still
    // inserted, not taken as a removal.
    if (!nutrient)
        return;
    editIngredient(id, [&](IngredientDraft& draft) { draft.nutrients.insert(*nutrient, text); });
}

void RecipeEditorScreen::addIngredient() {
    RecipeDraft next = m_draft;
    next.ingredients.append(IngredientDraft::empty());
    update(std::move(next));
}

void RecipeEditorScreen::removeIngredient(const QString& id) {
    RecipeDraft next = m_draft;
    next.ingredients.removeIf([&id](const IngredientDraft& draft) { return draft.id == id; });
    update(std::move(next));
}

IngredientDraft RecipeEditorScreen::ingredientDraft(const ProductAmount& product) {
    IngredientDraft draft;
    // The new id belongs to this row alone, so later edits and removals by id do not reach another
    // ingredient.
    draft.id = newId();
    draft.name = product.name;
    draft.amount = inputNumber(product.amount);
    draft.kcal = inputNumber(product.kcal);
    // A unit text that matches no FoodUnit case leaves the unit empty.
    draft.unit = fromRawValue<FoodUnit>(product.unit);
    draft.nutrients = Nutrient::inputs(product.nutrition);
    return draft;
}

bool RecipeEditorScreen::takeProduct(ProductFields* fields) {
    // Null fields and fields that give no product end the same way: false, with the draft
    // unchanged and the product search still open.
    const std::optional<ProductAmount> product = fields ? fields->product() : std::nullopt;
    if (!product)
        return false;
    takeProduct(*product);
    return true;
}

void RecipeEditorScreen::takeProduct(const ProductAmount& product) {
    RecipeDraft next = m_draft;
    next.take(ingredientDraft(product));
    update(std::move(next));
    setFindingProduct(false);
}

bool RecipeEditorScreen::save() {
    if (!m_recipe || !m_diary)
        return false;
    // This refers into m_recipe, so the draft must not be rebuilt before change() has returned.
    const Recipe& saved = *m_recipe;
    // The store refuses an unreadable diary or a failed write with its own message; the
    // sheet then stays open with the input.
    const auto changed = m_diary->change([&saved](Backup& data) {
        // A recipe with the same id is overwritten in place and keeps its position in the list. If
        // no such id is found, the recipe is appended, even when it was removed from the diary
        // during editing.
        const auto same = std::find_if(data.recipes.begin(), data.recipes.end(),
                                       [&saved](const Recipe& r) { return r.id == saved.id; });
        if (same != data.recipes.end())
            *same = saved;
        else
            data.recipes.append(saved);
    });
    if (!changed)
        return false;
    Q_EMIT finished();
    return true;
}

/*
 * Holds a copy of one stored recipe and turns it into the texts, nutrient values and ingredient
 * rows of a detail view. The setters for the store and the id lead into refresh(), which renews
 * the copy, the nutrition and the rows together and then emits changed(); the getters just format
 * what it left. Deleting goes through the store's change(), while sharing encodes the held copy
 * and writes it to a file. Failures while encoding or writing are put on the store as its error.
 */
#include "recipescreen.h"

#include "filechoice.h"
#include "follow.h"
#include "friendssession.h"
#include "numbers.h"
#include "sharedrecipe.h"
#include "storage.h"

#include <QDir>

// The model is a child of this object and is made once: its property is constant, so refresh()
// replaces the rows and never the model.
RecipeScreen::RecipeScreen(QObject* parent)
    : QObject(parent), m_ingredients(new RecipeIngredientModel(this)),
      m_friendsConfigured(FriendsSession::endpointFromResources().has_value()) {}

void RecipeScreen::setDiary(Diary* diary) {
    // A false result from follow() ends the call with no signal and no refresh.
    if (!follow(m_diary, diary, this, &Diary::dataChanged,
                whenTouched(DataChange::recipes, this, &RecipeScreen::refresh)))
        return;
    Q_EMIT diaryChanged();
    refresh();
}

void RecipeScreen::setRecipeId(const QString& id) {
    if (m_recipeId == id)
        return;
    m_recipeId = id;
    // Slots called directly by this signal still see the previous recipe, since refresh() runs
    // after it.
    Q_EMIT recipeIdChanged();
    refresh();
}

void RecipeScreen::setDate(const QDateTime& date) {
    if (m_date == date)
        return;
    m_date = date;
    Q_EMIT dateChanged();
}

void RecipeScreen::refresh() {
    // Cleared first, so that a missing store or an unknown id leaves no recipe behind.
    m_recipe.reset();
    if (m_diary) {
        for (const Recipe& recipe : m_diary->data().recipes) {
            if (recipe.id == m_recipeId) {
                m_recipe = recipe;
                break;
            }
        }
    }
    m_nutrition = m_recipe ? m_recipe->nutritionPerServing() : std::nullopt;
    QList<IngredientRow> rows;
    if (m_recipe)
        for (const Ingredient& ingredient : m_recipe->ingredients)
            rows.append({ingredient.name, amountText(ingredient)});
    m_ingredients->setRows(std::move(rows));
    // Emitted last, when recipe, nutrition and rows agree, and also when the new values equal the
    // old ones.
    Q_EMIT changed();
}

QString RecipeScreen::title() const {
    return m_recipe ? m_recipe->name : QString();
}

QString RecipeScreen::kcalText() const {
    // Without a recipe the text is empty rather than "0 kcal".
    return m_recipe ? number(m_recipe->perServing(), 0) + QStringLiteral(" kcal") : QString();
}

QString RecipeScreen::timeText() const {
    return m_recipe ? number(m_recipe->time, 0) + QStringLiteral(" Min.") : QString();
}

QString RecipeScreen::servingsText() const {
    return m_recipe ? number(m_recipe->servings, 1) : QString();
}

bool RecipeScreen::isExample() const {
    return m_recipe && m_recipe->example.value_or(false);
}

QVariantMap RecipeScreen::nutrientValues() const {
    QVariantMap values;
    if (m_nutrition)
        m_nutrition->forEach(
            [&](QStringView name, double grams) { values.insert(name.toString(), grams); });
    return values;
}

bool RecipeScreen::hasNutrients() const {
    return m_nutrition.has_value();
}

QString RecipeScreen::steps() const {
    return m_recipe ? m_recipe->steps.value_or(QString()) : QString();
}

bool RecipeScreen::hasSteps() const {
    // Blanks are instructions too; only a missing or empty text has none.
    return m_recipe && m_recipe->steps && !m_recipe->steps->isEmpty();
}

void RecipeScreen::setFriendsConfigured(bool on) {
    if (m_friendsConfigured == on)
        return;
    m_friendsConfigured = on;
    Q_EMIT friendsConfiguredChanged();
}

// The four sheet flags are independent, so setting one leaves the others as they are, but they
// share one signal.
void RecipeScreen::setEditing(bool on) {
    if (m_editing == on)
        return;
    m_editing = on;
    Q_EMIT flagsChanged();
}

void RecipeScreen::setPlanning(bool on) {
    if (m_planning == on)
        return;
    m_planning = on;
    Q_EMIT flagsChanged();
}

void RecipeScreen::setRemoving(bool on) {
    if (m_removing == on)
        return;
    m_removing = on;
    Q_EMIT flagsChanged();
}

void RecipeScreen::setSending(bool on) {
    if (m_sending == on)
        return;
    m_sending = on;
    Q_EMIT flagsChanged();
}

QString RecipeScreen::amountText(const Ingredient& ingredient) {
    QString unit = QStringLiteral("g/ml");
    // A stated unit other than ml reads as g; with no unit the text keeps "g/ml".
    if (ingredient.unit)
        unit = *ingredient.unit == FoodUnit::ml ? QStringLiteral("ml") : QStringLiteral("g");
    return number(ingredient.amount, 2) + QLatin1Char(' ') + unit;
}

bool RecipeScreen::remove() {
    if (!m_diary)
        return false;
    // An unreadable store refuses with its own message; entries that plan the recipe stay.
    const QString id = m_recipeId;
    if (!m_diary->change([&](Backup& data) {
            // Removes duplicates of the id too; otherwise refresh() would find the next one and
            // show it.
            data.recipes.removeIf([&](const Recipe& recipe) { return recipe.id == id; });
        }))
        return false;
    Q_EMIT closed();
    return true;
}

QUrl RecipeScreen::proposedShareFile() {
    return QUrl::fromLocalFile(
        QDir(FileChoice::proposedFolder()).filePath(SharedRecipe::fileName.toString()));
}

bool RecipeScreen::shareTo(const QUrl& file) {
    if (!m_diary || !m_recipe)
        return false;
    // Any path on this device: a typed name within the proposed folder, ".json" added.
    const std::optional<QString> path =
        FileChoice::jsonSavePath(file, FileChoice::proposedFolder(), QDir::homePath());
    if (!path) {
        m_diary->setError(QStringLiteral("Die Datei konnte nicht gespeichert werden: Sie liegt "
                                         "nicht auf diesem Gerät."));
        return false;
    }
    // Encoding comes before any writing, so a recipe that cannot be encoded leaves the target file
    // untouched.
    const std::expected<QByteArray, AppError> bytes = SharedRecipe::from(*m_recipe).encoded();
    if (!bytes) {
        m_diary->setError(bytes.error().message);
        return false;
    }
    Storage storage;
    if (const auto written = storage.writeAtomically(*path, *bytes); !written) {
        m_diary->setError(written.error().message);
        return false;
    }
    Q_EMIT confirmed(QStringLiteral("Rezeptdatei gespeichert."));
    return true;
}

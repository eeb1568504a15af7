/*
 * Builds the rows of the recipe list in two stages. reload() turns the diary's recipes into rows
 * with ready-made search keys, and filter() picks from them whenever the search or the recipes
 * change. An import writes to the diary, not to the rows.
 */
#include "recipesscreen.h"

#include "filechoice.h"
#include "follow.h"
#include "numbers.h"
#include "sharedrecipe.h"

#include <QDir>

RecipesScreen::RecipesScreen(QObject* parent)
    : QObject(parent), m_recipes(new RecipeListModel(this)) {
    // Sets the empty text for a screen that has no diary yet; nothing else would do so before the
    // first reload() or search.
    filter();
}

void RecipesScreen::setDiary(Diary* diary) {
    if (!follow(m_diary, diary, this, &Diary::dataChanged,
                whenTouched(DataChange::recipes, this, &RecipesScreen::reload)))
        return;
    Q_EMIT diaryChanged();
    reload();
}

void RecipesScreen::setDate(const QDateTime& date) {
    if (m_date == date)
        return;
    m_date = date;
    Q_EMIT dateChanged();
}

void RecipesScreen::setSearch(const QString& text) {
    if (m_search == text)
        return;
    m_search = text;
    Q_EMIT searchChanged();
    filter();
}

void RecipesScreen::setCreating(bool on) {
    if (m_creating == on)
        return;
    m_creating = on;
    Q_EMIT flagsChanged();
}

void RecipesScreen::setImporting(bool on) {
    if (m_importing == on)
        return;
    m_importing = on;
    Q_EMIT flagsChanged();
}

void RecipesScreen::setImported(bool on) {
    if (m_imported == on)
        return;
    m_imported = on;
    Q_EMIT flagsChanged();
}

QString RecipesScreen::emptyText() const {
    return m_emptyText;
}

QString RecipesScreen::searchKey(QStringView text) {
    // Simple case folding already turns "ẞ" into "ß"; full folding would write it "ss".
    return text.toString()
        .normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .replace(QChar(u'ß'), QStringLiteral("ss"));
}

void RecipesScreen::reload() {
    // A change of entries, profile or weight log leaves the recipe list shared with the one
    // listed: nothing to remake (a tick on the day screen must not pay for 1,000 rows).
    const QList<Recipe> recipes = m_diary ? m_diary->data().recipes : QList<Recipe>();
    // m_source holds a reference to the listed data, so an edit of the store's list has to detach
    // and the two stop sharing. Empty lists can count as shared without a common origin, so they
    // take the full path, which costs next to nothing.
    if (recipes.isSharedWith(m_source) && !recipes.isEmpty())
        return;
    m_source = recipes;
    m_listed.clear();
    m_listed.reserve(recipes.size());
    for (const Recipe& recipe : recipes) {
        const QString detail = number(recipe.perServing(), 0) +
                               QStringLiteral(" kcal pro Portion · ") + number(recipe.time, 0) +
                               QStringLiteral(" Min.");
        m_listed.append({{recipe.id, recipe.name, detail}, searchKey(recipe.name)});
    }
    filter();
}

// The search is not trimmed: a single space is a key of its own and matches only names that
// contain one. A typed "ß" becomes "ss" and so also finds "Wasser".
void RecipesScreen::filter() {
    const QString key = searchKey(m_search);
    QList<RecipeRow> rows;
    rows.reserve(m_listed.size());
    for (const Listed& listed : std::as_const(m_listed))
        if (key.isEmpty() || listed.key.contains(key))
            rows.append(listed.row);
    m_recipes->setRows(std::move(rows));

    // Worked out after setRows(), since it depends on the rows now shown.
    QString empty;
    if (m_recipes->rowCount() == 0)
        empty = m_search.isEmpty() ? QStringLiteral("Lege dein erstes Rezept an.")
                                   : QStringLiteral("Keine passenden Rezepte.");
    if (empty != m_emptyText) {
        m_emptyText = empty;
        Q_EMIT emptyTextChanged();
    }
}

bool RecipesScreen::importFile(const QUrl& file) {
    // Lowered before the checks, so that the flag is down on every way out, failures included.
    setImporting(false);
    if (!m_diary)
        return false;
    // Any path on this device; a bare one lies within the folder the picker proposes.
    const std::optional<QString> path =
        FileChoice::localPath(file, FileChoice::proposedFolder(), QDir::homePath());
    if (!path) {
        m_diary->setError(QStringLiteral("Die Datei konnte nicht gelesen werden: Sie liegt "
                                         "nicht auf diesem Gerät."));
        return false;
    }
    const std::expected<Recipe, AppError> recipe = SharedRecipe::read(*path);
    if (!recipe) {
        m_diary->setError(recipe.error().message);
        return false;
    }
    // An unreadable store refuses the change with its own message.
    if (!m_diary->change([&](Backup& data) { data.recipes.append(*recipe); }))
        return false;
    // A search left standing could hide the new recipe, as its name need not match.
    setSearch(QString());
    setImported(true);
    return true;
}

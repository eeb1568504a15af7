/*
 * Drives the recipe editor without a window: tests type text into a RecipeEditorScreen through its
 * setters, then read back its draft, its ingredient model and the Diary it saves into. Numbers go
 * in as German text with a decimal comma, and ingredient rows are addressed by id, which idOf()
 * looks up from the row's current position. The usual path is fill() and the setters, then
 * canSave(), save() and a look at the recipes in the diary. A test that needs a store builds its
 * own in a temporary folder, so saved recipes do not carry over to the next test.
 */
#include "recipeeditorscreen.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// Expected in the diary's errorText() after a refused save. It is compared word for word, so
// rewording the message in the app means changing it here too.
const QString restoreFirst =
    QStringLiteral("Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen.");

// The two ingredients differ on purpose: the first has nutrients and a unit, the second has
// neither, so both states of the optional fields pass through the editor. An ingredient lists its
// amount, then kcal per 100, so 250 g at 350 are 875 kcal.
Recipe recipe(const QString& id, const QString& name) {
    Recipe r;
    r.id = id;
    r.name = name;
    r.tag = "Abendessen";
    r.time = 40;
    r.servings = 2.5;
    r.ingredients = {Ingredient{"Nudeln", 250, 350, NutrientMap{{Nutrient::protein, 12}},
                                FoodUnit::g},
                     Ingredient{"Sahne", 200, 300, std::nullopt, std::nullopt}};
    return r;
}

// A store over a temporary file holding `recipes`, and an editor on it.
struct Fixture {
    // Declaration order matters: the diary's path needs the folder to exist first, and destruction
    // runs backwards, so the screen goes before the diary it points to and the diary before its
    // folder.
    QTemporaryDir root;
    Diary diary{root.filePath("Kostkladde/Diary.json")};
    RecipeEditorScreen screen;

    explicit Fixture(const QList<Recipe>& recipes = {}) {
        Backup backup = Backup::empty();
        backup.recipes = recipes;
        // Ends the whole run, because checks against a store that lacks its recipes would tell
        // nothing. The recipes are written before the screen gets the diary, so it starts from the
        // finished store.
        if (!diary.replace(backup))
            qFatal("the test store cannot be written");
        screen.setDiary(&diary);
    }

    // value() returns a default-constructed draft for a row out of range, where operator[] would
    // assert. Ids belong to rows, not positions, so call this again after removing a row.
    QString idOf(qsizetype row) const { return screen.draft().ingredients.value(row).id; }
    void fill(qsizetype row, const QString& name, const QString& amount, const QString& kcal) {
        const QString id = idOf(row);
        screen.setIngredientName(id, name);
        screen.setIngredientAmount(id, amount);
        screen.setIngredientKcal(id, kcal);
    }
};

ProductAmount product(const QString& unit) {
    // 46 is kcal per 100 and 250 the amount. The salt value 0.1 + 0.2 is slightly more than 0.3 in
    // binary floating point, which shows whether the editor rounds before it puts the number into
    // a text field.
    return ProductAmount{"Hafermilch", 46, 250, unit, "Open Food Facts",
                         NutrientMap{{Nutrient::protein, 12.5}, {Nutrient::salt, 0.1 + 0.2}}};
}

// Reads a row the way a view would, through the model's roles. The cast is needed because
// ingredients() cannot be called on a const screen; nothing is modified through it.
QVariant role(const RecipeEditorScreen& screen, int row, int role) {
    auto* model = const_cast<RecipeEditorScreen&>(screen).ingredients();
    return model->data(model->index(row), role);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it
// supplies the rows for the slot of the same name, which runs once per row and picks up the
// columns with QFETCH.
class TestRecipeEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newRecipeStartValues() {
        Fixture f;
        QCOMPARE(f.screen.title(), QStringLiteral("Neues Rezept"));
        QCOMPARE(f.screen.name(), QString());
        QCOMPARE(f.screen.servings(), QStringLiteral("1"));
        QCOMPARE(f.screen.time(), QStringLiteral("15"));
        QCOMPARE(f.screen.tag(), QStringLiteral("Mittagessen"));
        QCOMPARE(f.screen.steps(), QString());
        QVERIFY(!f.screen.findingProduct());
        QCOMPARE(f.screen.draft().ingredients.size(), 1);
        QVERIFY(f.screen.draft().ingredients[0].isBlank());
        QCOMPARE(f.screen.draft().ingredients[0].unit, std::optional(FoodUnit::g));
        // The unit's position in the selection: 0 is g, 1 is ml and 2 is no unit, as later tests
        // show.
        QCOMPARE(role(f.screen, 0, IngredientDraftModel::UnitIndexRole), QVariant(0));

        // "Speichern" waits for the name and the ingredient.
        QVERIFY(!f.screen.canSave());
        f.screen.setName("Porridge");
        QVERIFY(!f.screen.canSave());
        f.fill(0, "Haferflocken", "80", "370");
        QVERIFY(f.screen.canSave());
        // 80 g at 370 kcal per 100 g are 296 kcal, and one serving gets all of it.
        QCOMPARE(f.screen.kcalPerServingText(), QStringLiteral("296 kcal"));
    }

    // Each limit is tried on both sides: portions from 0,1 to 1000, minutes from 0 to 3000, names
    // from 1 to 100 characters. A row changes one field and keeps the others valid, so a failure
    // points to that field.
    void validity_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("servings");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("valid");
        // 100 user-perceived characters: 50 × "é" as e + combining accent, 49 × a family
        // emoji of several code points, and a flag.
        const QString hundred = QString("e\u0301").repeated(50) +
                                QString::fromUtf8("👨‍👩‍👧").repeated(49) +
                                QString::fromUtf8("🇩🇪");
        QTest::newRow("start values") << "Suppe" << "1" << "15" << true;
        QTest::newRow("portions 0,1") << "Suppe" << "0,1" << "15" << true;
        QTest::newRow("portions 1000") << "Suppe" << "1000" << "15" << true;
        QTest::newRow("portions 0") << "Suppe" << "0" << "15" << false;
        QTest::newRow("portions 1001") << "Suppe" << "1001" << "15" << false;
        QTest::newRow("portions empty") << "Suppe" << "" << "15" << false;
        QTest::newRow("minutes 0") << "Suppe" << "1" << "0" << true;
        QTest::newRow("minutes 3000") << "Suppe" << "1" << "3000" << true;
        QTest::newRow("minutes 3001") << "Suppe" << "1" << "3001" << false;
        QTest::newRow("minutes no number") << "Suppe" << "1" << "eine Stunde" << false;
        QTest::newRow("name 100") << hundred << "1" << "15" << true;
        // Accepted although it has 102 characters as typed: surrounding blanks and line breaks do
        // not count towards the limit.
        QTest::newRow("name 100 padded") << " " + hundred + "\n" << "1" << "15" << true;
        QTest::newRow("name 101") << hundred + "e\u0301" << "1" << "15" << false;
        QTest::newRow("name of blanks") << " \n " << "1" << "15" << false;
    }
    void validity() {
        QFETCH(QString, name);
        QFETCH(QString, servings);
        QFETCH(QString, time);
        QFETCH(bool, valid);
        Fixture f;
        f.fill(0, "Linsen", "250", "340");
        f.screen.setName(name);
        f.screen.setServings(servings);
        f.screen.setTime(time);
        QCOMPARE(f.screen.canSave(), valid);
        // The per-portion figure disappears with any invalid field, even with the name, which
        // plays no part in the calculation.
        QCOMPARE(f.screen.kcalPerServingText().isEmpty(), !valid);
        QSignalSpy finished(&f.screen, &RecipeEditorScreen::finished);
        // save() checks validity itself and does not rely on the button being disabled: for an
        // invalid draft it returns false, emits nothing and leaves the diary without a recipe.
        QCOMPARE(f.screen.save(), valid);
        QCOMPARE(finished.size(), valid ? 1 : 0);
        QCOMPARE(f.diary.data().recipes.size(), valid ? 1 : 0);
    }

    // User-perceived characters, also where Qt 6.4 splits a flag that follows an emoji.
    void nameCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::newRow("combining accent") << QString("Cre\u0301me") << 5;
        QTest::newRow("family") << QString::fromUtf8("👨‍👩‍👧") << 1;
        QTest::newRow("two flags") << QString::fromUtf8("🇩🇪🇫🇷") << 2;
        // Six characters for "Pizza " with its blank, one for the emoji and one for the flag.
        QTest::newRow("flag after emoji") << QString::fromUtf8("Pizza 🍕🇮🇹") << 8;
        // Indicators pair up from the left: the emoji, the flag made of the first two, and the
        // last one left alone make 3.
        QTest::newRow("odd indicators after emoji") << QString::fromUtf8("👩🇩🇪🇫") << 3;
        // The accent joins the flag before it, so only the "a" adds a second character.
        QTest::newRow("flag then accent") << QString::fromUtf8("🇩🇪\u0301a") << 2;
    }
    void nameCharacters() {
        QFETCH(QString, name);
        QFETCH(int, count);
        QCOMPARE(RecipeDraft::characterCount(name), count);
    }

    // One invalid ingredient, or none at all, makes the whole recipe invalid.
    void everyIngredientMustBeValid() {
        Fixture f;
        f.screen.setName("Suppe");
        f.fill(0, "Linsen", "250", "340");
        f.screen.addIngredient();
        QVERIFY(!f.screen.canSave());
        // 0,09 is just below the smallest amount allowed, 0,1, which the next step sets.
        f.fill(1, "Brühe", "0,09", "5");
        QVERIFY(!f.screen.canSave());
        f.screen.setIngredientAmount(f.idOf(1), "0,1");
        QVERIFY(f.screen.canSave());
        // The same call twice empties the list, because after the first removal row 0 is the
        // former second row. The editor lets even the last row go, and a recipe without
        // ingredients cannot be saved.
        f.screen.removeIngredient(f.idOf(0));
        f.screen.removeIngredient(f.idOf(0));
        QVERIFY(f.screen.draft().ingredients.isEmpty());
        QVERIFY(!f.screen.canSave());
    }

    void perPortionValues() {
        Fixture f;
        f.screen.setName("Suppe");
        f.screen.setServings("2");
        f.fill(0, "Linsen", "200", "350");
        f.screen.setIngredientNutrient(f.idOf(0), "protein", "24");
        f.screen.addIngredient();
        f.fill(1, "Brühe", "1000", "10");
        // 200 g at 350 are 700 kcal and 1000 g at 10 are 100; 800 kcal over 2 servings give 400.
        QCOMPARE(f.screen.kcalPerServingText(), QStringLiteral("400 kcal"));
        // Protein is not known for every ingredient: no per-portion value.
        QCOMPARE(f.screen.nutrientValues(), QVariantMap());
        f.screen.setIngredientNutrient(f.idOf(1), "protein", "0,5");
        // 48 g from the lentils and 5 g from the broth make 53 g, or 26.5 g for each of 2
        // servings.
        QCOMPARE(f.screen.nutrientValues(), QVariantMap({{"protein", 26.5}}));
    }

    void editingStartsFromTheRecipe() {
        Recipe pasta = recipe("B", "Nudeln mit Sahne");
        // A recipe without instructions must open with an empty text field, not fail on the
        // missing value.
        pasta.steps = std::nullopt;
        Fixture f({recipe("A", "Eintopf"), pasta});
        f.screen.setRecipeId("B");
        QCOMPARE(f.screen.title(), QStringLiteral("Rezept bearbeiten"));
        QCOMPARE(f.screen.name(), QStringLiteral("Nudeln mit Sahne"));
        QCOMPARE(f.screen.servings(), QStringLiteral("2,5"));
        QCOMPARE(f.screen.time(), QStringLiteral("40"));
        QCOMPARE(f.screen.tag(), QStringLiteral("Abendessen"));
        QCOMPARE(f.screen.steps(), QString());
        QCOMPARE(f.screen.ingredients()->rowCount(), 2);
        QCOMPARE(role(f.screen, 0, IngredientDraftModel::NutrientsRole),
                 QVariant(QVariantMap{{"protein", "12"}}));
        // The second ingredient has no unit, which is the third choice.
        QCOMPARE(role(f.screen, 1, IngredientDraftModel::UnitIndexRole), QVariant(2));
        QVERIFY(f.screen.canSave());

        // Each opening starts afresh from the stored recipe.
        f.screen.setName("Anders");
        // start() reloads the draft under the same recipe id and drops the unsaved name.
        f.screen.start();
        QCOMPARE(f.screen.name(), QStringLiteral("Nudeln mit Sahne"));
    }

    void savingAnEditedRecipeKeepsIdPositionImageAndExample() {
        Recipe pasta = recipe("B", "Nudeln mit Sahne");
        pasta.image = "B.jpg";
        pasta.example = true;
        Fixture f({recipe("A", "Eintopf"), pasta, recipe("C", "Salat")});
        // "B" sits in the middle, so a save that moved the recipe to the front or the end would
        // show.
        f.screen.setRecipeId("B");
        f.screen.setName("  Nudeln ");
        f.screen.setSteps("Kochen.");
        QSignalSpy finished(&f.screen, &RecipeEditorScreen::finished);
        QVERIFY(f.screen.save());
        QCOMPARE(finished.size(), 1);

        const QList<Recipe>& recipes = f.diary.data().recipes;
        QCOMPARE(recipes.size(), 3);
        // Comparing the whole recipe also proves that the numbers survive the trip to text and
        // back, and that fields the editor does not show are kept. The name comes back trimmed.
        Recipe expected = pasta;
        expected.name = "Nudeln";
        expected.steps = "Kochen.";
        QCOMPARE(recipes[1], expected);
        QCOMPARE(recipes[0].id, QStringLiteral("A"));
        QCOMPARE(recipes[2].id, QStringLiteral("C"));
    }

    void savingANewRecipeAppendsIt() {
        Fixture f({recipe("A", "Eintopf")});
        f.screen.setName("Porridge");
        f.fill(0, "Haferflocken", "80", "370");
        QVERIFY(f.screen.save());

        const QList<Recipe>& recipes = f.diary.data().recipes;
        QCOMPARE(recipes.size(), 2);
        QCOMPARE(recipes[0].id, QStringLiteral("A"));
        const Recipe& saved = recipes[1];
        // A new recipe gets a fresh UUID in upper case.
        QVERIFY(!QUuid::fromString(saved.id).isNull());
        QCOMPARE(saved.id, saved.id.toUpper());
        QCOMPARE(saved.name, QStringLiteral("Porridge"));
        QCOMPARE(saved.tag, QStringLiteral("Mittagessen"));
        QCOMPARE(saved.time, 15.0);
        QCOMPARE(saved.servings, 1.0);
        // Untouched instructions are stored as an empty text, not as a missing value; image and
        // example stay unset.
        QCOMPARE(saved.steps, std::optional<QString>(""));
        QCOMPARE(saved.image, std::nullopt);
        QCOMPARE(saved.example, std::nullopt);
        QCOMPARE(saved.ingredients,
                 QList<Ingredient>({{"Haferflocken", 80, 370, std::nullopt, FoodUnit::g}}));
    }

    // Taking a product drops the rows nothing was typed into; a started row stays.
    void takeProduct_data() {
        QTest::addColumn<QString>("typed"); // typed into the first row's name
        QTest::addColumn<QStringList>("names");
        QTest::newRow("untouched") << QString() << QStringList{"Hafermilch"};
        QTest::newRow("started") << "Zim" << QStringList{"Zim", "Hafermilch"};
        // A single blank already counts as typed, and it is kept untrimmed in the draft.
        QTest::newRow("only blanks") << " " << QStringList{" ", "Hafermilch"};
    }
    void takeProduct() {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        Fixture f;
        f.screen.setIngredientName(f.idOf(0), typed);
        // Taking the product must also end the search, which is checked last.
        f.screen.setFindingProduct(true);
        f.screen.takeProduct(product("g"));
        QStringList got;
        for (const IngredientDraft& draft : f.screen.draft().ingredients)
            got.append(draft.name);
        QCOMPARE(got, names);
        QVERIFY(!f.screen.findingProduct());
    }

    void productBecomesAnIngredientRow() {
        Fixture f;
        f.screen.takeProduct(product("ml"));
        const IngredientDraft draft = f.screen.draft().ingredients.value(0);
        QCOMPARE(draft.name, QStringLiteral("Hafermilch"));
        QCOMPARE(draft.amount, QStringLiteral("250"));
        QCOMPARE(draft.kcal, QStringLiteral("46"));
        QCOMPARE(draft.unit, std::optional(FoodUnit::ml));
        QCOMPARE(role(f.screen, 0, IngredientDraftModel::UnitIndexRole), QVariant(1));
        // Nutrients reach the view as text with a decimal comma, and the salt is rounded to "0,3".
        QCOMPARE(role(f.screen, 0, IngredientDraftModel::NutrientsRole),
                 QVariant(QVariantMap{{"protein", "12,5"}, {"salt", "0,3"}}));
    }

    // CanRemoveRole depends on the number of rows, so adding or removing one changes the answer
    // for the others as well.
    void removeOnlyWithTwoRows() {
        Fixture f;
        QSignalSpy count(f.screen.ingredients(), &IngredientDraftModel::countChanged);
        QCOMPARE(role(f.screen, 0, IngredientDraftModel::CanRemoveRole), QVariant(false));
        f.screen.addIngredient();
        QCOMPARE(count.size(), 1);
        QCOMPARE(role(f.screen, 0, IngredientDraftModel::CanRemoveRole), QVariant(true));
        QCOMPARE(role(f.screen, 1, IngredientDraftModel::CanRemoveRole), QVariant(true));
        const QString second = f.idOf(1);
        f.screen.removeIngredient(f.idOf(0));
        // The remaining row moves up but keeps its id, so edits addressed to it still arrive.
        QCOMPARE(f.idOf(0), second);
        QCOMPARE(role(f.screen, 0, IngredientDraftModel::CanRemoveRole), QVariant(false));
    }

    // Typing into one row reports that row only.
    void editingARowChangesOnlyThatRow() {
        Fixture f;
        f.screen.addIngredient();
        QSignalSpy changed(f.screen.ingredients(), &QAbstractItemModel::dataChanged);
        // Replacing the row instead of updating it would make a view rebuild its delegate, and the
        // field being typed into with it.
        QSignalSpy removed(f.screen.ingredients(), &QAbstractItemModel::rowsRemoved);
        f.screen.setIngredientKcal(f.idOf(1), "12");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(role(f.screen, 1, IngredientDraftModel::KcalRole), QVariant("12"));
    }

    void unreadableStoreKeepsTheSheetOpen() {
        QTemporaryDir root;
        const QString file = root.filePath("Kostkladde/Diary.json");
        QVERIFY(QDir().mkpath(root.filePath("Kostkladde")));
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // An opening brace alone is not valid JSON, so the store cannot read the file.
        damaged.write("{");
        damaged.close();
        Diary diary(file);
        // Clears whatever loading reported, so the message checked below must come from save().
        diary.clearError();
        RecipeEditorScreen screen;
        screen.setDiary(&diary);
        screen.setName("Porridge");
        const QString id = screen.draft().ingredients.value(0).id;
        screen.setIngredientName(id, "Haferflocken");
        screen.setIngredientAmount(id, "80");
        screen.setIngredientKcal(id, "370");
        QVERIFY(screen.canSave());

        QSignalSpy finished(&screen, &RecipeEditorScreen::finished);
        // The draft is valid, so the refusal comes from the store. No finished signal and an
        // unchanged draft mean the typed text is still there for another attempt.
        QVERIFY(!screen.save());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(diary.errorText(), restoreFirst);
        QCOMPARE(screen.name(), QStringLiteral("Porridge"));
        QVERIFY(screen.canSave());
    }
};

// Needs only a QCoreApplication, so no display is required. The .moc include has to follow the
// class, because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestRecipeEditor)
#include "tst_ui_recipeeditor.moc"

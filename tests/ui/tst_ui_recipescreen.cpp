/*
 * Checks the recipe detail view without a window: a Fixture writes recipes and meal entries into a
 * temporary store, points a RecipeScreen at the recipe "R1", and the tests compare the texts,
 * nutrients and rows it offers. The screen finds its recipe by id in the diary, so changes to the
 * store show up without setting the id again. Deleting and sharing are tried in both directions,
 * with failures reported through the diary's errorText().
 */
#include "addmealscreen.h"
#include "recipescreen.h"
#include "sharedrecipe.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 2,5 portions of 250 kcal each; the units g, ml and none; nutrients when asked for.
Recipe stew(bool withNutrients = false) {
    // Amount first, then kcal per 100: 500 for the beans, 0.5 for the stock and 0 for the spice,
    // together 500.5 kcal or 200.2 per portion.
    Ingredient beans{"Bohnen", 250, 200, std::nullopt, FoodUnit::g};
    Ingredient stock{"Brühe", 0.5, 100, std::nullopt, FoodUnit::ml};
    Ingredient spice{"Paprika", 3.5, 0, std::nullopt, std::nullopt};
    if (withNutrients) {
        beans.nutrition = NutrientMap{{Nutrient::protein, 20}};
        // Zero is a known value, unlike a missing one. The tests here set protein for all three
        // ingredients, so a per-portion figure can be given.
        stock.nutrition = NutrientMap{{Nutrient::protein, 0}};
        spice.nutrition = NutrientMap{{Nutrient::protein, 0}};
    }
    Recipe r;
    r.id = "R1";
    r.name = "Bohneneintopf";
    r.tag = "Eintopf";
    r.time = 45;
    r.servings = 2.5;
    r.ingredients = {beans, stock, spice};
    r.steps = "Alles kochen.";
    return r;
}

// A store over a temporary file holding `recipes` and `entries`, the detail showing R1.
struct Fixture {
    // The folder must outlive the diary and the diary the screen, which this order of members
    // ensures.
    QTemporaryDir root;
    Diary diary{root.filePath("Kostkladde/Diary.json")};
    RecipeScreen screen;

    explicit Fixture(const QList<Recipe>& recipes = {stew()},
                     const QList<MealEntry>& entries = {}) {
        Backup backup = Backup::empty();
        backup.recipes = recipes;
        backup.entries = entries;
        // The store is filled first, so "R1" can be found as soon as the screen is given its id.
        QVERIFY(diary.replace(backup));
        screen.setDiary(&diary);
        screen.setRecipeId("R1");
    }
};

} // namespace

class TestRecipeScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts() {
        Fixture f;
        QVERIFY(f.screen.exists());
        QCOMPARE(f.screen.title(), "Bohneneintopf");
        // 200.2 kcal per portion, shown as a whole number.
        QCOMPARE(f.screen.kcalText(), "200 kcal");
        QCOMPARE(f.screen.timeText(), "45 Min.");
        QCOMPARE(f.screen.servingsText(), "2,5");
        QVERIFY(!f.screen.isExample());
        // An ingredient without a unit is shown with "g/ml".
        QCOMPARE(f.screen.ingredients()->rows(),
                 QList<IngredientRow>(
                     {{"Bohnen", "250 g"}, {"Brühe", "0,5 ml"}, {"Paprika", "3,5 g/ml"}}));
    }

    void nutrients() {
        Fixture without;
        QVERIFY(!without.screen.hasNutrients());
        QVERIFY(without.screen.nutrientValues().isEmpty());
        Fixture with({stew(true)});
        QVERIFY(with.screen.hasNutrients());
        // 20 g per 100 g in 250 g of beans are 50 g of protein, and 50 / 2.5 portions give 20.
        QCOMPARE(with.screen.nutrientValues(), QVariantMap({{"protein", 20.0}}));
    }

    void example() {
        Recipe sample = stew();
        sample.example = true;
        Fixture f({sample});
        QVERIFY(f.screen.isExample());
    }

    // Instructions are shown when present and not empty; blanks count as instructions.
    void steps_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << false << "" << false;
        QTest::newRow("empty") << true << "" << false;
        QTest::newRow("blanks") << true << "   " << true;
        QTest::newRow("text") << true << "Kochen." << true;
    }
    void steps() {
        QFETCH(bool, present);
        QFETCH(QString, steps);
        QFETCH(bool, shown);
        Recipe recipe = stew();
        // Separates a missing value from an empty text; both hide the section, and steps() returns
        // an empty text for both.
        recipe.steps = present ? std::optional<QString>(steps) : std::nullopt;
        Fixture f({recipe});
        QCOMPARE(f.screen.hasSteps(), shown);
        QCOMPARE(f.screen.steps(), steps);
    }

    // An edited recipe shows its new values at once; a deleted one shows nothing.
    void followsTheStore() {
        Fixture f;
        // Edits the store behind the screen's back, as the editor would. Dropping the last
        // ingredient leaves two rows.
        QVERIFY(f.diary.change([](Backup& data) {
            data.recipes[0].name = "Linseneintopf";
            data.recipes[0].ingredients.removeLast();
        }));
        QCOMPARE(f.screen.title(), "Linseneintopf");
        QCOMPARE(f.screen.ingredients()->rowCount(), 2);
        // The screen still holds the id "R1", which now matches nothing, so its texts must be
        // empty instead of stale.
        QVERIFY(f.diary.change([](Backup& data) { data.recipes.clear(); }));
        QVERIFY(!f.screen.exists());
        QCOMPARE(f.screen.title(), "");
        QCOMPARE(f.screen.kcalText(), "");
        QCOMPARE(f.screen.ingredients()->rowCount(), 0);
    }

    // Planned meals of the recipe stay in the diary; the detail closes.
    void removeKeepsEntries() {
        const Recipe recipe = stew();
        const MealEntry planned =
            AddMealScreen::recipeEntry(recipe, 1, "2024-03-05", Meal::lunch, false);
        // The second recipe differs in its id alone, so the deletion has to go by id and not by
        // content.
        Fixture f({recipe, [] {
                       Recipe other = stew();
                       other.id = "R2";
                       return other;
                   }()},
                  {planned});
        QSignalSpy closed(&f.screen, &RecipeScreen::closed);
        QVERIFY(f.screen.remove());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(f.diary.data().recipes.size(), 1);
        QCOMPARE(f.diary.data().recipes[0].id, "R2");
        // The entry made from the deleted recipe must be left exactly as it was.
        QCOMPARE(f.diary.data().entries, QList<MealEntry>{planned});
        QVERIFY(!f.screen.exists());
    }

    void removeFromUnreadableStore() {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("Kostkladde")));
        QFile damaged(root.filePath("Kostkladde/Diary.json"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("{");
        damaged.close();
        Diary diary(damaged.fileName());
        // Even with an unreadable file the store offers recipes, and the test needs one to delete.
        // Checking first keeps before[0] from reaching into an empty list.
        QVERIFY(!diary.data().recipes.isEmpty());
        const QList<Recipe> before = diary.data().recipes;
        RecipeScreen screen;
        screen.setDiary(&diary);
        screen.setRecipeId(before[0].id);
        QSignalSpy closed(&screen, &RecipeScreen::closed);

        // The deletion is refused, so the view stays open and the recipes in memory remain as they
        // were.
        QVERIFY(!screen.remove());
        QCOMPARE(closed.size(), 0);
        QCOMPARE(diary.errorText(),
                 QStringLiteral("Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen."));
        QCOMPARE(diary.data().recipes, before);
    }

    // The written file is a recipe file that reads back as the same recipe with its own id.
    void shareWritesARecipeFile() {
        Recipe recipe = stew(true);
        // Set so that the test can tell that neither the example mark nor the image travels with
        // the file.
        recipe.example = true;
        recipe.image = "eintopf";
        Fixture f({recipe});
        const QString path = f.root.filePath("Kostkladde-Rezept.json");
        QVERIFY(f.screen.shareTo(QUrl::fromLocalFile(path)));
        QVERIFY(!f.diary.hasError());

        const std::expected<Recipe, AppError> read = SharedRecipe::read(path);
        // Must come before read-> and *read below, which are undefined when the result holds an
        // error.
        QVERIFY(read);
        Recipe expected = recipe;
        // Reading gives the recipe an id of its own, so that id is taken over before the rest is
        // compared.
        expected.id = read->id;
        expected.example.reset();
        expected.image.reset();
        QCOMPARE(*read, expected);
    }

    void shareFailure() {
        Fixture f;
        // The folder "fehlt" does not exist, and sharing must report that instead of creating it.
        const QString path = f.root.filePath("fehlt/Kostkladde-Rezept.json");
        QVERIFY(!f.screen.shareTo(QUrl::fromLocalFile(path)));
        QVERIFY2(f.diary.errorText().startsWith("Die Datei konnte nicht gespeichert werden"),
                 qPrintable(f.diary.errorText()));
        QVERIFY(!QFile::exists(path));
    }

    // The app as built carries no address of a friends service, so there is nothing to send
    // to.
    void noFriendsWithoutEndpoint() {
        QFile endpoint(":/endpoint.txt");
        // The file is a resource built into the program. If it is missing the test fails; if it
        // holds an address the test is skipped, since the check applies only to a build without
        // one.
        QVERIFY(endpoint.open(QIODevice::ReadOnly));
        if (!endpoint.readAll().trimmed().isEmpty())
            QSKIP("built with the address of a friends service");
        RecipeScreen screen;
        QVERIFY(!screen.friendsConfigured());
    }
};

// The screen and its model work with a QCoreApplication alone, so these tests run without a
// display.
QTEST_GUILESS_MAIN(TestRecipeScreen)
#include "tst_ui_recipescreen.moc"

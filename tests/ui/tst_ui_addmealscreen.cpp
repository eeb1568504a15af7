/*
 * Drives AddMealScreen without any user interface: the tests set its properties, call addRecipe or
 * addProduct, and then read the entry from the Diary behind it. Fixture ties the two together with
 * a temporary file, a fixed date and a meal. A successful add returns true, emits finished and
 * leaves one new entry; a refused one returns false and adds nothing, with the store's error kept
 * in the Diary. The expected energies and nutrients follow from the small recipe and product built
 * at the top, whose values count per 100 g or ml.
 */
#include "addmealscreen.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QTimeZone berlin("Europe/Berlin");

// 400 kcal per portion: two portions of 800 kcal, with protein only when asked for.
Recipe soup(bool withNutrients = true) {
    Ingredient lentils;
    lentils.name = "Linsen";
    lentils.amount = 400;
    // Per 100 g: 400 g make 800 kcal, or 400 kcal for each of the two servings. The protein works
    // the same way: 10 per 100 g are 40 in the pot and 20 in a portion.
    lentils.kcal = 200;
    lentils.unit = FoodUnit::g;
    if (withNutrients)
        lentils.nutrition = NutrientMap{{Nutrient::protein, 10}};
    Recipe recipe;
    recipe.id = "R1";
    recipe.name = "Linsensuppe";
    recipe.servings = 2;
    recipe.ingredients = {lentils};
    recipe.image = "soup";
    return recipe;
}

// A store over a temporary file holding `recipes`, and the screen opened on 5 March 2024 for
// lunch.
struct Fixture {
    // The order of the members matters. The diary's path comes from root, so root is built first,
    // and the screen, which is given a pointer to the diary, is destroyed before it.
    QTemporaryDir root;
    Diary diary{root.filePath("Kostkladde/Diary.json")};
    AddMealScreen screen;

    explicit Fixture(const QList<Recipe>& recipes = {soup()}) {
        // Sets the time zone of the process to the one used for the date below, so the result does
        // not depend on the machine's setting.
        qputenv("TZ", "Europe/Berlin");
        Backup backup = Backup::empty();
        backup.recipes = recipes;
        QVERIFY(diary.replace(backup));
        screen.setDiary(&diary);
        // Noon in Berlin is 11:00 UTC in March, so the date is 5 March in both and the expected
        // day key is not a matter of a few hours.
        screen.setDate(QDateTime(QDate(2024, 3, 5), QTime(12, 0), berlin));
        screen.setMeal(Meal::lunch);
    }
};

// 250 units at 40 kcal per 100 make 100 kcal. The unit is left to the caller because the tests
// check how its text is stored.
ProductAmount juice(const QString& unit) {
    return ProductAmount{"Apfelsaft", 40, 250, unit, "Manuell", std::nullopt};
}

} // namespace

class TestAddMealScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A screen without a diary must be usable: the recipe list then holds just the "Auswählen"
    // prompt, and there is no result.
    void startValues() {
        AddMealScreen screen;
        QCOMPARE(screen.portions(), QStringLiteral("1"));
        QVERIFY(!screen.eaten());
        QVERIFY(!screen.useProduct());
        QCOMPARE(screen.mealTitles(),
                 QStringList({"Frühstück", "Mittagessen", "Abendessen", "Snacks"}));
        QCOMPARE(screen.recipeTitles(), QStringList{"Auswählen"});
        QVERIFY(!screen.hasResult());
    }

    // Both separators are read and surrounding white space is ignored, while output uses the
    // German form: " 0.1\n" gives 0.1 × 400 = 40 kcal and "0,1 Portionen". The amounts 0.1 and 100
    // are accepted, 0.05 and 101 are not. Exactly 1 takes the singular.
    void portions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kcal"); // empty: no result and no add button
        QTest::addColumn<QString>("detail");
        QTest::newRow("decimal comma") << "1,5" << "600 kcal" << "1,5 Portionen";
        QTest::newRow("one") << "1" << "400 kcal" << "1 Portion";
        QTest::newRow("padded dot") << " 0.1\n" << "40 kcal" << "0,1 Portionen";
        QTest::newRow("upper limit") << "100" << "40.000 kcal" << "100 Portionen";
        QTest::newRow("too few") << "0,05" << "" << "";
        QTest::newRow("too many") << "101" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("no number") << "zwei" << "" << "";
    }
    void portions() {
        QFETCH(QString, text);
        QFETCH(QString, kcal);
        QFETCH(QString, detail);
        Fixture f;
        f.screen.setRecipe("R1");
        f.screen.setPortions(text);
        QCOMPARE(f.screen.hasResult(), !kcal.isEmpty());
        QCOMPARE(f.screen.kcalText(), kcal);
        QSignalSpy finished(&f.screen, &AddMealScreen::finished);
        // Adding must agree with hasResult: without a valid amount it returns false, stays silent
        // and leaves the diary empty.
        QCOMPARE(f.screen.addRecipe(), !kcal.isEmpty());
        QCOMPARE(finished.size(), kcal.isEmpty() ? 0 : 1);
        const QList<MealEntry>& entries = f.diary.data().entries;
        QCOMPARE(entries.size(), kcal.isEmpty() ? 0 : 1);
        // The list is empty in the rejected rows, so the first entry may only be touched in the
        // others.
        if (!kcal.isEmpty())
            QCOMPARE(entries[0].detail, detail);
    }

    void recipeEntryHasEveryField() {
        Fixture f;
        // Index 0 is the "Auswählen" prompt, so the first recipe has index 1. Choosing by index
        // must give the same state as setting the id.
        f.screen.chooseRecipe(1);
        QCOMPARE(f.screen.recipe(), QStringLiteral("R1"));
        QCOMPARE(f.screen.recipeIndex(), 1);
        f.screen.setPortions("1,5");
        f.screen.setEaten(true);
        // 20 protein in a portion times 1.5 portions.
        QCOMPARE(f.screen.nutrientValues(), QVariantMap({{"protein", 30.0}}));
        QVERIFY(f.screen.addRecipe());

        // value(0) returns a default entry if the list is empty, so a missing entry shows up as
        // failed comparisons and not as an access out of range.
        const MealEntry entry = f.diary.data().entries.value(0);
        // fromString gives a null id for text that is no UUID, so this checks the form of the new
        // id as well as its presence.
        QVERIFY(!QUuid::fromString(entry.id).isNull());
        QCOMPARE(entry.date, DayKey("2024-03-05"));
        QCOMPARE(entry.meal, Meal::lunch);
        QCOMPARE(entry.name, QStringLiteral("Linsensuppe"));
        QCOMPARE(entry.kcal, 600.0);
        QVERIFY(entry.eaten);
        QCOMPARE(entry.image, std::optional<QString>("soup"));
        QCOMPARE(entry.recipeId, std::optional<QString>("R1"));
        // Recipe and product entries fill different fields: a recipe entry has a recipeId, an
        // image and ingredients for shopping but no source, and a product entry the reverse.
        QCOMPARE(entry.source, std::nullopt);
        QCOMPARE(entry.nutrition, std::optional(NutrientMap{{Nutrient::protein, 30}}));
        QCOMPARE(entry.quantity, std::optional(MealQuantity{1.5, MealQuantity::Unit::portions}));
        QCOMPARE(entry.shoppingIngredients, std::optional(soup().shoppingIngredients(1.5)));
    }

    void recipeWithoutNutrientsStillAdds() {
        Fixture f({soup(false)});
        f.screen.setRecipe("R1");
        QVERIFY(f.screen.hasResult());
        QVERIFY(f.screen.nutrientValues().isEmpty());
        QVERIFY(f.screen.addRecipe());
        // Unknown nutrients are stored as absent, not as an empty map.
        QCOMPARE(f.diary.data().entries.value(0).nutrition, std::nullopt);
    }

    // The picker and the result follow the store: a recipe that goes away takes the result.
    void followsTheStoresRecipes() {
        Fixture f;
        f.screen.setRecipe("R1");
        QCOMPARE(f.screen.recipeTitles(), QStringList({"Auswählen", "Linsensuppe"}));
        // The recipe is removed through the store, not the screen, and nothing tells the screen to
        // refresh. It must notice the change by itself and drop a selection that no longer exists.
        QVERIFY(f.diary.change([](Backup& data) { data.recipes.clear(); }));
        QCOMPARE(f.screen.recipeTitles(), QStringList{"Auswählen"});
        QCOMPARE(f.screen.recipeIndex(), 0);
        QVERIFY(!f.screen.hasResult());
        QVERIFY(!f.screen.addRecipe());
        // An id that is not in the store is tolerated and gives no result.
        f.screen.setRecipe("unknown");
        QVERIFY(!f.screen.hasResult());
    }

    // The comparison with "ml" is exact: "ML" is stored as grams, like other text.
    void productEntry_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<MealQuantity::Unit>("stored");
        QTest::addColumn<QString>("detail");
        QTest::newRow("ml") << "ml" << MealQuantity::Unit::ml << "250 ml";
        QTest::newRow("g") << "g" << MealQuantity::Unit::g << "250 g";
        QTest::newRow("other text") << "ML" << MealQuantity::Unit::g << "250 g";
    }
    void productEntry() {
        QFETCH(QString, unit);
        QFETCH(MealQuantity::Unit, stored);
        QFETCH(QString, detail);
        Fixture f;
        f.screen.setMeal(Meal::snack);
        ProductAmount product = juice(unit);
        product.nutrition = NutrientMap{{Nutrient::sugars, 10}};
        QVERIFY(f.screen.addProduct(product));
        const MealEntry entry = f.diary.data().entries.value(0);
        QCOMPARE(entry.kcal, 100.0);
        QCOMPARE(entry.quantity, std::optional(MealQuantity{250, stored}));
        QCOMPARE(entry.detail, detail);
        QCOMPARE(entry.meal, Meal::snack);
        QCOMPARE(entry.source, std::optional<QString>("Manuell"));
        // 10 per 100 g or ml, taken 2.5 times.
        QCOMPARE(entry.nutrition, std::optional(NutrientMap{{Nutrient::sugars, 25}}));
        QCOMPARE(entry.recipeId, std::nullopt);
        QCOMPARE(entry.image, std::nullopt);
        QCOMPARE(entry.shoppingIngredients, std::nullopt);
    }

    // A refused change keeps the sheet open and leaves the message to the store's alert.
    void refusedChangeKeepsTheSheetOpen() {
        QTemporaryDir root;
        const QString file = root.filePath("Kostkladde/Diary.json");
        QVERIFY(QDir().mkpath(root.filePath("Kostkladde")));
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // A lone brace is not valid JSON. The file has to be damaged before the Diary is created
        // on it, so that the store finds unreadable data and refuses changes until a backup is
        // loaded.
        damaged.write("{");
        damaged.close();
        Diary diary(file);
        AddMealScreen screen;
        screen.setDiary(&diary);
        screen.setDate(QDateTime(QDate(2024, 3, 5), QTime(12, 0), berlin));
        QSignalSpy finished(&screen, &AddMealScreen::finished);
        QVERIFY(!screen.addProduct(juice("g")));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(diary.errorText(),
                 QStringLiteral("Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen."));
        // The start value is still there: the refusal has not disturbed the input.
        QCOMPARE(screen.portions(), QStringLiteral("1"));
    }

    // An energy above the limit for entries makes the change fail: nothing is added.
    void entryOverTheLimitIsRefused() {
        Recipe big = soup();
        // 100,000 g at 1000 kcal per 100 g are 1,000,000 kcal, so 500,000 in a portion and
        // 50,000,000 for the 100 portions entered below.
        big.ingredients[0].kcal = 1000;
        big.ingredients[0].amount = 100000;
        Fixture f({big});
        f.screen.setRecipe("R1");
        f.screen.setPortions("100");
        // The amount itself is valid, so the screen shows a result; the limit takes effect only
        // when the entry is to be stored.
        QVERIFY(f.screen.hasResult());
        QVERIFY(!f.screen.addRecipe());
        QVERIFY(f.diary.data().entries.isEmpty());
        QVERIFY(f.diary.hasError());
    }

    // Taking the barcode also clears it, so one scan cannot start two lookups. Taking again gives
    // an empty string and is no error.
    void barcodeIsHandedOverOnce() {
        AddMealScreen screen;
        screen.setBarcodeText("4006381333931");
        QCOMPARE(screen.takeBarcodeToLookup(), QStringLiteral("4006381333931"));
        QCOMPARE(screen.barcodeToLookup(), std::nullopt);
        QCOMPARE(screen.takeBarcodeToLookup(), QString());
    }
};

QTEST_GUILESS_MAIN(TestAddMealScreen)
#include "tst_ui_addmealscreen.moc"

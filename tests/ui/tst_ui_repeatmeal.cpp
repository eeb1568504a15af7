/*
 * Tests repeating a meal of the previous day with a new amount. A Fixture saves entries and one
 * recipe, puts a day screen on 5 March 2024 and passes that screen's input on to the repeat
 * screen. From there a chosen entry gives a start amount, the amount gives a scaled preview, and
 * takeOver() appends that preview to the store. The list of entries is fixed when the input is
 * set, while the recipe is looked up in the store's current data.
 */
#include "basequantity.h"
#include "dayscreen.h"
#include "numbers.h"
#include "repeatmealscreen.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed zone keeps the calendar days independent of the machine; the Fixture sets the process to
// the same one.
const QTimeZone berlin("Europe/Berlin");

// An entry of 4 March 2024 with 400 kcal and 20 g protein; `quantity` and `detail` decide the
// amount it is repeated by.
MealEntry yesterday(const QString& id, Meal meal, std::optional<MealQuantity> quantity,
                    const QString& detail) {
    MealEntry e;
    e.id = id;
    e.date = "2024-03-04";
    e.meal = meal;
    e.name = "Eintrag " + id;
    e.kcal = 400;
    e.detail = detail;
    // Marked as eaten so that input() can show that the switch starts off and is not taken from
    // the source.
    e.eaten = true;
    e.nutrition = NutrientMap{{Nutrient::protein, 20}};
    e.quantity = quantity;
    return e;
}

// The base for most scaling rows: 125 g is half of it, so 400 kcal become 200 and 20 g protein
// become 10.
MealEntry grams250() {
    return yesterday("G", Meal::lunch, MealQuantity{250, MealQuantity::Unit::g}, "250 g");
}

// Based on 1.5 portions, not on one: entering 3 doubles the entry to 800 kcal.
MealEntry portions15() {
    return yesterday("P", Meal::dinner, MealQuantity{1.5, MealQuantity::Unit::portions},
                     "1,5 Portionen");
}

// With no quantity and no number in the detail there is no base amount, so this entry is repeated
// by percent, starting at 100.
MealEntry bowl() {
    return yesterday("S", Meal::breakfast, std::nullopt, "eine Schale");
}

// 2 portions of a soup whose ingredients are 300 g carrots and 1 l of stock.
Recipe soup() {
    Recipe r;
    r.id = "R1";
    r.name = "Suppe";
    // Ingredient amounts are for both servings, so one portion needs 150 g carrots and 500 ml
    // stock.
    r.servings = 2;
    r.ingredients = {{"Möhren", 300, 40, std::nullopt, FoodUnit::g},
                     {"Brühe", 1000, 5, std::nullopt, FoodUnit::ml}};
    return r;
}

// A store over a temporary file with `entries` and the soup recipe, the day screen on
// 5 March 2024 and the repeat screen with the input the day screen gives.
struct Fixture {
    // Declared first because the store's path comes from it, and destroyed last, after both
    // screens and the store.
    QTemporaryDir root;
    Diary diary{root.filePath("Kostkladde/Diary.json")};
    DayScreen day;
    RepeatMealScreen screen;

    explicit Fixture(const QList<MealEntry>& entries) {
        // Applies to the whole process and is set before the first date is used, so that local
        // time agrees with `berlin`.
        qputenv("TZ", "Europe/Berlin");
        Backup backup = Backup::empty();
        backup.entries = entries;
        backup.recipes = {soup()};
        QVERIFY(diary.replace(backup));
        day.setDiary(&diary);
        // Noon lies far enough from midnight that a shift of an hour or two can't move the
        // calendar day.
        day.setDate(QDateTime(QDate(2024, 3, 5), QTime(12, 0), berlin));
        screen.setDiary(&diary);
        // Has to come last: the day screen needs the store and the date before it can tell which
        // entries belong to the day before.
        screen.setInput(day.repeatInput());
    }
};

} // namespace

// Slots that need the store build their own Fixture, so entries added or errors raised in one case
// do not reach the next.
class TestRepeatMeal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void input() {
        MealEntry today = grams250();
        // Same meal as G but dated on the target day, so it must be missing from the entries
        // offered.
        today.id = "T";
        today.date = "2024-03-05";
        Fixture f({grams250(), today, bowl()});
        QCOMPARE(f.screen.date(), QStringLiteral("2024-03-05"));
        QCOMPARE(f.screen.sourceText(), QStringLiteral("4. März 2024"));
        QCOMPARE(f.screen.entries().size(), 2); // only the previous day's, in stored order
        // Lunch comes before breakfast here: the titles follow the stored order and not the order
        // of meals in a day.
        QCOMPARE(f.screen.entryTitles(),
                 QStringList({"Mittagessen · Eintrag G", "Frühstück · Eintrag S"}));
        // The first entry is selected without any action by the user, and its own quantity fills
        // the amount.
        QCOMPARE(f.screen.entryId(), QStringLiteral("G"));
        QCOMPARE(f.screen.entryIndex(), 0);
        QCOMPARE(f.screen.detail(), QStringLiteral("250 g"));
        QVERIFY(!f.screen.eaten());
        QVERIFY(f.screen.hasEntries());
    }

    void headingDate_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        // German short month names are irregular, so the three rows cover one with a dot, one that
        // is already the full name, and one with four letters before the dot. input() covers
        // "März", which is written out.
        QTest::newRow("dotted abbreviation") << QDate(2025, 1, 3) << "3. Jan. 2025";
        QTest::newRow("short name without dot") << QDate(2024, 5, 12) << "12. Mai 2024";
        QTest::newRow("four letters") << QDate(2024, 9, 30) << "30. Sept. 2024";
    }
    void headingDate() {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QCOMPARE(RepeatMealScreen::dayText(QDateTime(day, QTime(12, 0), berlin)), text);
    }

    void startAmount_data() {
        QTest::addColumn<MealEntry>("entry");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("footer");
        const QString percentFooter = "100 % entspricht der ursprünglichen Menge.";
        // An empty footer also stands for "not percent": startAmount() derives the expected mode
        // from it.
        QTest::newRow("250 g") << grams250() << "250" << "Menge in g" << "";
        QTest::newRow("1,5 portions") << portions15() << "1,5" << "Portionen" << "";
        QTest::newRow("12,5 ml") << yesterday("M", Meal::snack,
                                              MealQuantity{12.5, MealQuantity::Unit::ml}, "")
                                 << "12,5" << "Menge in ml" << "";
        // In doubles 0.1 + 0.2 is not 0.3. The text must keep all the digits needed to read the
        // same value back; a rounded "0,3" would stand for a slightly different amount.
        QTest::newRow("shortest form")
            << yesterday("M", Meal::snack, MealQuantity{0.1 + 0.2, MealQuantity::Unit::g}, "")
            << "0,30000000000000004" << "Menge in g" << "";
        // Has neither an exponent nor a thousands point. The typed text "1.000,5" gives no preview
        // in preview_data(), so a grouped start amount would be a risk.
        QTest::newRow("large whole number")
            << yesterday("M", Meal::snack, MealQuantity{100000, MealQuantity::Unit::g}, "")
            << "100000" << "Menge in g" << "";
        // Without a quantity the amount and unit are read from the detail. There the point groups
        // thousands, and it is gone from the start amount.
        QTest::newRow("amount from an old detail")
            << yesterday("M", Meal::snack, std::nullopt, "1.250,5 ml") << "1250,5"
            << "Menge in ml" << "";
        QTest::newRow("neither quantity nor detail")
            << bowl() << "100" << "Menge in %" << percentFooter;
    }
    void startAmount() {
        QFETCH(MealEntry, entry);
        QFETCH(QString, amount);
        QFETCH(QString, label);
        QFETCH(QString, footer);
        QCOMPARE(RepeatMealScreen::amountText(entry), amount);
        // The field's text must read back as the base amount, or as 100 where the entry has none;
        // otherwise the untouched form would already scale the meal.
        QCOMPARE(readNumber(amount), baseQuantity(entry) ? baseQuantity(entry)->amount : 100);
        Fixture f({entry});
        QCOMPARE(f.screen.amount(), amount);
        QCOMPARE(f.screen.amountLabel(), label);
        QCOMPARE(f.screen.percentMode(), !footer.isEmpty());
        QCOMPARE(f.screen.amountFooter(), footer);
        // The start amount repeats the entry as it was.
        QVERIFY(f.screen.hasPreview());
        // The ratio of start amount to base is 1, for example 250 / 250, so the energy is the
        // source's own.
        QCOMPARE(f.screen.kcalText(), QStringLiteral("400 kcal"));
    }

    void choosingAnEntryResetsTheAmount() {
        Fixture f({grams250(), portions15(), bowl()});
        QSignalSpy state(&f.screen, &RepeatMealScreen::stateChanged);
        // Typed for G. Choosing P must drop it, since 80 would mean 80 portions there.
        f.screen.setAmount("80");
        f.screen.setEaten(true);
        f.screen.chooseEntry(1);
        QCOMPARE(f.screen.entryId(), QStringLiteral("P"));
        QCOMPARE(f.screen.entryIndex(), 1);
        QCOMPARE(f.screen.amount(), QStringLiteral("1,5"));
        QCOMPARE(f.screen.amountLabel(), QStringLiteral("Portionen"));
        QCOMPARE(f.screen.detail(), QStringLiteral("1,5 Portionen"));
        QVERIFY(f.screen.eaten()); // the eaten switch keeps its value
        f.screen.setEntryId("S");
        QCOMPARE(f.screen.amount(), QStringLiteral("100"));
        // The bowl has no base amount, so the same field now counts percent.
        QVERIFY(f.screen.percentMode());
        f.screen.setAmount("50");
        f.screen.setEntryId("S"); // the same entry again: the typed amount stays
        QCOMPARE(f.screen.amount(), QStringLiteral("50"));
        // An id that isn't among the entries clears the selection. The amount falls back to 100,
        // the same value as for an entry without a base.
        f.screen.setEntryId("gone");
        QCOMPARE(f.screen.amount(), QStringLiteral("100"));
        QVERIFY(!f.screen.hasSelection());
        QVERIFY(!f.screen.hasPreview());
        // Six of the calls above change something; the bound is loose, so the exact number of
        // signals per call is not fixed here.
        QVERIFY(state.count() >= 5);
    }

    void preview_data() {
        QTest::addColumn<MealEntry>("entry");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("kcal"); // "" for no preview
        QTest::addColumn<QVariantMap>("nutrients");
        QTest::addColumn<QString>("detail");
        // 125 / 250 = 0.5, applied to energy and nutrients alike; the detail is written anew from
        // the amount.
        QTest::newRow("half in grams")
            << grams250() << "125" << "200 kcal" << QVariantMap{{"protein", 10.0}} << "125 g";
        // Spaces around the number are ignored, and 62.5 / 250 = 0.25 gives 100 kcal.
        QTest::newRow("decimal comma")
            << grams250() << " 62,5 " << "100 kcal" << QVariantMap{{"protein", 5.0}} << "62,5 g";
        // A point is accepted as the decimal sign as well, but the detail is written with a comma.
        QTest::newRow("decimal point")
            << grams250() << "62.5" << "100 kcal" << QVariantMap{{"protein", 5.0}} << "62,5 g";
        // 3 / 1.5 = 2, so 400 kcal become 800.
        QTest::newRow("portions")
            << portions15() << "3" << "800 kcal" << QVariantMap{{"protein", 40.0}}
            << "3 Portionen";
        // Percent is taken from the whole entry: 1.5 × 400 kcal = 600 kcal, and 1.5 × 20 g = 30 g.
        QTest::newRow("percent")
            << bowl() << "150" << "600 kcal" << QVariantMap{{"protein", 30.0}}
            << "150 % der Vorlage";
        QTest::newRow("empty") << grams250() << "" << "" << QVariantMap{} << "";
        QTest::newRow("word") << grams250() << "viel" << "" << QVariantMap{} << "";
        // Point and comma together are refused, although each is accepted on its own as the
        // decimal sign.
        QTest::newRow("grouped") << grams250() << "1.000,5" << "" << QVariantMap{} << "";
        QTest::newRow("below the limit") << grams250() << "0,05" << "" << QVariantMap{} << "";
        // The upper limit depends on the unit: 101 portions are refused, while 125 g and 150 %
        // pass.
        QTest::newRow("above the portion limit")
            << portions15() << "101" << "" << QVariantMap{} << "";
        // 1e400 is beyond the largest double, about 1.8e308, so it can't count as a finite amount.
        QTest::newRow("infinite") << grams250() << "1e400" << "" << QVariantMap{} << "";
    }
    void preview() {
        QFETCH(MealEntry, entry);
        QFETCH(QString, amount);
        QFETCH(QString, kcal);
        QFETCH(QVariantMap, nutrients);
        QFETCH(QString, detail);
        Fixture f({entry});
        f.screen.setAmount(amount);
        // An empty kcal column means that no preview is expected; the screen then shows a hint in
        // its place.
        QCOMPARE(f.screen.hasPreview(), !kcal.isEmpty());
        QCOMPARE(f.screen.kcalText(), kcal);
        QCOMPARE(f.screen.nutrientValues(), nutrients);
        QCOMPARE(f.screen.hint(),
                 kcal.isEmpty() ? QStringLiteral("Gib eine gültige Menge ein.") : QString());
        // preview() is dereferenced below, so the guard is needed for the rows without one.
        if (f.screen.hasPreview()) {
            QCOMPARE(f.screen.preview()->detail, detail);
            QCOMPARE(f.screen.preview()->date, QStringLiteral("2024-03-05"));
        }
    }

    void previewUsesTheStoredRecipe() {
        MealEntry planned =
            yesterday("R", Meal::lunch, MealQuantity{2, MealQuantity::Unit::portions}, "");
        // Links the entry to the soup. The entry itself has no ingredients, so those in the
        // preview come from the recipe.
        planned.recipeId = "R1";
        Fixture f({planned});
        f.screen.setAmount("1");
        QVERIFY(f.screen.hasPreview());
        // One portion out of two servings: 300 g / 2 = 150 g and 1000 ml / 2 = 500 ml.
        QCOMPARE(f.screen.preview()->shoppingIngredients,
                 (QList<ShoppingIngredient>{{"Möhren", 150, FoodUnit::g},
                                            {"Brühe", 500, FoodUnit::ml}}));
        // The recipe is read from the current data: without it the copy has no ingredients.
        QVERIFY(f.diary.change([](Backup& b) { b.recipes.clear(); }));
        // Energy and nutrients come from the entry, so the preview survives the loss of the
        // recipe.
        QVERIFY(f.screen.hasPreview());
        QCOMPARE(f.screen.preview()->shoppingIngredients, std::nullopt);
    }

    void takeOverAppendsThePreview() {
        Fixture f({grams250(), portions15()});
        // A copy of the data before the change, used to show that the two source entries are not
        // touched.
        const Backup before = f.diary.data();
        QSignalSpy finished(&f.screen, &RepeatMealScreen::finished);
        f.screen.chooseEntry(1);
        f.screen.setAmount("0,5");
        f.screen.setEaten(true);
        // Copied before the takeover. The stored entry must equal it in full, so the preview
        // already carries the new id and the eaten switch.
        const MealEntry shown = *f.screen.preview();
        QVERIFY(f.screen.takeOver());
        QCOMPARE(finished.count(), 1);
        const QList<MealEntry>& entries = f.diary.data().entries;
        QCOMPARE(entries.size(), 3);
        // The copy goes to the end; the first two entries are the originals.
        QCOMPARE(entries.mid(0, 2), before.entries); // the previous day stays as it was
        QCOMPARE(entries.last(), shown);
        QCOMPARE(shown.date, QStringLiteral("2024-03-05"));
        QCOMPARE(shown.quantity, (MealQuantity{0.5, MealQuantity::Unit::portions}));
        QVERIFY(shown.eaten);
        QVERIFY(shown.id != "P");
        // The entries shown were taken at the opening: the copy (on another day) adds none.
        QCOMPARE(f.screen.entries().size(), 2);
    }

    void takeOverWithoutPreviewOrRefused() {
        Fixture f({grams250()});
        QSignalSpy finished(&f.screen, &RepeatMealScreen::finished);
        // An empty amount gives no preview, so there is nothing to store and takeOver() returns
        // false.
        f.screen.setAmount("");
        QVERIFY(!f.screen.takeOver());
        QCOMPARE(f.diary.data().entries.size(), 1);

        // Another writer changed the file: the store refuses and shows its error; the sheet
        // stays open with its input.
        f.screen.setAmount("100");
        {
            // A second store on the same path writes a change that `f.diary` has not loaded. Its
            // own scope ends it before the first store tries to save.
            Diary other(f.root.filePath("Kostkladde/Diary.json"));
            QVERIFY(other.change([](Backup& b) { b.profile.name = "Anna"; }));
        }
        QVERIFY(!f.screen.takeOver());
        QVERIFY(f.diary.hasError());
        // finished() is tied to a successful save. The refused copy is also not left behind in the
        // data held in memory, as the next check shows.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(f.diary.data().entries.size(), 1);
        QCOMPARE(f.screen.amount(), QStringLiteral("100"));
    }

    void previousDayWithoutEntries() {
        MealEntry today = grams250();
        // The one entry is on the target day itself, which leaves the previous day empty.
        today.date = "2024-03-05";
        Fixture f({today});
        QVERIFY(!f.screen.hasEntries());
        QVERIFY(!f.screen.hasSelection());
        QCOMPARE(f.screen.entryId(), QString());
        QCOMPARE(f.screen.amount(), QStringLiteral("100"));
        // With nothing to select the index is -1, the id and the label are empty, and the amount
        // shows its fallback of 100.
        QCOMPARE(f.screen.entryIndex(), -1);
        QVERIFY(f.screen.entryTitles().isEmpty());
        QCOMPARE(f.screen.amountLabel(), QString());
        QVERIFY(!f.screen.hasPreview());
        QCOMPARE(RepeatMealScreen::emptyText(),
                 QStringLiteral("Am Vortag sind keine Mahlzeiten eingetragen."));
        // Refused for want of a preview, so the store still holds its single entry.
        QVERIFY(!f.screen.takeOver());
        QCOMPARE(f.diary.data().entries.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRepeatMeal)
#include "tst_ui_repeatmeal.moc"

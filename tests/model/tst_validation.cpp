/*
 * Checks which data sets Backup::validated() accepts and what it hands back. Most cases start from
 * valid(), a small data set that passes, and change one thing, so a failure points at one rule.
 * Table rows come from the slots ending in _data, and the slot of the same name runs once per row,
 * with init() before each run. Other cases change the time zone, read JSON through decodeBackup()
 * first, or look at how the profile is rewritten.
 */
#include "backup.h"
#include "backupjson.h"

#include <QTest>
#include <functional>
#include <limits>

using Edit = std::function<void(Backup&)>;
// Lets a table column hold a function, so that a row can carry the change that rules() applies
// later.
Q_DECLARE_METATYPE(Edit)

namespace {

// Comparisons such as < and > are false for NaN, so a range check that only looks for values too
// small or too large would let it through. That is why it gets rows of its own.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// Recipes built here differ in their id alone, so equal names are fine. The ingredient's nutrition
// is filled because rows below write through it with ->.
Recipe recipe(const QString& id) {
    Recipe r;
    r.id = id;
    r.name = "Brot";
    r.time = 60;
    r.servings = 10;
    r.ingredients = {{"Mehl", 500, 350, NutrientMap{{Nutrient::protein, 10}}, FoodUnit::g}};
    return r;
}

// Fills the quantity, shopping ingredients and nutrition, because rows below dereference them
// without checking that they are there. The default date puts several entries on one day, which is
// allowed for entries but not for measurements.
MealEntry entry(const QString& id, const QString& date = "2024-03-05") {
    MealEntry e;
    e.id = id;
    e.date = date;
    e.kcal = 300;
    e.quantity = MealQuantity{1, MealQuantity::Unit::portions};
    e.shoppingIngredients = QList<ShoppingIngredient>{{"Mehl", 50, FoodUnit::g}};
    e.nutrition = NutrientMap{{Nutrient::fat, 3}};
    return e;
}

// A data set that keeps every rule; each case breaks or stretches one.
Backup valid() {
    Backup b = Backup::empty();
    // Two recipes, entries and measurements are the least that lets a row create a duplicate by
    // changing the second one.
    b.recipes = {recipe("R1"), recipe("R2")};
    b.entries = {entry("E1"), entry("E2")};
    b.weightLog = QList<Measurement>{{"2024-03-01", 70}, {"2024-03-02", 71}};
    b.shoppingList = ShoppingSelection{"2024-03-01", "2024-03-07", {{"g:mehl", 50}}};
    return b;
}

} // namespace

class TestValidation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whether a text names a day depends on the device's time zone (see
    // dayTheDeviceZoneSkipped): every case starts in one fixed zone, whatever the machine's.
    void init() { qputenv("TZ", "Europe/Berlin"); }

    void rules_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("passes");
        // The parameter type turns each lambda into an Edit. Streaming the bare lambda into the
        // row would not match the type of the column.
        auto row = [](const char* name, Edit edit, bool passes) {
            QTest::newRow(name) << edit << passes;
        };

        row(
            "unchanged", [](Backup&) {}, true);
        row(
            "empty data set", [](Backup& b) { b = Backup::empty(); }, true);
        row(
            "version 0", [](Backup& b) { b.version = 0; }, false);
        row(
            "version 2", [](Backup& b) { b.version = 2; }, false);

        // Counts
        row(
            "1000 recipes, 50000 entries, 10000 measurements",
            [](Backup& b) {
                // The two recipes of valid() have to go first, or the loop would end at 1002
                // instead of exactly at the limit.
                b.recipes.clear();
                for (int i = 0; i < 1000; ++i)
                    b.recipes.append(recipe(QString::number(i)));
                b.entries.clear();
                for (int i = 0; i < 50000; ++i)
                    b.entries.append(entry(QString::number(i)));
                b.weightLog->clear();
                // Each measurement needs a day of its own, since two on one day are rejected.
                // Counting on from a first day gives 10000 different ones.
                const QDate first(2000, 1, 1);
                for (int i = 0; i < 10000; ++i)
                    b.weightLog->append({first.addDays(i).toString(Qt::ISODate), 70});
            },
            true);
        row(
            "1001 recipes",
            [](Backup& b) {
                // The ids "0" to "1000" are all different and each recipe is valid by itself, so
                // the count is the one thing that can fail.
                b.recipes.clear();
                for (int i = 0; i < 1001; ++i)
                    b.recipes.append(recipe(QString::number(i)));
            },
            false);
        row(
            "50001 entries",
            [](Backup& b) {
                b.entries.clear();
                for (int i = 0; i < 50001; ++i)
                    b.entries.append(entry(QString::number(i)));
            },
            false);
        row(
            "10001 measurements",
            [](Backup& b) {
                b.weightLog->clear();
                const QDate first(2000, 1, 1);
                for (int i = 0; i < 10001; ++i)
                    b.weightLog->append({first.addDays(i).toString(Qt::ISODate), 70});
            },
            false);

        // Ids and days
        row(
            "same recipe id", [](Backup& b) { b.recipes[1].id = "R1"; }, false);
        // Ids are compared with case, so "R1" and "r1" are two recipes.
        row(
            "recipe ids differing in case", [](Backup& b) { b.recipes[1].id = "r1"; }, true);
        row(
            "same entry id", [](Backup& b) { b.entries[1].id = "E1"; }, false);
        // An entry may name a recipe that is not in the data set; the reference is not looked up.
        row(
            "recipe id of a missing recipe", [](Backup& b) { b.entries[0].recipeId = "nirgends"; },
            true);
        row(
            "two measurements on one day", [](Backup& b) { (*b.weightLog)[1].date = "2024-03-01"; },
            false);
        // The empty text sorts first, so it is the first day checked.
        row(
            "measurement on an empty day", [](Backup& b) { (*b.weightLog)[1].date = ""; }, false);
        row(
            "first entry on an empty day, no measurements",
            [](Backup& b) {
                // reset() makes the list absent, not just empty, so no measurement day is checked
                // before the empty one of the entry.
                b.weightLog.reset();
                b.entries[0].date = "";
            },
            false);
        row(
            "later entry on an empty day", [](Backup& b) { b.entries[1].date = ""; }, false);
        // The first text has the right form but names no day, as February has no 30th. The others
        // fail on form: a month of one digit, a year of two digits and an added time.
        for (const char* day : {"2024-02-30", "2024-2-01", "24-02-01", "2024-03-05T10:00"}) {
            const QString d = QString::fromLatin1(day);
            // The lambda captures d by value because it runs in rules(), long after this loop has
            // ended.
            QTest::newRow(qPrintable("measurement on " + d))
                << Edit([d](Backup& b) { (*b.weightLog)[0].date = d; }) << false;
            QTest::newRow(qPrintable("entry on " + d))
                << Edit([d](Backup& b) { b.entries[1].date = d; }) << false;
        }

        // Measurements
        row(
            "weight 10", [](Backup& b) { (*b.weightLog)[0].weight = 10; }, true);
        row(
            "weight 500", [](Backup& b) { (*b.weightLog)[0].weight = 500; }, true);
        // Together with the two rows above, this and the next row pin the range to 10 to 500, both
        // ends included.
        row(
            "weight 9.99", [](Backup& b) { (*b.weightLog)[0].weight = 9.99; }, false);
        row(
            "weight 500.01", [](Backup& b) { (*b.weightLog)[0].weight = 500.01; }, false);
        row(
            "weight NaN", [](Backup& b) { (*b.weightLog)[0].weight = notANumber; }, false);

        // Entries
        row(
            "0 kcal", [](Backup& b) { b.entries[0].kcal = 0; }, true);
        row(
            "kcal -1", [](Backup& b) { b.entries[0].kcal = -1; }, false);
        row(
            "kcal 1000000.5", [](Backup& b) { b.entries[0].kcal = 1000000.5; }, false);
        row(
            "kcal NaN", [](Backup& b) { b.entries[0].kcal = notANumber; }, false);
        // The name is what fails here, not the value 1: an entry's energy has its own kcal member
        // and may not appear among the nutrients too.
        row(
            "nutrient kcal member",
            [](Backup& b) { b.entries[0].nutrition->set(QStringLiteral("kcal"), 1); }, false);
        row(
            "protein 10^9", [](Backup& b) { b.entries[0].nutrition->set(Nutrient::protein, 1e9); },
            true);
        row(
            "protein infinite",
            [](Backup& b) { b.entries[0].nutrition->set(Nutrient::protein, infinite); }, false);
        row(
            "100 portions", [](Backup& b) { b.entries[0].quantity->amount = 100; }, true);
        // Cut to a whole number this would be 100 and pass, so the amount has to be compared with
        // its fraction.
        row(
            "100.5 portions", [](Backup& b) { b.entries[0].quantity->amount = 100.5; }, false);
        // The limit depends on the unit: 100000 is fine in grams, while 100.5 is too much in
        // portions.
        row(
            "100000 g",
            [](Backup& b) {
                b.entries[0].quantity = MealQuantity{100000, MealQuantity::Unit::g};
            },
            true);
        row(
            "0.09 ml",
            [](Backup& b) {
                b.entries[0].quantity = MealQuantity{0.09, MealQuantity::Unit::ml};
            },
            false);
        // Zero is refused for an amount to buy, although an entry may have 0 kcal.
        row(
            "shopping amount 0",
            [](Backup& b) { (*b.entries[0].shoppingIngredients)[0].amount = 0; }, false);
        row(
            "shopping amount infinite",
            [](Backup& b) { (*b.entries[0].shoppingIngredients)[0].amount = infinite; }, false);
        // The list is present but empty, which is allowed here; a recipe without ingredients is
        // refused below.
        row(
            "empty shopping list", [](Backup& b) { b.entries[0].shoppingIngredients->clear(); },
            true);

        // Recipes
        row(
            "0 servings", [](Backup& b) { b.recipes[0].servings = 0; }, false);
        row(
            "time 3000.5", [](Backup& b) { b.recipes[0].time = 3000.5; }, false);
        row(
            "time NaN", [](Backup& b) { b.recipes[0].time = notANumber; }, false);
        row(
            "no ingredients", [](Backup& b) { b.recipes[0].ingredients.clear(); }, false);
        row(
            "ingredient kcal 1000", [](Backup& b) { b.recipes[0].ingredients[0].kcal = 1000; },
            true);
        row(
            "ingredient kcal 1000.1", [](Backup& b) { b.recipes[0].ingredients[0].kcal = 1000.1; },
            false);
        row(
            "ingredient amount 0.1", [](Backup& b) { b.recipes[0].ingredients[0].amount = 0.1; },
            true);
        // The limit is much tighter than for an entry, where 10^9 passes, because these values are
        // per 100 g.
        row(
            "fat 100.5 per 100 g",
            [](Backup& b) { b.recipes[0].ingredients[0].nutrition->set(Nutrient::fat, 100.5); },
            false);
        // A nutrient with an unknown name makes the data set invalid; it is not silently dropped.
        row(
            "unknown nutrient per 100 g",
            [](Backup& b) {
                b.recipes[0].ingredients[0].nutrition->set(QStringLiteral("zink"), 1);
            },
            false);

        // Shopping selection
        row(
            "end before start",
            [](Backup& b) {
                b.shoppingList->start = "2024-03-10", b.shoppingList->end = "2024-03-09";
            },
            false);
        // Start and end may be the same day; the rule is broken only when the end comes earlier,
        // as in the row above.
        row(
            "one-day range", [](Backup& b) { b.shoppingList->end = b.shoppingList->start; }, true);
        row(
            "invalid start", [](Backup& b) { b.shoppingList->start = "2024-02-30"; }, false);
        row(
            "checked 0", [](Backup& b) { b.shoppingList->checked.insert("g:salz", 0); }, false);
        row(
            "checked NaN", [](Backup& b) { b.shoppingList->checked.insert("g:salz", notANumber); },
            false);
        // Checked ids are not matched against the ingredients, so an id that belongs to nothing
        // passes as long as its amount is valid.
        row(
            "unknown checked id", [](Backup& b) { b.shoppingList->checked.insert("irgendwas", 2); },
            true);
    }
    void rules() {
        QFETCH(Edit, edit);
        QFETCH(bool, passes);
        // Each row gets a fresh data set, so no edit can leak into the next one.
        Backup backup = valid();
        edit(backup);
        const auto result = backup.validated();
        // QCOMPARE leaves the function on a mismatch, so the value is read below only if there is
        // one, and the error only if there is none.
        QCOMPARE(result.has_value(), passes);
        // A passing data set must come back unchanged. Comparing whole data sets works because
        // every row with NaN, which is unequal even to itself, is expected to fail.
        if (passes)
            QCOMPARE(*result, backup);
        else
            QCOMPARE(result.error().message,
                     QStringLiteral("Die Datei enthält ungültige Kostkladde-Daten."));
    }

    // Samoa skipped 30 December 2011: in its zone that text names no day. The days found
    // valid are remembered per zone, so going back and forth between zones must not carry
    // them over.
    void dayTheDeviceZoneSkipped_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("passes");
        // The order of the rows is part of the test: Berlin first finds the day valid, Apia must
        // then refuse the same text, and Berlin must accept it again.
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin") << "2011-12-30" << true;
        QTest::newRow("Apia") << QByteArray("Pacific/Apia") << "2011-12-30" << false;
        QTest::newRow("Apia, the day after") << QByteArray("Pacific/Apia") << "2011-12-31" << true;
        QTest::newRow("Berlin again") << QByteArray("Europe/Berlin") << "2011-12-30" << true;
    }
    void dayTheDeviceZoneSkipped() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, day);
        QFETCH(bool, passes);
        // This replaces the zone that init() has just set, and it must happen before validated()
        // looks at the day.
        qputenv("TZ", zone);
        Backup measured = valid();
        (*measured.weightLog)[0].date = day;
        QCOMPARE(measured.validated().has_value(), passes);
        // Measurements and entries are tried in separate data sets, so that a refusal can be put
        // down to one of them.
        Backup eaten = valid();
        eaten.entries[1].date = day;
        QCOMPARE(eaten.validated().has_value(), passes);
    }

    // Data sets read from a file pass the same gate.
    void readDataSets_data() {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("passes");
        // The text stops right after "date": and each row adds the value and the closing brackets.
        // With R"(""}])" the member ends in "date": ""}].
        const QByteArray entry =
            R"("entries": [{"id": "E1", "meal": "lunch", "name": "", "kcal": 1, "detail": "",
                "eaten": false, "date": )";
        QTest::newRow("measurement")
            << QByteArray(R"("entries": [], "weightLog": [{"date": "2024-03-01", "weight": 70}])")
            << true;
        QTest::newRow("measurement on an empty day")
            << QByteArray(R"("entries": [], "weightLog": [{"date": "", "weight": 70}])") << false;
        QTest::newRow("entry") << entry + R"("2024-03-01"}])" << true;
        QTest::newRow("entry on an empty day") << entry + R"(""}])" << false;
    }
    void readDataSets() {
        QFETCH(QByteArray, members);
        QFETCH(bool, passes);
        const auto read =
            decodeBackup(R"({"version": 1, "profile": {}, "recipes": [], )" + members + "}");
        // Reading has to succeed even in the rows that must not pass, which shows that the empty
        // day is refused by validated() and not by the JSON reader. The error is asked for only if
        // there is one.
        QVERIFY2(read, read ? "" : qPrintable(read.error().message));
        const auto result = read->validated();
        QCOMPARE(result.has_value(), passes);
        if (!passes)
            QCOMPARE(result.error().message,
                     QStringLiteral("Die Datei enthält ungültige Kostkladde-Daten."));
    }

    void profileNormalisation() {
        Backup backup = valid();
        // Every text but "2.000" holds a comma, so the result shows which members are rewritten:
        // the second to fourth and the last. In "6,0,5" both commas become dots, although the
        // result is no number. The "2.000" keeps its dot and is not turned into 2000.
        backup.profile = {"Müller, Anna", "1,80",  "72,5",  "3,4",  "fe,male",
                          "lo,w",         "ga,in", "2.000", "6,0,5"};
        const auto result = backup.validated();
        QVERIFY(result);
        const Profile expected{"Müller, Anna", "1.80",  "72.5",  "3.4",  "fe,male",
                               "lo,w",         "ga,in", "2.000", "6.0.5"};
        QCOMPARE(result->profile, expected);
        // Putting the old profile back leaves any other difference between the two data sets
        // visible.
        Backup rest = *result;
        rest.profile = backup.profile;
        QCOMPARE(rest, backup); // nothing else changes
    }
};

QTEST_GUILESS_MAIN(TestValidation)
#include "tst_validation.moc"

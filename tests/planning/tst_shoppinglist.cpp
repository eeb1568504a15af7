/*
 * Checks how planned meals of a date range become a shopping list, when a ticked line counts as
 * done, and which days a new selection covers. Helpers build entries and wrap them in a diary that
 * also holds one bread recipe; shoppingItems then gathers, merges and sorts the lines and counts
 * the entries it could not resolve. A tick is stored as line id and amount, and isChecked compares
 * it with the current line, which links the list to the selection. Apart from the id counter and
 * the time zone set before the first case, the cases share no changing state.
 */
#include "shoppinglist.h"

#include <QTest>

using Lines = QList<ShoppingIngredient>;
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(QList<MealEntry>)

// Failure messages show a line as "name amount unit".
char* toString(const ShoppingIngredient& line) {
    // 17 significant digits tell any two doubles apart, so 0.1 + 0.2 and 0.3 do not look alike in
    // a failure message. Qt Test frees the copy with delete[].
    return qstrdup(QStringLiteral("%1 %2 %3")
                       .arg(line.name)
                       .arg(line.amount, 0, 'g', 17)
                       .arg(unitKey(line.unit))
                       .toUtf8()
                       .constData());
}

namespace {

// Together with `end` this spans seven days, and both days belong to the range.
const DayKey start = QStringLiteral("2024-03-11");
const DayKey end = QStringLiteral("2024-03-17");

// Counts on across all rows, so ids are unique within a run but depend on which rows were built
// before. Expected values must not rely on them.
int nextId = 0;

// A planned entry on `date` with the amount text `detail` and no quantity unless given.
MealEntry planned(const DayKey& date, const QString& name, const QString& detail,
                  std::optional<MealQuantity> quantity = std::nullopt) {
    MealEntry e;
    e.id = QStringLiteral("E%1").arg(++nextId);
    e.date = date;
    e.meal = Meal::dinner;
    e.name = name;
    e.kcal = 100;
    e.detail = detail;
    e.quantity = quantity;
    return e;
}

// The detail text is derived from the quantity, so the two agree.
MealEntry product(const DayKey& date, const QString& name, double amount, MealQuantity::Unit unit) {
    const MealQuantity quantity{amount, unit};
    return planned(date, name, quantity.detail(), quantity);
}

MealEntry withLines(const DayKey& date, Lines lines) {
    MealEntry e = planned(date, QStringLiteral("Eintopf"), QStringLiteral("1 Portion"),
                          MealQuantity{1, MealQuantity::Unit::portions});
    e.recipeId = QStringLiteral("R-EINTOPF"); // never looked up: the stored lines count
    e.shoppingIngredients = std::move(lines);
    return e;
}

// Has no stored lines, so its ingredients have to come from the recipe in the diary.
MealEntry fromRecipe(const DayKey& date, const QString& recipeId, double portions) {
    const MealQuantity quantity{portions, MealQuantity::Unit::portions};
    MealEntry e = planned(date, QStringLiteral("Brot"), quantity.detail(), quantity);
    e.recipeId = recipeId;
    return e;
}

// Works on its own copy, so the helpers can be nested freely inside a row.
MealEntry withRecipe(MealEntry e, const QString& recipeId) {
    e.recipeId = recipeId;
    return e;
}

MealEntry eaten(MealEntry e) {
    e.eaten = true;
    return e;
}

// Two servings from 400 g flour.
Recipe bread() {
    // One portion takes 200 g flour; the expected amounts below follow from that.
    Recipe r;
    r.id = QStringLiteral("R-BROT");
    r.name = QStringLiteral("Brot");
    r.servings = 2;
    r.ingredients = {{QStringLiteral("Mehl"), 400, 350, std::nullopt, FoodUnit::g}};
    return r;
}

ShoppingIngredient line(const QString& name, double amount, std::optional<FoodUnit> unit) {
    return {name, amount, unit};
}

Backup diary(QList<MealEntry> entries) {
    Backup backup = Backup::empty();
    // This is the sole recipe in each diary, so an entry with any id other than R-BROT acts like
    // one whose recipe was deleted.
    backup.recipes = {bread()};
    backup.entries = std::move(entries);
    return backup;
}

} // namespace

class TestShoppingList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Day keys follow the device's time zone: the cases run in one fixed zone.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }

    // `incomplete` counts entries, not lines. The last row fixes the sorting: numbers in names go
    // by value, so "Zitrone 2" comes before "Zitrone 10", and names that differ just in case are
    // ordered by unit, with g first, then no unit, then ml.
    void shoppingItems_data() {
        QTest::addColumn<QList<MealEntry>>("entries");
        QTest::addColumn<Lines>("items");
        QTest::addColumn<int>("incomplete");
        using U = MealQuantity::Unit;
        const auto g = FoodUnit::g;
        const auto ml = FoodUnit::ml;
        // Lies well inside the range, so the date plays no part in rows that use it.
        const DayKey mid = QStringLiteral("2024-03-13");

        QTest::newRow("nothing planned") << QList<MealEntry>{} << Lines{} << 0;

        // Where the lines come from.
        QTest::newRow("one recipe twice")
            << QList{fromRecipe(mid, "R-BROT", 1), fromRecipe(mid, "R-BROT", 3)}
            << Lines{line("Mehl", 800, g)} << 0;
        // 1.5 portions at 200 g each give 300 g. In the row above, 1 + 3 portions give 800 g in a
        // single line.
        QTest::newRow("recipe portions from a legacy detail")
            << QList{withRecipe(planned(mid, "Brot", "1,5 Portionen"), "R-BROT")}
            << Lines{line("Mehl", 300, g)} << 0;
        QTest::newRow("stored lines win over the recipe")
            << QList{withRecipe(withLines(mid, {line("Roggenmehl", 250, g)}), "R-BROT")}
            << Lines{line("Roggenmehl", 250, g)} << 0;
        // Without a recipe, an entry with a weight or volume is itself the thing to buy and
        // becomes a line under its own name.
        QTest::newRow("product in grams")
            << QList{product(mid, "Joghurt", 150, U::g)} << Lines{line("Joghurt", 150, g)} << 0;
        QTest::newRow("product from a legacy detail")
            << QList{planned(mid, "Milch", "1.250,5 ml")} << Lines{line("Milch", 1250.5, ml)} << 0;

        // Entries whose ingredients are not known.
        QTest::newRow("typed portion without recipe")
            << QList{planned(mid, "Reste", "1 Portion")} << Lines{} << 1;
        QTest::newRow("no amount at all")
            << QList{planned(mid, "Obst", "eine Schale")} << Lines{} << 1;
        QTest::newRow("recipe deleted") << QList{fromRecipe(mid, "R-GELOESCHT", 2)} << Lines{} << 1;
        // The recipe id marks the entry as something cooked, so it does not fall back to a line of
        // 200 g "Brot" even though the amount is known.
        QTest::newRow("recipe deleted, amount in grams")
            << QList{withRecipe(product(mid, "Brot", 200, U::g), "R-GELOESCHT")} << Lines{} << 1;
        // The recipe exists, but a weight cannot be turned into a number of servings.
        QTest::newRow("recipe eaten by weight")
            << QList{withRecipe(product(mid, "Brot", 200, U::g), "R-BROT")} << Lines{} << 1;
        // An empty stored list yields nothing to buy, and the entry is reported as incomplete.
        QTest::newRow("stored empty list") << QList{withLines(mid, {})} << Lines{} << 1;
        // Two nameless lines in one entry raise the count by one. A line break and a no-break
        // space count as blank too.
        QTest::newRow("blank names count once, the rest is added")
            << QList{withLines(mid,
                               {line("  ", 100, g), line("Reis", 100, g), line("\n\u00a0", 5, ml)})}
            << Lines{line("Reis", 100, g)} << 1;
        QTest::newRow("only blank names")
            << QList{withLines(mid, {line(" ", 100, g)})} << Lines{} << 1;
        // Two texts without an amount and one empty list make three; the tea is a product and adds
        // its line as usual.
        QTest::newRow("each unknown entry counts")
            << QList{planned(mid, "A", "x"), planned(mid, "B", "y"), withLines(mid, {}),
                     product(mid, "Tee", 250, U::ml)}
            << Lines{line("Tee", 250, ml)} << 3;

        // Which entries belong to the range.
        QTest::newRow("both ends belong to the range")
            << QList{product(start, "Butter", 250, U::g), product(end, "Butter", 125, U::g)}
            << Lines{line("Butter", 375, g)} << 0;
        // The 10th and the 18th adjoin the range on either side. Such entries, like eaten ones,
        // must not raise the incomplete count either.
        QTest::newRow("eaten and outside the range add nothing")
            << QList{eaten(product(mid, "Butter", 250, U::g)),
                     product(QStringLiteral("2024-03-10"), "Butter", 250, U::g),
                     product(QStringLiteral("2024-03-18"), "Butter", 250, U::g),
                     eaten(planned(mid, "Reste", "1 Portion")),
                     planned(QStringLiteral("2024-03-18"), "Reste", "1 Portion")}
            << Lines{} << 0;

        // Adding up lines.
        QTest::newRow("case and blanks merge, first name kept")
            << QList{withLines(mid, {line("Milch", 200, ml)}),
                     withLines(mid, {line("milch ", 300, ml)})}
            << Lines{line("Milch", 500, ml)} << 0;
        // Matching has to fold case beyond ASCII. It also joins a stored line with a product
        // entry, and the spelling met first stays.
        QTest::newRow("umlauts in both cases merge")
            << QList{withLines(mid, {line("ÄPFEL", 200, g)}), product(mid, "äpfel", 300, U::g)}
            << Lines{line("ÄPFEL", 500, g)} << 0;
        // Grams and millilitres are not converted into each other, so the unit is part of what
        // makes a line the same.
        QTest::newRow("same name in two units")
            << QList{withLines(mid, {line("Milch", 300, ml)}),
                     withLines(mid, {line("Milch", 200, g)})}
            << Lines{line("Milch", 200, g), line("Milch", 300, ml)} << 0;
        // Floating-point sums depend on their order: (0.1 + 0.2) + 0.3 and 0.1 + (0.2 + 0.3)
        // differ in the last digit. The brackets fix the order in which the entries are added.
        QTest::newRow("amounts add in stored order")
            << QList{withLines(mid, {line("Hefe", 0.1, g)}), withLines(mid, {line("Hefe", 0.2, g)}),
                     withLines(mid, {line("Hefe", 0.3, g)})}
            << Lines{line("Hefe", (0.1 + 0.2) + 0.3, g)} << 0;

        // Order of the lines.
        QTest::newRow("names in file-name order, ties by unit")
            << QList{withLines(mid, {line("Zitrone 10", 1, g), line("apfel", 2, ml),
                                     line("Banane", 3, g), line("Aprikose", 4, g)}),
                     withLines(mid, {line("Äpfel", 5, g), line("Apfel", 6, g),
                                     line("Zitrone 2", 7, g), line("APFEL", 8, std::nullopt)})}
            << Lines{line("Apfel", 6, g),     line("APFEL", 8, std::nullopt), line("apfel", 2, ml),
                     line("Äpfel", 5, g),     line("Aprikose", 4, g),         line("Banane", 3, g),
                     line("Zitrone 2", 7, g), line("Zitrone 10", 1, g)}
            << 0;
    }
    void shoppingItems() {
        QFETCH(QList<MealEntry>, entries);
        QFETCH(Lines, items);
        QFETCH(int, incomplete);
        const ShoppingList list = ::shoppingItems(diary(entries), {start, end, {}});
        QCOMPARE(list.items, items);
        QCOMPARE(list.incomplete, incomplete);
    }

    // A tick holds for one line id, made of the unit and the trimmed lower-case name, and for the
    // amount it was set at. A smaller amount reopens the line just as a larger one does.
    void isChecked_data() {
        QTest::addColumn<QString>("tickedId");
        QTest::addColumn<double>("tickedAmount");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("checked");
        QTest::newRow("same amount") << "g:mehl" << 500.0 << 500.0 << true;
        QTest::newRow("amount grew") << "g:mehl" << 500.0 << 700.0 << false;
        QTest::newRow("amount shrank") << "g:mehl" << 500.0 << 300.0 << false;
        QTest::newRow("rounding noise") << "g:mehl" << 0.1 + 0.2 << 0.3 << true;
        // The tolerance is relative: at 500 it is about 5e-10. This row is off by 4.5e-10 and
        // passes, the next by 1e-9 and fails.
        QTest::newRow("just within 10^-12") << "g:mehl" << 500.0 * (1 + 0.9e-12) << 500.0 << true;
        QTest::newRow("beyond 10^-12") << "g:mehl" << 500.0 * (1 + 2e-12) << 500.0 << false;
        QTest::newRow("another unit") << "ml:mehl" << 500.0 << 500.0 << false;
        QTest::newRow("not ticked") << "g:zucker" << 500.0 << 500.0 << false;
    }
    void isChecked() {
        QFETCH(QString, tickedId);
        QFETCH(double, tickedAmount);
        QFETCH(double, amount);
        QFETCH(bool, checked);
        const ShoppingSelection selection{start, end, {{tickedId, tickedAmount}}};
        // The leading blank and the capital letter have to vanish for this line to match "g:mehl".
        QCOMPARE(::isChecked(selection, line(QStringLiteral(" Mehl"), amount, FoodUnit::g)),
                 checked);
    }

    // A tick stays while the list is unchanged and reopens when another planned meal raises
    // the line's amount.
    void tickReopensWhenTheAmountGrows() {
        // 2.5 portions at 200 g give the 500 g expected below.
        Backup backup = diary({fromRecipe(start, "R-BROT", 2.5)});
        ShoppingSelection selection{start, end, {}};
        const ShoppingList before = ::shoppingItems(backup, selection);
        QCOMPARE(before.items, (Lines{line("Mehl", 500, FoodUnit::g)}));
        const ShoppingIngredient& flour = before.items.first();
        QVERIFY(!::isChecked(selection, flour));

        // Stores the amount at the time of ticking, which is what later lists are compared with.
        // `flour` refers into `before`, so that list has to stay alive until here.
        selection.checked.insert(flour.id(), flour.amount);
        QVERIFY(selection.isValid());
        QVERIFY(::isChecked(selection, ::shoppingItems(backup, selection).items.first()));

        // The lower-case product merges into the recipe's "Mehl" line: 500 + 200 = 700 g, which no
        // longer matches the ticked 500.
        backup.entries.append(product(end, QStringLiteral("mehl"), 200, MealQuantity::Unit::g));
        const ShoppingList after = ::shoppingItems(backup, selection);
        QCOMPARE(after.items, (Lines{line("Mehl", 700, FoodUnit::g)}));
        QVERIFY(!::isChecked(selection, after.items.first()));
    }

    // A selection starts on the day the moment falls on in the given zone and ends six calendar
    // days later.
    void selectionFrom_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        const QTimeZone berlin("Europe/Berlin");
        QTest::newRow("Saturday across the clock change")
            << QDateTime(QDate(2024, 3, 30), QTime(10, 0), berlin) << QByteArray("Europe/Berlin")
            << "2024-03-30"
            << "2024-04-05";
        // The week has a 23-hour day, so adding 6 * 24 hours to 23:30 would land at 00:30 on April
        // 6. The end has to be counted in days.
        QTest::newRow("late evening stays on its day")
            << QDateTime(QDate(2024, 3, 30), QTime(23, 30), berlin) << QByteArray("Europe/Berlin")
            << "2024-03-30"
            << "2024-04-05";
        // 23:30 in Berlin is 22:30 UTC and already 12:30 on the next day at UTC+14.
        QTest::newRow("the zone decides the day")
            << QDateTime(QDate(2024, 3, 30), QTime(23, 30), berlin)
            << QByteArray("Pacific/Kiritimati") << "2024-03-31"
            << "2024-04-06";
        QTest::newRow("far west of UTC")
            << QDateTime(QDate(2024, 3, 30), QTime(1, 0), QTimeZone::utc())
            << QByteArray("America/Adak") << "2024-03-29"
            << "2024-04-04";
        // Six days later 02:30 does not exist in Berlin because the clock jumps from 2 to 3, yet
        // the end must still be March 31.
        QTest::newRow("end time falls into the skipped hour")
            << QDateTime(QDate(2024, 3, 25), QTime(2, 30), berlin) << QByteArray("Europe/Berlin")
            << "2024-03-25"
            << "2024-03-31";
        QTest::newRow("year end") << QDateTime(QDate(2024, 12, 28), QTime(12, 0), QTimeZone::utc())
                                  << QByteArray("UTC") << "2024-12-28"
                                  << "2025-01-03";
    }
    void selectionFrom() {
        QFETCH(QDateTime, moment);
        QFETCH(QByteArray, zone);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const QTimeZone tz(zone);
        // Fails clearly when the system has no data for the zone, instead of comparing days from
        // an invalid one.
        QVERIFY(tz.isValid());
        const ShoppingSelection selection = shoppingSelectionFrom(moment, tz);
        // A new selection starts without any ticks.
        QCOMPARE(selection, (ShoppingSelection{first, last, {}}));
        QVERIFY(selection.isValid());
    }
};

QTEST_GUILESS_MAIN(TestShoppingList)
#include "tst_shoppinglist.moc"

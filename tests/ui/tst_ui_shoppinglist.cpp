/*
 * Tests a shopping list screen that adds up the ingredients of planned meals in a range of days.
 * The entries, the range and the ticks are in the store; the screen computes its lines from them
 * and writes ticks and new ranges back. Without a stored range it shows seven days from the date
 * it was opened with and writes nothing until the user changes something. A tick is kept together
 * with the amount it was made for, so it stops counting once the amount needed is another.
 */
#include "shoppinglistscreen.h"
#include "testfiles.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Expected picker times are given in this zone, which the Fixture also sets for the process.
const QTimeZone berlin("Europe/Berlin");

// A planned entry on `date` that puts `items` on the list; without items it counts as an
// entry whose ingredients are missing.
MealEntry planned(const QString& id, const QString& date,
                  std::optional<QList<ShoppingIngredient>> items) {
    MealEntry e;
    e.id = id;
    e.date = date;
    e.meal = Meal::lunch;
    e.name = "Eintrag " + id;
    e.kcal = 300;
    e.detail = "eine Schale";
    // Both nullopt and an empty list count as missing ingredients; texts_data() uses one of each
    // kind.
    e.shoppingIngredients = items;
    return e;
}

// Rice on Wednesday 6 March 2024 and Friday, beans on Thursday, rice eaten on Wednesday, and
// beans again in the week after.
QList<MealEntry> week() {
    using Items = QList<ShoppingIngredient>;
    // Already eaten, so its 500 g must not be counted in the rice line.
    MealEntry eaten = planned("E", "2024-03-06", Items{{"Reis", 500, FoodUnit::g}});
    eaten.eaten = true;
    // In the default week the rice line is 100 g + 50 g = 150 g: "reis " joins "Reis" despite its
    // small letter and trailing space. The beans of 14 March fall outside, as the week ends on the
    // 12th.
    return {planned("A", "2024-03-06", Items{{"Reis", 100, FoodUnit::g}}),
            planned("B", "2024-03-07", Items{{"Bohnen", 200, FoodUnit::g}}),
            planned("C", "2024-03-08", Items{{"reis ", 50, FoodUnit::g}}), eaten,
            planned("D", "2024-03-14", Items{{"Bohnen", 1, FoodUnit::g}})};
}

// A store over a temporary file with `entries` and `stored` as its shopping list, and the
// screen opened from Wednesday 6 March 2024.
struct Fixture {
    QTemporaryDir root;
    Diary diary{root.filePath("Kostkladde/Diary.json")};
    ShoppingListScreen screen;

    explicit Fixture(const QList<MealEntry>& entries = week(),
                     const std::optional<ShoppingSelection>& stored = std::nullopt) {
        qputenv("TZ", "Europe/Berlin");
        Backup backup = Backup::empty();
        backup.entries = entries;
        backup.shoppingList = stored;
        // Saved before the screen gets the store, so the screen starts with the stored list, or
        // with none.
        QVERIFY(diary.replace(backup));
        screen.setDiary(&diary);
        // An evening time, to show that the day alone counts: the range still starts at midnight
        // of 6 March.
        screen.setDate(QDateTime(QDate(2024, 3, 6), QTime(18, 30), berlin));
    }

    QStringList names() const {
        QStringList result;
        for (const ShoppingRow& row : screen.items()->rows())
            result << row.name + " " + row.amountText + (row.checked ? " ✓" : "");
        return result;
    }
};

} // namespace

class TestShoppingList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultWeekWritesNothing() {
        Fixture f;
        const QString file = f.root.filePath("Kostkladde/Diary.json");
        // The bytes are compared again at the end, which would show even a rewrite with the same
        // meaning but another form.
        const QByteArray before = contentOf(file);
        // Seven days with both ends counted: 6 to 12 March.
        QCOMPARE(f.screen.selection(), (ShoppingSelection{"2024-03-06", "2024-03-12", {}}));
        QCOMPARE(f.screen.fromDate(), QDateTime(QDate(2024, 3, 6), QTime(0, 0), berlin));
        // The end is given at noon and the start at midnight; both stand for a whole day.
        QCOMPARE(f.screen.toDate(), QDateTime(QDate(2024, 3, 12), QTime(12, 0), berlin));
        // Beans come first although rice is planned a day earlier, so the lines do not follow the
        // planned dates.
        QCOMPARE(f.names(), QStringList({"Bohnen 200 g", "Reis 150 g"}));
        QCOMPARE(f.screen.headerText(), QStringLiteral("0 von 2 abgehakt"));
        QCOMPARE(f.screen.footerText(), QString());
        QCOMPARE(f.diary.data().shoppingList, std::nullopt);
        QCOMPARE(contentOf(file), before);
    }

    void storedRange() {
        // The stored range takes the place of the week from 6 March, even though the screen is
        // opened on that day.
        Fixture f(week(), ShoppingSelection{"2024-03-14", "2024-03-20", {}});
        QCOMPARE(f.screen.fromDate(), QDateTime(QDate(2024, 3, 14), QTime(0, 0), berlin));
        QCOMPARE(f.screen.toDate(), QDateTime(QDate(2024, 3, 20), QTime(12, 0), berlin));
        QCOMPARE(f.names(), QStringList({"Bohnen 1 g"}));
    }

    void tickAndUntick() {
        Fixture f;
        QAbstractItemModelTester tester(f.screen.items());
        QSignalSpy rowChanges(f.screen.items(), &QAbstractItemModel::dataChanged);
        const QString rice = f.screen.items()->rows()[1].id;
        // The id is the unit and the folded name, so the same food in another unit would be a line
        // of its own.
        QCOMPARE(rice, QStringLiteral("g:reis"));

        f.screen.toggle(rice);
        // The first tick also writes the default week, since ticks belong to a range. With the id
        // goes the amount at that moment, 150.
        QCOMPARE(f.diary.data().shoppingList,
                 (ShoppingSelection{"2024-03-06", "2024-03-12", {{rice, 150.0}}}));
        QCOMPARE(f.names(), QStringList({"Bohnen 200 g", "Reis 150 g ✓"}));
        QCOMPARE(f.screen.items()->rows()[1].stateText(), QStringLiteral("Abgehakt"));
        QCOMPARE(f.screen.headerText(), QStringLiteral("1 von 2 abgehakt"));
        QCOMPARE(f.screen.checkedCount(), 1);
        // One tick changes one row.
        QCOMPARE(rowChanges.count(), 1);
        // The argument is the index of the changed row: rice is at 1, and the beans at 0 are not
        // told.
        QCOMPARE(rowChanges[0][0].toModelIndex().row(), 1);

        f.screen.toggle(rice);
        // Removing the tick empties the ticks but leaves the range stored; the list does not go
        // back to having none.
        QCOMPARE(f.diary.data().shoppingList,
                 (ShoppingSelection{"2024-03-06", "2024-03-12", {}}));
        QCOMPARE(f.screen.items()->rows()[1].stateText(), QStringLiteral("Offen"));
        QCOMPARE(f.screen.headerText(), QStringLiteral("0 von 2 abgehakt"));

        // An id that matches no line adds no tick.
        f.screen.toggle("g:gibt es nicht");
        QCOMPARE(f.diary.data().shoppingList->checked.size(), 0);
    }

    void tickFollowsTheAmount() {
        // Ticked at 100 g; the planned meals now need 150 g: the line is open again, and
        // ticking it records the new amount.
        Fixture f(week(), ShoppingSelection{"2024-03-06", "2024-03-12", {{"g:reis", 100}}});
        // 100 was ticked but 150 is needed, so the line shows no tick although its id is stored.
        QCOMPARE(f.names(), QStringList({"Bohnen 200 g", "Reis 150 g"}));
        // The line counts as open, so toggling ticks it and replaces 100 by 150 instead of
        // removing the old tick.
        f.screen.toggle("g:reis");
        QCOMPARE(f.diary.data().shoppingList->checked, (QMap<QString, double>{{"g:reis", 150}}));
        QCOMPARE(f.screen.checkedCount(), 1);
        // A change of the planned meals elsewhere is shown at once.
        QVERIFY(f.diary.change([](Backup& b) {
            // 9 March lies in the range, so rice grows from 150 g to 160 g and the tick just made
            // no longer matches.
            b.entries.append(
                planned("F", "2024-03-09", QList<ShoppingIngredient>{{"Reis", 10, FoodUnit::g}}));
        }));
        QCOMPARE(f.names(), QStringList({"Bohnen 200 g", "Reis 160 g"}));
        QCOMPARE(f.screen.headerText(), QStringLiteral("0 von 2 abgehakt"));
    }

    void changePeriod_data() {
        QTest::addColumn<std::optional<ShoppingSelection>>("stored");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<std::optional<ShoppingSelection>>("result");
        const ShoppingSelection ticked{"2024-03-06", "2024-03-12", {{"g:reis", 150}}};
        QTest::newRow("new start clears the ticks")
            << std::optional(ticked) << "2024-03-07" << "2024-03-12"
            << std::optional(ShoppingSelection{"2024-03-07", "2024-03-12", {}});
        QTest::newRow("new end clears the ticks")
            << std::optional(ticked) << "2024-03-06" << "2024-03-20"
            << std::optional(ShoppingSelection{"2024-03-06", "2024-03-20", {}});
        // Setting the same two days again must not cost the user the ticks.
        QTest::newRow("same range keeps the ticks")
            << std::optional(ticked) << "2024-03-06" << "2024-03-12" << std::optional(ticked);
        // The start wins: an end that lies before it is moved up to it, which gives 15 to 15
        // March.
        QTest::newRow("end before the start becomes one day")
            << std::optional(ticked) << "2024-03-15" << "2024-03-12"
            << std::optional(ShoppingSelection{"2024-03-15", "2024-03-15", {}});
        // The chosen days equal the default, so the store still has no list afterwards.
        QTest::newRow("the default week is not written again")
            << std::optional<ShoppingSelection>() << "2024-03-06" << "2024-03-12"
            << std::optional<ShoppingSelection>();
        QTest::newRow("a change of the default week is written")
            << std::optional<ShoppingSelection>() << "2024-03-06" << "2024-03-06"
            << std::optional(ShoppingSelection{"2024-03-06", "2024-03-06", {}});
    }
    void changePeriod() {
        QFETCH(std::optional<ShoppingSelection>, stored);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(std::optional<ShoppingSelection>, result);
        Fixture f(week(), stored);
        f.screen.changePeriod(start, end);
        QCOMPARE(f.diary.data().shoppingList, result);
        // Where nothing is stored, the screen must still show the week from 6 March.
        QCOMPARE(f.screen.selection(),
                 result.value_or(ShoppingSelection{"2024-03-06", "2024-03-12", {}}));
    }

    void pickers() {
        Fixture f(week(), ShoppingSelection{"2024-03-06", "2024-03-12", {}});
        // "Von" after "Bis": a one-day range on that day.
        f.screen.pickFrom(QDateTime(QDate(2024, 3, 14), QTime(0, 0), berlin));
        // 14 March is after the old end on the 12th, so the end is pulled along to the 14th.
        QCOMPARE(f.diary.data().shoppingList,
                 (ShoppingSelection{"2024-03-14", "2024-03-14", {}}));
        QCOMPARE(f.screen.toDate(), QDateTime(QDate(2024, 3, 14), QTime(12, 0), berlin));
        f.screen.pickTo(QDateTime(QDate(2024, 3, 21), QTime(12, 0), berlin));
        QCOMPARE(f.diary.data().shoppingList,
                 (ShoppingSelection{"2024-03-14", "2024-03-21", {}}));
        // 14 to 21 March holds just the later beans entry, with 1 g.
        QCOMPARE(f.names(), QStringList({"Bohnen 1 g"}));
    }

    void refusedChangeShowsTheStoredState() {
        Fixture f(week(), ShoppingSelection{"2024-03-06", "2024-03-12", {}});
        QSignalSpy changed(&f.screen, &ShoppingListScreen::changed);
        {
            // Changes the file behind the first store's back, so that the next save through
            // `f.diary` is refused.
            Diary other(f.root.filePath("Kostkladde/Diary.json"));
            QVERIFY(other.change([](Backup& b) { b.profile.name = "Anna"; }));
        }
        f.screen.pickTo(QDateTime(QDate(2024, 3, 20), QTime(12, 0), berlin));
        QVERIFY(f.diary.hasError());
        // The refused end, 20 March, must not stay on show: the selection is again what the store
        // holds.
        QCOMPARE(f.screen.selection(), (ShoppingSelection{"2024-03-06", "2024-03-12", {}}));
        QVERIFY(changed.count() >= 1); // the pickers read the stored days again
    }

    void texts_data() {
        QTest::addColumn<QList<MealEntry>>("entries");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("footer");
        const QList<ShoppingIngredient> rice{{"Reis", 100, FoodUnit::g}};
        // No unit is given, which is what brings in the g/ml note.
        const QList<ShoppingIngredient> spice{{"Paprika", 3.5, std::nullopt}};
        const QString unitNote = "g/ml steht für Zutaten ohne gespeicherte Einheit.";
        QTest::newRow("nothing planned") << QList<MealEntry>{} << "" << "";
        // An entry with missing ingredients adds no line, so the header is empty while the footer
        // still mentions it.
        QTest::newRow("one entry without ingredients")
            << QList<MealEntry>{planned("A", "2024-03-06", std::nullopt)} << ""
            << "Bei einem geplanten Eintrag fehlen Zutaten oder Mengen.";
        // A, B and C lack ingredients and make the 3 in the footer; D supplies the one line in the
        // header.
        QTest::newRow("three entries without ingredients")
            << QList<MealEntry>{planned("A", "2024-03-06", std::nullopt),
                                planned("B", "2024-03-07", QList<ShoppingIngredient>{}),
                                planned("C", "2024-03-08", std::nullopt),
                                planned("D", "2024-03-08", rice)}
            << "0 von 1 abgehakt" << "Bei 3 geplanten Einträgen fehlen Zutaten oder Mengen.";
        QTest::newRow("a line without unit")
            << QList<MealEntry>{planned("A", "2024-03-06", spice)} << "0 von 1 abgehakt"
            << unitNote;
        // With both notes the missing ingredients come first, then the unit note after a line
        // break.
        QTest::newRow("both notes")
            << QList<MealEntry>{planned("A", "2024-03-06", spice),
                                planned("B", "2024-03-07", std::nullopt)}
            << "0 von 1 abgehakt"
            << "Bei einem geplanten Eintrag fehlen Zutaten oder Mengen.\n" + unitNote;
    }
    void texts() {
        QFETCH(QList<MealEntry>, entries);
        QFETCH(QString, header);
        QFETCH(QString, footer);
        Fixture f(entries);
        QCOMPARE(f.screen.headerText(), header);
        // An empty header is expected exactly where the list has no lines, so the column also
        // tells whether there are items.
        QCOMPARE(f.screen.hasItems(), !header.isEmpty());
        QCOMPARE(f.screen.footerText(), footer);
        QCOMPARE(ShoppingListScreen::emptyText(),
                 QStringLiteral("Für diesen Zeitraum stehen keine Zutaten auf der Liste."));
    }

    void lineWithoutUnit() {
        Fixture f({planned("A", "2024-03-06",
                           QList<ShoppingIngredient>{{"  Paprika  edel", 3.5, std::nullopt}})});
        // Spaces at the ends are cut and inner runs become one: "  Paprika  edel" is shown as
        // "Paprika edel". The amount has a decimal comma.
        QCOMPARE(f.names(), QStringList({"Paprika edel 3,5 g/ml"}));
        // The id uses "g/ml" in place of the missing unit and the tidied name in small letters, so
        // spacing and capitals can't split a line.
        QCOMPARE(f.screen.items()->rows()[0].id, QStringLiteral("g/ml:paprika edel"));
    }
};

QTEST_GUILESS_MAIN(TestShoppingList)
#include "tst_ui_shoppinglist.moc"

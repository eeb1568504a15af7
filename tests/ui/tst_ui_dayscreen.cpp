/*
 * Checks the day screen's logic without any user interface: the texts, totals, sections, drafts
 * and signals a view would show. Each test fills a real diary in a temporary directory, fixes the
 * clock and points a screen at both. It then acts on the screen, on the diary directly or on the
 * clock, and compares what the screen and the store report. Entries belong to a day by their date
 * key, so most tests use 2024-03-05, the day the fixture shows, and add entries of other days to
 * see them left out.
 */
#include "dayscreen.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QTimeZone berlin("Europe/Berlin");

using EntryEdit = std::function<void(MealEntry&)>;

// Builds an entry with just the fields the tests vary; the name follows from the id, so "A"
// becomes "Eintrag A". Leaving out nutrition gives an entry without any nutrient data, which is
// not the same as one with an empty map.
MealEntry entry(const QString& id, const QString& date, Meal meal, double kcal, bool eaten,
                std::optional<NutrientMap> nutrition = std::nullopt) {
    MealEntry e;
    e.id = id;
    e.date = date;
    e.meal = meal;
    e.name = "Eintrag " + id;
    e.kcal = kcal;
    e.detail = "1 Portion";
    e.eaten = eaten;
    e.nutrition = nutrition;
    return e;
}

// A store over a temporary file holding `entries` and a goal, a clock fixed at noon of
// 5 March 2024 and the screen showing that day.
struct Fixture {
    // The order of the members matters. The diary's path needs the directory to exist first, and
    // destruction runs backwards: the screen goes before the clock and diary it was given pointers
    // to, and the directory goes last.
    QTemporaryDir root;
    Diary diary{root.filePath("Kostkladde/Diary.json")};
    Clock clock;
    DayScreen screen;

    explicit Fixture(const QList<MealEntry>& entries, const QString& goal = "2000") {
        // The variable stays set for the rest of the process, so later fixtures run under the same
        // zone.
        qputenv("TZ", "Europe/Berlin");
        clock.setFixedNow(QDateTime(QDate(2024, 3, 5), QTime(12, 0), berlin));
        Backup backup = Backup::empty();
        backup.entries = entries;
        backup.profile.goal = goal;
        // The entries and the goal are in the store before the screen is attached, so showing them
        // needs no change signal.
        QVERIFY(diary.replace(backup));
        screen.setDiary(&diary);
        screen.setClock(&clock);
        // The date comes from the fixed clock, so the shown day is also today until a test moves
        // one of the two.
        screen.setDate(clock.now());
    }
};

} // namespace

// Lets a test data column hold an EntryEdit, which QTest stores by its metatype. The macro must
// stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(EntryEdit)

class TestDayScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without entries the totals still read as zero, no nutrient is listed, and nothing counts as
    // incomplete. Every meal keeps its section, in the order of the titles below.
    void emptyDay() {
        Fixture f({});
        QCOMPARE(f.screen.eatenText(), QStringLiteral("0 kcal"));
        QCOMPARE(f.screen.plannedText(), QStringLiteral("0 kcal eingeplant"));
        QVERIFY(f.screen.nutrientValues().isEmpty());
        QVERIFY(!f.screen.showIncompleteNote());
        const QList<QObject*> sections = f.screen.sectionObjects();
        QCOMPARE(sections.size(), 4);
        QStringList titles;
        for (QObject* s : sections) {
            titles << s->property("title").toString();
            QCOMPARE(s->property("count").toInt(), 0);
        }
        QCOMPARE(titles, QStringList({"Frühstück", "Mittagessen", "Abendessen", "Snacks"}));
    }

    // In the rows without a usable goal the text is empty and the progress is 0, even though
    // something was eaten.
    void goalTexts_data() {
        QTest::addColumn<QString>("goal");
        QTest::addColumn<double>("eaten");
        QTest::addColumn<bool>("hasGoal");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("progress");
        // 2150 eaten against 2000 leaves 150 over, while the progress stops at the goal instead of
        // passing it.
        QTest::newRow("over the goal")
            << "2000" << 2150.0 << true << "150 kcal über dem Tagesziel" << 2000.0;
        QTest::newRow("under the goal")
            << "2000" << 1500.0 << true << "500 kcal bis zum Tagesziel" << 1500.0;
        // Equality still counts as under the goal, with 0 kcal left.
        QTest::newRow("exactly at the goal")
            << "2000" << 2000.0 << true << "0 kcal bis zum Tagesziel" << 2000.0;
        // Blanks around the number are ignored and the comma is the decimal sign: 1800.5 - 1000.3
        // = 800.2, shown as 800.
        QTest::newRow("decimal comma")
            << " 1800,5 " << 1000.3 << true << "800 kcal bis zum Tagesziel" << 1000.3;
        // A grouping point makes the input invalid rather than being skipped, although the screen
        // itself writes such points in its output.
        QTest::newRow("thousands point and comma") << "1.800,5" << 100.0 << false << "" << 0.0;
        QTest::newRow("empty") << "" << 100.0 << false << "" << 0.0;
        QTest::newRow("zero") << "0" << 100.0 << false << "" << 0.0;
        QTest::newRow("negative") << "-2000" << 100.0 << false << "" << 0.0;
        QTest::newRow("word") << "viel" << 100.0 << false << "" << 0.0;
        // 1e400 is beyond the range of a double and must not become an infinite goal.
        QTest::newRow("infinite") << "1e400" << 100.0 << false << "" << 0.0;
        // 12345.4 - 2500 = 9845.4, rounded and grouped the German way to 9.845.
        QTest::newRow("grouped large")
            << "2500" << 12345.4 << true << "9.845 kcal über dem Tagesziel" << 2500.0;
    }
    void goalTexts() {
        QFETCH(QString, goal);
        QFETCH(double, eaten);
        QFETCH(bool, hasGoal);
        QFETCH(QString, text);
        QFETCH(double, progress);
        Fixture f({entry("A", "2024-03-05", Meal::lunch, eaten, true)}, goal);
        QCOMPARE(f.screen.hasGoal(), hasGoal);
        QCOMPARE(f.screen.goalText(), text);
        QCOMPARE(f.screen.progressValue(), progress);
    }

    // Eaten is B and C: 300 + 200.4 = 500.4, shown as 500. Planned adds A, ticked or not: 1000.4,
    // shown as 1.000. The nutrients follow the eaten entries only, so protein is 10 + 2.5 = 12.5
    // and fat is B's 5. D lies on the day before and adds nothing. The incomplete note is expected
    // here, where C names protein but no fat.
    void plannedCountsEveryEntryEatenOnlyEaten() {
        const NutrientMap both{{Nutrient::protein, 10}, {Nutrient::fat, 5}};
        Fixture f({entry("A", "2024-03-05", Meal::lunch, 500, false, both),
                   entry("B", "2024-03-05", Meal::dinner, 300, true, both),
                   entry("C", "2024-03-05", Meal::snack, 200.4, true,
                         NutrientMap{{Nutrient::protein, 2.5}}),
                   entry("D", "2024-03-04", Meal::lunch, 900, true, both)});
        QCOMPARE(f.screen.eatenText(), QStringLiteral("500 kcal"));
        QCOMPARE(f.screen.plannedText(), QStringLiteral("1.000 kcal eingeplant"));
        QCOMPARE(f.screen.nutrientValues(), (QVariantMap{{"protein", 12.5}, {"fat", 5.0}}));
        QVERIFY(f.screen.showIncompleteNote());
    }

    // Ticks B, the second entry of the store, and follows the change through the store, the eaten
    // total, the signal and the row. A must stay as it was.
    void toggleFirstEntryWithId() {
        // Two entries share an id (a file edited by hand): only the first changes.
        Fixture f({entry("A", "2024-03-05", Meal::lunch, 300, false),
                   entry("B", "2024-03-05", Meal::lunch, 100, false)});
        QSignalSpy changed(&f.screen, &DayScreen::changed);
        f.screen.toggleEaten("B");
        QCOMPARE(f.diary.data().entries[1].eaten, true);
        QCOMPARE(f.diary.data().entries[0].eaten, false);
        QCOMPARE(f.screen.eatenText(), QStringLiteral("100 kcal"));
        QVERIFY(changed.count() >= 1);
        // Rows keep the store's order, so B is row 1. The label names what the next tick would do,
        // not the present state: an eaten entry offers to be marked as planned.
        const DayRow row = f.screen.section(Meal::lunch).rows()[1];
        QCOMPARE(row.toggleLabel, QStringLiteral("Als geplant markieren"));
        QCOMPARE(row.kcalText, QStringLiteral("100 kcal"));
        f.screen.toggleEaten("unbekannt"); // written back unchanged
        QCOMPARE(f.diary.data().entries[1].eaten, true);
    }

    // The detail is taken over as typed, but left out together with its comma when it is empty or
    // only blanks. The energy is rounded and grouped, so 1234.6 reads 1.235.
    void rowAccessibleName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<double>("kcal");
        QTest::addColumn<bool>("eaten");
        QTest::addColumn<QString>("expected");
        QTest::newRow("planned") << "Haferbrei"
                                 << "1 Portion" << 350.0 << false
                                 << "Haferbrei, 1 Portion, 350 kcal, geplant";
        QTest::newRow("eaten, German digits")
            << "Apfelschorle"
            << "1.250,5 ml" << 1234.6 << true << "Apfelschorle, 1.250,5 ml, 1.235 kcal, gegessen";
        QTest::newRow("no detail") << "Brot"
                                   << "" << 0.0 << false << "Brot, 0 kcal, geplant";
        QTest::newRow("blank detail") << "Brot"
                                      << "  " << 80.0 << true << "Brot, 80 kcal, gegessen";
    }
    void rowAccessibleName() {
        QFETCH(QString, name);
        QFETCH(QString, detail);
        QFETCH(double, kcal);
        QFETCH(bool, eaten);
        QFETCH(QString, expected);
        MealEntry e = entry("A", "2024-03-05", Meal::lunch, kcal, eaten);
        e.name = name;
        e.detail = detail;
        // The text is first built from the entry alone, without store or screen.
        QCOMPARE(DayScreen::row(e).accessibleName, expected);
        // The model hands the same text to the row.
        Fixture f({e});
        const DaySectionModel& lunch = f.screen.section(Meal::lunch);
        QCOMPARE(lunch.data(lunch.index(0), DaySectionModel::AccessibleNameRole).toString(),
                 expected);
        // After a tick the model must hand out a fresh text. Only the word for the state may
        // differ, so the expectation swaps that word; this works because no name or detail in the
        // data contains it.
        f.screen.toggleEaten("A");
        QCOMPARE(lunch.data(lunch.index(0), DaySectionModel::AccessibleNameRole).toString(),
                 QString(expected).replace(eaten ? "gegessen" : "geplant",
                                           eaten ? "geplant" : "gegessen"));
    }

    void tickUpdatesOneRowOnly() {
        // A tick must not rebuild the sections: one row of one section reports new data.
        Fixture f({entry("A", "2024-03-05", Meal::lunch, 300, false),
                   entry("B", "2024-03-05", Meal::lunch, 100, false),
                   entry("C", "2024-03-05", Meal::dinner, 100, false)});
        // The pointer is kept across the tick and the deletion, so the section object itself must
        // live on through both.
        const DaySectionModel* lunch = &f.screen.section(Meal::lunch);
        // The tester listens to the model's signals and fails the test when they do not fit the
        // model's contents. It takes a non-const pointer, hence the cast.
        QAbstractItemModelTester tester(const_cast<DaySectionModel*>(lunch));
        QSignalSpy changed(lunch, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(lunch, &QAbstractItemModel::modelReset);
        QSignalSpy removed(lunch, &QAbstractItemModel::rowsRemoved);
        QSignalSpy dinnerChanged(&f.screen.section(Meal::dinner), &QAbstractItemModel::dataChanged);
        f.screen.toggleEaten("B");
        QCOMPARE(changed.count(), 1);
        // The first two arguments are the top left and bottom right index; row 1 in both means the
        // range covers B alone.
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 1);
        QCOMPARE(changed[0][1].value<QModelIndex>().row(), 1);
        // Counts cannot be negative, so a sum of 0 proves that each of the three signals stayed
        // silent.
        QCOMPARE(reset.count() + removed.count() + dinnerChanged.count(), 0);
        QCOMPARE(lunch->data(lunch->index(1), DaySectionModel::EatenRole), QVariant(true));

        // Deleting must also be reported as a row removal, not as a reset. The signal's arguments
        // are parent, first and last row, so both checked values are 0, and B moves up to row 0.
        f.screen.deleteRows(int(Meal::lunch), {0});
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed[0][1].toInt(), 0);
        QCOMPARE(removed[0][2].toInt(), 0);
        QCOMPARE(lunch->rowCount(), 1);
        QCOMPARE(lunch->data(lunch->index(0), DaySectionModel::IdRole), QVariant("B"));
    }

    // Each row edits one entry of the store; shownDayChanged says whether the screen has to
    // announce it.
    void entryChangedInPlace_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<EntryEdit>("edit");
        QTest::addColumn<bool>("shownDayChanged");
        // The typed parameter turns each lambda into an EntryEdit, as the value given to a column
        // must have exactly the column's type.
        auto row = [](const char* name, const char* id, EntryEdit edit, bool shown) {
            QTest::newRow(name) << QString(id) << edit << shown;
        };
        row("another day's entry ticked", "old", [](MealEntry& e) { e.eaten = true; }, false);
        row("another day's entry moved to the shown day", "old",
            [](MealEntry& e) { e.date = "2024-03-05"; }, true);
        row("a shown entry moved to another day", "L",
            [](MealEntry& e) { e.date = "2024-03-06"; }, true);
        // S1 leaves the snacks for a section that was empty, and S2 moves up from row 1 to row 0.
        row("a shown entry moved to another meal", "S1",
            [](MealEntry& e) { e.meal = Meal::breakfast; }, true);
        row("a shown entry's kcal", "S2", [](MealEntry& e) { e.kcal = 640; }, true);
        row("a shown entry ticked", "S2", [](MealEntry& e) { e.eaten = true; }, true);
    }
    // The screen follows an entry changed in place exactly as a screen made afresh shows the
    // store, and passes over changes that leave the shown day alone.
    void entryChangedInPlace() {
        QFETCH(QString, id);
        QFETCH(EntryEdit, edit);
        QFETCH(bool, shownDayChanged);
        const NutrientMap protein{{Nutrient::protein, 10}};
        // The entries differ in day, meal, eaten state and nutrient data, so a wrong update shows
        // in at least one of the values compared below.
        Fixture f({entry("old", "2024-03-04", Meal::snack, 50, false, protein),
                   entry("L", "2024-03-05", Meal::lunch, 400, true, protein),
                   entry("S1", "2024-03-05", Meal::snack, 100, true),
                   entry("S2", "2024-03-05", Meal::snack, 200, false, protein)});
        QSignalSpy changed(&f.screen, &DayScreen::changed);
        // The edit goes to the diary, not through the screen, which can learn of it only from the
        // store.
        QVERIFY(f.diary.changeEntry(id, edit));
        QCOMPARE(changed.count() > 0, shownDayChanged);
        // A new screen reads everything from the store, so it serves as the expectation and no
        // totals need to be written out for each row.
        DayScreen fresh;
        fresh.setDiary(&f.diary);
        fresh.setClock(&f.clock);
        fresh.setDate(f.clock.now());
        QCOMPARE(f.screen.eatenText(), fresh.eatenText());
        QCOMPARE(f.screen.plannedText(), fresh.plannedText());
        QCOMPARE(f.screen.nutrientValues(), fresh.nutrientValues());
        QCOMPARE(f.screen.showIncompleteNote(), fresh.showIncompleteNote());
        for (const Meal meal : allCases<Meal>())
            QVERIFY(f.screen.section(meal).rows() == fresh.section(meal).rows());
        // The next tick of a shown entry still finds its place; both screens follow it.
        f.screen.toggleEaten("S2");
        // The edit may have shifted S2 within its section. A row position remembered from before
        // would now tick or redraw the wrong entry, and the two screens would differ.
        QCOMPARE(f.screen.eatenText(), fresh.eatenText());
        QCOMPARE(f.screen.nutrientValues(), fresh.nutrientValues());
        for (const Meal meal : allCases<Meal>())
            QVERIFY(f.screen.section(meal).rows() == fresh.section(meal).rows());
    }

    // Positions count within the shown day's section, not within the store: snack 1 is S2, though
    // it is entry 3 of the store. The snack of 4 March is neither counted nor deleted.
    void deleteBySectionPositions() {
        Fixture f({entry("old", "2024-03-04", Meal::snack, 1, false),
                   entry("L", "2024-03-05", Meal::lunch, 1, false),
                   entry("S1", "2024-03-05", Meal::snack, 1, false),
                   entry("S2", "2024-03-05", Meal::snack, 2, false),
                   entry("S3", "2024-03-05", Meal::snack, 3, false)});
        f.screen.deleteRows(int(Meal::snack), {1});
        QStringList ids;
        for (const MealEntry& e : f.diary.data().entries)
            ids << e.id;
        QCOMPARE(ids, QStringList({"old", "L", "S1", "S3"}));
        // Positions 0 and 1 both refer to the rows before the call, S1 and S3. Removing 0 first
        // and then looking up 1 again would miss S3. Position 7 does not exist and is passed over.
        f.screen.deleteRows(int(Meal::snack), {0, 1, 7});
        ids.clear();
        for (const MealEntry& e : f.diary.data().entries)
            ids << e.id;
        QCOMPARE(ids, QStringList({"old", "L"}));
    }

    // The label says yesterday only while the shown day is today; for other days it speaks of the
    // day before.
    void repeatLabelAndToday() {
        Fixture f({entry("Y1", "2024-03-04", Meal::lunch, 1, true),
                   entry("T", "2024-03-05", Meal::lunch, 1, true),
                   entry("Y2", "2024-03-04", Meal::breakfast, 1, false)});
        QCOMPARE(f.screen.repeatLabel(), QStringLiteral("Von gestern übernehmen"));
        QVERIFY(!f.screen.showToToday());
        QCOMPARE(f.screen.previousDayKey(), QStringLiteral("2024-03-04"));
        QCOMPARE(f.screen.previousDayEntries().size(), 2);
        // The entries come in the order of the store, not of the meals: Y1 is lunch and still
        // stands before the breakfast Y2.
        QCOMPARE(f.screen.previousDayEntries()[0].id, QStringLiteral("Y1"));

        // Half past midnight in Berlin is still 29 February in UTC, so day keys must be reckoned
        // in local time; in UTC the previous day would come out as 28 February. The leap day is
        // covered as well.
        f.screen.setDate(QDateTime(QDate(2024, 3, 1), QTime(0, 30), berlin));
        QCOMPARE(f.screen.repeatLabel(), QStringLiteral("Vom Vortag übernehmen"));
        QVERIFY(f.screen.showToToday());
        QCOMPARE(f.screen.previousDayKey(), QStringLiteral("2024-02-29"));
        f.screen.goToToday();
        QCOMPARE(f.screen.dayKey(), QStringLiteral("2024-03-05"));

        // At midnight today moves on: the shown day is no longer today.
        QSignalSpy changed(&f.screen, &DayScreen::changed);
        // Setting the clock is the only action here, so the single signal comes from the change of
        // day. The shown day stays 5 March.
        f.clock.setFixedNow(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1), berlin));
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.screen.showToToday());
    }

    // A scan result is only remembered at first; scannerClosed turns it into a draft. Callers
    // therefore have to report the closing, or the sheet for the new meal never opens.
    void scannerOpensAddMealAfterClosing() {
        Fixture f({});
        f.screen.setShowingScanner(true);
        f.screen.scanned("4006381333931");
        QVERIFY(!f.screen.hasDraft()); // not while the scanner is still shown
        f.screen.scannerClosed();
        QVERIFY(!f.screen.showingScanner());
        QVERIFY(f.screen.hasDraft());
        // A scan names no meal, and the draft falls to the snacks although the clock stands at
        // noon.
        QCOMPARE(f.screen.draft().meal, Meal::snack);
        QVERIFY(f.screen.draft().product);
        QCOMPARE(f.screen.draft().barcode, QStringLiteral("4006381333931"));

        f.screen.clearDraft();
        f.screen.setShowingScanner(true);
        // Entering by hand takes the same path through scannerClosed and gives a product draft
        // without a barcode; the one scanned before must not reappear.
        f.screen.enterProductByHand();
        f.screen.scannerClosed();
        QVERIFY(f.screen.draft().product && !f.screen.draft().barcode);

        const QString previous = f.screen.draft().id;
        // Adding to a meal needs no scanner and replaces the open draft at once, without
        // clearDraft in between.
        f.screen.addMeal(int(Meal::dinner));
        QCOMPARE(f.screen.draft().meal, Meal::dinner);
        QVERIFY(!f.screen.draft().product);
        QVERIFY(f.screen.draft().id != previous); // each draft opens a new sheet

        f.screen.setShowingScanner(true);
        f.screen.scannerClosed(); // closed without a result: nothing opens
        // The dinner draft is untouched, which also shows that the earlier results were used up
        // and do not open a second time.
        QCOMPARE(f.screen.draft().meal, Meal::dinner);
    }
};

// Runs the slots with a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestDayScreen)
#include "tst_ui_dayscreen.moc"

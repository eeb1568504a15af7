/*
 * Drives the month calendar screen against a store in a temporary folder and a clock held at one
 * moment, and compares the texts, cells and signals it gives with fixed German strings. Each case
 * builds its own Fixture, so no case depends on what another one left behind. The data flows one
 * way: entries go into the store, the screen turns them into day cells and a list for the chosen
 * day, and small helpers boil both down to string lists that compare at a glance. Later cases then
 * change the clock, the chosen day or the store and check that the screen follows without being
 * set up again.
 */
#include "mealcalendarscreen.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The same zone that initTestCase() sets for the process. If the two differed, the comparison of a
// cell's date with the start of its day in grid() would be off by hours.
const QTimeZone berlin("Europe/Berlin");

// Noon is the default because it is far from both ends of the day. Cases that pass 0 or 23 instead
// check that the edges of a day still give that day's key, for example 23:00 on 28 February 2021
// gives 2021-02-28.
QDateTime at(int year, int month, int day, int hour = 12) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0), berlin);
}

// The name is built from the id, so a line such as "Eintrag M1" in an expected list tells which
// entry it came from. Without a nutrient table the entry carries no nutrient values at all, which
// is not the same as a table of zeros.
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

// Shared by M1 and C1. M1 is summed with an entry that has no fat, C1 stands alone on its day, so
// the same table serves the incomplete and the complete case of daySection().
const NutrientMap proteinAndFat{{Nutrient::protein, 10}, {Nutrient::fat, 5}};

// Entries in March 2024 and in the two months of the grid cases; today is 5 March 2024 (a
// Tuesday) at noon.
const QList<MealEntry> sample{
    entry("M1", "2024-03-05", Meal::dinner, 600, true, proteinAndFat),
    entry("M2", "2024-03-05", Meal::breakfast, 400.4, true, NutrientMap{{Nutrient::protein, 2.5}}),
    entry("M3", "2024-03-05", Meal::snack, 150, false),
    entry("P1", "2024-03-07", Meal::lunch, 500, false),
    entry("P2", "2024-03-07", Meal::snack, 80, false),
    entry("C1", "2024-03-09", Meal::lunch, 300, true, proteinAndFat),
    entry("S0", "2024-08-31", Meal::lunch, 1, true),
    entry("S1", "2024-09-01", Meal::lunch, 1, true),
    entry("S2", "2024-09-30", Meal::lunch, 1, false),
    entry("S3", "2024-09-15", Meal::lunch, 1, false),
    entry("S4", "2024-09-15", Meal::lunch, 1, true),
    entry("F1", "2021-02-28", Meal::snack, 1, false),
    entry("F2", "2021-02-10", Meal::snack, 1, true),
    entry("F3", "2021-03-01", Meal::snack, 1, true),
    entry("M4", "2024-03-05", Meal::lunch, 250, false), // apart from the day's other entries
};

// A store over a temporary file holding `entries`, a clock fixed at noon of 5 March 2024 and
// the screen showing `date`.
struct Fixture {
    // Declared before the store because the store's path is built from it. Members are destroyed
    // in reverse order, so the folder is removed after the store is gone.
    QTemporaryDir root;
    Diary diary{root.filePath("Kostkladde/Diary.json")};
    Clock clock;
    // Declared last, so it is destroyed first, while the store and the clock it was given pointers
    // to still exist.
    MealCalendarScreen screen;

    // The store is filled and the clock is fixed before the screen sees either of them. What a
    // case reads right after construction is therefore the state of a screen opened on existing
    // data, with no change signals involved.
    explicit Fixture(const QList<MealEntry>& entries = sample,
                     const QDateTime& date = at(2024, 3, 5)) {
        // Has to come before setClock(), or the screen would first meet the real date of the
        // machine running the test.
        clock.setFixedNow(at(2024, 3, 5));
        Backup backup = Backup::empty();
        backup.entries = entries;
        QVERIFY(diary.replace(backup));
        screen.setDiary(&diary);
        screen.setClock(&clock);
        screen.setDate(date);
    }

    // Looks a day up by its key, such as "2024-03-05". The reference points into the model's own
    // rows, so use it before the next change to the screen.
    const CalendarDay& cell(const QString& key) const {
        for (const CalendarDay& c : screen.cells()->rows())
            if (c.key == key)
                return c;
        // Ends the whole run, since there is no cell to return a reference to. A missing day is a
        // mistake in the case itself, such as asking for a day of another month.
        qFatal("no cell %s", qPrintable(key));
    }

    // The keys of the days marked with `mark`.
    QStringList marked(bool CalendarDay::*mark) const {
        // Taking a pointer to member lets one helper serve hasMeals, isToday and isChosen. The
        // keys come in grid order. A marked blank would add its empty key to the list, so an exact
        // comparison also proves that the blanks carry no mark.
        QStringList keys;
        for (const CalendarDay& c : screen.cells()->rows())
            if (c.*mark)
                keys << c.key;
        return keys;
    }

    // Puts the tick state behind the text, ✓ for eaten and ○ for planned, so that one list
    // comparison covers order, text and state together.
    QStringList lines() const {
        QStringList result;
        for (const CalendarEntryRow& row : screen.entries()->rows())
            result << row.text + (row.eaten ? " ✓" : " ○");
        return result;
    }
};

} // namespace

class TestMealCalendar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Day keys follow the device's time zone: the cases run in one fixed zone.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }

    // Weeks start on Monday, so a month that begins on a Sunday has 6 leading blanks and one that
    // begins on a Monday has none. The number of cells is always whole weeks: 6 + 30 + 6 = 42 for
    // September 2024 and 0 + 28 + 0 = 28 for February 2021.
    void grid_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("leading");
        QTest::addColumn<QString>("firstLabel");
        QTest::addColumn<QString>("lastLabel");
        QTest::addColumn<QStringList>("withMeals");
        // 1 September 2024 is a Sunday: six blanks before it and six after the 30th. The day
        // with only a planned entry is marked too; 31 August is not in the grid.
        QTest::newRow("September 2024")
            << at(2024, 9, 17) << "September 2024" << 42 << 6
            << "Sonntag, 1. September 2024, Mahlzeiten vorhanden"
            << "Montag, 30. September 2024, Mahlzeiten vorhanden"
            << QStringList{"2024-09-01", "2024-09-15", "2024-09-30"};
        // February 2021 starts on a Monday and fills exactly four weeks without a blank.
        QTest::newRow("February 2021")
            << at(2021, 2, 28, 23) << "Februar 2021" << 28 << 0 << "Montag, 1. Februar 2021"
            << "Sonntag, 28. Februar 2021, Mahlzeiten vorhanden"
            << QStringList{"2021-02-10", "2021-02-28"};
    }
    void grid() {
        QFETCH(QDateTime, date);
        QFETCH(QString, title);
        QFETCH(int, cells);
        QFETCH(int, leading);
        QFETCH(QString, firstLabel);
        QFETCH(QString, lastLabel);
        QFETCH(QStringList, withMeals);

        Fixture f(sample, date);
        const QList<CalendarDay>& rows = f.screen.cells()->rows();
        QCOMPARE(f.screen.title(), title);
        QCOMPARE(f.screen.weekdays(), QStringList({"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}));
        QCOMPARE(rows.size(), cells);
        // Runs zero times for February 2021, where the first cell is already the 1st.
        for (int i = 0; i < leading; ++i)
            QVERIFY(!rows[i].date && rows[i].key.isEmpty() && rows[i].label.isEmpty());
        QCOMPARE(rows[leading].day, 1);
        QCOMPARE(rows[leading].label, firstLabel);
        // The days run from 1 without gaps; the blanks after the last day fill the week.
        int last = leading;
        // Walks to the last cell that has a date. The bounds check comes first because February
        // 2021 has no blank to stop at. For September 2024 it goes from index 6 to 35, for
        // February 2021 from 0 to 27.
        while (last + 1 < rows.size() && rows[last + 1].date)
            ++last;
        // The day number must equal the number of cells walked, 35 - 6 + 1 = 30 for September,
        // which fails if a day is skipped or doubled.
        QCOMPARE(rows[last].day, last - leading + 1);
        QCOMPARE(rows[last].label, lastLabel);
        // A gap inside the month would have ended the walk early, and the days behind the gap
        // would then fail here.
        for (int i = last + 1; i < rows.size(); ++i)
            QVERIFY(!rows[i].date);
        const QDate first(date.date().year(), date.date().month(), 1);
        // A cell holds the start of its day, whatever hour the screen's own date has.
        QCOMPARE(*rows[leading].date, first.startOfDay(berlin));
        // S3 and S4 share 15 September and give one mark. S0 and F3 lie one day outside their
        // grids and give none.
        QCOMPARE(f.marked(&CalendarDay::hasMeals), withMeals);
        // Today is in March 2024, which neither grid shows, so no cell may carry the mark.
        QVERIFY(f.marked(&CalendarDay::isToday).isEmpty());
        QCOMPARE(f.marked(&CalendarDay::isChosen), QStringList{Dates::key(date)});
    }

    void todayAndChosen() {
        Fixture f;
        QCOMPARE(f.screen.today(), QStringLiteral("2024-03-05"));
        QCOMPARE(f.marked(&CalendarDay::isToday), QStringList{"2024-03-05"});
        QCOMPARE(f.marked(&CalendarDay::isChosen), QStringList{"2024-03-05"});
        // The label is built in a fixed order: the date, then "heute", then the note about meals.
        QCOMPARE(f.cell("2024-03-05").label,
                 QStringLiteral("Dienstag, 5. März 2024, heute, Mahlzeiten vorhanden"));

        // A tap chooses another day; today keeps its mark and the month stays.
        QAbstractItemModelTester tester(f.screen.cells());
        // These two spies stand for the rule that choosing a day within the month updates the
        // cells in place. A reset or a removal would make a view build its cells anew.
        QSignalSpy reset(f.screen.cells(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(f.screen.cells(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy date(&f.screen, &MealCalendarScreen::dateChanged);
        // Midnight is what a tapped cell hands over, since the cells hold the start of their day.
        f.screen.choose(at(2024, 3, 12, 0));
        QCOMPARE(date.count(), 1);
        QCOMPARE(f.screen.dayKey(), QStringLiteral("2024-03-12"));
        QCOMPARE(f.marked(&CalendarDay::isToday), QStringList{"2024-03-05"});
        QCOMPARE(f.marked(&CalendarDay::isChosen), QStringList{"2024-03-12"});
        // The choice is not part of the label. It shows in isChosen alone, so the text is the
        // plain date.
        QCOMPARE(f.cell("2024-03-12").label, QStringLiteral("Dienstag, 12. März 2024"));
        QCOMPARE(f.cell("2024-03-07").label,
                 QStringLiteral("Donnerstag, 7. März 2024, Mahlzeiten vorhanden"));
        QCOMPARE(reset.count() + removed.count(), 0);

        // The roles QML reads.
        const CalendarDayModel* model = f.screen.cells();
        // March 2024 begins on a Friday, so four blanks come first and the 12th sits in row 4 + 11
        // = 15. Looking the row up keeps that sum out of the test.
        const QModelIndex twelfth = model->index(int(model->rows().indexOf(f.cell("2024-03-12"))));
        QCOMPARE(model->data(twelfth, CalendarDayModel::IsChosenRole), QVariant(true));
        QCOMPARE(model->data(twelfth, CalendarDayModel::DayRole), QVariant(12));
        // Row 0 is one of the four blanks before 1 March. QML has to get a null date for it and
        // not some default day.
        QCOMPARE(model->data(model->index(0), CalendarDayModel::BlankRole), QVariant(true));
        QVERIFY(model->data(model->index(0), CalendarDayModel::DateRole).isNull());
    }

    // The day of the month is kept when the target month has it and otherwise falls back to that
    // month's last day. The cell counts are whole weeks again: February 2024 starts on a Thursday,
    // so 3 + 29 = 32 days and blanks are filled up to 35.
    void shift_data() {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("cells");
        QTest::newRow("31 March back to leap February")
            << at(2024, 3, 31) << -1 << "2024-02-29" << "Februar 2024" << 35;
        QTest::newRow("31 March back to February")
            << at(2023, 3, 31) << -1 << "2023-02-28" << "Februar 2023" << 35;
        QTest::newRow("31 January on to February")
            << at(2021, 1, 31) << 1 << "2021-02-28" << "Februar 2021" << 28;
        // The 15th exists in January, so it stays, while the year has to move on with the month.
        QTest::newRow("December on to January")
            << at(2024, 12, 15) << 1 << "2025-01-15" << "Januar 2025" << 35;
    }
    void shift() {
        QFETCH(QDateTime, from);
        QFETCH(int, months);
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(int, cells);
        Fixture f(sample, from);
        QSignalSpy date(&f.screen, &MealCalendarScreen::dateChanged);
        f.screen.shift(months);
        // Month and day may both change in one shift, yet listeners hear of it once.
        QCOMPARE(date.count(), 1);
        QCOMPARE(f.screen.dayKey(), key);
        QCOMPARE(f.screen.title(), title);
        QCOMPARE(f.screen.cells()->rowCount(), cells);
        QCOMPARE(f.marked(&CalendarDay::isChosen), QStringList{key});

        // "Heute" brings today's month back and chooses today.
        f.screen.goToToday();
        QCOMPARE(f.screen.dayKey(), QStringLiteral("2024-03-05"));
        QCOMPARE(f.screen.title(), QStringLiteral("März 2024"));
        QCOMPARE(f.marked(&CalendarDay::isChosen), QStringList{"2024-03-05"});
    }

    // For 5 March the eaten entries sum to 600 + 400.4 = 1000.4, shown as "1.000 kcal" with the
    // German thousands dot. Protein is 10 + 2.5 = 12.5, and fat is the 5 of M1 alone, because M2
    // has no value for it.
    void daySection_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("eaten");
        QTest::addColumn<QVariantMap>("nutrients");
        QTest::addColumn<bool>("incomplete");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QStringList>("lines");
        // All meals in stored order; the planned snack counts for nothing eaten, and the
        // breakfast without fat makes the sums incomplete.
        QTest::newRow("eaten and planned")
            << at(2024, 3, 5) << "Dienstag, 5. März" << "1.000 kcal"
            << QVariantMap{{"protein", 12.5}, {"fat", 5.0}} << true << ""
            << QStringList{"Abendessen · Eintrag M1 ✓", "Frühstück · Eintrag M2 ✓",
                           "Snacks · Eintrag M3 ○", "Mittagessen · Eintrag M4 ○"};
        // With nothing eaten the nutrient map is empty rather than filled with zeros, and the sums
        // do not count as incomplete. The empty text stays away as well, since the day does have
        // entries.
        QTest::newRow("only planned")
            << at(2024, 3, 7, 0) << "Donnerstag, 7. März" << "0 kcal" << QVariantMap{} << false
            << "" << QStringList{"Mittagessen · Eintrag P1 ○", "Snacks · Eintrag P2 ○"};
        // C1 has no salt or fiber value either, and still the sums are complete. The note needs a
        // nutrient that one eaten entry gives and another lacks, as fat is on 5 March.
        QTest::newRow("complete nutrients")
            << at(2024, 3, 9) << "Samstag, 9. März" << "300 kcal"
            << QVariantMap{{"protein", 10.0}, {"fat", 5.0}} << false << ""
            << QStringList{"Mittagessen · Eintrag C1 ✓"};
        QTest::newRow("no entry")
            << at(2024, 3, 4, 23) << "Montag, 4. März" << "0 kcal" << QVariantMap{} << false
            << "Noch keine Mahlzeiten eingeplant." << QStringList{};
    }
    void daySection() {
        QFETCH(QDateTime, date);
        QFETCH(QString, title);
        QFETCH(QString, eaten);
        QFETCH(QVariantMap, nutrients);
        QFETCH(bool, incomplete);
        QFETCH(QString, empty);
        QFETCH(QStringList, lines);
        Fixture f(sample, date);
        QCOMPARE(f.screen.dayTitle(), title);
        QCOMPARE(f.screen.eatenText(), eaten);
        QCOMPARE(f.screen.nutrientValues(), nutrients);
        QCOMPARE(f.screen.showIncompleteNote(), incomplete);
        QCOMPARE(f.screen.emptyText(), empty);
        QCOMPARE(f.lines(), lines);
        // The same sums as the store gives for the day.
        const DayKey day = f.screen.dayKey();
        // Compares the unrounded number, which the text above cannot show.
        QCOMPARE(f.screen.eaten(), f.diary.eaten(day));
        QCOMPARE(f.screen.nutrition().values, f.diary.eatenNutrition(day).values);
        QCOMPARE(f.screen.nutrition().incomplete, f.diary.eatenNutrition(day).incomplete);
    }

    void todayMovesWithTheClock() {
        Fixture f;
        QSignalSpy today(&f.screen, &MealCalendarScreen::todayChanged);
        // Midnight passes with the screen open.
        f.clock.setFixedNow(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1), berlin));
        // Setting the clock is enough. The screen hears of the new time by itself, without a call
        // to refreshToday().
        QCOMPARE(today.count(), 1);
        QCOMPARE(f.screen.today(), QStringLiteral("2024-03-06"));
        // One mark moves: the 6th gains it and the 5th loses it, and with it the word "heute" in
        // both labels.
        QCOMPARE(f.marked(&CalendarDay::isToday), QStringList{"2024-03-06"});
        QCOMPARE(f.cell("2024-03-06").label, QStringLiteral("Mittwoch, 6. März 2024, heute"));
        QCOMPARE(f.cell("2024-03-05").label,
                 QStringLiteral("Dienstag, 5. März 2024, Mahlzeiten vorhanden"));
        // The chosen day stays where it was.
        QCOMPARE(f.marked(&CalendarDay::isChosen), QStringList{"2024-03-05"});
        // Appearing again on the same day changes nothing.
        f.screen.refreshToday();
        QCOMPARE(today.count(), 1);
    }

    void marksFollowTheStore() {
        // The 12th has no entry in the sample, so the case starts with the empty text and can
        // watch it disappear.
        Fixture f(sample, at(2024, 3, 12));
        QCOMPARE(f.screen.emptyText(), QStringLiteral("Noch keine Mahlzeiten eingeplant."));
        QAbstractItemModelTester tester(f.screen.cells());
        QSignalSpy cellChanged(f.screen.cells(), &QAbstractItemModel::dataChanged);
        QSignalSpy section(&f.screen, &MealCalendarScreen::sectionChanged);

        // Another screen plans a meal on the chosen day and removes the 7th's.
        QVERIFY(f.diary.change([](Backup& backup) {
            // Both edits go into one change of the store. The 7th has two entries, P1 and P2, and
            // both must go, or the day would keep its mark.
            backup.entries.append(entry("N", "2024-03-12", Meal::lunch, 700, true));
            backup.entries.removeIf([](const MealEntry& e) { return e.date == "2024-03-07"; });
        }));
        // Leaves open how many signals one change of the store causes. What counts is that the
        // section is announced at all.
        QVERIFY(section.count() >= 1);
        QCOMPARE(f.marked(&CalendarDay::hasMeals),
                 QStringList({"2024-03-05", "2024-03-09", "2024-03-12"}));
        QCOMPARE(f.cell("2024-03-12").label,
                 QStringLiteral("Dienstag, 12. März 2024, Mahlzeiten vorhanden"));
        QCOMPARE(f.cell("2024-03-07").label, QStringLiteral("Donnerstag, 7. März 2024"));
        // Only the two cells whose marks changed report new data.
        QCOMPARE(cellChanged.count(), 2);
        QCOMPARE(f.screen.eatenText(), QStringLiteral("700 kcal"));
        QCOMPARE(f.screen.emptyText(), QString());
        QCOMPARE(f.lines(), QStringList{"Mittagessen · Eintrag N ✓"});
    }

    // An entry changed in place (a tick, or moved to another day) shows as on a screen made
    // afresh: the marks of the days and the chosen day's list.
    void entryChangedInPlace() {
        Fixture f(sample, at(2024, 3, 5));
        QSignalSpy section(&f.screen, &MealCalendarScreen::sectionChanged);
        // Builds a second screen on the same store, clock and date and takes it as the expected
        // state. An update that misses a cell or a row shows up as a difference from it, with no
        // expected values written out here.
        auto sameAsFresh = [&] {
            MealCalendarScreen fresh;
            fresh.setDiary(&f.diary);
            fresh.setClock(&f.clock);
            fresh.setDate(f.screen.date());
            QVERIFY(f.screen.cells()->rows() == fresh.cells()->rows());
            QCOMPARE(f.screen.eatenText(), fresh.eatenText());
            QCOMPARE(f.screen.nutrientValues(), fresh.nutrientValues());
            QVERIFY(f.screen.entries()->rows() == fresh.entries()->rows());
        };
        // A tick on another day leaves the chosen day's list alone.
        QVERIFY(f.diary.changeEntry("P1", [](MealEntry& e) { e.eaten = true; }));
        // P1 is on the 7th while the 5th is chosen.
        QCOMPARE(section.count(), 0);
        sameAsFresh();
        QVERIFY(f.diary.changeEntry("M3", [](MealEntry& e) { e.eaten = true; }));
        // M3 is on the chosen day, so its 150 kcal now count as eaten and the section changes
        // exactly once.
        QCOMPARE(section.count(), 1);
        sameAsFresh();
        // The 9th's only entry moves to the 12th.
        QVERIFY(f.diary.changeEntry("C1", [](MealEntry& e) { e.date = "2024-03-12"; }));
        sameAsFresh();
        QCOMPARE(f.marked(&CalendarDay::hasMeals),
                 QStringList({"2024-03-05", "2024-03-07", "2024-03-12"}));
        // M1 leaves the chosen day. Its 600 kcal drop out of the eaten sum, and the 5th keeps its
        // mark through M2, M3 and M4.
        QVERIFY(f.diary.changeEntry("M1", [](MealEntry& e) { e.date = "2024-03-07"; }));
        sameAsFresh();
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMealCalendar)
#include "tst_ui_mealcalendar.moc"

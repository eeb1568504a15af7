/*
 * Checks the month grid by building a CalendarMonth, setting its date and comparing the cells,
 * title and signals with values worked out by hand. Most checks are pairs: a function ending in
 * _data fills a table, and the function of the same name runs once for each row and fetches the
 * columns by name. A default QDateTime stands for a date that is not set, both as input and as
 * expected result. The helpers reduce a cell list to blank counts or keys, so that a row can state
 * a whole grid in a few numbers.
 */
#include "calendarmonth.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds the moment in the device's zone, the one the day keys follow. The table functions call
// this after initTestCase has set TZ, so inputs and keys share one zone. Noon is the default hour,
// far from both ends of the day; rows that test the day's edges pass their own time.
QDateTime at(int year, int month, int day, int hour = 12, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Dates::deviceZone());
}

// Counts the cells before the first one that has a date. A list without any date gives its full
// size, and an empty list gives 0, because the size is checked before the cell is read.
int leadingBlanks(const QList<CalendarMonth::Cell>& cells) {
    int count = 0;
    while (count < cells.size() && !cells[count].date)
        ++count;
    return count;
}

// The same count from the back: size - 1 - count is the last cell when count is 0 and moves
// towards the front. In a grid of 42 cells with 6 trailing blanks it stops at index 35.
int trailingBlanks(const QList<CalendarMonth::Cell>& cells) {
    int count = 0;
    while (count < cells.size() && !cells[cells.size() - 1 - count].date)
        ++count;
    return count;
}

// Keeps the order of the cells, so the first and last key are the two ends of the selectable
// range, which bounds() relies on.
QStringList enabledKeys(const CalendarMonth& month) {
    QStringList keys;
    for (const CalendarMonth::Cell& cell : month.cellList())
        if (cell.enabled)
            keys.append(cell.key);
    return keys;
}

} // namespace

// The month grid behind the date picker and the calendar tab.
class TestCalendarMonth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Day keys follow the device's time zone: the cases run in one fixed zone.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }

    // Every row obeys leading + days + trailing = cells, with cells a multiple of 7. The leading
    // blanks are the weekdays from Monday up to the 1st: a Sunday start gives 6, and 6 + 30 = 36
    // days and blanks need 6 more to fill six weeks, 42 cells. The dates given lie at different
    // places in their month, since only the month may shape the grid.
    void grid_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("leading");
        QTest::addColumn<int>("trailing");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("title");
        // 1 September 2024 is a Sunday.
        QTest::newRow("September 2024")
            << at(2024, 9, 17) << 42 << 6 << 6 << 30 << QStringLiteral("September 2024");
        // February 2021 starts on a Monday and has exactly four weeks.
        QTest::newRow("February 2021")
            << at(2021, 2, 28, 23, 59) << 28 << 0 << 0 << 28 << QStringLiteral("Februar 2021");
        // The 1st is a Thursday, hence 3 blanks; 3 + 29 = 32 is filled up to 35. Midnight on the
        // 1st is the earliest moment that still belongs to this month.
        QTest::newRow("leap February")
            << at(2024, 2, 1, 0, 0) << 35 << 3 << 3 << 29 << QStringLiteral("Februar 2024");
        // A Friday start gives 4 blanks, and 4 + 31 is exactly 35, so no trailing blank may be
        // added.
        QTest::newRow("March 2024")
            << at(2024, 3, 5) << 35 << 4 << 0 << 31 << QStringLiteral("März 2024");
        // Starts on a Sunday like September but has 31 days: 6 + 31 = 37, which leaves 5 blanks up
        // to 42.
        QTest::newRow("December 2024")
            << at(2024, 12, 31) << 42 << 6 << 5 << 31 << QStringLiteral("Dezember 2024");
    }

    void grid() {
        QFETCH(QDateTime, date);
        QFETCH(int, cells);
        QFETCH(int, leading);
        QFETCH(int, trailing);
        QFETCH(int, days);
        QFETCH(QString, title);

        CalendarMonth month;
        month.setDate(date);
        const QList<CalendarMonth::Cell>& list = month.cellList();
        // The size and both blank counts are compared before the loop below indexes the list. A
        // failed QCOMPARE leaves the function, so list[leading + i] stays within bounds.
        QCOMPARE(list.size(), cells);
        QCOMPARE(leadingBlanks(list), leading);
        QCOMPARE(trailingBlanks(list), trailing);
        QCOMPARE(month.title(), title);
        // The days run from 1 without gaps, each at the start of its day.
        for (int i = 0; i < days; ++i) {
            // The cell of day i + 1 sits behind the leading blanks: 17 September 2024 has i = 16
            // and index 6 + 16 = 22.
            const CalendarMonth::Cell& cell = list[leading + i];
            QVERIFY(cell.date);
            QCOMPARE(cell.day, i + 1);
            QCOMPARE(cell.key, Dates::key(*cell.date));
            QCOMPARE(cell.date->time(), QTime(0, 0));
            // No minimum or maximum is set here, so each day of the month must be selectable.
            QVERIFY(cell.enabled);
        }
        for (const CalendarMonth::Cell& cell : list)
            if (!cell.date) {
                // Blank cells have fixed neutral values, so a view can tell them from days: day 0,
                // an empty key and not enabled.
                QCOMPARE(cell.day, 0);
                QVERIFY(cell.key.isEmpty());
                QVERIFY(!cell.enabled);
            }
    }

    // The header must begin with the same weekday from which the leading blanks are counted;
    // otherwise the days would stand under the wrong names.
    void weekdayHeaderStartsOnMonday() {
        QCOMPARE(CalendarMonth::weekdayNames(),
                 QStringList({"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}));
    }

    void todayAndSelection_data() {
        QTest::addColumn<QDateTime>("today");
        QTest::addColumn<QDateTime>("selected");
        QTest::addColumn<QString>("todayKey");
        QTest::addColumn<QString>("selectedKey");
        // The times lie one minute from midnight on either side, so a mark that compared moments
        // instead of days, or slipped into another zone's day, would land on the wrong cell or on
        // none.
        QTest::newRow("both in the month")
            << at(2024, 9, 15, 23, 59) << at(2024, 9, 3, 0, 1) << "2024-09-15"
            << "2024-09-03";
        QTest::newRow("same day") << at(2024, 9, 1) << at(2024, 9, 1, 18) << "2024-09-01"
                                  << "2024-09-01";
        // The grid holds only days of its own month, so a today of 1 October has no cell in
        // September and marks nothing.
        QTest::newRow("today in another month") << at(2024, 10, 1) << at(2024, 9, 30) << ""
                                                << "2024-09-30";
        QTest::newRow("neither set") << QDateTime() << QDateTime() << ""
                                     << "";
    }

    void todayAndSelection() {
        QFETCH(QDateTime, today);
        QFETCH(QDateTime, selected);
        QFETCH(QString, todayKey);
        QFETCH(QString, selectedKey);

        CalendarMonth month;
        month.setDate(at(2024, 9, 10));
        month.setToday(today);
        month.setSelectedDate(selected);
        // Keys are gathered in lists rather than in one variable, so that a second marked cell
        // makes the comparison fail too.
        QStringList todays, selections;
        for (const CalendarMonth::Cell& cell : month.cellList()) {
            if (cell.isToday)
                todays.append(cell.key);
            if (cell.isSelected)
                selections.append(cell.key);
        }
        // An empty expected key means that no cell may be marked, which is an empty list and not a
        // list holding an empty string.
        QCOMPARE(todays, todayKey.isEmpty() ? QStringList() : QStringList{todayKey});
        QCOMPARE(selections, selectedKey.isEmpty() ? QStringList() : QStringList{selectedKey});
    }

    // The columns first and last are the outermost enabled days. hasPrevious and hasNext tell
    // whether the neighbouring month can be reached: it needs at least one day within the bounds
    // on that side.
    void bounds_data() {
        QTest::addColumn<QDateTime>("minimum");
        QTest::addColumn<QDateTime>("maximum");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("enabled");
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<bool>("hasNext");
        QTest::newRow("no bounds") << QDateTime() << QDateTime() << "2024-09-01"
                                   << "2024-09-30" << 30 << true << true;
        // Times of day do not matter: the bounds are whole days.
        QTest::newRow("inside the month")
            << at(2024, 9, 10, 23, 59) << at(2024, 9, 20, 0, 0) << "2024-09-10"
            << "2024-09-20" << 11 << false << false;
        // The two minimum rows mark the switch for hasPrevious. A minimum of 1 September leaves
        // August without a selectable day, while 31 August leaves it exactly one, which is enough
        // to go back.
        QTest::newRow("minimum on the first") << at(2024, 9, 1, 18) << QDateTime() << "2024-09-01"
                                              << "2024-09-30" << 30 << false << true;
        QTest::newRow("minimum the day before") << at(2024, 8, 31) << QDateTime() << "2024-09-01"
                                                << "2024-09-30" << 30 << true << true;
        QTest::newRow("maximum on the last")
            << QDateTime() << at(2024, 9, 30, 23, 59) << "2024-09-01"
            << "2024-09-30" << 30 << true << false;
        QTest::newRow("maximum the day after")
            << QDateTime() << at(2024, 10, 1, 0, 0) << "2024-09-01"
            << "2024-09-30" << 30 << true << true;
        // With no enabled day in view, the way towards the allowed range stays open: a minimum of
        // 5 October permits going forward only, a maximum of 5 August only back.
        QTest::newRow("month entirely before the minimum") << at(2024, 10, 5) << QDateTime() << ""
                                                           << "" << 0 << false << true;
        QTest::newRow("month entirely after the maximum") << QDateTime() << at(2024, 8, 5) << ""
                                                          << "" << 0 << true << false;
        QTest::newRow("one day") << at(2024, 9, 13) << at(2024, 9, 13) << "2024-09-13"
                                 << "2024-09-13" << 1 << false << false;
    }

    void bounds() {
        QFETCH(QDateTime, minimum);
        QFETCH(QDateTime, maximum);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, enabled);
        QFETCH(bool, hasPrevious);
        QFETCH(bool, hasNext);

        CalendarMonth month;
        // The bounds are set before the date here, while cellsForQml sets the maximum afterwards.
        // Together they require the grid to respect the bounds in either order.
        month.setMinimumDate(minimum);
        month.setMaximumDate(maximum);
        month.setDate(at(2024, 9, 15));
        const QStringList keys = enabledKeys(month);
        QCOMPARE(keys.size(), enabled);
        // An empty key list has no first or last element, so the ends are read only where days are
        // expected.
        if (enabled > 0) {
            QCOMPARE(keys.first(), first);
            QCOMPARE(keys.last(), last);
        }
        QCOMPARE(month.hasPrevious(), hasPrevious);
        QCOMPARE(month.hasNext(), hasNext);
        // isSelectable must agree with the enabled flag in the grid for the same day, including
        // rows such as the single day 13 September, where the 15th lies outside.
        QCOMPARE(month.isSelectable(at(2024, 9, 15)), keys.contains("2024-09-15"));
    }

    void shownMonthMoves_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("title");
        QTest::newRow("back over the year") << at(2024, 1, 31) << -1 << "Dezember 2023";
        QTest::newRow("forward over the year") << at(2024, 12, 31) << 1 << "Januar 2025";
        // The start day does not exist in the month reached. Counting on from 31 February would
        // run over into March, so the step has to go by month; the next row passes through
        // February in the same way.
        QTest::newRow("31 March back to February") << at(2024, 3, 31) << -1 << "Februar 2024";
        QTest::newRow("31 January forward twice") << at(2023, 1, 31) << 2 << "März 2023";
        QTest::newRow("a year back") << at(2024, 9, 15) << -12 << "September 2023";
    }

    void shownMonthMoves() {
        QFETCH(QDateTime, date);
        QFETCH(int, steps);
        QFETCH(QString, title);

        CalendarMonth month;
        month.setDate(date);
        // The spy is created after setDate, so the first signal is not counted and only the steps
        // remain.
        QSignalSpy titles(&month, &CalendarMonth::dateChanged);
        // The sign of steps gives the direction and its size the number of calls. Each call must
        // announce itself once, so twelve steps back give twelve signals.
        for (int i = 0; i < std::abs(steps); ++i)
            steps < 0 ? month.showPrevious() : month.showNext();
        QCOMPARE(month.title(), title);
        QCOMPARE(titles.size(), std::abs(steps));
    }

    // The two dates span almost the whole month without changing it, so neither signal may fire.
    // One minute after the second date the month is October, and each fires exactly once.
    void anotherMomentInTheSameMonthKeepsTheGrid() {
        CalendarMonth month;
        month.setDate(at(2024, 9, 1, 0, 0));
        QSignalSpy cells(&month, &CalendarMonth::cellsChanged);
        QSignalSpy dates(&month, &CalendarMonth::dateChanged);
        month.setDate(at(2024, 9, 30, 23, 59));
        QCOMPARE(cells.size(), 0);
        QCOMPARE(dates.size(), 0);
        month.setDate(at(2024, 10, 1, 0, 0));
        QCOMPARE(cells.size(), 1);
        QCOMPARE(dates.size(), 1);
    }

    void invalidDateGivesNoCells() {
        CalendarMonth month;
        QVERIFY(month.cellList().isEmpty());
        QVERIFY(month.title().isEmpty());
        QVERIFY(!month.hasPrevious());
        QVERIFY(!month.hasNext());
        // Stepping on from no date must not invent a month; the grid stays empty.
        month.showNext();
        QVERIFY(month.cellList().isEmpty());
    }

    void cellsForQml() {
        CalendarMonth month;
        month.setDate(at(2024, 9, 2));
        month.setToday(at(2024, 9, 2));
        month.setMaximumDate(at(2024, 9, 29));
        const QVariantList cells = month.cells();
        QCOMPARE(cells.size(), 42);
        const QVariantMap blank = cells[0].toMap();
        // The date of a blank is a null pointer value and not an invalid QDateTime, so QML sees
        // null and can test for it directly.
        QCOMPARE(blank.value("date").typeId(), QMetaType::Nullptr);
        QCOMPARE(blank.value("day").toInt(), 0);
        QCOMPARE(blank.value("enabled").toBool(), false);
        // September 2024 has 6 leading blanks, so day d sits at index 5 + d: the 2nd at 7 and the
        // 30th at 35. The 30th is the one day after the maximum set above.
        const QVariantMap second = cells[7].toMap();
        QCOMPARE(second.value("date").toDateTime(), at(2024, 9, 2, 0, 0));
        QCOMPARE(second.value("key").toString(), QStringLiteral("2024-09-02"));
        QCOMPARE(second.value("day").toInt(), 2);
        QCOMPARE(second.value("isToday").toBool(), true);
        QCOMPARE(second.value("enabled").toBool(), true);
        QCOMPARE(cells[35].toMap().value("enabled").toBool(), false); // 30 September
    }

    // The text has a short weekday with a dot and a day number without a leading zero. An invalid
    // date gives an empty text.
    void dateText_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("Tuesday") << at(2024, 3, 5) << "Di., 5. März 2024";
        QTest::newRow("late evening") << at(2024, 12, 31, 23, 59) << "Di., 31. Dezember 2024";
        QTest::newRow("Sunday") << at(2024, 9, 1, 0, 0) << "So., 1. September 2024";
        QTest::newRow("invalid") << QDateTime() << "";
    }

    void dateText() {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(CalendarMonth::dateText(date), text);
    }

    // The result takes its date from the first argument and its time from the second. Without a
    // second date the time becomes midnight, even though the day itself carries 9:00. Without a
    // day the result is invalid, whatever the time.
    void withDayKeepsTheTime_data() {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<QDateTime>("timeOf");
        QTest::addColumn<QDateTime>("result");
        QTest::newRow("keeps the time")
            << at(2024, 9, 3, 0, 0) << at(2024, 3, 5, 14, 25) << at(2024, 9, 3, 14, 25);
        QTest::newRow("no former date")
            << at(2024, 9, 3, 9, 0) << QDateTime() << at(2024, 9, 3, 0, 0);
        QTest::newRow("no day") << QDateTime() << at(2024, 3, 5) << QDateTime();
    }

    void withDayKeepsTheTime() {
        QFETCH(QDateTime, day);
        QFETCH(QDateTime, timeOf);
        QFETCH(QDateTime, result);
        QCOMPARE(CalendarMonth::withDay(day, timeOf), result);
    }
};

// Starts only a core application, so the test runs without a display. The moc output is included
// below because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestCalendarMonth)
#include "tst_ui_calendarmonth.moc"

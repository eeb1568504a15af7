/*
 * Checks how Dates turns moments into day texts and back, shifts a date by months and lays out a
 * month as calendar cells. A test function with a matching _data function runs once per row, and
 * several repeat each row in zones from UTC+14 to UTC-10, because the day a moment belongs to
 * depends on the zone. Only keyFollowsDeviceZone passes no zone; it changes the TZ variable of the
 * process instead and restores it before comparing.
 */
#include "dates.h"

#include <QTest>

namespace {
QTimeZone zone(const char* id) {
    return QTimeZone(QByteArray(id));
}
} // namespace

class TestDates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyOfLocalEvening_data() {
        QTest::addColumn<QByteArray>("zoneId");
        QTest::newRow("Kiritimati UTC+14") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("Adak UTC-10") << QByteArray("America/Adak");
        QTest::newRow("UTC") << QByteArray("UTC");
    }
    void keyOfLocalEvening() {
        QFETCH(QByteArray, zoneId);
        const QTimeZone tz(zoneId);
        QVERIFY(tz.isValid());
        // In Adak 23:30 on 5 March is already 09:30 UTC on 6 March, so a key taken from the UTC
        // date would fail in that row.
        const QDateTime evening(QDate(2024, 3, 5), QTime(23, 30), tz);
        QCOMPARE(Dates::key(evening, tz), QStringLiteral("2024-03-05"));
    }

    void keyDependsOnZone() {
        // The same moment is a different day on either side of the date line.
        const QDateTime moment(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc());
        // Noon UTC is 02:00 on 6 March at UTC+14 and 02:00 on 5 March at UTC-10.
        QCOMPARE(Dates::key(moment, zone("Pacific/Kiritimati")), QStringLiteral("2024-03-06"));
        QCOMPARE(Dates::key(moment, zone("America/Adak")), QStringLiteral("2024-03-05"));
    }

    void keyFollowsDeviceZone() {
        // A null array means that TZ was not set at all; it is then removed again below instead of
        // being set to an empty text.
        const QByteArray saved = qgetenv("TZ");
        const QDateTime moment(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc());
        qputenv("TZ", "Pacific/Kiritimati");
        const DayKey east = Dates::key(moment);
        qputenv("TZ", "America/Adak");
        const DayKey west = Dates::key(moment);
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
        // Compared only after TZ is restored: a failing QCOMPARE returns at once and would leave
        // the changed zone to the tests that follow.
        QCOMPARE(east, QStringLiteral("2024-03-06"));
        QCOMPARE(west, QStringLiteral("2024-03-05"));
    }

    void date_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("leap day") << "2024-02-29" << true;
        QTest::newRow("century leap day") << "2000-02-29" << true;
        QTest::newRow("DST start in Adak") << "2024-03-10" << true;
        QTest::newRow("DST end in Adak") << "2024-11-03" << true;
        QTest::newRow("year before 1000") << "0999-12-31" << true;
        QTest::newRow("no leap day") << "2023-02-29" << false;
        QTest::newRow("century no leap day") << "1900-02-29" << false;
        QTest::newRow("February 30") << "2024-02-30" << false;
        QTest::newRow("month 13") << "2024-13-01" << false;
        QTest::newRow("month 0") << "2024-00-10" << false;
        QTest::newRow("day 0") << "2024-01-00" << false;
        QTest::newRow("short month") << "2024-3-05" << false;
        QTest::newRow("short year") << "24-02-01" << false;
        QTest::newRow("slashes") << "2024/03/05" << false;
        QTest::newRow("trailing blank") << "2024-03-05 " << false;
        QTest::newRow("time part") << "2024-03-05T12:00" << false;
        // This row and the next two have the ten characters of a valid text, and integer parsing
        // accepts a sign, so a length check with toInt would not refuse them.
        QTest::newRow("sign") << "+024-03-05" << false;
        QTest::newRow("negative year") << "-024-03-05" << false;
        QTest::newRow("double dash") << "2024--3-05" << false;
        QTest::newRow("year zero") << "0000-01-01" << false;
        QTest::newRow("empty") << "" << false;
        // The escapes spell 2024 and count as digits in Unicode, so a test with QChar::isDigit
        // would let them through.
        QTest::newRow("arabic-indic digits") << "\u0662\u0660\u0662\u0664-03-05" << false;
    }
    void date() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        for (const char* id : {"Pacific/Kiritimati", "America/Adak", "Europe/Berlin"}) {
            const QTimeZone tz = zone(id);
            const std::optional<QDateTime> parsed = Dates::date(text, tz);
            QCOMPARE(parsed.has_value(), valid);
            if (valid) {
                // An accepted text stands for noon of that day in the given zone, and its key must
                // be the same text again. For 0999-12-31 this needs the year padded to four
                // digits.
                QCOMPARE(parsed->toTimeZone(tz).time(), QTime(12, 0));
                QCOMPARE(Dates::key(*parsed, tz), text);
            }
        }
    }

    void dayTheZoneSkipped() {
        // Samoa moved across the date line and skipped 30 December 2011.
        const QTimeZone apia = zone("Pacific/Apia");
        QVERIFY(!Dates::date("2011-12-30", apia));
        QVERIFY(Dates::date("2011-12-31", apia));
        QVERIFY(Dates::date("2011-12-30", zone("Europe/Berlin")));
    }

    void shiftMonth_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("to");
        QTest::newRow("end of January into leap February")
            << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
        QTest::newRow("back into leap February") << QDate(2024, 3, 31) << -1 << QDate(2024, 2, 29);
        QTest::newRow("back into February") << QDate(2023, 3, 31) << -1 << QDate(2023, 2, 28);
        QTest::newRow("mid month back") << QDate(2024, 3, 15) << -1 << QDate(2024, 2, 15);
        QTest::newRow("over the year end") << QDate(2024, 12, 31) << 1 << QDate(2025, 1, 31);
        QTest::newRow("back over the year start")
            << QDate(2024, 1, 10) << -1 << QDate(2023, 12, 10);
        QTest::newRow("a year ahead") << QDate(2024, 2, 29) << 12 << QDate(2025, 2, 28);
        QTest::newRow("zero months") << QDate(2024, 5, 31) << 0 << QDate(2024, 5, 31);
        // The day is only ever cut to fit the target month, so 29 February leads to 29 March and
        // not to the 31st.
        QTest::newRow("into DST start month") << QDate(2024, 2, 29) << 1 << QDate(2024, 3, 29);
    }
    void shiftMonth() {
        QFETCH(QDate, from);
        QFETCH(int, months);
        QFETCH(QDate, to);
        for (const char* id : {"Pacific/Kiritimati", "America/Adak", "Europe/Berlin"}) {
            const QTimeZone tz = zone(id);
            const auto shifted = Dates::shiftMonth(QDateTime(from, QTime(18, 45), tz), months, tz);
            QVERIFY(shifted);
            QCOMPARE(shifted->toTimeZone(tz).date(), to);
            QCOMPARE(shifted->toTimeZone(tz).time(), QTime(0, 0));
        }
    }

    void monthCells_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("cells");
        // Weeks start on Monday, so a month beginning on Sunday has 6 blanks before it; 6 + 30 =
        // 36 is then filled up to full weeks, 42 cells.
        QTest::newRow("September 2024 starts on Sunday") << QDate(2024, 9, 17) << 6 << 30 << 42;
        QTest::newRow("February 2021 fits four weeks") << QDate(2021, 2, 1) << 0 << 28 << 28;
        QTest::newRow("leap February 2024 starts on Thursday")
            << QDate(2024, 2, 29) << 3 << 29 << 35;
        QTest::newRow("March 2024 with DST change") << QDate(2024, 3, 31) << 4 << 31 << 35;
    }
    void monthCells() {
        QFETCH(QDate, day);
        QFETCH(int, blanks);
        QFETCH(int, days);
        QFETCH(int, cells);
        for (const char* id : {"Pacific/Kiritimati", "America/Adak", "Europe/Berlin"}) {
            const QTimeZone tz = zone(id);
            // The last minute of a month can lie in the next one in UTC: 23:59 on 29 February in
            // Adak is 09:59 UTC on 1 March. The grid must still be February's.
            const auto grid = Dates::monthCells(QDateTime(day, QTime(23, 59), tz), tz);
            QCOMPARE(grid.size(), cells);
            for (int i = 0; i < grid.size(); ++i) {
                // For September 2024 cells 6 to 35 hold days 1 to 30; the others are empty.
                const bool isDay = i >= blanks && i < blanks + days;
                QCOMPARE(grid[i].has_value(), isDay);
                if (isDay) {
                    const QDate expected(day.year(), day.month(), i - blanks + 1);
                    QCOMPARE(grid[i]->toTimeZone(tz).date(), expected);
                    QCOMPARE(grid[i]->toTimeZone(tz).time(), QTime(0, 0));
                }
            }
        }
    }

    void monthCellsWhereMidnightIsSkipped() {
        // In Santiago the clocks jump from 00:00 to 01:00 on 8 September 2024: that day's
        // cell still names that day.
        const QTimeZone tz = zone("America/Santiago");
        const auto grid = Dates::monthCells(QDateTime(QDate(2024, 9, 1), QTime(12, 0), tz), tz);
        // Six blanks and the seven days before the 8th give index 13. The time is not compared
        // with 00:00 here, since that day has no midnight.
        const auto cell = grid.value(6 + 7);
        QVERIFY(cell);
        QCOMPARE(Dates::key(*cell, tz), QStringLiteral("2024-09-08"));
    }
};

QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"

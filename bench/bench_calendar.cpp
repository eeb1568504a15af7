// Speed of the calendar tab's logic with the largest data set (50000 entries over about four
// and a half years): a month change (the grid's cells with their marks and the chosen day's
// section), choosing another day of the same month, and the rebuild after a change of the
// store. Measures and prints; never fails on a missed goal.

#include "benchutil.h"
#include "clock.h"
#include "diary.h"
#include "largediary.h"
#include "mealcalendarscreen.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void report(const char* what, double value, double goal) {
    std::printf("%-62s %8.3f ms goal <= %.2f  %s\n", what, value, goal,
                value <= goal ? "PASS" : "MISS");
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);

    QTemporaryDir root;
    Diary diary(root.filePath(QStringLiteral("Kostkladde/Diary.json")),
                Diary::Loaded{largeDiary(), false, std::nullopt, QString()});
    std::printf("entries: %lld\n", static_cast<long long>(diary.data().entries.size()));

    const QTimeZone zone = Dates::deviceZone();
    Clock clock;
    clock.setFixedNow(QDateTime(QDate(2025, 6, 20), QTime(12, 0), zone));
    MealCalendarScreen screen;
    screen.setDiary(&diary);
    screen.setClock(&clock);
    // A month in the middle of the data: every day of it holds about 30 entries.
    screen.setDate(QDateTime(QDate(2023, 5, 15), QTime(12, 0), zone));

    // "Nächster Monat" and "Vorheriger Monat" in turn.
    int step = 1;
    const double month = medianMs(401, [&] {
        screen.shift(step);
        step = -step;
    });

    // A tap on another day of the shown month.
    int day = 0;
    const double choose = medianMs(401, [&] {
        screen.choose(QDate(2023, 5, 1 + day % 28).startOfDay(zone));
        ++day;
    });

    // The store published a change: the days with meals, the cells and the section again.
    const double reload = medianMs(51, [&] { Q_EMIT diary.dataChanged(); });

    std::printf("chosen %s, %lld cells, %d entries shown\n", qPrintable(screen.dayKey()),
                static_cast<long long>(screen.cells()->rowCount()), screen.entries()->rowCount());
    report("month change: cells with marks and the day section", month, 2);
    report("another day of the same month", choose, 2);
    report("rebuild after a change of the store", reload, 16);
    return 0;
}

// Speed of the weight log with the largest data set (10000 weighings): the screen's recompute
// after a change of the log (list rows, progress, chart points), its refresh after a change
// elsewhere in the store, the first build of a new screen, and the chart's path for a
// 400-pixel-wide plot. Measures and prints; never fails on a missed goal.

#include "benchutil.h"
#include "clock.h"
#include "diary.h"
#include "largediary.h"
#include "weightscreen.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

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
    const QList<Measurement> log = diary.data().measurements();
    std::printf("measurements: %lld, %s … %s\n", static_cast<long long>(log.size()),
                qPrintable(log.first().date), qPrintable(log.last().date));

    Clock clock;
    clock.setFixedNow(Dates::date(log.last().date)->addDays(1));

    // A new screen on the store: the list, the progress and the chart from nothing.
    const double first = medianMs(5, [&] {
        WeightScreen fresh;
        fresh.setDiary(&diary);
        fresh.setClock(&clock);
        fresh.appear();
    });

    // The screen's share of a real change of the log: the store writes and publishes, and the
    // time from the publication until the screen has its list, progress and chart again is
    // measured (the store's own validation and write are not).
    QElapsedTimer timer;
    std::vector<double> recomputes;
    QObject::connect(&diary, &Diary::dataChanged, [&] { timer.start(); });
    WeightScreen screen;
    screen.setDiary(&diary);
    screen.setClock(&clock);
    screen.chart()->setSize(QSizeF(400, 155));
    QObject::connect(&diary, &Diary::dataChanged,
                     [&] { recomputes.push_back(double(timer.nsecsElapsed()) / 1e6); });
    screen.setDate(*Dates::date(log.last().date));
    for (int i = 0; i < 11; ++i) {
        screen.setWeight(i % 2 ? QStringLiteral("75,1") : QStringLiteral("75,2"));
        if (!screen.record())
            std::printf("record failed: %s\n", qPrintable(diary.errorText()));
    }
    const double recompute = median(recomputes);

    // The same work without the store's write before it: two stores whose newest weighing
    // differs, taken by the screen in turn.
    Backup changed = diary.data();
    changed.weightLog->last().weight += 0.5;
    Diary other(root.filePath(QStringLiteral("Kostkladde/Other.json")),
                Diary::Loaded{changed, false, std::nullopt, QString()});
    int turn = 0;
    const double swap = medianMs(21, [&] { screen.setDiary(turn++ % 2 ? &diary : &other); });
    screen.setDiary(&diary);

    // A change elsewhere in the store (a meal entry): the log is the same list and only the
    // progress is read again.
    const double elsewhere = medianMs(201, [&] { Q_EMIT diary.dataChanged(); });

    // The chart's path for a 400-pixel-wide plot (widths 400 and 401 in turn, so every run
    // lays out afresh): pixel positions, the per-column reduction and the path texts.
    double width = 400;
    const double path = medianMs(201, [&] {
        screen.chart()->setSize(QSizeF(width, 155));
        width = width == 400 ? 401 : 400;
    });

    std::printf("rows %d, chart points %lld, line points drawn %lld, marks %s\n",
                screen.measurements()->rowCount(),
                static_cast<long long>(screen.chart()->plotted().size()),
                static_cast<long long>(screen.chart()->line().size()),
                screen.chart()->marksPath().isEmpty() ? "off" : "on");
    report("recompute after a change of the log (list, progress, chart)", recompute, 16);
    report("the same, taking another store in turn", swap, 16);
    report("refresh after a change elsewhere in the store", elsewhere, 16);
    report("chart path for a 400 px wide plot", path, 16);
    report("first build of a new screen", first, 16);
    return 0;
}

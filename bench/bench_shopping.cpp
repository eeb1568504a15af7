// bench_shopping [--runs N]: speed of building the shopping list over the largest diary.
//
// Builds the largest data set and its half and quarter (same day range, fewer entries per
// day) and measures shoppingItems for two 7-day ranges, each as the median of N runs: a week
// in the middle of the diary (almost everything eaten, so the time is the scan of all entries)
// and the last week (where the planned meals are). Prints entries per ms so that linear
// growth shows as a constant rate, the ratios between the sizes, and whether the largest
// stays under its goal; a missed goal does not fail the run. For comparison it also times the
// bare scan that any shopping list must do: counting the planned entries of the range.
// Last, the sheet's logic on a fully planned week (every entry of the last week planned):
// opening the sheet (the list and its rows) and the recomputation after a change of the
// store, apart from the file write.

#include "benchutil.h"
#include "diary.h"
#include "largediary.h"
#include "shoppinglist.h"
#include "shoppinglistscreen.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double goalMs = 20;

// Median ms of `runs` calls of shoppingItems, after a few calls to warm the caches. The
// result of the last call is kept so that the work cannot be left out.
double measure(const Backup& backup, const ShoppingSelection& selection, int runs,
               ShoppingList& result) {
    for (int i = 0; i < 3; ++i)
        result = shoppingItems(backup, selection);
    std::vector<double> times;
    times.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        result = shoppingItems(backup, selection);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(times);
}

qsizetype plannedIn(const Backup& backup, const ShoppingSelection& selection) {
    return std::count_if(backup.entries.cbegin(), backup.entries.cend(), [&](const MealEntry& e) {
        return !e.eaten && e.date >= selection.start && e.date <= selection.end;
    });
}

// Median ms of `runs` bare scans over the entries with the range test of the shopping list.
double measureScan(const Backup& backup, const ShoppingSelection& selection, int runs,
                   qsizetype& count) {
    std::vector<double> times;
    times.reserve(std::size_t(runs));
    for (int i = -3; i < runs; ++i) {
        const auto start = Clock::now();
        count = plannedIn(backup, selection);
        if (i >= 0)
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(times);
}

// The week starting on the day halfway between the first and the last entry.
ShoppingSelection middleWeek(const Backup& backup) {
    const auto [first, last] =
        std::minmax_element(backup.entries.cbegin(), backup.entries.cend(),
                            [](const MealEntry& a, const MealEntry& b) { return a.date < b.date; });
    const QDate from = QDate::fromString(first->date, Qt::ISODate);
    const QDate to = QDate::fromString(last->date, Qt::ISODate);
    const QDate middle = from.addDays(from.daysTo(to) / 2);
    return shoppingSelectionFrom(QDateTime(middle, QTime(12, 0), QTimeZone::utc()),
                                 QTimeZone::utc());
}

struct Row {
    double scale;
    qsizetype entries;
    double ms[2];
    double scanMs[2];
};

} // namespace

// The sheet on the last week of the largest diary with every entry of that week planned.
void measureSheet(int runs) {
    Backup backup = largeDiary();
    const ShoppingSelection week{backup.shoppingList->start, backup.shoppingList->end, {}};
    qsizetype planned = 0;
    for (MealEntry& entry : backup.entries)
        if (entry.date >= week.start && entry.date <= week.end) {
            entry.eaten = false;
            ++planned;
        }
    backup.shoppingList = week;
    QTemporaryDir root;
    Diary diary(root.filePath(QStringLiteral("Diary.json")),
                Diary::Loaded{std::move(backup), false, std::nullopt, QString()});

    // Opening: a new screen computes the list and fills its rows.
    const double openMs = medianMs(runs, [&] {
        ShoppingListScreen screen;
        screen.setDiary(&diary);
    });
    ShoppingListScreen screen;
    screen.setDiary(&diary);
    // After a change (a tick, or an entry changed elsewhere) the store publishes its data and
    // the screen recomputes the list and updates its rows; the file write is left out.
    const double changeMs = medianMs(runs, [&] { Q_EMIT diary.dataChanged(); });
    std::printf("\nThe sheet on a fully planned week (%lld planned entries, %lld lines)\n"
                "  opening (list and rows)          %8.3f ms  (goal under %.0f ms)  %s\n"
                "  recompute after a change         %8.3f ms  (goal under %.0f ms)  %s\n",
                (long long)planned, (long long)screen.list().items.size(), openMs, goalMs,
                openMs < goalMs ? "PASS" : "MISS", changeMs, goalMs,
                changeMs < goalMs ? "PASS" : "MISS");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 101;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
            return 2;
        }
    }

    std::printf("Shopping list benchmark: median of %d runs each\n", runs);
    std::vector<Row> rows;
    ShoppingSelection weeks[2];
    const char* weekNames[2] = {"middle week", "last week"};
    for (const double scale : {1.0, 0.5, 0.25}) {
        const Backup backup = largeDiary(scale);
        if (rows.empty()) {
            // The same two ranges for every size: the day range does not shrink with the scale.
            weeks[0] = middleWeek(backup);
            weeks[1] = {backup.shoppingList->start, backup.shoppingList->end, {}};
        }
        Row row{scale, backup.entries.size(), {}};
        std::printf("\n  scale %.2f: %lld entries, %lld recipes\n", scale, (long long)row.entries,
                    (long long)backup.recipes.size());
        for (int w = 0; w < 2; ++w) {
            ShoppingList list;
            qsizetype planned = 0;
            row.ms[w] = measure(backup, weeks[w], runs, list);
            row.scanMs[w] = measureScan(backup, weeks[w], runs, planned);
            std::printf("    %-11s %s to %s: %4lld planned entries, %4lld lines, %3d incomplete\n"
                        "      shoppingItems %8.3f ms  %8.0f entries/ms"
                        "   (bare scan %7.3f ms, %8.0f entries/ms)\n",
                        weekNames[w], qPrintable(weeks[w].start), qPrintable(weeks[w].end),
                        (long long)planned, (long long)list.items.size(), list.incomplete,
                        row.ms[w], double(row.entries) / row.ms[w], row.scanMs[w],
                        double(row.entries) / row.scanMs[w]);
        }
        rows.push_back(row);
    }

    std::printf("\nLinearity (time ratio; entries ratio 2.00 and 4.00)\n");
    for (int w = 0; w < 2; ++w) {
        std::printf("  %-11s  shoppingItems  full / half %5.2f   full / quarter %5.2f\n",
                    weekNames[w], rows[0].ms[w] / rows[1].ms[w], rows[0].ms[w] / rows[2].ms[w]);
        std::printf("  %-11s  bare scan      full / half %5.2f   full / quarter %5.2f\n", "",
                    rows[0].scanMs[w] / rows[1].scanMs[w], rows[0].scanMs[w] / rows[2].scanMs[w]);
    }

    std::printf("\nGoals (largest data set, %lld entries)\n", (long long)rows[0].entries);
    for (int w = 0; w < 2; ++w) {
        const bool met = rows[0].ms[w] < goalMs;
        std::printf("  %s  %-11s %8.3f ms  (goal under %.0f ms)\n", met ? "PASS" : "MISS",
                    weekNames[w], rows[0].ms[w], goalMs);
    }
    measureSheet(runs);
    return 0;
}

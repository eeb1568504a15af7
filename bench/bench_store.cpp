// Speed of the diary store on the largest data set: one change (validate, encode, durable
// write) beside the plain durable write of the same bytes, loading at start beside reading
// the file, and the day totals. Measures and prints; never fails on a missed goal.

#include "benchutil.h"
#include "diary.h"
#include "largefile.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const LargeDiaryFile diaryFile;
    if (!diaryFile.write())
        return 1;
    StoreFigures::measure(diaryFile).print();

    Diary diary(diaryFile.file);
    const DayKey day = diary.data().entries[diary.data().entries.size() / 2].date;
    double kcal = 0;
    const double totals = medianMs(51, [&] {
        kcal += diary.eaten(day);
        kcal += diary.eatenNutrition(day).values.size();
    });
    printGoal("eaten(on:) + eatenNutrition(on:) for one day", totals, "ms", 2);
    return kcal < 0 ? 1 : 0;
}

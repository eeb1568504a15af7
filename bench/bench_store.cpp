// Speed of the diary store on the largest data set: one change (validate, encode, durable
// write) beside the plain durable write of the same bytes, loading at start beside reading
// the file, and the day totals. Measures and prints; never fails on a missed goal.

#include "backupjson.h"
#include "benchutil.h"
#include "diary.h"
#include "largefile.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {
void report(const char* what, double value, const char* unit, double goal,
            bool lowerIsBetter = true) {
    const bool pass = lowerIsBetter ? value <= goal : value >= goal;
    std::printf("%-58s %9.2f %-3s goal %s %.2f  %s\n", what, value, unit,
                lowerIsBetter ? "<=" : ">=", goal, pass ? "PASS" : "MISS");
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const LargeDiaryFile diaryFile;
    if (!diaryFile.write())
        return 1;
    const QString& file = diaryFile.file;
    const QByteArray& bytes = diaryFile.bytes;
    Storage storage;

    const double read = medianMs(9, [&] { (void)storage.readFile(file); });
    // Construction only: dropping the previous store's data is not part of a start.
    std::optional<Diary> loaded;
    const double load = medianMs(
        5, [&] { loaded.reset(); }, [&] { loaded.emplace(file); });
    loaded.reset();
    std::printf("read the file (warm)                                        %9.2f ms\n", read);
    std::printf("load at start (read, decode, validate)                      %9.2f ms\n", load);
    report("load / read", load / read, "x", 4);

    Diary diary(file);
    const QString other = diaryFile.root.filePath("Kostkladde/Copy.json");
    const double plainWrite = medianMs(9, [&] { (void)storage.writeAtomically(other, bytes); });
    int i = 0;
    const double change = medianMs(9, [&] {
        (void)diary.change([&](Backup& b) { b.entries[i % b.entries.size()].eaten ^= true; });
        ++i;
    });
    std::printf("write + fsync + rename of the same bytes                    %9.2f ms\n",
                plainWrite);
    std::printf("change: tick one entry (validate, encode, durable write)    %9.2f ms\n", change);
    report("change / plain write", change / plainWrite, "x", 2.5);

    const DayKey day = diary.data().entries[diary.data().entries.size() / 2].date;
    double kcal = 0;
    const double totals = medianMs(51, [&] {
        kcal += diary.eaten(day);
        kcal += diary.eatenNutrition(day).values.size();
    });
    report("eaten(on:) + eatenNutrition(on:) for one day", totals, "ms", 2);
    return kcal < 0 ? 1 : 0;
}

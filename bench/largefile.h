#pragma once

#include "backupjson.h"
#include "benchutil.h"
#include "diary.h"
#include "largediary.h"
#include "storage.h"

#include <QTemporaryDir>
#include <cstdio>
#include <optional>

// The largest allowed data set written as a diary file "Kostkladde/Diary.json" under a
// temporary directory, as the store's benchmarks start from it.
struct LargeDiaryFile {
    QTemporaryDir root;
    QString file = root.filePath(QStringLiteral("Kostkladde/Diary.json"));
    Backup data = largeDiary();
    QByteArray bytes = encodeBackup(data);

    // Writes the file and prints its size; false when it cannot be written.
    bool write() const {
        Storage storage;
        if (!storage.createDirectory(root.filePath(QStringLiteral("Kostkladde"))) ||
            !storage.writeAtomically(file, bytes))
            return false;
        std::printf("diary file: %.1f MB, %lld entries\n", double(bytes.size()) / 1e6,
                    static_cast<long long>(data.entries.size()));
        return true;
    }
};

// The store on the largest diary file beside plain file operations on the same bytes, in
// milliseconds (medians): what loading at start and one change cost over reading and
// durably writing the file.
struct StoreFigures {
    static constexpr double loadGoal = 3;     // load / read at most
    static constexpr double changeGoal = 1.2; // change / plain write at most

    double read = 0;       // Storage::readFile, page cache warm
    double load = 0;       // a Diary for the file: read, decode, validate
    double plainWrite = 0; // Storage::writeAtomically of the same bytes beside the file
    double change = 0;     // a tick of one entry as the app makes it (Diary::changeEntry)
    double copyingChange = 0; // the same tick through Diary::change, which edits a copy

    double loadRatio() const { return load / read; }
    double changeRatio() const { return change / plainWrite; }

    // Measures the written `diaryFile`; the changes tick the eaten flag of a few entries.
    static StoreFigures measure(const LargeDiaryFile& diaryFile) {
        StoreFigures figures;
        Storage storage;
        figures.read = medianMs(9, [&] { (void)storage.readFile(diaryFile.file); });
        // Construction only: dropping the previous store's data is not part of a start.
        std::optional<Diary> loaded;
        figures.load = medianMs(
            5, [&] { loaded.reset(); }, [&] { loaded.emplace(diaryFile.file); });
        loaded.reset();

        // Plain writes and changes take turns, so that both meet the disk in the same state.
        const QString other = diaryFile.root.filePath(QStringLiteral("Kostkladde/Copy.json"));
        Diary diary(diaryFile.file);
        diary.prepareChanges();
        std::vector<double> writes;
        std::vector<double> changes;
        std::vector<double> copying;
        auto timed = [](std::vector<double>& times, const auto& work) {
            QElapsedTimer timer;
            timer.start();
            work();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        };
        for (qsizetype i = 0; i < 9; ++i) {
            timed(writes, [&] { (void)storage.writeAtomically(other, diaryFile.bytes); });
            const QString id = diary.data().entries.at(i).id;
            timed(changes, [&] {
                (void)diary.changeEntry(id, [](MealEntry& e) { e.eaten = !e.eaten; });
            });
            timed(copying, [&] {
                (void)diary.change([&](Backup& b) { b.entries[i].eaten = !b.entries[i].eaten; });
            });
        }
        figures.plainWrite = median(writes);
        figures.change = median(changes);
        figures.copyingChange = median(copying);
        return figures;
    }

    void print() const {
        printMeasure("read the file (warm)", read);
        printMeasure("load at start (read, decode, validate)", load);
        printGoal("load at start / read of the file", loadRatio(), "x", loadGoal);
        printMeasure("write + fsync + rename of the same bytes", plainWrite);
        printMeasure("change: tick one entry (validate, encode, durable write)", change);
        printMeasure("  the same through change(), which copies the entry list", copyingChange);
        printGoal("one change / plain durable write of the same bytes", changeRatio(), "x",
                  changeGoal);
    }
};

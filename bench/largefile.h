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
    double change = 0;     // Diary::change ticking one entry, the durable write included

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

        const QString other = diaryFile.root.filePath(QStringLiteral("Kostkladde/Copy.json"));
        figures.plainWrite =
            medianMs(9, [&] { (void)storage.writeAtomically(other, diaryFile.bytes); });
        Diary diary(diaryFile.file);
        qsizetype i = 0;
        figures.change = medianMs(9, [&] {
            (void)diary.change([&](Backup& b) { b.entries[i % b.entries.size()].eaten ^= true; });
            ++i;
        });
        return figures;
    }

    void print() const {
        printMeasure("read the file (warm)", read);
        printMeasure("load at start (read, decode, validate)", load);
        printGoal("load at start / read of the file", loadRatio(), "x", loadGoal);
        printMeasure("write + fsync + rename of the same bytes", plainWrite);
        printMeasure("change: tick one entry (validate, encode, durable write)", change);
        printGoal("one change / plain durable write of the same bytes", changeRatio(), "x",
                  changeGoal);
    }
};

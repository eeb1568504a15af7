#pragma once

#include "backupjson.h"
#include "largediary.h"
#include "storage.h"

#include <QTemporaryDir>
#include <cstdio>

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

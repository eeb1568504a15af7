#pragma once

#include "backup.h"
#include "storage.h"

#include <QByteArray>
#include <expected>

// A whole data set as a backup file the user saves or opens (JSON, the diary file's form).
struct DiaryDocument {
    // The largest backup file read, in bytes: a diary at the data set's limits takes about
    // 49 MB.
    static constexpr qint64 sizeLimit = 64 * 1024 * 1024;

    Backup backup;

    // The file content: the data set pretty printed with sorted keys. The data set comes
    // from the store and is already validated.
    QByteArray write() const;
    // Reads and validates a backup file, for opening one and for restoring one alike:
    // "Die Sicherung ist leer." when `path` is no regular file (a folder, a pipe, a device),
    // "Die Sicherung ist zu groß." above the size limit, without reading it, and
    // notBackupMessage() for a JSON object without any member of a data set (a recipe file).
    [[nodiscard]] static std::expected<DiaryDocument, AppError> read(const QString& path,
                                                                     Storage storage = Storage());

    static QString notBackupMessage();
};

#pragma once

#include "backup.h"
#include "storage.h"

#include <QByteArray>
#include <expected>

// A whole data set as a backup file the user saves or opens (JSON, the diary file's form).
struct DiaryDocument {
    Backup backup;

    // The file content: the data set pretty printed with sorted keys. The data set comes
    // from the store and is already validated.
    QByteArray write() const;
    // Reads and validates a backup file; "Die Sicherung ist leer." when `path` is not a
    // regular file.
    [[nodiscard]] static std::expected<DiaryDocument, AppError> read(const QString& path,
                                                                     Storage storage = Storage());
};

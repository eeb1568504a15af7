#pragma once

#include "apperror.h"
#include "backup.h"
#include "pages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <expected>

// The JSON form of a whole data set (diary file, backup files, sample data).

// Reads a data set strictly: unknown members are ignored, optional members may be missing or
// null, everything else must be present with the right JSON type. A failure names what was
// wrong and where (for example "entries[3].kcal") in one German sentence. Does not validate.
[[nodiscard]] std::expected<Backup, AppError> decodeBackup(QByteArrayView json);
// The same, reading in place when `json` has 64 bytes of spare capacity (as Storage reads).
[[nodiscard]] std::expected<Backup, AppError> decodeBackup(const QByteArray& json);

// decodeBackup() and Backup::validated() in one, for the diary file read at start: a list
// longer than a valid data set may hold is refused as validation refuses it, before any of
// its records is made, so that deciding costs little more memory than the document.
[[nodiscard]] std::expected<Backup, AppError> decodeValidatedBackup(const QByteArray& json);

// Writes a data set pretty printed with two-space indentation and sorted keys, each number in
// the shortest form that reads back to the same double, absent optionals left out. The same
// data always gives the same bytes.
QByteArray encodeBackup(const Backup& backup);

// When reading and writing a data set take a second thread. The defaults suit the diary;
// tests and fuzzing lower them so that small data sets take the two-thread paths too.
struct JsonThreads {
    // Entry lists this long (and at least 2) are read and written in two halves, one on each
    // thread, where the machine has two cores.
    qsizetype splitEntriesFrom = 4096;
    // Documents and output buffers this large (in bytes) have their memory pages mapped on a
    // second thread while the first one fills them.
    qsizetype mapPagesFrom = populateFrom;
};

// decodeBackup() and encodeBackup() with the thresholds for a second thread given.
// `padded`: as JsonDocument::parse().
[[nodiscard]] std::expected<Backup, AppError> decodeBackup(QByteArrayView json, bool padded,
                                                           const JsonThreads& threads);
QByteArray encodeBackup(const Backup& backup, const JsonThreads& threads);

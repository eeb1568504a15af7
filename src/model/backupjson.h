#pragma once

#include "apperror.h"
#include "backup.h"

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

// Writes a data set pretty printed with two-space indentation and sorted keys, each number in
// the shortest form that reads back to the same double, absent optionals left out. The same
// data always gives the same bytes.
QByteArray encodeBackup(const Backup& backup);

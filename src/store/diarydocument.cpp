/*
 * Turns a data set into the bytes of a backup file and back, with decoding and validation as
 * separate steps, each able to end the reading.
 */
#include "diarydocument.h"

#include "backupjson.h"

QByteArray DiaryDocument::write() const {
    return encodeBackup(backup);
}

std::expected<DiaryDocument, AppError> DiaryDocument::read(const QString& path, Storage storage) {
    const auto bytes = storage.readFile(path, sizeLimit);
    if (!bytes) {
        // Failures with neither flag set, such as a missing file, keep the storage's own sentence.
        if (bytes.error().notRegularFile)
            return std::unexpected(AppError{QStringLiteral("Die Sicherung ist leer.")});
        if (bytes.error().tooLarge)
            return std::unexpected(AppError{QStringLiteral("Die Sicherung ist zu groß.")});
        return std::unexpected(bytes.error().error);
    }
    const auto decoded = decodeBackup(*bytes);
    if (!decoded)
        return std::unexpected(decoded.error());
    auto valid = decoded->validated();
    if (!valid)
        return std::unexpected(valid.error());
    return DiaryDocument{std::move(*valid)};
}

#include "diarydocument.h"

#include "backupjson.h"
#include "jsonreader.h"

namespace {

// A JSON object without any of the data set's lists and profile is some other file (a recipe
// file, say), not a damaged backup: its missing members would say nothing to the user. Asked
// only after decoding failed.
bool isOtherDocument(const QByteArray& bytes) {
    const auto document = JsonDocument::parse(bytes);
    if (!document || !document->root().is_object())
        return false;
    for (const char* member : {"profile", "recipes", "entries", "weightLog"}) {
        if (document->root()[member].error() != simdjson::NO_SUCH_FIELD)
            return false;
    }
    return true;
}

} // namespace

QString DiaryDocument::notBackupMessage() {
    return QStringLiteral("Diese Datei ist keine Kostkladde-Sicherung.");
}

QByteArray DiaryDocument::write() const {
    return encodeBackup(backup);
}

std::expected<DiaryDocument, AppError> DiaryDocument::read(const QString& path, Storage storage) {
    const auto bytes = storage.readFile(path, sizeLimit);
    if (!bytes) {
        if (bytes.error().notRegularFile)
            return std::unexpected(AppError{QStringLiteral("Die Sicherung ist leer.")});
        if (bytes.error().tooLarge)
            return std::unexpected(AppError{QStringLiteral("Die Sicherung ist zu groß.")});
        return std::unexpected(bytes.error().error);
    }
    const auto decoded = decodeBackup(*bytes);
    if (!decoded) {
        if (isOtherDocument(*bytes))
            return std::unexpected(AppError{notBackupMessage()});
        return std::unexpected(decoded.error());
    }
    auto valid = decoded->validated();
    if (!valid)
        return std::unexpected(valid.error());
    return DiaryDocument{std::move(*valid)};
}

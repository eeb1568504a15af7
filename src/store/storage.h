#pragma once

#include "apperror.h"
#include "filesystem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QProcessEnvironment>
#include <QString>
#include <expected>
#include <optional>

// A failed read: whether the file simply does not exist, and the message for the user.
struct ReadFailure {
    bool noSuchFile = false;
    AppError error;
};

// The file services the store, backups, recipe files and the friends key rely on. Files are
// read and written whole; writes are atomic and durable (temporary file in the same
// directory, write, fsync, rename, fsync of the directory). Directories are created 0700,
// files 0600: only the user can read them.
class Storage {
public:
    // `resources` is where the app's resources live: the Qt resource system by default.
    explicit Storage(FileSystem& fileSystem = FileSystem::system(),
                     QString resources = QStringLiteral(":/"))
        : m_fs(&fileSystem), m_resources(std::move(resources)) {}

    // The directory for the app's own data: $XDG_DATA_HOME, else ~/.local/share.
    static QString applicationSupportDirectory(const QProcessEnvironment& environment);
    // The directory for short-lived files.
    static QString temporaryDirectory();
    // The path of an app resource ("Examples", "json"), or nothing when the app has none.
    std::optional<QString> resource(const QString& name, const QString& extension) const;

    // Creates `path` and every missing parent; an existing directory is no error.
    std::expected<void, AppError> createDirectory(const QString& path);
    std::expected<QByteArray, ReadFailure> readFile(const QString& path);
    // Reads at most `limit` bytes from the start of the file.
    std::expected<QByteArray, ReadFailure> readAtMost(const QString& path, qint64 limit);
    // The size in bytes, or nothing when the file is not a regular file.
    std::expected<std::optional<qint64>, AppError> fileSize(const QString& path);
    // Replaces `path` with `bytes` so that a reader sees either the old or the new content,
    // also after a crash or power loss at any point.
    std::expected<void, AppError> writeAtomically(const QString& path, QByteArrayView bytes);

private:
    std::expected<QByteArray, ReadFailure> read(const QString& path, std::optional<qint64> limit);

    FileSystem* m_fs;
    QString m_resources;
};

// A German sentence for a failed file operation: `action` ("Die Datei konnte nicht
// gespeichert werden") followed by the cause named by `errorNumber`.
AppError fileError(const QString& action, int errorNumber);

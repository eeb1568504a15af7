#pragma once

#include "apperror.h"
#include "filesystem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QProcessEnvironment>
#include <QString>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <utility>

// A failed read: what kind of failure, and the message for the user.
struct ReadFailure {
    bool noSuchFile = false;     // nothing at the path; a link to nothing is another failure
    bool notRegularFile = false; // a folder, a pipe, a device or a socket
    bool tooLarge = false;       // more bytes than the caller's limit
    AppError error;              // "Die Datei konnte nicht gelesen werden: " and the cause
    QString cause;               // the cause alone, for a caller that names the file itself
};

// What identifies one version of a file on disk: a file replaced by another (every atomic
// write makes a new one) or changed in place has another stamp.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // nanoseconds, status change

    bool operator==(const FileStamp&) const = default;
};

// An exclusive lock on a lock file, held while the object lives; the system releases it when
// the process ends in any way, so the lock of a process that died never blocks.
class FileLock {
public:
    FileLock(FileSystem& fileSystem, int fd) : m_fs(&fileSystem), m_fd(fd) {}
    FileLock(FileLock&& other) noexcept : m_fs(other.m_fs), m_fd(std::exchange(other.m_fd, -1)) {}
    FileLock& operator=(FileLock&& other) noexcept {
        std::swap(m_fs, other.m_fs);
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~FileLock();

private:
    FileSystem* m_fs;
    int m_fd;
};

// The file services the store, backups, recipe files and the friends key rely on. Files are
// read and written whole; writes are atomic and durable (temporary file in the same
// directory, write, fsync, rename, fsync of the directory). Directories are created 0700,
// files 0600: only the user can read them. Only regular files are read: a pipe or a device
// is refused at once, never waited for. A symbolic link stays a link: the file it points to
// is read and replaced; a write through a link to anything but a file (a device, a pipe, a
// socket, a folder) is refused, and so is one that would create a file in another's folder.
class Storage {
public:
    // readFile() without a limit.
    static constexpr qint64 noLimit = std::numeric_limits<qint64>::max() - 1;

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
    [[nodiscard]] std::expected<void, AppError> createDirectory(const QString& path);
    // Reads the whole file; one of more than `limit` bytes is refused (tooLarge) unread.
    [[nodiscard]] std::expected<QByteArray, ReadFailure> readFile(const QString& path,
                                                                  qint64 limit = noLimit);
    // Reads at most `limit` bytes from the start of the file.
    [[nodiscard]] std::expected<QByteArray, ReadFailure> readAtMost(const QString& path,
                                                                    qint64 limit);
    // The size in bytes, or nothing when the file is not a regular file.
    [[nodiscard]] std::expected<std::optional<qint64>, AppError> fileSize(const QString& path);
    // Replaces `path` with `bytes` so that a reader sees either the old or the new content,
    // also after a crash or power loss at any point. The temporary names are unique, so two
    // writers never share a temporary file.
    [[nodiscard]] std::expected<void, AppError> writeAtomically(const QString& path,
                                                                QByteArrayView bytes);
    // The same for the bytes of `pieces` one after the other.
    [[nodiscard]] std::expected<void, AppError>
    writeAtomically(const QString& path, std::span<const QByteArrayView> pieces);
    // Removes what writeAtomically(path, …) leaves behind when the process dies in the middle
    // of it. Only for the one writer of `path`, before it writes.
    void removeLeftovers(const QString& path);
    // The stamp of the file now, or nothing when there is no file.
    [[nodiscard]] std::expected<std::optional<FileStamp>, AppError> stamp(const QString& path);
    // Takes the exclusive lock on the lock file `path` (created 0600 when missing); nothing
    // when another process holds it.
    [[nodiscard]] std::expected<std::optional<FileLock>, AppError> tryLock(const QString& path);

private:
    // Reads at most `limit` bytes; with `whole`, a file of more is refused instead.
    [[nodiscard]] std::expected<QByteArray, ReadFailure> read(const QString& path, qint64 limit,
                                                              bool whole);
    // Where the content of `path` lives: every symbolic link at its end followed (the target
    // need not exist). `path` itself when it is no link; an errno on failure.
    [[nodiscard]] std::expected<QString, int> resolved(const QString& path);
    // Why a write must not go through a link to `resolvedPath` (`target` encoded, in the
    // folder `directory`): it holds no regular file, or nothing in a folder of someone else's.
    [[nodiscard]] std::optional<AppError> linkTargetRefused(const QString& resolvedPath,
                                                            const QByteArray& target,
                                                            const QByteArray& directory);

    FileSystem* m_fs;
    QString m_resources;
};

// A German sentence for a failed file operation: `action` ("Die Datei konnte nicht
// gespeichert werden") followed by the cause named by `errorNumber`.
AppError fileError(const QString& action, int errorNumber);

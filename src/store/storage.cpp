#include "storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

QString cause(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("Kein Speicherplatz mehr frei.");
    case EDQUOT:
        return QStringLiteral("Der zugeteilte Speicherplatz ist aufgebraucht.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Berechtigung.");
    case EROFS:
        return QStringLiteral("Der Speicher ist schreibgeschützt.");
    case EIO:
        return QStringLiteral("Beim Zugriff auf den Speicher ist ein Fehler aufgetreten.");
    case ENOENT:
        return QStringLiteral("Die Datei oder der Ordner existiert nicht.");
    case EISDIR:
        return QStringLiteral("An dieser Stelle liegt ein Ordner.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfads ist kein Ordner.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    case ENOMEM:
        return QStringLiteral("Nicht genügend Arbeitsspeicher.");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber)) + QLatin1Char('.');
    }
}

const QString writeAction = QStringLiteral("Die Datei konnte nicht gespeichert werden");
const QString readAction = QStringLiteral("Die Datei konnte nicht gelesen werden");

} // namespace

AppError fileError(const QString& action, int errorNumber) {
    return {action + QStringLiteral(": ") + cause(errorNumber)};
}

QString Storage::applicationSupportDirectory(const QProcessEnvironment& environment) {
    const QString xdg = environment.value(QStringLiteral("XDG_DATA_HOME"));
    // Relative values are invalid by the XDG rules and are ignored.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(environment.value(QStringLiteral("HOME")) +
                           QStringLiteral("/.local/share"));
}

QString Storage::temporaryDirectory() {
    return QDir::tempPath();
}

std::optional<QString> Storage::resource(const QString& name, const QString& extension) const {
    const QString path = m_resources + name + QLatin1Char('.') + extension;
    if (!QFile::exists(path))
        return std::nullopt;
    return path;
}

std::expected<void, AppError> Storage::createDirectory(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    qsizetype next = clean.startsWith(QLatin1Char('/')) ? 1 : 0;
    while (next <= clean.size()) {
        qsizetype end = clean.indexOf(QLatin1Char('/'), next);
        if (end < 0)
            end = clean.size();
        const QByteArray prefix = QFile::encodeName(clean.left(end));
        if (m_fs->mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(
                fileError(QStringLiteral("Der Ordner konnte nicht angelegt werden"), errno));
        next = end + 1;
    }
    return {};
}

std::expected<QByteArray, ReadFailure> Storage::readFile(const QString& path) {
    return read(path, std::nullopt);
}

std::expected<QByteArray, ReadFailure> Storage::readAtMost(const QString& path, qint64 limit) {
    return read(path, limit);
}

std::expected<QByteArray, ReadFailure> Storage::read(const QString& path,
                                                     std::optional<qint64> limit) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = m_fs->open(name.constData(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return std::unexpected(ReadFailure{errno == ENOENT, fileError(readAction, errno)});
    struct stat info {};
    if (m_fs->fstat(fd, &info) != 0) {
        const int failure = errno;
        m_fs->close(fd);
        return std::unexpected(ReadFailure{false, fileError(readAction, failure)});
    }
    if (S_ISDIR(info.st_mode)) {
        m_fs->close(fd);
        return std::unexpected(ReadFailure{false, fileError(readAction, EISDIR)});
    }
    const qint64 wanted = limit.value_or(std::numeric_limits<qint64>::max());
    // Room for the JSON reader's padding behind the content, so that it can read in place.
    const qsizetype expected =
        qsizetype(std::min<qint64>(std::max<qint64>(info.st_size, 0), wanted));
    QByteArray bytes;
    bytes.reserve(expected + 64);
    bytes.resize(expected);
    qsizetype size = 0;
    while (size < wanted) {
        if (size == bytes.size()) // the file grew while being read
            bytes.resize(size + qsizetype(std::min<qint64>(wanted - size, 1 << 16)));
        const ssize_t got = m_fs->read(fd, bytes.data() + size, std::size_t(bytes.size() - size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int failure = errno;
            m_fs->close(fd);
            return std::unexpected(ReadFailure{false, fileError(readAction, failure)});
        }
        if (got == 0)
            break;
        size += got;
    }
    bytes.resize(size);
    m_fs->close(fd);
    return bytes;
}

std::expected<std::optional<qint64>, AppError> Storage::fileSize(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = m_fs->open(name.constData(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return std::unexpected(fileError(readAction, errno));
    struct stat info {};
    const int result = m_fs->fstat(fd, &info);
    const int failure = errno;
    m_fs->close(fd);
    if (result != 0)
        return std::unexpected(fileError(readAction, failure));
    if (!S_ISREG(info.st_mode))
        return std::optional<qint64>();
    return std::optional<qint64>(info.st_size);
}

std::expected<void, AppError> Storage::writeAtomically(const QString& path, QByteArrayView bytes) {
    const QFileInfo info(path);
    const QString directory = info.absolutePath();
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray temporary = QFile::encodeName(directory + QStringLiteral("/.") +
                                                   info.fileName() + QStringLiteral(".tmp"));
    const QByteArray previous = QFile::encodeName(directory + QStringLiteral("/.") +
                                                  info.fileName() + QStringLiteral(".old"));
    const QByteArray directoryName = QFile::encodeName(directory);

    auto fail = [&](int failure, int fd) -> std::expected<void, AppError> {
        if (fd >= 0)
            m_fs->close(fd);
        m_fs->unlink(temporary.constData());
        return std::unexpected(fileError(writeAction, failure));
    };

    // 1. The new content, complete and on disk, under a temporary name.
    int fd = m_fs->open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errno, -1);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            m_fs->write(fd, bytes.data() + written, std::size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, fd);
        }
        written += n;
    }
    if (m_fs->fsync(fd) != 0)
        return fail(errno, fd);
    const int closed = m_fs->close(fd);
    if (closed != 0)
        return fail(errno, -1);

    // 2. Keep a second name for the old content, so that it can come back if the directory
    //    cannot be synced after the switch.
    m_fs->unlink(previous.constData());
    bool hadPrevious = true;
    if (m_fs->link(target.constData(), previous.constData()) != 0) {
        if (errno != ENOENT)
            return fail(errno, -1);
        hadPrevious = false; // first write of this file
    }

    // 3. Switch atomically, then make the switch durable.
    if (m_fs->rename(temporary.constData(), target.constData()) != 0)
        return fail(errno, -1);
    int failure = 0;
    const int dfd = m_fs->open(directoryName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dfd < 0) {
        failure = errno;
    } else {
        if (m_fs->fsync(dfd) != 0)
            failure = errno;
        m_fs->close(dfd);
    }
    if (failure != 0) {
        // Not known to be on disk: put the old content back and report the failure.
        if (hadPrevious)
            m_fs->rename(previous.constData(), target.constData());
        else
            m_fs->unlink(target.constData());
        return std::unexpected(fileError(writeAction, failure));
    }
    if (hadPrevious)
        m_fs->unlink(previous.constData());
    return {};
}

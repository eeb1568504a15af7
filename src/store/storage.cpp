#include "storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// What went wrong, as a German sentence, for every errno the file operations can report: the
// system's own texts are English and never reach the user.
QString cause(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("Kein Speicherplatz mehr frei.");
    case EDQUOT:
        return QStringLiteral("Der zugeteilte Speicherplatz ist aufgebraucht.");
    case EFBIG:
    case EOVERFLOW:
        return QStringLiteral("Die Datei ist zu groß für diesen Speicher.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Berechtigung.");
    case EROFS:
        return QStringLiteral("Der Speicher ist schreibgeschützt.");
    case EIO:
        return QStringLiteral("Beim Zugriff auf den Speicher ist ein Fehler aufgetreten.");
    case ENOENT:
        return QStringLiteral("Die Datei oder der Ordner existiert nicht.");
    case EEXIST:
        return QStringLiteral("An dieser Stelle liegt schon eine andere Datei oder ein Ordner.");
    case EISDIR:
        return QStringLiteral("An der Stelle der Datei liegt ein Ordner.");
    case ENOTEMPTY:
        return QStringLiteral("An der Stelle der Datei liegt ein Ordner, der nicht leer ist.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfads ist kein Ordner.");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("An der Stelle der Datei liegt keine gewöhnliche Datei.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    case ELOOP:
        return QStringLiteral("Der Pfad enthält zu viele Verknüpfungen nacheinander.");
    case EMLINK:
        return QStringLiteral("Die Datei oder der Ordner hat zu viele Verknüpfungen.");
    case EXDEV:
        return QStringLiteral("Die Datei liegt auf einem anderen Speicher als ihr Ordner.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Die Datei oder der Ordner wird gerade benutzt.");
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
        return QStringLiteral("Die Datei ist gerade gesperrt.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Es sind zu viele Dateien gleichzeitig geöffnet.");
    case ENOMEM:
        return QStringLiteral("Nicht genügend Arbeitsspeicher.");
    case EINTR:
        return QStringLiteral("Der Vorgang wurde unterbrochen.");
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
        return QStringLiteral("Der Speicher unterstützt diesen Vorgang nicht.");
    case ESTALE:
    case ENOLINK:
    case ETIMEDOUT:
    case ECONNABORTED:
    case ECONNRESET:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return QStringLiteral("Der Speicher im Netz ist nicht erreichbar.");
    default:
        return QStringLiteral("Das System meldet den Fehler Nummer %1.").arg(errorNumber);
    }
}

const QString notRegularCause =
    QStringLiteral("An der Stelle der Datei liegt keine gewöhnliche Datei.");
const QString tooLargeCause = QStringLiteral("Die Datei ist zu groß.");
const QString writeAction = QStringLiteral("Die Datei konnte nicht gespeichert werden");

// Writes all bytes of `pieces` to `fd`, up to IOV_MAX pieces per call; 0 or an errno.
int writeAll(FileSystem& fs, int fd, std::span<const QByteArrayView> pieces) {
    std::vector<iovec> batch;
    std::size_t next = 0;    // the first piece not yet written whole
    qsizetype writtenOf = 0; // bytes of that piece already written
    while (next < pieces.size()) {
        batch.clear();
        for (std::size_t i = next; i < pieces.size() && batch.size() < IOV_MAX; ++i) {
            const qsizetype skip = i == next ? writtenOf : 0;
            if (pieces[i].size() > skip)
                batch.push_back({const_cast<char*>(pieces[i].data()) + skip,
                                 std::size_t(pieces[i].size() - skip)});
        }
        if (batch.empty())
            return 0;
        const ssize_t n = fs.writev(fd, batch.data(), int(batch.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        // Moves past what was written, whole pieces first.
        qsizetype left = n;
        while (next < pieces.size() && left >= pieces[next].size() - writtenOf) {
            left -= pieces[next].size() - writtenOf;
            writtenOf = 0;
            ++next;
        }
        writtenOf += left;
    }
    return 0;
}
const QString readAction = QStringLiteral("Die Datei konnte nicht gelesen werden");

std::unexpected<ReadFailure> readFailure(const QString& cause, bool noSuchFile = false,
                                         bool notRegularFile = false, bool tooLarge = false) {
    return std::unexpected(ReadFailure{
        noSuchFile, notRegularFile, tooLarge, {readAction + QStringLiteral(": ") + cause}, cause});
}

// The folder and the name of `path`, split without resolving ".." by hand: with links
// involved only the system knows where ".." leads.
std::pair<QString, QString> split(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QStringLiteral("."), path};
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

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

std::expected<QByteArray, ReadFailure> Storage::readFile(const QString& path, qint64 limit) {
    return read(path, limit, true);
}

std::expected<QByteArray, ReadFailure> Storage::readAtMost(const QString& path, qint64 limit) {
    return read(path, limit, false);
}

std::expected<QByteArray, ReadFailure> Storage::read(const QString& path, qint64 limit,
                                                     bool whole) {
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK opening a pipe waits for a writer; a regular file ignores the flag.
    const int fd = m_fs->open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) {
        const int failure = errno;
        if (failure == ENOENT) {
            // A link to nothing is no missing file: what it points to went missing.
            if (const auto target = resolved(path); target && *target != path)
                return readFailure(
                    QStringLiteral("Die Verknüpfung zeigt auf „%1“, doch dort liegt keine Datei.")
                        .arg(QDir::cleanPath(QFileInfo(*target).absoluteFilePath())));
            return readFailure(cause(failure), true);
        }
        return readFailure(cause(failure), false, failure == ENXIO); // ENXIO: a socket
    }
    struct stat info {};
    if (m_fs->fstat(fd, &info) != 0) {
        const int failure = errno;
        m_fs->close(fd);
        return readFailure(cause(failure));
    }
    if (!S_ISREG(info.st_mode)) {
        m_fs->close(fd);
        return readFailure(S_ISDIR(info.st_mode) ? cause(EISDIR) : notRegularCause, false, true);
    }
    if (whole && info.st_size > limit) {
        m_fs->close(fd);
        return readFailure(tooLargeCause, false, false, true);
    }
    // One byte more than the limit shows a file that grew while being read.
    const qint64 wanted = whole ? limit + 1 : limit;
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
            return readFailure(cause(failure));
        }
        if (got == 0)
            break;
        size += got;
    }
    bytes.resize(size);
    m_fs->close(fd);
    if (whole && size > limit)
        return readFailure(tooLargeCause, false, false, true);
    return bytes;
}

std::expected<QString, int> Storage::resolved(const QString& path) {
    QString current = path;
    for (int links = 0; links < 40; ++links) { // as many as the system follows
        char text[PATH_MAX];
        const ssize_t size =
            m_fs->readlink(QFile::encodeName(current).constData(), text, sizeof text);
        if (size < 0) {
            if (errno == EINVAL || errno == ENOENT) // no link, or nothing at all
                return current;
            return std::unexpected(errno);
        }
        if (size_t(size) == sizeof text)
            return std::unexpected(ENAMETOOLONG);
        const QString target = QFile::decodeName(QByteArray(text, size));
        current = target.startsWith(QLatin1Char('/'))
                      ? target
                      : current.left(current.lastIndexOf(QLatin1Char('/')) + 1) + target;
    }
    return std::unexpected(ELOOP);
}

std::expected<std::optional<qint64>, AppError> Storage::fileSize(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = m_fs->open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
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

namespace {

// "/dir/.Diary.json." + a random part + suffix: the names of one write's helper files.
QByteArray helperName(const QString& directory, const QString& fileName, const char* suffix) {
    const quint32 random = QRandomGenerator::system()->generate();
    return QFile::encodeName(directory + QStringLiteral("/.") + fileName + QLatin1Char('.') +
                             QString::number(random, 16).rightJustified(8, QLatin1Char('0')) +
                             QLatin1String(suffix));
}

bool isHelperOf(const QString& name, const QString& fileName) {
    const QString prefix = QStringLiteral(".") + fileName + QLatin1Char('.');
    return name.startsWith(prefix) &&
           (name.endsWith(QStringLiteral(".tmp")) || name.endsWith(QStringLiteral(".old")));
}

} // namespace

FileLock::~FileLock() {
    if (m_fd >= 0)
        m_fs->close(m_fd); // closing releases the lock
}

std::optional<AppError> Storage::linkTargetRefused(const QString& resolvedPath,
                                                   const QByteArray& target,
                                                   const QByteArray& directory) {
    // The rename at the end of a write replaces whatever is at the target. Through a link that
    // may be anything the user (or, for root, the system) has: only a file is replaced, or a
    // new name created in a folder of the user's own.
    const QString shown = QDir::cleanPath(resolvedPath);
    struct stat info {};
    if (m_fs->stat(target.constData(), &info) == 0) {
        if (S_ISREG(info.st_mode))
            return std::nullopt;
        return AppError{
            writeAction +
            QStringLiteral(": Die Verknüpfung zeigt auf „%1“, doch dort liegt keine gewöhnliche "
                           "Datei.")
                .arg(shown)};
    }
    if (errno != ENOENT)
        return fileError(writeAction, errno);
    if (m_fs->stat(directory.constData(), &info) != 0)
        return fileError(writeAction, errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return AppError{
            writeAction +
            QStringLiteral(
                ": Die Verknüpfung zeigt auf „%1“ in einem Ordner, der dir nicht gehört.")
                .arg(shown)};
    return std::nullopt;
}

std::expected<void, AppError> Storage::writeAtomically(const QString& path, QByteArrayView bytes) {
    return writeAtomically(path, std::span<const QByteArrayView>(&bytes, 1));
}

std::expected<void, AppError> Storage::writeAtomically(const QString& path,
                                                       std::span<const QByteArrayView> pieces) {
    // A link (into a synced folder, say) stays a link: the file it points to is replaced, with
    // the helper files beside that file.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto resolvedPath = resolved(absolute);
    if (!resolvedPath)
        return std::unexpected(fileError(writeAction, resolvedPath.error()));
    const auto [directory, fileName] = split(*resolvedPath);
    const QByteArray target = QFile::encodeName(*resolvedPath);
    const QByteArray directoryName = QFile::encodeName(directory);
    if (*resolvedPath != absolute) {
        if (const auto refused = linkTargetRefused(*resolvedPath, target, directoryName))
            return std::unexpected(*refused);
    }
    QByteArray temporary;

    auto fail = [&](int failure, int fd) -> std::expected<void, AppError> {
        if (fd >= 0)
            m_fs->close(fd);
        if (!temporary.isEmpty())
            m_fs->unlink(temporary.constData());
        return std::unexpected(fileError(writeAction, failure));
    };

    // 1. The new content, complete and on disk, under a fresh temporary name. O_EXCL makes
    //    sure the file is new and ours; its mode is set explicitly, whatever the umask.
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = helperName(directory, fileName, ".tmp");
        fd = m_fs->open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            const int failure = errno;
            temporary.clear();
            return fail(failure, -1);
        }
    }
    if (m_fs->fchmod(fd, 0600) != 0)
        return fail(errno, fd);
    if (const int failure = writeAll(*m_fs, fd, pieces); failure != 0)
        return fail(failure, fd);
    if (m_fs->fsync(fd) != 0)
        return fail(errno, fd);
    const int closed = m_fs->close(fd);
    if (closed != 0)
        return fail(errno, -1);

    // 2. Keep a second name for the old content, so that it can come back if the directory
    //    cannot be synced after the switch.
    QByteArray previous;
    bool hadPrevious = true;
    bool keptPrevious = true;
    for (int attempt = 0;; ++attempt) {
        previous = helperName(directory, fileName, ".old");
        if (m_fs->link(target.constData(), previous.constData()) == 0)
            break;
        int failure = errno;
        if (failure == ENOENT) {
            hadPrevious = keptPrevious = false; // first write of this file
            break;
        }
        struct stat info {};
        if (failure == EPERM && m_fs->stat(target.constData(), &info) == 0) {
            // A folder cannot get a second name: say that a folder is in the way.
            if (S_ISDIR(info.st_mode))
                return fail(EISDIR, -1);
            // A file system without hard links (a memory card's): the switch is still
            // atomic, only a failed sync of the folder cannot bring the old content back.
            keptPrevious = false;
            break;
        }
        if (failure != EEXIST || attempt == 100)
            return fail(failure, -1);
    }

    // 3. Switch atomically, then make the switch durable. A switch that failed leaves the old
    //    content under its own name alone: its second name goes at once.
    if (m_fs->rename(temporary.constData(), target.constData()) != 0) {
        const int failure = errno;
        if (keptPrevious)
            m_fs->unlink(previous.constData());
        return fail(failure, -1);
    }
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
        if (keptPrevious) {
            if (m_fs->rename(previous.constData(), target.constData()) != 0)
                m_fs->unlink(previous.constData());
        } else if (!hadPrevious)
            m_fs->unlink(target.constData());
        return std::unexpected(fileError(writeAction, failure));
    }
    if (keptPrevious)
        m_fs->unlink(previous.constData());
    return {};
}

void Storage::removeLeftovers(const QString& path) {
    // The helper files lie beside the file a link points to, as writeAtomically() puts them.
    const auto [folder, fileName] =
        split(resolved(QFileInfo(path).absoluteFilePath()).value_or(path));
    const QDir directory(folder);
    const QStringList names =
        directory.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (isHelperOf(name, fileName))
            m_fs->unlink(QFile::encodeName(directory.filePath(name)).constData());
}

std::expected<std::optional<FileStamp>, AppError> Storage::stamp(const QString& path) {
    struct stat info {};
    if (m_fs->stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            return std::optional<FileStamp>();
        return std::unexpected(fileError(readAction, errno));
    }
    auto nanoseconds = [](const timespec& t) {
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return FileStamp{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
                     nanoseconds(info.st_ctim)};
}

std::expected<std::optional<FileLock>, AppError> Storage::tryLock(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = m_fs->open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(
            fileError(QStringLiteral("Die Sperrdatei konnte nicht geöffnet werden"), errno));
    FileLock lock(*m_fs, fd);
    while (m_fs->flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return std::optional<FileLock>();
        return std::unexpected(
            fileError(QStringLiteral("Die Sperrdatei konnte nicht gesperrt werden"), errno));
    }
    return std::optional<FileLock>(std::move(lock));
}

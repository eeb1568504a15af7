#include "inchild.h"
#include "scriptedfilesystem.h"
#include "storage.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestStorage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A trailing slash is dropped from the result, and a relative XDG_DATA_HOME counts as if it
    // were not set: "data" gives the same directory under HOME as the "unset" row.
    void applicationSupportDirectory_data() {
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("directory");
        QTest::newRow("XDG_DATA_HOME") << "/data/anna/"
                                       << "/home/anna"
                                       << "/data/anna";
        QTest::newRow("unset") << ""
                               << "/home/anna"
                               << "/home/anna/.local/share";
        QTest::newRow("relative is ignored") << "data"
                                             << "/home/anna"
                                             << "/home/anna/.local/share";
    }
    void applicationSupportDirectory() {
        QFETCH(QString, xdg);
        QFETCH(QString, home);
        QFETCH(QString, directory);
        QProcessEnvironment environment;
        // An empty column leaves the variable out altogether, so the "unset" row tests absence and
        // not an empty value.
        if (!xdg.isEmpty())
            environment.insert("XDG_DATA_HOME", xdg);
        environment.insert("HOME", home);
        QCOMPARE(Storage::applicationSupportDirectory(environment), directory);
    }

    void directoriesAndFiles() {
        QTemporaryDir root;
        Storage storage;
        const QString dir = root.filePath("a/b/Kostkladde");
        QVERIFY(storage.createDirectory(dir));
        QVERIFY(storage.createDirectory(dir)); // existing is no error
        QCOMPARE(modeOf(dir), mode_t(0700));
        // The parents made on the way must be as private as the directory asked for, so "a" is
        // checked as well.
        QCOMPARE(modeOf(root.filePath("a")), mode_t(0700));

        const QString file = dir + "/Diary.json";
        const auto missing = storage.readFile(file);
        // noSuchFile separates a first start without a file from a file that is there but cannot
        // be read. The directory below must therefore fail without that flag.
        QVERIFY(!missing && missing.error().noSuchFile);
        const auto directory = storage.readFile(dir);
        QVERIFY(!directory && !directory.error().noSuchFile);
        // value() unwraps the outer result, which is a success; the inner optional is empty
        // because a directory has no file size to report.
        QCOMPARE(storage.fileSize(dir).value(), std::optional<qint64>());

        QVERIFY(storage.writeAtomically(file, "erste Fassung"));
        // The second save goes over an existing file, so what follows checks a replacement:
        // "zweite" has 6 bytes, a limit of 4 cuts it to "zwei", and a limit of 100 returns it
        // whole without complaint.
        QVERIFY(storage.writeAtomically(file, "zweite"));
        QCOMPARE(storage.readFile(file), QByteArray("zweite"));
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(storage.fileSize(file).value(), std::optional<qint64>(6));
        QCOMPARE(storage.readAtMost(file, 4), QByteArray("zwei"));
        QCOMPARE(storage.readAtMost(file, 100), QByteArray("zweite"));
        // Nothing but the file itself is left in the directory.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Diary.json"});
    }

    void specialFilesAreRefusedAtOnce_data() {
        QTest::addColumn<QString>("path"); // "pipe" is made in a temporary directory
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("/dev/zero") << "/dev/zero";
    }
    // A plain blocking open of a pipe for reading waits until some process opens it for writing,
    // and /dev/zero never reaches an end of file. Both reads must therefore refuse by the kind of
    // file before they start reading.
    void specialFilesAreRefusedAtOnce() {
        // No read waits for a pipe's writer or reads a device without end.
        QFETCH(QString, path);
        QTemporaryDir root;
        if (path == "pipe") {
            // The pipe takes the diary's usual name; the other row keeps its absolute path as it
            // is.
            path = root.filePath("Diary.json");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        const QString refused = QStringLiteral(
            "Die Datei konnte nicht gelesen werden: An der Stelle der Datei liegt keine "
            "gewöhnliche Datei.");
        // The three outcomes are joined into one string, so a single comparison covers them and a
        // mismatch shows which call went wrong.
        QCOMPARE(inChild([&] {
                     Storage storage;
                     const auto whole = storage.readFile(path);
                     const auto start = storage.readAtMost(path, 10);
                     const auto size = storage.fileSize(path);
                     // fileSize has to succeed with an empty inner optional. An error would come
                     // out as "Größe" too and fail the comparison.
                     return QStringList{whole ? "gelesen" : whole.error().error.message,
                                        start ? "gelesen" : start.error().error.message,
                                        size && !*size ? "keine Größe" : "Größe"}
                         .join('|');
                 }),
                 QStringList({refused, refused, "keine Größe"}).join('|'));
    }

    void failedWriteKeepsOldContent() {
        // Fail each operation of an atomic write in turn: the old content stays, no helper
        // file is left, and the failure reads as a German sentence.
        QTemporaryDir root;
        const QString file = root.filePath("Diary.json");
        int failures = 0;
        for (int n = 1;; ++n) {
            QVERIFY(Storage().writeAtomically(file, "alt"));
            ScriptedFileSystem fs;
            fs.target = n;
            fs.action = ScriptedFileSystem::Action::fail;
            fs.failure = n % 2 ? ENOSPC : EIO;
            const auto result = Storage(fs).writeAtomically(file, "neu");
            if (fs.count < n) {
                QVERIFY(result);
                break;
            }
            QCOMPARE(contentOf(file), result ? QByteArray("neu") : QByteArray("alt"));
            // No temporary file stays behind, nor, after a failure, the old content's second
            // name (only a failed removal of that name, after a good write, leaves it until
            // the next start).
            QCOMPARE(
                QDir(root.path())
                    .entryList({result ? "*.tmp" : ".Diary.json.*"}, QDir::Files | QDir::Hidden),
                QStringList());
            if (!result) {
                ++failures;
                QVERIFY(result.error().message.startsWith(
                    "Die Datei konnte nicht gespeichert werden: "));
            }
        }
        // readlink (is the file a link?), open, fchmod, write, fsync, close, link, rename, open
        // and fsync of the directory all count.
        QCOMPARE(failures, 10);
    }

    void temporaryFilesAreNewAndPrivate() {
        // A temporary file left by an older version or another program, readable by all, is
        // neither reused nor able to widen the file's mode, whatever the umask.
        QTemporaryDir root;
        const QString file = root.filePath("Diary.json");
        const QString stale = root.filePath(".Diary.json.tmp");
        QFile leftover(stale);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("fremd");
        leftover.close();
        QVERIFY(::chmod(QFile::encodeName(stale).constData(), 0644) == 0);
        // This mask strips the owner's write bit: a file created with 0600 would end up as 0400.
        // The expected 0600 is reached only if the mode is set explicitly after creation.
        const mode_t before = ::umask(0377);
        const auto written = Storage().writeAtomically(file, "neu");
        ::umask(before);
        // Checked only after the old mask is back. A failing QVERIFY leaves the function, and the
        // mask belongs to the whole process, so later tests would inherit it.
        QVERIFY(written);
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(contentOf(stale), QByteArray("fremd"));

        // Loading the file's store removes such leftovers, and only those.
        const QString other = root.filePath(".Anderes.json.tmp");
        // Opening for writing creates the empty file, and the temporary QFile closes it at the end
        // of the statement.
        QFile(other).open(QIODevice::WriteOnly);
        Storage().removeLeftovers(file);
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({".Anderes.json.tmp", "Diary.json"}));
    }

    // A second process is needed to show that the lock goes away with its holder, without any
    // unlocking code having run. The pipe tells the parent when the child has the lock.
    void lockIsExclusiveAndDiesWithItsProcess() {
        QTemporaryDir root;
        const QString path = root.filePath(".lock");
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t holder = fork();
        if (holder == 0) {
            auto lock = Storage().tryLock(path);
            // The outer check means that locking raised no error, the inner one that the lock was
            // obtained. The variable stays in scope during pause(), which keeps the lock held.
            const char held = lock && *lock ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            ::pause(); // until killed
            _exit(0);
        }
        char held = 0;
        // Blocks until the child has reported, so the attempt below cannot run before the child's.
        QCOMPARE(::read(ready[0], &held, 1), ssize_t(1));
        QCOMPARE(held, 'y');
        QCOMPARE(modeOf(path), mode_t(0600));
        // A lock held elsewhere is not an error: value() is there, but empty. Waiting for the
        // child after the kill then makes sure that the process is gone before the next attempt.
        QVERIFY(!Storage().tryLock(path).value()); // held by the other process

        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        // Has to stay in scope for the check after next, which expects a second attempt in the
        // same process to be turned away while this one holds the lock.
        auto mine = Storage().tryLock(path); // a dead holder never blocks
        QVERIFY(mine && *mine);
        QVERIFY(!Storage().tryLock(path).value()); // and it is exclusive within a process, too
        ::close(ready[0]);
        ::close(ready[1]);
    }

    void fileSystemWithoutHardLinks() {
        // Memory cards (vfat, exFAT) refuse a second name for a file with EPERM; saving there
        // must still work, atomically, and leave nothing behind.
        struct NoHardLinks : FileSystem {
            // Fails the way the system call does, with -1 and errno set. The other operations are
            // inherited and reach the real file system.
            int link(const char*, const char*) override {
                errno = EPERM;
                return -1;
            }
        } noHardLinks;
        QTemporaryDir root;
        const QString file = root.filePath("Diary.json");
        // Puts a first version in place, so the save without hard links has something to replace.
        QVERIFY(Storage().writeAtomically(file, "alt"));
        const auto written = Storage(noHardLinks).writeAtomically(file, "neu");
        QVERIFY2(written, qPrintable(written ? QString() : written.error().message));
        QCOMPARE(contentOf(file), QByteArray("neu"));
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Diary.json"});
    }

    void piecesAreWrittenInOrder_data() {
        QTest::addColumn<int>("pieceCount");
        QTest::addColumn<int>("bytesPerCall"); // what the system takes per call; 0: all
        QTest::newRow("a few pieces, empty ones among them") << 7 << 0;
        QTest::newRow("more pieces than one call takes") << 3000 << 0;
        QTest::newRow("short writes that end inside pieces") << 40 << 7;
        QTest::newRow("short writes over many pieces") << 2500 << 1000;
    }
    // The file holds the pieces one after the other, however the system splits the writing.
    void piecesAreWrittenInOrder() {
        QFETCH(int, pieceCount);
        QFETCH(int, bytesPerCall);
        struct ShortWrites : FileSystem {
            std::size_t limit = 0;
            int calls = 0;
            ssize_t writev(int fd, const struct iovec* pieces, int count) override {
                ++calls;
                if (limit == 0)
                    return FileSystem::writev(fd, pieces, count);
                // Only the first `limit` bytes of the first non-empty piece.
                int first = 0;
                while (first < count - 1 && pieces[first].iov_len == 0)
                    ++first;
                const iovec part{pieces[first].iov_base, std::min(limit, pieces[first].iov_len)};
                return FileSystem::writev(fd, &part, 1);
            }
        } shortWrites;
        shortWrites.limit = std::size_t(bytesPerCall);
        QList<QByteArray> texts;
        QByteArray expected;
        for (int i = 0; i < pieceCount; ++i) {
            texts.append(i % 3 == 1 ? QByteArray()
                                    : QByteArray::number(i) + ':' +
                                          QByteArray(i % 17, char('a' + i % 26)));
            expected += texts.last();
        }
        const std::vector<QByteArrayView> pieces(texts.cbegin(), texts.cend());
        QTemporaryDir root;
        const QString file = root.filePath("Diary.json");
        QVERIFY(Storage(shortWrites).writeAtomically(file, pieces));
        QCOMPARE(contentOf(file), expected);
        QVERIFY(shortWrites.calls >= 1);
    }
    void germanMessages_data() {
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<QString>("message");
        QTest::newRow("no space")
            << ENOSPC << "Die Datei konnte nicht gespeichert werden: Kein Speicherplatz mehr frei.";
        QTest::newRow("no permission")
            << EACCES << "Die Datei konnte nicht gespeichert werden: Keine Berechtigung.";
        QTest::newRow("read-only")
            << EROFS
            << "Die Datei konnte nicht gespeichert werden: Der Speicher ist schreibgeschützt.";
        QTest::newRow("exists") << EEXIST
                                << "Die Datei konnte nicht gespeichert werden: An dieser Stelle "
                                   "liegt schon eine andere Datei oder ein Ordner.";
        QTest::newRow("folder") << EISDIR
                                << "Die Datei konnte nicht gespeichert werden: An der Stelle der "
                                   "Datei liegt ein Ordner.";
        QTest::newRow("folder not empty")
            << ENOTEMPTY
            << "Die Datei konnte nicht gespeichert werden: An der Stelle der Datei liegt ein "
               "Ordner, der nicht leer ist.";
    }
    void germanMessages() {
        QFETCH(int, errorNumber);
        QFETCH(QString, message);
        QCOMPARE(fileError("Die Datei konnte nicht gespeichert werden", errorNumber).message,
                 message);
    }

    void noSystemTextForAnyError() {
        // Whatever the system reports, the user reads a German sentence, never its own text.
        for (int n = 1; n <= 133; ++n) { // every errno of Linux
            const QString message = fileError("Die Datei konnte nicht gelesen werden", n).message;
            QVERIFY2(!message.contains(QString::fromLocal8Bit(std::strerror(n))),
                     qPrintable(message));
            // Numbers without a wording of their own must still give a finished sentence.
            QVERIFY2(message.endsWith('.'), qPrintable(message));
        }
    }

    // An empty error column means that the save must succeed: a folder occupying one of the hidden
    // names beside the file must not stop it. At the file's own name the message is the same
    // whether the folder is empty or not.
    void somethingInTheWay_data() {
        QTest::addColumn<QString>("folder"); // made beside the file before it is saved
        QTest::addColumn<QString>("error");
        const QString isFolder = QStringLiteral(
            "Die Datei konnte nicht gespeichert werden: An der Stelle der Datei liegt ein Ordner.");
        QTest::newRow("folder at the file") << "Diary.json" << isFolder;
        QTest::newRow("folder with content at the file") << "Diary.json/Inhalt" << isFolder;
        QTest::newRow("folder at .Diary.json.tmp") << ".Diary.json.tmp" << QString();
        QTest::newRow("folder at .Diary.json.old") << ".Diary.json.old" << QString();
    }
    void somethingInTheWay() {
        QFETCH(QString, folder);
        QFETCH(QString, error);
        QTemporaryDir root;
        const QString file = root.filePath("Diary.json");
        // mkpath creates the parents too, so "Diary.json/Inhalt" turns Diary.json itself into a
        // folder with content.
        QVERIFY(QDir().mkpath(root.filePath(folder)));
        const auto written = Storage().writeAtomically(file, "neu");
        // Success is mapped to an empty string, so one comparison serves the rows that fail and
        // those that succeed.
        QCOMPARE(written ? QString() : written.error().message, error);
        if (written)
            QCOMPARE(contentOf(file), "neu");
        // Only the folder is left beside the file.
        QCOMPARE(QDir(root.path()).entryList({".Diary.json.*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

// Runs with a QCoreApplication and needs no display. The moc output is included below because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"

// Kills a process in the middle of the store's write, at every file operation (before and
// after it) and at many byte offsets inside the write, and checks that the diary file then
// holds exactly the old or exactly the new data set and loads normally.

#include "backupjson.h"
#include "diary.h"
#include "scriptedfilesystem.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void addEntry(Backup& backup) {
    MealEntry e;
    e.id = "NEU";
    e.date = "2024-03-05";
    e.name = QString(20000, QLatin1Char('x')); // a write of some size, so offsets matter
    e.kcal = 123;
    e.detail = "1 Portion";
    backup.entries.append(e);
}

// Runs one change in a child process that is killed as `fs` says; returns whether the
// child was killed (false: it finished without reaching the kill point).
bool changeInChild(const QString& file, ScriptedFileSystem fs) {
    const pid_t child = fork();
    if (child == 0) {
        ScriptedFileSystem scripted = fs;
        Diary diary(file, Storage(scripted));
        scripted.count = 0;
        (void)diary.change(addEntry); // the kill point decides the outcome
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Validation checks day keys in the device's time zone: the cases run in one fixed zone.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }

    void killedWriteLeavesOldOrNew() {
        QTemporaryDir root;
        const QString file = root.filePath("Kostkladde/Diary.json");
        {
            Diary diary(file);
            QVERIFY(diary.recordWeight({"2024-03-01", 70}));
        }
        const QByteArray oldBytes = contentOf(file);
        Backup next = *decodeBackup(oldBytes);
        addEntry(next);
        const QByteArray newBytes = encodeBackup(*next.validated());

        auto check = [&](const char* where, int point) {
            const QByteArray now = contentOf(file);
            QVERIFY2(now == oldBytes || now == newBytes,
                     qPrintable(QString("%1 %2").arg(where).arg(point)));
            Diary reloaded(file);
            QCOMPARE(reloaded.error(), std::nullopt);
            // Loading cleared what the killed write left behind.
            QCOMPARE(QDir(QFileInfo(file).absolutePath())
                         .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"Diary.json"});
            QVERIFY(now == oldBytes ? reloaded.data() == *decodeBackup(oldBytes)
                                    : reloaded.data() == next);
            QVERIFY(
                Storage().writeAtomically(file, oldBytes)); // start the next run from the old file
        };

        int killPoints = 0;
        for (const auto action :
             {ScriptedFileSystem::Action::killBefore, ScriptedFileSystem::Action::killAfter}) {
            for (int n = 1;; ++n) {
                ScriptedFileSystem fs;
                fs.target = n;
                fs.action = action;
                if (!changeInChild(file, fs)) {
                    QCOMPARE(contentOf(file), newBytes); // ran to the end
                    QVERIFY(Storage().writeAtomically(file, oldBytes));
                    break;
                }
                ++killPoints;
                check("operation", n);
            }
        }
        QVERIFY(killPoints >= 20);

        // The write itself: open, then write, in the sequence of a change (after the directory
        // has been created) — find its position by counting a run without kill.
        int writePosition = 0;
        {
            struct Finder : ScriptedFileSystem {
                int* position;
                ssize_t writev(int fd, const struct iovec* d, int n) override {
                    if (!*position)
                        *position = count + 1;
                    return ScriptedFileSystem::writev(fd, d, n);
                }
            } finder;
            finder.position = &writePosition;
            Diary diary(file, Storage(finder));
            finder.count = 0;
            QVERIFY2(diary.change(addEntry), qPrintable(diary.error().value_or("")));
            QVERIFY(writePosition > 0);
            QVERIFY(Storage().writeAtomically(file, oldBytes));
        }
        QRandomGenerator random(20261216);
        for (int i = 0; i < 200; ++i) {
            ScriptedFileSystem fs;
            fs.target = writePosition;
            fs.action = ScriptedFileSystem::Action::killInsideWrite;
            fs.writeShare = i == 0 ? 0.0 : random.generateDouble();
            QVERIFY(changeInChild(file, fs));
            ++killPoints;
            check("inside write", i);
        }
        qInfo("%d kill points", killPoints);
    }
};

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"

// Speed of the app with the largest data set: process start to the first drawn frame of the
// day screen, beside decoding and validating the diary file and the start of an empty Qt
// Quick window; the store's load and change beside reading and writing the file; and the
// time from a tap on an entry's eaten toggle to the redrawn screen. Ends with the four goals
// side by side. Measures and prints; never fails on a missed goal.

#include "backupjson.h"
#include "benchutil.h"
#include "clock.h"
#include "dayscreen.h"
#include "diary.h"
#include "largefile.h"
#include "mainwindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(KostkladdePlugin)

namespace {

// Wall time from starting `program` until it reports its first frame, median of `runs`.
double startToFirstFrame(const QString& program, const QProcessEnvironment& environment, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        process.start(program, {});
        // Until the frame is reported, not until the process has ended.
        QByteArray output;
        while (!output.contains('\n') && process.waitForReadyRead(60000))
            output += process.readAllStandardOutput();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        process.waitForFinished(60000);
        if (!output.contains("first frame"))
            std::printf("  %s did not report a frame\n", qPrintable(program));
        else if (output.contains(":"))
            std::printf("  %s", output.constData());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The operating system's file operations, with the time spent in them added up: what a tap
// costs apart from writing the file is the tap's time less this.
class TimedFileSystem : public FileSystem {
public:
    double spentMs = 0;

    int open(const char* p, int f, mode_t m) override {
        return timed([&] { return FileSystem::open(p, f, m); });
    }
    ssize_t writev(int fd, const struct iovec* pieces, int n) override {
        return timed([&] { return FileSystem::writev(fd, pieces, n); });
    }
    int fsync(int fd) override {
        return timed([&] { return FileSystem::fsync(fd); });
    }
    int close(int fd) override {
        return timed([&] { return FileSystem::close(fd); });
    }
    int fchmod(int fd, mode_t m) override {
        return timed([&] { return FileSystem::fchmod(fd, m); });
    }
    int rename(const char* a, const char* b) override {
        return timed([&] { return FileSystem::rename(a, b); });
    }
    int link(const char* a, const char* b) override {
        return timed([&] { return FileSystem::link(a, b); });
    }
    int unlink(const char* p) override {
        return timed([&] { return FileSystem::unlink(p); });
    }

private:
    template <typename F> auto timed(F operation) -> decltype(operation()) {
        QElapsedTimer timer;
        timer.start();
        const auto result = operation();
        spentMs += double(timer.nsecsElapsed()) / 1e6;
        return result;
    }
};

constexpr double tapGoal = 16;    // ms, one frame at 60 Hz
constexpr double startGoal = 1.2; // app start / (decode + empty window) at most

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const LargeDiaryFile diaryFile;
    if (!diaryFile.write())
        return 1;
    const QString& file = diaryFile.file;
    const Backup& large = diaryFile.data;
    Storage storage;

    // Start-up.
    const double decode = medianMs(5, [&] {
        const auto read = storage.readFile(file);
        (void)decodeBackup(*read)->validated();
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), diaryFile.root.path());
    environment.insert(QStringLiteral("KK_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")));
    const double empty = startToFirstFrame(QStringLiteral(KK_EMPTY_WINDOW), environment, 5);
    const double start = startToFirstFrame(QStringLiteral(KK_APP), environment, 5);
    const double startRatio = start / (decode + empty);
    printMeasure("read + decode + validate the diary file", decode);
    printMeasure("start of an empty Qt Quick window to its first frame", empty);
    printMeasure("start of the app to the first frame of the day screen", start);
    printGoal("app start / (decode + validate + empty window)", startRatio, "x", startGoal);

    // The store alone: load at start and one change beside reading and writing the file.
    const StoreFigures store = StoreFigures::measure(diaryFile);
    store.print();

    // A tap on the eaten toggle of an entry on the shown day, to the next drawn frame.
    TimedFileSystem fileSystem;
    Diary diary(file, Storage(fileSystem));
    Clock clock;
    const DayKey lastDay = large.entries.last().date;
    clock.setFixedNow(Dates::date(lastDay));
    QQmlEngine engine;
    const std::unique_ptr<QQuickWindow> owner = MainWindowComponent(engine).create(diary, clock);
    QQuickWindow* window = owner.get();
    auto* screen = window ? window->findChild<DayScreen*>() : nullptr;
    if (!screen) {
        std::printf("the day screen did not load\n");
        return 1;
    }
    auto waitForFrame = [&] {
        QEventLoop loop;
        QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        window->requestUpdate();
        loop.exec();
    };
    diary.prepareChanges();
    waitForFrame();
    // What `action` costs to the next drawn frame, and the same apart from the time spent in
    // file operations.
    struct Timing {
        std::vector<double> totals;
        std::vector<double> aparts;
        void measure(TimedFileSystem& fs, const std::function<void()>& waitForFrame,
                     const std::function<void()>& action) {
            waitForFrame();
            fs.spentMs = 0;
            QElapsedTimer timer;
            timer.start();
            action();
            waitForFrame();
            totals.push_back(double(timer.nsecsElapsed()) / 1e6);
            aparts.push_back(totals.back() - fs.spentMs);
        }
    };
    const MealEntry last = large.entries.last();
    Timing tap;
    for (int i = 0; i < 9; ++i)
        tap.measure(fileSystem, waitForFrame, [&] { screen->toggleEaten(last.id); });
    const double tapApartFromWrite = median(tap.aparts);
    printMeasure("tap on the eaten toggle to the redrawn screen", median(tap.totals));
    printGoal("tap to redrawn screen apart from the file write", tapApartFromWrite, "ms", tapGoal);
    // The diary is full: a meal is deleted (from its section on the shown day) and added
    // again in turns.
    Timing removal;
    Timing adding;
    for (int i = 0; i < 5; ++i) {
        removal.measure(fileSystem, waitForFrame, [&] {
            const QList<MealEntry> shown = screen->entries(last.meal);
            for (qsizetype row = 0; row < shown.size(); ++row)
                if (shown[row].id == last.id)
                    screen->deleteRows(int(last.meal), {int(row)});
        });
        adding.measure(fileSystem, waitForFrame, [&] { (void)diary.addEntries({last}); });
    }
    printGoal("delete a meal to redrawn screen apart from the file write",
              median(removal.aparts), "ms", tapGoal);
    printGoal("add a meal to redrawn screen apart from the file write",
              median(adding.aparts), "ms", tapGoal);
    if (diary.data().entries.size() != large.entries.size())
        std::printf("  the meal was not deleted and added as planned\n");

    std::printf("\nGoals on the largest diary (%.1f MB, %lld entries)\n",
                double(diaryFile.bytes.size()) / 1e6, static_cast<long long>(large.entries.size()));
    printGoal("tap on the eaten toggle -> redrawn screen, apart from the write", tapApartFromWrite,
              "ms", tapGoal);
    printGoal("one change / plain durable write of the same bytes", store.changeRatio(), "x",
              StoreFigures::changeGoal);
    printGoal("load at start / read of the file", store.loadRatio(), "x", StoreFigures::loadGoal);
    printGoal("app start to first frame / (decode + validate + empty window)", startRatio, "x",
              startGoal);
    return 0;
}

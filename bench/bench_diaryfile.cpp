// bench_diaryfile [--runs N] [--dir DIR]: speed and memory of the diary file at its largest.
//
// Builds the largest data set, writes it as a diary file into a temporary directory (under
// DIR, default the system's temporary directory) and measures, each as the median of N runs:
// reading the file (page cache warm and cold), decoding plus validation, encoding, the
// durable atomic write, and Qt's own JSON parser and writer on the same bytes for comparison.
// The resident memory of the decoded data set is measured in a fresh child process. Prints
// every result and whether it meets its goal; a missed goal does not fail the run.

#include "backupjson.h"
#include "largediary.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <expected>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long tmpfsMagic = 0x01021994;

// Milliseconds from `start` to now.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of a list of times.
double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Median ms of `runs` calls of `work`; `prepare` runs untimed before each call.
double measure(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = Clock::now();
        work();
        times.push_back(msSince(start));
    }
    return median(times);
}

// Resident memory of this process in bytes.
qint64 residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

// A whole file in memory, read with one buffer of the file's size; empty on failure.
QByteArray readFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    QByteArray bytes;
    if (::fstat(fd, &info) == 0) {
        // As the store reads: spare capacity behind the content lets the JSON reader work in
        // place.
        bytes.reserve(qsizetype(info.st_size) + 64);
        bytes.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    return bytes;
}

// Writes `bytes` the way the diary file is saved: a temporary file in the same directory,
// write, fsync, rename over `path`, fsync of the directory. False on any failure.
bool writeAtomically(const QString& path, QByteArrayView bytes) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp";
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    ok = ::fsync(dirFd) == 0;
    ::close(dirFd);
    return ok;
}

// Removes a file's pages from the page cache: fsync and posix_fadvise(DONTNEED), and when
// running as root also the kernel's global drop_caches. Returns the methods that worked.
std::string dropFromCache(const QString& path) {
    std::string method;
    ::sync();
    if (::geteuid() == 0) {
        if (FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w")) {
            const bool written = std::fputs("1", f) >= 0;
            if (std::fclose(f) == 0 && written)
                method = "echo 1 > /proc/sys/vm/drop_caches";
        }
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0)
            method += method.empty() ? "fsync + posix_fadvise(POSIX_FADV_DONTNEED)"
                                     : " + fsync + posix_fadvise(POSIX_FADV_DONTNEED)";
        ::close(fd);
    }
    return method.empty() ? "none (cache could not be dropped)" : method;
}

// The share of a file's pages that are in the page cache (0 to 1; -1 when unknown).
double cachedShare(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    double share = -1;
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        const std::size_t size = std::size_t(info.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = sysconf(_SC_PAGESIZE);
            std::vector<unsigned char> resident((size + std::size_t(page) - 1) / std::size_t(page));
            if (::mincore(map, size, resident.data()) == 0)
                share = double(std::count_if(resident.begin(), resident.end(),
                                             [](unsigned char c) { return c & 1; })) /
                        double(resident.size());
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return share;
}

// Child mode: decodes and validates `path` and keeps the data set alive; prints the resident
// memory before reading and after releasing everything but the data set.
int measureMemory(const QString& path) {
    malloc_trim(0);
    const qint64 before = residentBytes();
    Backup kept;
    {
        QByteArray bytes = readFile(path);
        auto decoded = decodeBackup(bytes);
        if (!decoded) {
            std::printf("error %s\n", qPrintable(decoded.error().message));
            return 1;
        }
        auto valid = decoded->validated();
        if (!valid) {
            std::printf("error %s\n", qPrintable(valid.error().message));
            return 1;
        }
        kept = std::move(*valid);
    }
    malloc_trim(0);
    const qint64 after = residentBytes();
    std::printf("before %lld\nafter %lld\nentries %lld\n", (long long)before, (long long)after,
                (long long)kept.entries.size());
    return 0;
}

// Runs this program again in memory mode on `path`: resident bytes before and after, or
// nothing when the child failed.
std::optional<std::pair<qint64, qint64>> memoryInChild(const QString& path) {
    QProcess child;
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    child.start(QString::fromStdString(self.string()), {QStringLiteral("--memory"), path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::printf("memory child failed: %s\n", child.readAllStandardOutput().constData());
        return std::nullopt;
    }
    qint64 before = -1, after = -1;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts[0] == "before")
            before = parts[1].toLongLong();
        if (parts.size() == 2 && parts[0] == "after")
            after = parts[1].toLongLong();
    }
    if (before < 0 || after < 0)
        return std::nullopt;
    return std::pair{before, after};
}

void row(const char* label, double ms) {
    std::printf("  %-52s %10.1f ms\n", label, ms);
}

// One goal line: PASS or MISS, the measured ratio and the goal.
void goal(const char* label, double value, bool atMost, double limit) {
    const bool met = atMost ? value <= limit : value >= limit;
    std::printf("  %s  %-44s %7.2f  (goal %s %.1f)\n", met ? "PASS" : "MISS", label, value,
                atMost ? "<=" : ">=", limit);
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    QString parent = QDir::tempPath();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--memory" && i + 1 < argc)
            return measureMemory(QString::fromLocal8Bit(argv[i + 1]));
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--dir" && i + 1 < argc)
            parent = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--dir DIR]\n", argv[0]);
            return 2;
        }
    }

    QTemporaryDir dir(parent + QStringLiteral("/bench_diaryfile-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory under %s\n", qPrintable(parent));
        return 2;
    }
    const QString path = dir.filePath(QStringLiteral("Diary.json"));

    // The data set and its file.
    auto start = Clock::now();
    Backup generated = largeDiary();
    const double generateMs = msSince(start);
    const auto checked = generated.validated();
    QByteArray encoded = encodeBackup(generated);
    if (!writeAtomically(path, encoded)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }
    const double fileMB = encoded.size() / 1e6;

    std::printf("Diary file benchmark: median of %d runs each\n", runs);
    std::printf("  data set: %lld recipes, %lld entries, %lld measurements (built in %.0f ms); "
                "passes validation: %s\n",
                (long long)generated.recipes.size(), (long long)generated.entries.size(),
                (long long)generated.weightLog->size(), generateMs,
                checked ? "yes" : qPrintable(QStringLiteral("NO: ") + checked.error().message));
    std::printf("  file: %s\n  size: %lld bytes = %.2f MB (%.2f MiB)\n", qPrintable(path),
                (long long)encoded.size(), fileMB, encoded.size() / 1048576.0);
    struct statfs fs {};
    if (::statfs(QFile::encodeName(dir.path()).constData(), &fs) == 0 &&
        long(fs.f_type) == tmpfsMagic)
        std::printf("  note: the directory is on tmpfs (memory); cold reads are not cold, "
                    "use --dir on a disk\n");

    // (a) Reading the file's bytes.
    QByteArray bytes;
    const double readWarm = measure(
        runs,
        [&] {
            bytes = readFile(path);
            bytes = {};
        },
        [&] { bytes = readFile(path); });
    std::string dropMethod;
    double cachedAfterDrop = 0;
    const double readCold = measure(
        runs,
        [&] {
            bytes = {};
            dropMethod = dropFromCache(path);
            cachedAfterDrop = std::max(cachedAfterDrop, cachedShare(path));
        },
        [&] { bytes = readFile(path); });
    const bool bytesMatch = bytes == encoded;
    std::printf("  page cache dropped by: %s; share of the file still cached after dropping: "
                "%.1f %%\n",
                dropMethod.c_str(), 100 * cachedAfterDrop);
    std::printf("  file read back equals the encoded bytes: %s\n\n", bytesMatch ? "yes" : "NO");

    // (b) Decoding and validation into records.
    std::vector<double> decodeTimes, validateTimes, bothTimes;
    bool decodedOk = true, roundTrip = true;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        auto decoded = decodeBackup(bytes);
        const auto t1 = Clock::now();
        std::expected<Backup, AppError> valid = std::unexpected(AppError{});
        if (decoded)
            valid = decoded->validated();
        const auto t2 = Clock::now();
        decodeTimes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        validateTimes.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        bothTimes.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        if (!decoded || !valid) {
            decodedOk = false;
            if (i == 0)
                std::printf("  decoding or validation FAILED: %s\n",
                            qPrintable(decoded ? valid.error().message : decoded.error().message));
        } else if (i == 0) {
            roundTrip = *valid == generated;
        }
    }
    const double decode = median(decodeTimes);
    const double validate = median(validateTimes);
    const double decodeValidate = median(bothTimes);

    // (c) Encoding.
    QByteArray output;
    const double encode = measure(
        runs, [&] { output = {}; }, [&] { output = encodeBackup(generated); });
    const bool sameBytes = output == encoded;

    // (d) The durable atomic write of those bytes.
    bool writeOk = true;
    const double write = measure(
        runs, [] {}, [&] { writeOk = writeAtomically(path, output) && writeOk; });

    // (e) Qt's JSON document on the same bytes.
    QJsonDocument document;
    QJsonParseError parseError{};
    const double qtParse = measure(
        runs, [&] { document = {}; },
        [&] { document = QJsonDocument::fromJson(bytes, &parseError); });
    QByteArray qtOutput;
    const double qtSerialise = measure(
        runs, [&] { qtOutput = {}; }, [&] { qtOutput = document.toJson(QJsonDocument::Indented); });
    const bool qtOk = parseError.error == QJsonParseError::NoError && !document.isNull();

    row("(a) read file into QByteArray, page cache warm", readWarm);
    row("(a) read file into QByteArray, page cache cold", readCold);
    row("(b) decodeBackup", decode);
    row("(b) validated()", validate);
    row("(b) decodeBackup + validated()", decodeValidate);
    row("(c) encodeBackup", encode);
    row("(d) write temp + fsync + rename + directory fsync", write);
    row("(e) QJsonDocument::fromJson", qtParse);
    row("(e) QJsonDocument::toJson(Indented)", qtSerialise);
    row("(e) QJsonDocument parse + serialise", qtParse + qtSerialise);
    std::printf("\n  decoded data set equals the generated one: %s\n",
                decodedOk && roundTrip ? "yes" : "NO");
    std::printf("  encoding is deterministic (same bytes as the file): %s\n",
                sameBytes ? "yes" : "NO");
    std::printf("  atomic writes succeeded: %s\n", writeOk ? "yes" : "NO");
    std::printf("  QJsonDocument parsed the file: %s (its indented output: %.2f MB)\n",
                qtOk ? "yes" : qPrintable(parseError.errorString()), qtOutput.size() / 1e6);

    // Memory of the decoded data set, in a fresh process with only that data set alive.
    document = {};
    qtOutput = {};
    output = {};
    bytes = {};
    encoded = {};
    generated = {};
    malloc_trim(0);
    const auto memory = memoryInChild(path);
    double memoryRatio = -1;
    if (memory) {
        const qint64 delta = memory->second - memory->first;
        memoryRatio = delta / 1e6 / fileMB;
        std::printf("  resident memory (child process, after malloc_trim): before decoding "
                    "%.1f MB, with the data set %.1f MB, delta %.1f MB\n",
                    memory->first / 1e6, memory->second / 1e6, delta / 1e6);
    }

    std::printf("\nGoals (file %.2f MB)\n", fileMB);
    goal("decode+validate / cold read", decodeValidate / readCold, true, 4);
    goal("QJsonDocument parse / decode+validate", qtParse / decodeValidate, false, 8);
    goal("QJsonDocument serialise / encode", qtSerialise / encode, false, 8);
    goal("encode / durable write", encode / write, true, 1.5);
    if (memory)
        goal("decoded data set memory / file size", memoryRatio, true, 2);
    else
        std::printf("  MISS  decoded data set memory / file size: not measured\n");
    return 0;
}

// Fuzz target for the data set reader: any bytes may be decoded and validated without a
// crash, and a data set that passes validation must survive writing and reading back
// unchanged, with the same bytes on the next write.
//
// The diary takes its two-thread paths only from 4,096 entries and 4 MiB on, far beyond the
// inputs a fuzzer makes. So one input in eight is also read, and its valid data set written,
// with thresholds so low that entry lists of two or more are split across two threads, and
// one in 64 also with every document and buffer having its pages mapped on a second thread;
// that must give the same records, the same failure and the same bytes as one thread. Which
// inputs follows from a hash of their bytes, so that a saved input replays alike. Starting
// threads is slow under the sanitizers: doing this for every input would cost most of the run.

#include "backupjson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

constexpr qsizetype never = std::numeric_limits<qsizetype>::max();

// The thresholds for a second thread this input is also read and written with, if any.
std::optional<JsonThreads> twoThreads(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    if (hash % 8 != 0)
        return std::nullopt;
    return JsonThreads{2, hash % 64 == 0 ? 1 : never};
}

// Stops the run; libFuzzer then saves the input that led here.
[[noreturn]] void fail(const char* what, const QByteArray& written) {
    std::fprintf(stderr, "fuzz_backup: %s\n--- written ---\n%s\n", what, written.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(data, qsizetype(size));
    const std::optional<JsonThreads> threads = twoThreads(data, size);
    const auto decoded = decodeBackup(input);
    if (threads) {
        const auto split = decodeBackup(input, false, *threads);
        if (decoded.has_value() != split.has_value())
            fail("two threads read differently from one", {});
        if (!decoded && split.error().message != decoded.error().message)
            fail("two threads fail differently from one",
                 (decoded.error().message + u'\n' + split.error().message).toUtf8());
        // Read data holds no NaN (JSON has none), so == is a fair comparison.
        if (decoded && !(*split == *decoded))
            fail("two threads read other records than one", {});
    }
    if (!decoded)
        return 0;
    const auto valid = decoded->validated();
    if (!valid)
        return 0;

    const QByteArray written = encodeBackup(*valid);
    if (threads && encodeBackup(*valid, *threads) != written)
        fail("two threads write other bytes than one", written);
    const auto reread = decodeBackup(written);
    if (!reread) {
        std::fprintf(stderr, "%s\n", qPrintable(reread.error().message));
        fail("written data does not read back", written);
    }
    const auto revalid = reread->validated();
    if (!revalid)
        fail("written data does not pass validation", written);
    if (!(*revalid == *valid))
        fail("written data reads back different", written);
    if (encodeBackup(*revalid) != written)
        fail("writing the read-back data gives other bytes", written);
    return 0;
}

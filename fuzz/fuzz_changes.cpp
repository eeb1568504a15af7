// Fuzz target for the store's change path: the input is read as a sequence of edits of a small
// data set (each byte chooses among the next edit's options). After every change the record by
// record check and encoding must agree with the full ones: the same acceptance or refusal with
// the same message, the same data and the same bytes.

#include "backupedits.h"
#include "backupjson.h"
#include "incrementalbackup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Choices taken from the input bytes; zero once they run out.
class InputPick {
public:
    InputPick(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool exhausted() const { return m_at >= m_size; }
    int operator()(int n) {
        if (n <= 1)
            return 0;
        unsigned value = 0;
        // Two bytes for wide choices (ids, positions in long lists), one for narrow ones.
        for (int bytes = n > 256 ? 2 : 1; bytes > 0; --bytes)
            value = (value << 8) | (m_at < m_size ? m_data[m_at++] : 0u);
        return int(value % unsigned(n));
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

[[noreturn]] void fail(const char* what, int step) {
    std::fprintf(stderr, "fuzz_changes: %s after change %d\n", what, step);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool zone = [] { return qputenv("TZ", "Europe/Berlin"); }();
    (void)zone;
    static const Backup start = *BackupEdits::small().validated();
    Backup current = start;
    IncrementalBackup kept(current);
    InputPick pick(data, size);
    for (int step = 0; step < 64 && !pick.exhausted(); ++step) {
        Backup next = current;
        for (int edits = 1 + pick(4); edits > 0; --edits)
            BackupEdits::edit(next, pick);
        // Every fourth change or so goes through the in-place path for one entry instead.
        const bool single = next.entries.size() == current.entries.size() &&
                            !current.entries.isEmpty() && pick(4) == 0;
        const qsizetype index = single ? pick(int(current.entries.size())) : 0;
        if (single) {
            const MealEntry entry = next.entries.at(index);
            next = current;
            next.entries[index] = entry;
        }
        const auto expected = next.validated();
        MealEntry before;
        if (single) {
            before = current.entries.at(index);
            current.entries[index] = next.entries.at(index);
        }
        auto got = single ? kept.changeEntry(current, index, before) : kept.change(current, next);
        if (got.has_value() != expected.has_value())
            fail(expected ? "a valid change was refused" : "an invalid change was accepted", step);
        if (!expected) {
            if (got.error().message != expected.error().message)
                fail("refused with another message", step);
            if (single)
                current.entries[index] = before;
            continue;
        }
        const QByteArray bytes = kept.joined(*got);
        if (bytes != encodeBackup(*expected))
            fail("other bytes than the full encoder", step);
        if (got->data)
            current = std::move(*got->data);
        // Valid data holds no NaN, so == is a fair comparison.
        if (!(current == *expected))
            fail("other data than the full check", step);
        kept.commit(std::move(*got), bytes, current);
    }
    return 0;
}

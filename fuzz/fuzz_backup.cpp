// Fuzz target for the data set reader: any bytes may be decoded and validated without a
// crash, and a data set that passes validation must survive writing and reading back
// unchanged, with the same bytes on the next write.

#include "backupjson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Stops the run; libFuzzer then saves the input that led here.
[[noreturn]] void fail(const char* what, const QByteArray& written) {
    std::fprintf(stderr, "fuzz_backup: %s\n--- written ---\n%s\n", what, written.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = decodeBackup(QByteArrayView(data, qsizetype(size)));
    if (!decoded)
        return 0;
    const auto valid = decoded->validated();
    if (!valid)
        return 0;

    // Validated data holds no NaN, so == is a fair comparison.
    const QByteArray written = encodeBackup(*valid);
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

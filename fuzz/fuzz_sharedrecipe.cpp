// Fuzz target for recipe files: any bytes may be decoded and turned into a recipe without a
// crash, and a recipe that is accepted must survive sharing it again: its shared form reads
// back to the same value, is accepted again and gives the same bytes on the next write.

#include "sharedrecipe.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Stops the run; libFuzzer then saves the input that led here.
[[noreturn]] void fail(const char* what, const QByteArray& written) {
    std::fprintf(stderr, "fuzz_sharedrecipe: %s\n--- written ---\n%s\n", what, written.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = SharedRecipe::decode(QByteArrayView(data, qsizetype(size)));
    if (!decoded)
        return 0;
    const auto recipe = decoded->makeRecipe();
    if (!recipe)
        return 0;

    // An accepted recipe holds no NaN, so == is a fair comparison.
    const SharedRecipe shared = SharedRecipe::from(*recipe);
    const auto written = shared.encoded();
    if (!written)
        return 0; // larger than a recipe file may be
    const auto reread = SharedRecipe::decode(*written);
    if (!reread) {
        std::fprintf(stderr, "%s\n", qPrintable(reread.error().message));
        fail("written recipe does not read back", *written);
    }
    if (!(*reread == shared))
        fail("written recipe reads back different", *written);
    const auto again = reread->makeRecipe();
    if (!again)
        fail("written recipe is not accepted", *written);
    if (SharedRecipe::from(*again).encoded() != written)
        fail("sharing the read-back recipe gives other bytes", *written);
    return 0;
}

// Fuzz target for the product database's replies: any bytes give a product or one of the
// lookup's messages, and an accepted product always keeps the diary's limits.

#include "productreply.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_productreply: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto product =
        decodeProductReply(QByteArrayView(data, qsizetype(size)), QStringLiteral("4006381333931"));
    if (!product) {
        const QString& message = product.error().message;
        if (message != ProductMessages::unreachable() && message != ProductMessages::notFound() &&
            message != ProductMessages::noValues())
            fail("a failure with an unknown message");
        return 0;
    }
    if (product->name.isEmpty())
        fail("a product without a name");
    if (product->brand && product->brand->isEmpty())
        fail("an empty brand");
    if (product->kcal && !(*product->kcal >= 0 && *product->kcal <= 1000))
        fail("energy out of range");
    if (!Nutrient::isValid(product->nutrition, 100))
        fail("nutrients out of range");
    if (!product->kcal && product->nutrition.isEmpty())
        fail("a product without any value");
    return 0;
}

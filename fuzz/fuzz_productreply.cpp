// Fuzz target for the product database's replies: any bytes give a product or one of the
// lookup's messages, and an accepted product always keeps the diary's limits: name and
// brand cleaned for the screen and at most ServerText::nameLength characters long.

#include "productreply.h"
#include "servertext.h"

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
    // Cleaning changes nothing of a cleaned text within the limit.
    if (ServerText::cleaned(product->name, ServerText::nameLength) != product->name)
        fail("a name not cleaned or too long");
    if (product->brand &&
        ServerText::cleaned(*product->brand, ServerText::nameLength) != *product->brand)
        fail("a brand not cleaned or too long");
    if (product->kcal && !(*product->kcal >= 0 && *product->kcal <= 1000))
        fail("energy out of range");
    if (!Nutrient::isValid(product->nutrition, 100))
        fail("nutrients out of range");
    if (!product->kcal && product->nutrition.isEmpty())
        fail("a product without any value");
    return 0;
}

/*
 * Turns bytes from OpenSSL's generator into hexadecimal text; id() is a fixed-length call of
 * hex(), and isId() accepts just the form that id() produces.
 */
#include "randomtext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <openssl/rand.h>
#include <string_view>
#include <vector>

std::string RandomText::hex(std::size_t bytes, bool upper) {
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), int(random.size())) != 1) {
        std::fputs("kostkladde-server: the random generator failed\n", stderr);
        std::abort();
    }
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(bytes * 2);
    for (const unsigned char byte : random) {
        // The high half comes first: 0x3F gives "3f".
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::string RandomText::id() {
    return hex(16);
}

// Upper-case letters fail, because id() leaves `upper` unset.
bool RandomText::isId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

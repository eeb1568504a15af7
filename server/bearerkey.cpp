/*
 * Takes the account key out of an Authorization header value, turns it into the hexadecimal digest
 * under which the handler looks up accounts and counts requests, and compares secrets. parse()
 * narrows a view step by step without copying, so its result points into the caller's string and
 * must not outlive it.
 */
#include "bearerkey.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

constexpr std::size_t keyLength = 64;

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool isKeyCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool sameLetters(std::string_view text, std::string_view lowerCase) {
    return text.size() == lowerCase.size() &&
           std::equal(text.begin(), text.end(), lowerCase.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

} // namespace

std::optional<std::string_view> BearerKey::parse(const std::optional<std::string>& authorization) {
    if (!authorization)
        return std::nullopt;
    std::string_view value = *authorization;
    while (!value.empty() && isSpace(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && isSpace(value.back()))
        value.remove_suffix(1);
    constexpr std::string_view scheme = "bearer";
    // The size test comes first: it keeps value[6] inside the view when the trimmed text is just
    // "Bearer". The character after the scheme must be a space or tab, so "Bearerabc" fails.
    if (value.size() <= scheme.size() || !sameLetters(value.substr(0, scheme.size()), scheme) ||
        !isSpace(value[scheme.size()]))
        return std::nullopt;
    value.remove_prefix(scheme.size());
    while (!value.empty() && isSpace(value.front()))
        value.remove_prefix(1);
    if (value.size() != keyLength || !std::all_of(value.begin(), value.end(), isKeyCharacter))
        return std::nullopt;
    return value;
}

std::string BearerKey::digest(std::string_view key) {
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Without a digest every key would look alike: the program ends instead.
    if (EVP_Digest(key.data(), key.size(), hash, &length, EVP_sha256(), nullptr) != 1 ||
        length != 32) {
        std::fputs("kostkladde-server: SHA-256 failed\n", stderr);
        std::abort();
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    // Two digits per byte, high half first: 0x3f gives "3f", and 32 bytes give 64 digits.
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[hash[i] >> 4];
        text += digits[hash[i] & 0xF];
    }
    return text;
}

// The length test must come first, since CRYPTO_memcmp reads a.size() bytes from both.
bool BearerKey::sameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

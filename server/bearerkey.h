#pragma once

#include <optional>
#include <string>
#include <string_view>

// The account key a client sends as "Authorization: Bearer <key>": 64 lower-case hexadecimal
// digits (32 random bytes). Whoever holds the key is the account. The service keeps only the
// key's SHA-256 digest and never writes the key anywhere.
namespace BearerKey {

// The key in an Authorization header value: the scheme "Bearer" in any case, one or more
// spaces, then exactly 64 characters 0–9, a–f (spaces around the value are ignored). Nothing
// for a missing header or any other value.
std::optional<std::string_view> parse(const std::optional<std::string>& authorization);

// SHA-256 of the key's characters, as 64 lower-case hexadecimal digits.
std::string digest(std::string_view key);

// Whether two secrets (or digests of them) are equal, in a time that depends only on their
// lengths, not on where they first differ.
bool sameSecret(std::string_view a, std::string_view b);

} // namespace BearerKey

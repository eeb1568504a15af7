#pragma once

#include <cstddef>
#include <string>

// Random values from the system's cryptographically secure generator (OpenSSL's RAND_bytes).
// When the generator fails, the program ends: nothing may go on with guessable identifiers.
namespace RandomText {

// `bytes` random bytes as 2 × `bytes` hexadecimal digits, lower case, or upper case when
// `upper` is set.
std::string hex(std::size_t bytes, bool upper = false);

// A new identifier of a row (account, friend request, inbox item): 128 random bits as 32
// lower-case hexadecimal digits.
std::string id();
// True when `text` has the form of id().
bool isId(std::string_view text);

} // namespace RandomText

// Base64 (RFC 4648: standard alphabet, "=" padding). One encoder serves the
// property lists and the ticket values; their decoders forgive different
// things (white space, stray characters), so they share only the alphabet.
#pragma once

#include <cstddef>

namespace vl {

inline constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 4 * ceil(n / 3) characters.
constexpr std::size_t Base64EncodedLength(std::size_t n) {
    return (n + 2) / 3 * 4;
}

// Writes exactly Base64EncodedLength(n) characters to out, no terminator.
void Base64Encode(const unsigned char *in, std::size_t n, char *out);

// The 6-bit value of an alphabet character; -1 for any other ('=', NUL).
int Base64Value(char c);

} // namespace vl

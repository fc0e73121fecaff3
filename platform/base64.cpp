/*
 * Encodes bytes to Base64 three at a time with '=' padding, and maps one alphabet character back
 * to its 6-bit value.
 */
#include "platform/base64.h"

namespace vl {

void Base64Encode(const unsigned char *in, std::size_t n, char *out) {
    for (std::size_t i = 0; i < n; i += 3) {
        const std::size_t left = n - i;
        // Each group packs up to three bytes into a 24-bit value. A final group of one byte (left
        // == 1) gives two characters plus "==", and a group of two gives three characters plus
        // "=".
        unsigned v = unsigned(in[i]) << 16;
        if (left > 1)
            v |= unsigned(in[i + 1]) << 8;
        if (left > 2)
            v |= in[i + 2];
        *out++ = kBase64Alphabet[(v >> 18) & 63];
        *out++ = kBase64Alphabet[(v >> 12) & 63];
        *out++ = left > 1 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        *out++ = left > 2 ? kBase64Alphabet[v & 63] : '=';
    }
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

} // namespace vl

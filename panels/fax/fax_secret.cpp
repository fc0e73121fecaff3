// TEMPORARY: stands in for the shared cipher until it is merged.
#include "fax_secret.h"

#include <cstdint>

namespace {
constexpr char kKey[4] = {'T', 'E', 'M', 'P'};
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte is XORed with key byte i % 4, so the four-byte key repeats along the input; applying
// it twice gives back the input, which is why DecodeStoredSecret reuses it.
std::string Xor(std::string_view in) {
    std::string out(in);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ kKey[i % 4]);
    return out;
}
// Shifts only ASCII letters, by 13 within their own case, so applying it twice restores the text;
// every other byte passes through unchanged.
std::string Rot13(std::string_view in) {
    std::string out(in);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>((c - 'a' + 13) % 26 + 'a');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>((c - 'A' + 13) % 26 + 'A');
    }
    return out;
}
}  // namespace

// Turns each group of up to three bytes into four alphabet characters and pads with '='. One
// trailing byte gives two characters plus "==", and two give three plus "=". For example, "Man"
// becomes "TWFu".
std::string Base64Encode(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kAlphabet[v & 63] : '=');
    }
    return out;
}

// Refuses empty text, lengths that are not a multiple of four, and any character outside the
// alphabet other than '='. Each '=' drops one output byte, and the first padded group ends
// decoding.
std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            const char* p = c == '=' ? nullptr : std::char_traits<char>::find(kAlphabet, 64, c);
            if (c == '=') ++pad;
            else if (!p) return std::nullopt;
            v = (v << 6) | (p ? static_cast<uint32_t>(p - kAlphabet) : 0);
        }
        out.push_back(static_cast<char>(v >> 16));
        if (pad < 2) out.push_back(static_cast<char>(v >> 8));
        if (pad < 1) out.push_back(static_cast<char>(v));
        if (pad) break;
    }
    return out;
}

std::optional<std::string> EncodeStoredSecret(std::string_view plain) { return Base64Encode(Xor(plain)); }

std::optional<std::string> DecodeStoredSecret(std::string_view stored) {
    auto bin = Base64Decode(stored);
    if (!bin) return std::nullopt;
    return Xor(*bin);
}

// ROT13 is undone before decoding, so only letters change back; digits, '+', '/' and '=' are left
// as they are.
std::optional<std::string> EwsDecode(std::string_view encoded) { return Base64Decode(Rot13(encoded)); }

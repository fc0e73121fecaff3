// Small text helpers shared by the phone book code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

// The C library's leading-number rule (spaces, sign, digits; anything after is ignored),
// saturating instead of overflowing.
int64_t LeadingNumber(std::string_view text);

inline bool IsAllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Shift-JIS bytes as UTF-8; empty when they do not decode.
std::optional<std::string> UTF8FromShiftJIS(std::string_view sjis);

// Number of characters of well-formed UTF-8 text.
size_t UTF8CharacterCount(std::string_view utf8);

} // namespace vl

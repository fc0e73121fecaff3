// Small text helpers shared by the phone book code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ticket/device_values.h"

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

// The fax number field's message for a number that is not diallable.
inline constexpr const char *kNotDiallableKey = "Warning_Fax_Number_Not_Diallable_ID";

// Shift-JIS bytes as UTF-8; empty when they do not decode.
std::optional<std::string> UTF8FromShiftJIS(std::string_view sjis);

// Number of characters of well-formed UTF-8 text.
size_t UTF8CharacterCount(std::string_view utf8);

// The longest start of UTF-8 text with at most `maxCharacters` characters in at most `maxBytes`
// bytes, never ending inside a character: a format's own cut, made where a person sees it.
std::string FirstUTF8Characters(std::string_view utf8, size_t maxCharacters, size_t maxBytes);
// A text a file cut to its field's width, without the start of a character the cut left at its
// end (a longer reading in an older book file): the cut then falls between characters.
std::string WithoutCutCharacter(std::string_view utf8);

} // namespace vl

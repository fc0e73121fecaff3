// What a value may hold to reach the device as itself. The filter writes
// values inside PJL quoted strings ("@PJL SET JOBATTR="@JOAU=value"") and
// recipient items as fields ("FAEN=number{20}{30}{5fcode}{}comment"): a quote
// would end the string early and put the rest on the PJL line as tokens of
// its own, a line end would start a command, a brace would open a field.
// The panels refuse such text where it is typed; the filter refuses a job
// that still holds one.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace vl {

// A byte below 0x20 or 0x7f.
constexpr bool IsControlByte(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}
constexpr bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsControlByte);
}

// A quote or a control character: the value would not stay inside its quotes.
constexpr bool BreaksOut(std::string_view value) {
    return HasControlCharacter(value) || value.find('"') != std::string_view::npos;
}

// As BreaksOut, and the recipient item's own delimiters: a field holding one
// would end itself or open another.
constexpr bool ItemBreaksOut(std::string_view field) {
    return BreaksOut(field) || field.find_first_of("{}") != std::string_view::npos;
}

// A fax number as the device dials it: the spaces, brackets, dashes and dots people group
// digits with removed, letters in upper case (as the number field shows them).
inline std::string DialledFaxNumber(std::string_view typed) {
    std::string dialled;
    for (char c : typed) {
        if (c == ' ' || c == '(' || c == ')' || c == '[' || c == ']' || c == '-' || c == '.')
            continue;
        dialled += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return dialled;
}

// A dialled fax number the device can dial: at least one digit, and no letter (the device
// dials digits, "*", "#" and the signs of its number field; letters are for IP fax addresses).
inline bool IsDiallableFaxNumber(std::string_view dialled) {
    bool digit = false;
    for (char c : dialled) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return false;
        digit = digit || (c >= '0' && c <= '9');
    }
    return digit;
}

} // namespace vl

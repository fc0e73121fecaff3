/*
 * Counts display widths and checks UTF-8 through one decoder that walks a string code point by
 * code point. The decoder reports each malformed byte as a single invalid U+FFFD, so all three
 * counters split bad input the same way. The other helpers stand alone: integer and slash-decimal
 * conversions on caller buffers, a whole-text POSIX regex test, zero padding, splitting and
 * prefixing resource names, leading-integer parsing, placeholder formatting, and bundle lookup
 * that falls back to the key.
 */
#include "panels/common/pde_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex.h>

#include "platform/bundle.h"

namespace {

// Calls f(codePoint, valid) for each character; a malformed byte is one
// U+FFFD, not valid.
template <class F> void ForEachCodePoint(std::string_view s, F f) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            f(char32_t(c), true);
            ++i;
            continue;
        }
        // The lead byte sets the sequence length, the bits taken from it and the smallest code
        // point that length may encode. C0, C1, F5..FF and stray continuation bytes leave extra at
        // 0, so they fail below.
        int extra = 0;
        char32_t cp = 0, least = 0;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, cp = c & 0x1F, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, cp = c & 0x0F, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, cp = c & 0x07, least = 0x10000;
        // The whole sequence must lie inside the string, so a lone E2 as the last byte fails here
        // without reading past the end.
        bool ok = extra > 0 && i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = cp << 6 | (cc & 0x3F);
        }
        // Rejecting values below least catches overlong forms: E0 80 80 decodes to 0 but needs at
        // least 0x800. Surrogates and values above U+10FFFF are not characters.
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            f(char32_t(0xFFFD), false);
            // Only the lead byte is consumed and the following bytes are decoded afresh, so E2 82
            // 41 yields U+FFFD, U+FFFD, 'A'.
            ++i;
            continue;
        }
        f(cp, true);
        i += size_t(extra) + 1;
    }
}

} // namespace

int GetStringLength(std::string_view utf8) {
    int n = 0;
    ForEachCodePoint(utf8, [&](char32_t cp, bool) {
        // U+FF61..U+FF9F is the half-width katakana block. A malformed byte arrives as U+FFFD, so
        // it is one character of width 2.
        n += cp <= 0x7F || (cp >= 0xFF61 && cp <= 0xFF9F) ? 1 : 2;
    });
    return n;
}

int GetUTF8StringLength(std::string_view utf8) {
    int n = 0;
    // Example: "aé€" counts 1 + 1 + 2 = 4, since é is U+00E9 and € is U+20AC; malformed bytes also
    // count 2.
    ForEachCodePoint(utf8, [&](char32_t cp, bool) { n += cp <= 0xFF ? 1 : 2; });
    return n;
}

bool vl::IsValidUTF8(std::string_view text) {
    bool valid = true;
    // The walk goes on after the first failure; once any byte was malformed the result stays
    // false.
    ForEachCodePoint(text, [&](char32_t, bool ok) { valid = valid && ok; });
    return valid;
}

char *itoa(int value, char *buffer, int size) {
    if (!buffer || size <= 0)
        return nullptr;
    // Digits are written backwards from just before the terminator. Example: value 407 and size 5
    // give ?,'4','0','7','\0' and answer buffer + 1.
    char *p = buffer + size - 1;
    *p = '\0';
    for (unsigned v = value > 0 ? unsigned(value) : 0; v && p > buffer; v /= 10)
        *--p = char('0' + v % 10);
    return p;
}

void numstrtochar(char *text, int size) {
    if (!text || size <= 0 || text[0] != '/')
        return;
    // strnlen keeps the scan within size bytes when no terminator lies inside the buffer.
    const size_t len = strnlen(text, size_t(size));
    size_t in = 0, out = 0;
    // Each number takes at least two input bytes ("/" and a digit or the
    // end), so the output never overtakes the input.
    while (in < len && text[in] == '/') {
        ++in;
        unsigned v = 0;
        while (in < len && text[in] >= '0' && text[in] <= '9') {
            // Clamping at 256 stops long digit runs from wrapping while still marking the value as
            // out of byte range. Example: "/65/300" gives 'A' and then 0.
            v = std::min(v * 10 + unsigned(text[in] - '0'), 256u);
            ++in;
        }
        while (in < len && text[in] != '/')
            ++in; // trailing garbage of a number is ignored, as atoi does
        text[out++] = char(v > 255 ? 0 : v);
    }
    // Clamping to size - 1 keeps the terminator inside the buffer whatever out reached.
    text[std::min(out, size_t(size) - 1)] = '\0';
}

int regexp(const char *pattern, const char *text) {
    if (!pattern)
        return -1;
    if (!text)
        return -2;
    // The pattern is compiled as given (wrapping it in "^(...)$" would
    // accept "a)(b" and renumber back-references). The match is the leftmost
    // longest one, so it spans the whole text exactly when the text matches.
    regex_t re;
    // REG_EXTENDED selects POSIX extended syntax; regfree is reached only after a successful
    // compile.
    if (regcomp(&re, pattern, REG_EXTENDED) != 0)
        return -1;
    regmatch_t match;
    // One match slot is enough, because only the span of the whole match is needed.
    const int rc = regexec(&re, text, 1, &match, 0);
    regfree(&re);
    if (rc == REG_NOMATCH)
        return -3;
    if (rc != 0)
        return -2;
    // Example: pattern "ab|abc" on "abc" matches 0..3 and answers 0; on "xabc" the match starts at
    // 1 and answers -3.
    return match.rm_so == 0 && size_t(match.rm_eo) == std::strlen(text) ? 0 : -3;
}

void addZeroForHead(const char *source, int length, char *buffer, int width) {
    if (!buffer || width <= 0)
        return;
    // The whole width is padded first, so a short or absent source still leaves width digits.
    std::memset(buffer, '0', size_t(width));
    if (!source || length <= 0)
        return;
    const int n = std::min(length, width);
    // Example: source "1234" gives "001234" at width 6 and "34" at width 2.
    std::memcpy(buffer + (width - n), source + (length - n), size_t(n));
}

std::string GetAppResourceName(const std::string &text, int part) {
    // Any part other than 0 behaves as part 1. substr(0, npos) answers the whole text when there
    // is no dash. Example: "Fax-Cover" splits into "Fax" and "Cover".
    const size_t dash = text.find('-');
    if (part == 0)
        return text.substr(0, dash);
    return dash == std::string::npos ? std::string() : text.substr(dash + 1);
}

std::string GetAppFullResourceName(const std::string &name, int mode, const std::string &prefixA,
                                   const std::string &prefixB) {
    switch (mode) {
    case 0:
        return prefixA + name;
    case 1:
        return prefixB + name;
    default:
        return {};
    }
}

std::optional<int32_t> vl::LeadingInt(std::string_view text) {
    const std::string copy(text);
    char *end = nullptr;
    // The copy supplies the terminator strtoll needs. strtoll saturates at the long long limits,
    // and the clamp then pins the value to the int32 range.
    const long long v = std::strtoll(copy.c_str(), &end, 10);
    if (end == copy.c_str())
        return std::nullopt;
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

namespace vl {

std::string FormatWith(const std::string &format, const std::vector<std::string> &args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' as the last character is copied literally.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        // 'l' is only a length marker, so %ld consumes one argument like %d.
        if (format[j] == 'l')
            ++j;
        if (j < format.size() && std::strchr("diu@", format[j]) && next < args.size()) {
            out += args[next++];
            i = j;
        } else {
            // An unknown conversion, or one past the last argument, is copied as written: the '%'
            // now, the letter on the next pass.
            out += format[i];
        }
    }
    // Example: ("Pages", {"3","4"}) gives "Pages (3, 4)". Arguments left over after some were used
    // are not appended.
    if (next == 0 && !args.empty()) {
        out += " (";
        for (size_t k = 0; k < args.size(); ++k)
            out += (k ? ", " : "") + args[k];
        out += ")";
    }
    return out;
}

std::string LocalizedOrKey(const Bundle *bundle, const std::string &key, const std::string &table) {
    // The key also serves as the fallback value passed to the bundle.
    return bundle ? bundle->localizedString(key, key, table) : key;
}

} // namespace vl

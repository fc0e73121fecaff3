/*
 * Number parsing and UTF-8 helpers for the phone book code. One reads a leading signed integer and
 * saturates instead of overflowing. One converts Shift-JIS through the platform's Mac Japanese
 * encoding. The others count UTF-8 characters or cut UTF-8 text on character boundaries by looking
 * at the top two bits of each byte.
 */
#include "panels/fax/phonebook/fax_text.h"

#include "panels/fax/phonebook/abif_file.h"
#include "platform/text_encoding.h"

#include <limits>

int64_t vl::LeadingNumber(std::string_view text) {
    size_t i = 0;
    // Skips a space and '\t' through '\r', the C library's whitespace set in the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Saturates before value * 10 + digit could pass the maximum. A negative text gets the
        // minimum, not -max.
        if (value > (kMax - digit) / 10)
            return negative ? std::numeric_limits<int64_t>::min() : kMax;
        value = value * 10 + digit;
    }
    // Text with no digits gives 0, and so does a bare sign. For example, "  -12abc" gives -12.
    return negative ? -value : value;
}

std::optional<std::string> vl::UTF8FromShiftJIS(std::string_view sjis) {
    return vl::ConvertToUTF8(std::string(sjis), vl::TextEncoding::macJapanese);
}

size_t vl::UTF8CharacterCount(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80)
            ++n;
    return n;
}

std::string vl::FirstUTF8Characters(std::string_view utf8, size_t maxCharacters, size_t maxBytes) {
    size_t at = 0, kept = 0;
    for (size_t count = 0; at < utf8.size() && count < maxCharacters; ++count) {
        size_t next = at + 1;
        // Moves next past the continuation bytes of the character that starts at at.
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xc0) == 0x80)
            ++next;
        // A character that would pass maxBytes ends the cut before it. For example, "aé" with at
        // most 2 characters and 2 bytes: 'a' ends at 1, 'é' would end at 3, so the result is "a".
        if (next > maxBytes)
            break;
        at = kept = next;
    }
    return std::string(utf8.substr(0, kept));
}

std::string vl::WithoutCutCharacter(std::string_view utf8) {
    size_t lead = utf8.size();
    // Walks back over up to four trailing continuation bytes to find the last lead byte.
    while (lead > 0 && utf8.size() - lead < 4 &&
           (static_cast<unsigned char>(utf8[lead - 1]) & 0xc0) == 0x80)
        --lead;
    // Text that is empty or made only of continuation bytes is returned unchanged.
    if (lead == 0)
        return std::string(utf8);
    unsigned char c = static_cast<unsigned char>(utf8[lead - 1]);
    // The length of the sequence that the lead byte announces: 0xF0 and up gives 4, 0xE0 gives 3,
    // 0xC0 gives 2, anything else 1.
    size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    // A complete last character keeps the whole text, and a cut one is dropped from its lead byte.
    // For example, "a\xE3\x81" has lead byte 0xE3 at 1, and 1 + 3 > 3, so only "a" is kept.
    return std::string(utf8.substr(0, lead - 1 + length <= utf8.size() ? utf8.size() : lead - 1));
}

// Text encodings the panels meet: a PPD's LanguageEncoding, Shift-JIS width
// and character checks, and UTF-16 code units. Conversions go through iconv
// and are whole or nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

enum class TextEncoding {
    macRoman,
    isoLatin1,
    windowsLatin1,
    macJapanese, // Shift-JIS (the Windows code page 932 variant)
    utf8,
};
const char *TextEncodingName(TextEncoding encoding); // the iconv name

// nullopt when any byte or character cannot be converted.
std::optional<std::string> ConvertToUTF8(const std::string &bytes, TextEncoding from);
std::optional<std::string> ConvertFromUTF8(const std::string &utf8, TextEncoding to);

// Each character's Shift-JIS code (the macJapanese table): a one-byte character
// as its byte (half-width katakana 0xA1-0xDF), a two-byte one as lead byte * 256
// + trail byte. nullopt on malformed UTF-8 or a character Shift-JIS cannot hold.
std::optional<std::vector<uint32_t>> ShiftJISCodes(std::string_view utf8);

// UTF-8 <-> UTF-16 code units; nullopt on malformed input.
std::optional<std::u16string> UTF8ToUTF16(const std::string &utf8);
std::optional<std::string> UTF16ToUTF8(const std::u16string &utf16);

} // namespace vl

// Text encodings the panels meet: a PPD's LanguageEncoding, Shift-JIS width
// and character checks, and UTF-16 code units. Conversions go through iconv
// and are whole or nothing.
#pragma once

#include <optional>
#include <string>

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

// UTF-8 <-> UTF-16 code units; nullopt on malformed input.
std::optional<std::u16string> UTF8ToUTF16(const std::string &utf8);
std::optional<std::string> UTF16ToUTF8(const std::u16string &utf16);

} // namespace vl

/*
 * Converts text between a few legacy encodings and UTF-8 or UTF-16 through iconv, with each
 * conversion all or nothing. TextEncodingName turns the enum into an iconv charset name. Iconv is
 * the shared helper: it converts a whole string and returns nullopt on any failure. ShiftJISCodes
 * instead converts one character at a time so it can report each character's code. The UTF-16
 * functions go through UTF-16LE bytes and pack or unpack code units by hand. Each call opens and
 * closes its own converter, so calls share no state.
 */
#include "platform/text_encoding.h"

#include <cerrno>
#include <iconv.h>

namespace vl {

const char *TextEncodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::macRoman:
        return "MACINTOSH";
    case TextEncoding::isoLatin1:
        return "ISO-8859-1";
    case TextEncoding::windowsLatin1:
        return "CP1252";
    case TextEncoding::macJapanese:
        return "CP932";
    case TextEncoding::utf8:
        return "UTF-8";
    }
    // An enum value outside the listed cases falls back to UTF-8 instead of returning null.
    return "UTF-8";
}

namespace {

// Output is gathered through a 1024-byte buffer; E2BIG only means the buffer filled, so its
// contents are kept and the call repeats. Any other errno, such as EILSEQ for an invalid sequence
// or EINVAL for one cut off at the end, fails the whole conversion.
std::optional<std::string> Iconv(const std::string &in, const char *from, const char *to) {
    iconv_t cd = iconv_open(to, from);
    // An unsupported pair of charset names yields nullopt before any conversion.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    char buf[1024];
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    bool ok = true;
    // One pass for the text, one to flush any shift state.
    for (bool flushing = false;; flushing = true) {
        for (;;) {
            char *dst = buf;
            size_t room = sizeof buf;
            size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &room)
                                : iconv(cd, &src, &left, &dst, &room);
            // Bytes are appended before r is checked, because a call that stopped with E2BIG has
            // already written a full buffer that would otherwise be lost.
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r != static_cast<size_t>(-1))
                break;
            if (errno != E2BIG) {
                ok = false;
                break;
            }
        }
        if (!ok || flushing)
            break;
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> ConvertToUTF8(const std::string &bytes, TextEncoding from) {
    if (from == TextEncoding::utf8)
        return Iconv(bytes, "UTF-8", "UTF-8"); // validates
    return Iconv(bytes, TextEncodingName(from), "UTF-8");
}

std::optional<std::string> ConvertFromUTF8(const std::string &utf8, TextEncoding to) {
    return Iconv(utf8, "UTF-8", TextEncodingName(to));
}

std::optional<std::vector<uint32_t>> ShiftJISCodes(std::string_view utf8) {
    const auto kClosed = reinterpret_cast<iconv_t>(-1);
    std::vector<uint32_t> codes;
    // The converter is opened only when a non-ASCII byte appears, so pure ASCII input never calls
    // iconv.
    iconv_t cd = kClosed; // opened at the first character beyond ASCII
    bool ok = true;
    for (size_t i = 0; ok && i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            codes.push_back(lead); // ASCII is its own Shift-JIS byte
            ++i;
            continue;
        }
        // The sequence length comes from the lead byte: 0xE3 gives 3 and 0xC3 gives 2. A stray
        // continuation byte (0x80 to 0xBF) gives 0, which fails the check below.
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (cd == kClosed)
            cd = iconv_open(TextEncodingName(TextEncoding::macJapanese), "UTF-8");
        // One character at a time: the table is stateless, so each comes out whole or not.
        char *src = const_cast<char *>(utf8.data() + i);
        size_t left = length;
        char out[4];
        char *dst = out;
        size_t room = sizeof out;
        // A character is accepted only if its whole sequence lies inside the input, the converter
        // opened, every input byte was consumed, and one or two bytes came out. Two output bytes
        // 0x88 0x9F become the code 0x889F.
        ok = length != 0 && i + length <= utf8.size() && cd != kClosed &&
             iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1) && left == 0 &&
             (dst - out == 1 || dst - out == 2);
        if (ok)
            codes.push_back(dst - out == 1 ? static_cast<unsigned char>(out[0])
                                           : static_cast<unsigned char>(out[0]) << 8 |
                                                 static_cast<unsigned char>(out[1]));
        // i advances even after a failure, but the loop condition checks ok first, so the loop
        // stops there.
        i += length;
    }
    if (cd != kClosed)
        iconv_close(cd);
    // The converter is closed before this check, so it is released on both success and failure.
    if (!ok)
        return std::nullopt;
    return codes;
}

std::optional<std::u16string> UTF8ToUTF16(const std::string &utf8) {
    auto bytes = Iconv(utf8, "UTF-8", "UTF-16LE");
    if (!bytes)
        return std::nullopt;
    // Bytes are paired little-endian: byte 2i is the low half and byte 2i+1 the high half, so 0x41
    // 0x00 becomes u'A'.
    std::u16string out(bytes->size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>((*bytes)[2 * i]) |
                                       static_cast<unsigned char>((*bytes)[2 * i + 1]) << 8);
    return out;
}

std::optional<std::string> UTF16ToUTF8(const std::u16string &utf16) {
    std::string bytes;
    // Each code unit is written low byte first to match UTF-16LE. Whether surrogates are well
    // formed is left to iconv.
    bytes.reserve(utf16.size() * 2);
    for (char16_t u : utf16) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return Iconv(bytes, "UTF-16LE", "UTF-8");
}

} // namespace vl

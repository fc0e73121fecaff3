// Text helpers of the panels: width counts, the slash-decimal escape, regular
// expressions, zero padding and resource names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Width count of a UTF-8 text: 1 for a character that is one byte in
// Shift-JIS (ASCII, half-width katakana), 2 for any other (also for what
// Shift-JIS cannot hold). A malformed byte counts as one character.
int GetStringLength(std::string_view utf8);
// Width count for UTF-8 bytes: 1 up to U+00FF, 2 above.
int GetUTF8StringLength(std::string_view utf8);

namespace vl {

bool IsValidUTF8(std::string_view text);

class Bundle;

// Replaces %d, %i, %ld, %u and %@ in order by the arguments ("%%" is a
// percent sign); a format without any gets the arguments appended in
// parentheses, so no value is lost.
std::string FormatWith(const std::string &format, const std::vector<std::string> &args);

// The key's text in the bundle's table (empty table: the default one); the
// key itself without bundle or entry.
std::string LocalizedOrKey(const Bundle *bundle, const std::string &key,
                           const std::string &table = {});

// The leading decimal number of a text as atoi reads it (white space, sign,
// digits), clamped to int32 instead of overflowing; nullopt without digits.
std::optional<int32_t> LeadingInt(std::string_view text);

} // namespace vl

// Writes value in decimal right-aligned so that its terminator is the last
// byte of the buffer, and answers the first digit (0 and negative values give
// the empty text). Digits that do not fit are dropped from the left: a buffer
// of size 3 holds two digits. nullptr without buffer or size.
char *itoa(int value, char *buffer, int size);

// Undoes the slash-decimal escape in place: a text beginning with '/' becomes
// the bytes of its '/'-separated decimal numbers, zero-terminated; a number
// above 255 gives the byte 0 (which ends the text). Other texts are left as
// they are. At most size bytes are read or written.
void numstrtochar(char *text, int size);

// Matches the whole text against an extended regular expression (the
// leftmost longest match must cover it): 0 on a match, -3 no match, -2
// another matching error (or no text), -1 the pattern does not compile (or
// no pattern).
int regexp(const char *pattern, const char *text);

// Fills buffer[0..width) with '0' and copies source[0..length) right-aligned
// into it; a longer source keeps its last width bytes. No terminator is
// written: the caller gives a cleared buffer of width + 1 bytes.
void addZeroForHead(const char *source, int length, char *buffer, int width);

// "A-B": part 0 answers A (up to the first '-'), part 1 answers B. A text
// without '-' answers itself for part 0 and the empty text for part 1.
std::string GetAppResourceName(const std::string &text, int part);
// Mode 0: prefixA + name, mode 1: prefixB + name, other modes: empty.
std::string GetAppFullResourceName(const std::string &name, int mode, const std::string &prefixA,
                                   const std::string &prefixB);

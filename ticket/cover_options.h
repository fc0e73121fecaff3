// The cover page's job options: plain CUPS options (so `lp -o` can give
// them), read by job_filter to draw the first page and never written to the
// device header. Every front end checks its texts with CheckCoverText, the
// filter again before the job starts.
#pragma once

#include <cstddef>
#include <string_view>

namespace vl::cover {

inline constexpr char kCoverPage[] = "VLCoverPage"; // "true" draws the cover
inline constexpr char kSubject[] = "VLCoverSubject";
inline constexpr char kMessage[] = "VLCoverMessage";
// Shown for a single recipient; the fax panel writes it for one from the
// phone book (with a company), front ends take it out when there is no cover.
inline constexpr char kToCompany[] = "VLCoverToCompany";
inline constexpr char kFromName[] = "VLCoverFromName";
inline constexpr char kFromCompany[] = "VLCoverFromCompany";
inline constexpr char kFromFax[] = "VLCoverFromFax";
inline constexpr char kFromPhone[] = "VLCoverFromPhone";
inline constexpr char kFromEmail[] = "VLCoverFromEmail";

struct TextRule {
    const char *option;
    std::size_t maxCharacters;
    bool lineBreaks; // line breaks kept
};
// clang-format off
inline constexpr TextRule kTextRules[] = {
    // option      most characters  line breaks
    {kSubject,     128,             false},
    {kMessage,     2048,            true},
    {kToCompany,   128,             false},
    {kFromName,    128,             false},
    {kFromCompany, 128,             false},
    {kFromFax,     64,              false},
    {kFromPhone,   64,              false},
    {kFromEmail,   128,             false},
};
// clang-format on

// The rule of one of the options above.
constexpr const TextRule &RuleOf(std::string_view option) {
    for (const TextRule &rule : kTextRules)
        if (option == rule.option)
            return rule;
    return kTextRules[0];
}

// CUPS booleans: true, yes, on (any case).
inline bool IsOn(const char *value) {
    if (!value)
        return false;
    std::string_view v(value);
    auto is = [&v](std::string_view word) {
        if (v.size() != word.size())
            return false;
        for (std::size_t i = 0; i < v.size(); ++i)
            if ((v[i] | 0x20) != word[i])
                return false;
        return true;
    };
    return is("true") || is("yes") || is("on");
}

enum class TextProblem { None, NotUtf8, ControlCharacter, TooLong };

// Well-formed UTF-8, no control character (a line feed, and a carriage
// return before one, where the rule keeps line breaks), at most the rule's
// characters.
inline TextProblem CheckCoverText(std::string_view text, const TextRule &rule) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const bool lineEnd =
                c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
            if ((c < 0x20 || c == 0x7f) && !(rule.lineBreaks && lineEnd))
                return TextProblem::ControlCharacter;
            if (c == '\r')
                --characters; // CR LF is one line break
            ++i;
            continue;
        }
        const std::size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        if (n == 0 || i + n > text.size())
            return TextProblem::NotUtf8;
        unsigned code = c & (0x7f >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xc0) != 0x80)
                return TextProblem::NotUtf8;
            code = code << 6 | (t & 0x3f);
        }
        if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10ffff)) ||
            (code >= 0xd800 && code <= 0xdfff))
            return TextProblem::NotUtf8;
        if (code >= 0x80 && code < 0xa0) // C1 controls
            return TextProblem::ControlCharacter;
        i += n;
    }
    return characters > rule.maxCharacters ? TextProblem::TooLong : TextProblem::None;
}

} // namespace vl::cover

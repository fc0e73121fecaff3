// The person's language, and the texts of the programs (vlfax, vlphonebook,
// the Qt front end) in it.
//
// The language is chosen as desktop programs choose it: $LANGUAGE (a colon
// list), else $LC_ALL, else $LC_MESSAGES, else $LANG; "C" and "POSIX" mean
// English. Bundles take their <lang>.lproj tables in that order (bundle.h).
//
// A program's text is written in English in the code and marked with Tr():
//     err << Tr("%1 is not a fax queue of this driver", {queue});
// Its translations are tables keyed by that English text,
// resources/messages/<lang>.lproj/Localizable.strings, built into the
// library. A text without a translation stays English. Placeholders are %1
// to %9, so a translation may put them in any order.
#pragma once

#include <string>
#include <vector>

namespace vl {

// The person's languages, most wanted first, each followed by its bare
// language ("ja_JP.UTF-8" gives "ja_JP", "ja"); empty for English.
std::vector<std::string> PersonLanguages();

// The text in the person's language (english itself when untranslated),
// with %1 ... %9 replaced by args.
std::string Tr(const std::string &english, const std::vector<std::string> &args = {});

// Marks a text kept in a constant or table, translated where it is used
// (Tr(kUsage)); the check of the tables finds it as it finds Tr("...").
constexpr const char *TrLater(const char *english) {
    return english;
}

// The translations built in for a language ("ja"); empty when none.
const std::string &MessageTableText(const std::string &language);

} // namespace vl

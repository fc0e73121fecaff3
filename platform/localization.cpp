// The person's language and the programs' translations.
#include "platform/localization.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/bundle.h"

namespace vl {

// Generated from resources/messages/<lang>.lproj/Localizable.strings.
extern const std::map<std::string, std::string> kBuiltInMessageTables;

namespace {

std::vector<std::string> Split(const std::string &text, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(by, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The parsed table of a language; nullptr when none is built in.
const std::map<std::string, std::string> *Table(const std::string &language) {
    // Parsed tables are cached per language under the mutex. std::map nodes never move, so the
    // returned pointer stays valid. A table that fails to parse is not cached and is parsed again
    // on the next call.
    static std::mutex lock;
    static std::map<std::string, std::map<std::string, std::string>> parsed;
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = parsed.find(language); it != parsed.end())
        return &it->second;
    const std::string &text = MessageTableText(language);
    if (text.empty())
        return nullptr;
    auto table = ParseStringsTable(text);
    return table ? &(parsed[language] = std::move(*table)) : nullptr;
}

} // namespace

std::vector<std::string> PersonLanguages() {
    std::string chosen;
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char *value = getenv(name); value && *value) {
            chosen = value;
            break;
        }
    std::vector<std::string> languages;
    for (const std::string &entry : Split(chosen, ':')) {
        // "ja_JP.UTF-8@mod" is ja_JP; the language alone comes after it.
        std::string name = entry.substr(0, entry.find_first_of(".@"));
        // Empty entries, C and POSIX add nothing, so those settings give an empty list, which
        // means English.
        if (name.empty() || name == "C" || name == "POSIX")
            continue;
        // "ja_JP" adds ja_JP, then ja. For "ja", both candidates are the same, so the duplicate is
        // skipped.
        for (const std::string &candidate : {name, name.substr(0, name.find_first_of("_-"))})
            if (std::find(languages.begin(), languages.end(), candidate) == languages.end())
                languages.push_back(candidate);
    }
    return languages;
}

const std::string &MessageTableText(const std::string &language) {
    static const std::string none;
    auto it = kBuiltInMessageTables.find(language);
    return it == kBuiltInMessageTables.end() ? none : it->second;
}

std::string Tr(const std::string &english, const std::vector<std::string> &args) {
    std::string text = english;
    for (const std::string &language : PersonLanguages()) {
        // Languages listed before en are still searched; reaching en keeps the English text.
        if (language == "en")
            break;
        const auto *table = Table(language);
        if (!table)
            continue;
        if (auto it = table->find(english); it != table->end()) {
            text = it->second;
            break;
        }
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // n is the argument index, so "%1" gives 0. A '%' at the end, a following '0' or a
        // non-digit gives a huge or out-of-range n, as does a number beyond args, and then the '%'
        // is copied as it is.
        size_t n = i + 1 < text.size() ? size_t(text[i + 1] - '1') : args.size();
        if (text[i] == '%' && n < 9 && n < args.size()) {
            out += args[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace vl

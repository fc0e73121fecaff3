/*
 * Opens PPD files through libcups and, for each open file, rereads its translation lines from the
 * file itself, so texts can be looked up in the person's languages. The table is keyed by the
 * ppd_file_t pointer: OpenPPDFile fills the entry and the closer erases it before ppdClose, so a
 * later file given the same address starts with its own lines. BasicPDECallback marks a choice
 * only after finding both the option and the choice.
 */
#include "platform/pde.h"

#include <fstream>
#include <map>
#include <mutex>

#include "platform/localization.h"

namespace vl {

namespace {

// "ll.NAME SPEC" -> text of the translation lines of each open PPD. libcups
// keeps only the lines of the language it took from the locale, once per
// process; the person's language is ours to choose (localization.h).
std::mutex translationsLock;
std::map<const ppd_file_t *, std::map<std::string, std::string>> translations;

std::map<std::string, std::string> ReadTranslations(const std::string &path) {
    std::map<std::string, std::string> found;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // *ll.Translation KEYWORD/text: ""   or   *ll.KEYWORD CHOICE/text: ""
        size_t dot = line.find('.'), space = line.find(' '), slash = line.find('/');
        if (line.empty() || line[0] != '*' || dot == line.npos || space == line.npos ||
            slash == line.npos || !(dot < space && space < slash))
            continue;
        size_t colon = line.find(':', slash);
        if (colon == line.npos)
            continue;
        // The text stops at the first ':' after the slash, so a text that itself contains ':' is
        // cut there; a repeated key keeps the last line.
        found[line.substr(1, slash - 1)] = line.substr(slash + 1, colon - slash - 1);
    }
    return found;
}

} // namespace

PPDFilePtr OpenPPDFile(const std::string &path) {
    PPDFilePtr ppd(ppdOpenFile(path.c_str()));
    if (ppd) {
        ppdMarkDefaults(ppd.get());
        std::lock_guard<std::mutex> hold(translationsLock);
        translations[ppd.get()] = ReadTranslations(path);
    }
    return ppd;
}

void PPDFileCloser::operator()(ppd_file_t *ppd) const {
    {
        std::lock_guard<std::mutex> hold(translationsLock);
        translations.erase(ppd);
    }
    ppdClose(ppd);
}

std::optional<std::string> PPDTranslation(const ppd_file_t *ppd, const std::string &keyword,
                                          const std::string &choice) {
    std::lock_guard<std::mutex> hold(translationsLock);
    auto table = translations.find(ppd);
    if (table == translations.end())
        return std::nullopt;
    // Languages in the person's order; an empty translation falls through to the next language
    // instead of being returned.
    for (const std::string &language : PersonLanguages()) {
        std::string name = choice.empty() ? language + ".Translation " + keyword
                                          : language + "." + keyword + " " + choice;
        if (auto it = table->second.find(name); it != table->second.end() && !it->second.empty())
            return it->second;
    }
    return std::nullopt;
}

bool BasicPDECallback::willChangePPDOptionKeyValue(const std::string &option,
                                                   const std::string &choice) {
    if (!ppd_)
        return false;
    ppd_option_t *o = ppdFindOption(ppd_, option.c_str());
    // An unknown option or choice is refused without marking anything.
    if (!o || !ppdFindChoice(o, choice.c_str()))
        return false;
    ppdMarkOption(ppd_, option.c_str(), choice.c_str());
    return true;
}

} // namespace vl

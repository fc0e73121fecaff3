/*
 * Serves translated printf formats from a per-language .strings table held in a map.
 * SetMessageLanguage must run first: it empties the map, then loads the first table found, for the
 * full language and then for its base language. LocalizedFormat returns the translation only when
 * its conversion list matches the original's; otherwise it returns the format it was given.
 */
#include "filter/messages.h"

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "filter/settings.h"

namespace {

// Keys are the original formats and values are their translations. While the table is empty, every
// lookup returns its input.
std::map<std::string, std::string> gTable;

// Reads one quoted .strings text starting at text[pos] == '"'.
bool ReadQuoted(const std::string &text, size_t &pos, std::string &out) {
    out.clear();
    for (pos++; pos < text.size(); pos++) {
        char c = text[pos];
        if (c == '"') {
            pos++;
            return true;
        }
        // "\n" and "\t" are decoded, and any other escaped character stands for itself, so "\""
        // gives a quote. A backslash that ends the text is kept as it is.
        if (c == '\\' && pos + 1 < text.size()) {
            c = text[++pos];
            c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        out += c;
    }
    // Reached when no closing quote follows; LoadTable then stops reading.
    return false;
}

void LoadTable(const std::string &path) {
    std::ifstream file(path);
    std::stringstream buffer;
    buffer << file.rdbuf();
    std::string text = buffer.str();
    // Entries are `"key" = "value";`; comments and other text are passed over.
    for (size_t pos = 0; (pos = text.find('"', pos)) != std::string::npos;) {
        std::string key, value;
        if (!ReadQuoted(text, pos, key))
            break;
        size_t eq = text.find_first_not_of(" \t\r\n", pos);
        if (eq == std::string::npos || text[eq] != '=')
            continue;
        pos = text.find('"', eq);
        if (pos == std::string::npos || !ReadQuoted(text, pos, value))
            break;
        gTable[key] = value;
    }
}

// The conversions of a printf format, without flags and widths: "%5.1f %s" is {"f", "s"}.
std::vector<std::string> Conversions(const std::string &format) {
    // Example: "%-5.2ld %%" gives {"ld"}. The flags "-5.2" are skipped and "l" is kept as the
    // length modifier. "%%" adds nothing, because the loop steps over its second percent sign.
    std::vector<std::string> list;
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] != '%')
            continue;
        std::string lengthModifier;
        for (i++; i < format.size() &&
                  std::string("-+ #0123456789.").find(format[i]) != std::string::npos;
             i++)
            ;
        for (; i < format.size() && std::string("*hlLqjzt").find(format[i]) != std::string::npos;
             i++)
            lengthModifier += format[i];
        if (i < format.size() && format[i] != '%')
            list.push_back(lengthModifier + format[i]);
    }
    return list;
}

} // namespace

void vl::SetMessageLanguage(const std::string &language) {
    gTable.clear();
    // "ja_JP.UTF-8" becomes "ja_JP", and the loop below then tries "ja_JP" and "ja" in that order.
    std::string name = language.substr(0, language.find_first_of(".@"));
    if (name.empty())
        return;
    const std::string &folder = GetFilterSettings().messageFolder;
    for (const std::string &candidate : {name, name.substr(0, name.find_first_of("_-"))}) {
        std::string path = folder + "/" + candidate + ".lproj/Localizable.strings";
        if (std::ifstream(path)) {
            LoadTable(path);
            return;
        }
    }
}

const char *vl::LocalizedFormat(const char *format) {
    auto found = gTable.find(format);
    // Example: a translation "%s pages" for "%d pages" has {"s"} against {"d"}, so the original
    // format is used.
    if (found == gTable.end() || Conversions(found->second) != Conversions(format))
        return format;
    return found->second.c_str();
}

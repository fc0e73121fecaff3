// Bundles: Info.plist, resources and string tables.
#include "platform/bundle.h"

#include <algorithm>
#include <cstdlib>

#include "platform/folders.h"
#include "platform/localization.h"

namespace vl {

namespace {

// Maps each identifier to the open Bundles carrying it, oldest first. Open appends and the
// destructor removes, so the lists hold only live bundles.
std::map<std::string, std::vector<Bundle *>> &Registry() {
    static std::map<std::string, std::vector<Bundle *>> registry;
    return registry;
}

// Picks 1 to 4 UTF-8 bytes by the code point's range. For example, 0xE9 is below 0x800, so it
// becomes 0xC3 (0xC0 | 0xE9 >> 6) then 0xA9 (0x80 | 0xE9 & 0x3F).
void AppendUTF8(std::string &out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// String tables are often saved as UTF-16 with a byte-order mark.
std::string ToUTF8(const std::string &bytes) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // A UTF-8 byte-order mark is only stripped. Text with no mark at all is returned unchanged and
    // taken as UTF-8.
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return bytes.substr(3);
    if (bytes.size() < 2 || !((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF)))
        return bytes;
    // FF FE marks little-endian UTF-16 and FE FF marks big-endian; the mark itself is skipped by
    // starting at byte 2.
    bool little = b(0) == 0xFF;
    std::string out;
    // Reads 16-bit units while a full pair of bytes remains, so a lone trailing byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned u = little ? (b(i) | b(i + 1) << 8) : (b(i) << 8 | b(i + 1));
        // A high surrogate followed by a low one forms one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate without a following low
        // one is passed on by itself.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            unsigned lo = little ? (b(i + 2) | b(i + 3) << 8) : (b(i + 2) << 8 | b(i + 3));
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        AppendUTF8(out, u);
    }
    return out;
}

// A single-pass parser over text that it only references, so the string must outlive it. pos_ is
// the one cursor shared by all the helpers.
class StringsParser {
  public:
    explicit StringsParser(const std::string &text) : s_(text) {}

    // Reads entries until the input runs out, and gives up on the first error. A repeated key
    // keeps its last value, and text holding only space or comments yields an empty table.
    std::optional<std::map<std::string, std::string>> parse() {
        std::map<std::string, std::string> table;
        for (;;) {
            if (!skipSpace())
                return std::nullopt;
            if (pos_ >= s_.size())
                return table;
            std::string key, value;
            if (!token(key) || !skipSpace())
                return std::nullopt;
            if (peek() == ';') { // "key"; stands for "key" = "key";
                ++pos_;
                table[key] = key;
                continue;
            }
            if (peek() != '=')
                return std::nullopt;
            ++pos_;
            if (!skipSpace() || !token(value) || !skipSpace() || peek() != ';')
                return std::nullopt;
            ++pos_;
            table[key] = value;
        }
    }

  private:
    // Returns '\0' past the end so that callers can compare without checking bounds first.
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

    // Skips white space and comments; false on an unterminated comment.
    bool skipSpace() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (s_.compare(pos_, 2, "/*") == 0) {
                size_t end = s_.find("*/", pos_ + 2);
                if (end == std::string::npos)
                    return false;
                pos_ = end + 2;
            } else if (s_.compare(pos_, 2, "//") == 0) {
                size_t end = s_.find('\n', pos_);
                pos_ = end == std::string::npos ? s_.size() : end + 1;
            } else {
                break;
            }
        }
        return true;
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Needs exactly four hex digits and moves pos_ only on success. For example, "00e9" gives
    // 0xE9.
    bool readU(unsigned &u) {
        if (pos_ + 4 > s_.size())
            return false;
        u = 0;
        for (int i = 0; i < 4; ++i) {
            int h = Hex(s_[pos_ + i]);
            if (h < 0)
                return false;
            u = u << 4 | static_cast<unsigned>(h);
        }
        pos_ += 4;
        return true;
    }

    // A quoted string, or a bare word of letters, digits and _.-
    bool token(std::string &out) {
        if (peek() != '"') {
            size_t start = pos_;
            // An empty bare word fails, so a stray character such as '=' where a key belongs makes
            // the whole parse fail.
            while (pos_ < s_.size() && (isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                        s_[pos_] == '_' || s_[pos_] == '.' || s_[pos_] == '-'))
                ++pos_;
            out = s_.substr(start, pos_ - start);
            return !out.empty();
        }
        ++pos_;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves no escape to read, so the token fails.
            if (pos_ >= s_.size())
                return false;
            char e = s_[pos_++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'U':
            case 'u': {
                unsigned u;
                if (!readU(u))
                    return false;
                // Only an uppercase \U is tried as the low half of a pair. If it is not a low
                // surrogate, pos_ goes back so the following escape is read on its own.
                if (u >= 0xD800 && u < 0xDC00 && s_.compare(pos_, 2, "\\U") == 0) {
                    size_t save = pos_;
                    pos_ += 2;
                    unsigned lo;
                    if (readU(lo) && lo >= 0xDC00 && lo < 0xE000)
                        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    else
                        pos_ = save;
                }
                AppendUTF8(out, u);
                break;
            }
            default:
                out += e;
                break; // \" \\ and anything else stand for themselves
            }
        }
        // Running off the end means the closing quote was missing.
        if (pos_ >= s_.size())
            return false;
        ++pos_; // closing quote
        return true;
    }

    // A reference, not a copy; ParseStringsTable keeps the converted text alive for the whole
    // parse.
    const std::string &s_;
    size_t pos_ = 0;
};

} // namespace

std::optional<std::map<std::string, std::string>> ParseStringsTable(const std::string &text) {
    // The converted text must stay in this local, because the parser only references it.
    std::string utf8 = ToUTF8(text);
    return StringsParser(utf8).parse();
}

// Trailing slashes are trimmed from the stored path but a lone "/" is kept. A bundle is registered
// only when its identifier is non-empty.
std::unique_ptr<Bundle> Bundle::Open(const std::string &folder) {
    if (!FolderExists(folder))
        return nullptr;
    auto info = ReadPlistFile(JoinPath(folder, "Info.plist"));
    if (!info || !info->isDict())
        return nullptr;
    std::unique_ptr<Bundle> b(new Bundle());
    b->path_ = folder;
    while (b->path_.size() > 1 && b->path_.back() == '/')
        b->path_.pop_back();
    b->info_ = std::move(*info);
    std::string id = b->identifier();
    if (!id.empty())
        Registry()[id].push_back(b.get());
    return b;
}

Bundle *Bundle::BundleWithIdentifier(const std::string &identifier) {
    auto it = Registry().find(identifier);
    // When several live bundles share the identifier, the most recently opened one wins.
    return it == Registry().end() || it->second.empty() ? nullptr : it->second.back();
}

Bundle::~Bundle() {
    // Relies on identifier() giving the same value it gave in Open. info_ is assigned only there,
    // so the lookup finds the list this bundle was added to.
    auto it = Registry().find(identifier());
    if (it != Registry().end()) {
        std::erase(it->second, this);
        if (it->second.empty())
            Registry().erase(it);
    }
}

std::string Bundle::resourcesPath() const {
    return JoinPath(path_, "Resources");
}

std::optional<std::string> Bundle::infoString(const std::string &key) const {
    return info_.stringFor(key);
}

std::string Bundle::identifier() const {
    return infoString("CFBundleIdentifier").value_or("");
}
std::string Bundle::shortVersion() const {
    return infoString("CFBundleShortVersionString").value_or("");
}
std::string Bundle::helpBookName() const {
    return infoString("CFBundleHelpBookName").value_or("");
}

std::string Bundle::executablePath() const {
    auto exe = infoString("CFBundleExecutable");
    return exe && !exe->empty() ? JoinPath(path_, *exe) : std::string();
}

std::vector<std::string> Bundle::PreferredLanguages() {
    // The fallbacks are appended only when absent, so a language the person already lists keeps
    // its earlier place.
    std::vector<std::string> langs = PersonLanguages();
    for (const char *l : {"en", "English", "Base"})
        if (std::find(langs.begin(), langs.end(), l) == langs.end())
            langs.emplace_back(l);
    return langs;
}

std::optional<std::string> Bundle::pathForResource(const std::string &name, const std::string &type,
                                                   const std::string &folder) const {
    // Rejects an empty name, any ".." in the name and any '/' in the type, so a lookup cannot
    // climb out of Resources.
    if (name.empty() || name.find("..") != std::string::npos || type.find('/') != std::string::npos)
        return std::nullopt;
    std::string file = type.empty() ? name : name + "." + type;
    // The unlocalized folder comes first, then one .lproj per preferred language. For name "Main",
    // type "nib" and language "en", Resources/Main.nib is tried before
    // Resources/en.lproj/Main.nib.
    std::vector<std::string> places{resourcesPath()};
    for (const std::string &lang : PreferredLanguages())
        places.push_back(JoinPath(resourcesPath(), lang + ".lproj"));
    for (const std::string &place : places) {
        std::string p = JoinPath(folder.empty() ? place : JoinPath(place, folder), file);
        // A folder that happens to carry the file name is skipped.
        if (FileExists(p) && !FolderExists(p))
            return p;
    }
    return std::nullopt;
}

const std::map<std::string, std::string> *Bundle::table(const std::string &name) const {
    // A merged table is cached per name. A table that could not be found is not cached, so later
    // calls read the files again.
    auto it = tables_.find(name);
    if (it != tables_.end())
        return &it->second;
    // Later languages only fill keys the earlier ones lack.
    std::map<std::string, std::string> merged;
    bool any = false;
    std::vector<std::string> files;
    for (const std::string &lang : PreferredLanguages())
        files.push_back(JoinPath(JoinPath(resourcesPath(), lang + ".lproj"), name + ".strings"));
    // The unlocalized table comes last, so it only supplies keys that no language file has.
    files.push_back(JoinPath(resourcesPath(), name + ".strings"));
    for (const std::string &f : files) {
        auto bytes = ReadWholeFile(f);
        if (!bytes)
            continue;
        auto parsed = ParseStringsTable(*bytes);
        // A file that fails to parse is skipped and does not stop the other files from being
        // merged.
        if (!parsed)
            continue;
        any = true;
        // insert never replaces an existing key, so the earliest file in the list wins each key.
        merged.insert(parsed->begin(), parsed->end());
    }
    if (!any)
        return nullptr;
    // Caches the result and returns a pointer into tables_. std::map nodes stay put, so the
    // pointer remains valid while the bundle lives.
    return &(tables_[name] = std::move(merged));
}

std::string Bundle::localizedString(const std::string &key, const std::string &fallback,
                                    const std::string &tableName) const {
    const auto *t = table(tableName.empty() ? "Localizable" : tableName);
    if (!t)
        return fallback;
    auto it = t->find(key);
    return it == t->end() ? fallback : it->second;
}

} // namespace vl

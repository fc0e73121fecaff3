// The person's language, and the translations: the programs' catalogue and
// the plug-ins' tables hold every text the English ones do, with the same
// values put in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "platform/bundle.h"
#include "platform/localization.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using vl::test::ScopedEnv;

namespace {

struct LocaleEnv {
    // The values for LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in the order the constructor below
    // pairs them.
    std::optional<std::string> language, all, messages, lang;
};

class ScopedLocale {
  public:
    // Each optional goes to its own ScopedEnv, and all four live and end with this object.
    explicit ScopedLocale(const LocaleEnv &e)
        : language_("LANGUAGE", e.language), all_("LC_ALL", e.all),
          messages_("LC_MESSAGES", e.messages), lang_("LANG", e.lang) {}

  private:
    ScopedEnv language_, all_, messages_, lang_;
};

// LANGUAGE wins when not empty, then LC_ALL, LC_MESSAGES and LANG; the codeset and "@" part are
// dropped and the bare language follows a regional one, so "ja_JP.eucJP" gives ja_JP then ja; C
// and POSIX give nothing, even over a Japanese LANG.
TEST(PersonLanguages, FollowTheDesktopsOrder) {
    const struct {
        LocaleEnv env;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        {{.lang = "ja_JP.UTF-8"}, {"ja_JP", "ja"}},
        {{.messages = "ja_JP.eucJP", .lang = "en_US.UTF-8"}, {"ja_JP", "ja"}},
        {{.all = "en_GB.UTF-8", .messages = "ja_JP.UTF-8"}, {"en_GB", "en"}},
        {{.language = "fr:ja_JP", .lang = "en_US.UTF-8"}, {"fr", "ja_JP", "ja"}},
        {{.language = "", .lang = "ja_JP.UTF-8@mod"}, {"ja_JP", "ja"}},
        {{.lang = "C.UTF-8"}, {}},
        {{.all = "POSIX", .lang = "ja_JP.UTF-8"}, {}},
    };
    for (const auto &c : cases) {
        ScopedLocale locale(c.env);
        EXPECT_EQ(vl::PersonLanguages(), c.expected)
            << c.env.language.value_or("-") << " " << c.env.all.value_or("-") << " "
            << c.env.messages.value_or("-") << " " << c.env.lang.value_or("-");
    }
}

TEST(Tr, SpeaksThePersonsLanguageAndEnglishWithoutATranslation) {
    {
        ScopedLocale japanese({.lang = "ja_JP.UTF-8"});
        EXPECT_EQ(vl::Tr("unknown option %1", {"--x"}), "不明なオプション --x");
        // The values may come in another order than in English.
        EXPECT_EQ(vl::Tr("cannot read phone book %1: %2 (%3)", {"a.gap", "bad", "0x1"}),
                  "電話帳 a.gap を読み込めません: bad (0x1)");
        // With no catalogue entry the English text is used, still with its values put in.
        EXPECT_EQ(vl::Tr("no such text %1", {"x"}), "no such text x");
        // The bundle tries the person's languages first, then en, English and Base.
        EXPECT_EQ(vl::Bundle::PreferredLanguages(),
                  (std::vector<std::string>{"ja_JP", "ja", "en", "English", "Base"}));
    }
    // LANGUAGE=en wins over the Japanese LANG.
    ScopedLocale english({.language = "en", .lang = "ja_JP.UTF-8"});
    EXPECT_EQ(vl::Tr("unknown option %1", {"--x"}), "unknown option --x");
    // The value put in for %1 is not scanned again, so its "%" stays as it is.
    EXPECT_EQ(vl::Tr("100%1 sure", {"%"}), "100% sure");
}

// ---- Every text translated ------------------------------------------------------------

std::map<std::string, std::string> ReadTable(const fs::path &path) {
    // A bad table is reported as a failure, but an empty map is returned so the caller goes on and
    // reports each key as missing.
    auto table = vl::ParseStringsTable(vl::test::ReadFile(path.string()));
    EXPECT_TRUE(table) << path << " is not a valid strings table";
    return table.value_or(std::map<std::string, std::string>{});
}

// The values a text takes, in order: "%d", "%@" (plug-ins) or "%1" (programs).
std::vector<std::string> Placeholders(const std::string &text, bool positional) {
    std::vector<std::string> found;
    // Stopping at size - 1 skips a "%" that ends the text with nothing after it.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        // "%%" is a literal percent; both characters are skipped so the second is not read as the
        // start of a value.
        if (text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // Plug-in texts may carry an "l" length modifier, as in "%ld", which belongs to the same
        // placeholder.
        if (!positional && text[j] == 'l')
            ++j;
        // j can pass the end after the "l" is skipped, hence the bound check; a positional value
        // takes one digit, so "%12" is read as "%1".
        if (j < text.size() && (positional ? std::isdigit(static_cast<unsigned char>(text[j]))
                                           : std::strchr("diu@", text[j]) != nullptr))
            found.push_back(text.substr(i, j - i + 1));
    }
    // Positional values are sorted because a translation may reorder them: "%2 and %1" gives
    // {"%1", "%2"}; plug-in values are filled in order and keep it.
    if (positional)
        std::sort(found.begin(), found.end());
    return found;
}

// Every language folder of a bundle's resources beside en.lproj.
std::vector<fs::path> Translations(const fs::path &resources) {
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(resources))
        if (entry.path().extension() == ".lproj" && entry.path().stem() != "en")
            found.push_back(entry.path());
    // A bundle with no translation folder fails here, since the loops would otherwise pass having
    // checked nothing.
    EXPECT_FALSE(found.empty()) << resources;
    return found;
}

TEST(Translations, ThePlugInsTablesHoldEveryEnglishKey) {
    for (const char *plugin : {"fax_panels", "account_panels"}) {
        fs::path resources = fs::path(VL_SOURCE_DIR) / "resources" / plugin / "Resources";
        auto english = ReadTable(resources / "en.lproj/Localizable.strings");
        // More than ten keys guards against reading an empty or wrong file and passing vacuously.
        ASSERT_GT(english.size(), 10u);
        for (const fs::path &lproj : Translations(resources)) {
            SCOPED_TRACE(lproj.string());
            auto translated = ReadTable(lproj / "Localizable.strings");
            for (const auto &[key, text] : english) {
                auto it = translated.find(key);
                if (it == translated.end()) {
                    ADD_FAILURE() << "missing \"" << key << "\"";
                    continue;
                }
                EXPECT_EQ(Placeholders(it->second, false), Placeholders(text, false)) << key;
            }
            // The other direction: any key only the translation has counts as a failure.
            for (const auto &[key, text] : translated)
                EXPECT_TRUE(english.count(key)) << "\"" << key << "\" is no English key";
        }
    }
}

TEST(Translations, EveryTitleOfANibHasOne) {
    // Captures a title attribute's value up to the next quote.
    const std::regex title("title=\"([^\"]+)\"");
    for (const char *plugin : {"fax_panels", "account_panels"}) {
        fs::path resources = fs::path(VL_SOURCE_DIR) / "resources" / plugin / "Resources";
        for (const auto &nib : fs::directory_iterator(resources)) {
            if (nib.path().extension() != ".nib")
                continue;
            std::set<std::string> titles;
            std::string xml = vl::test::ReadFile(nib.path().string());
            for (std::sregex_iterator m(xml.begin(), xml.end(), title), end; m != end; ++m) {
                std::string text = (*m)[1];
                // XML entities in the title are decoded so it matches the plain text of the table
                // keys; the inner loop replaces every occurrence.
                for (auto [entity, character] :
                     {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}})
                    for (size_t at; (at = text.find(entity)) != std::string::npos;)
                        text.replace(at, std::strlen(entity), character);
                // Marks such as "?" need no words.
                if (std::any_of(text.begin(), text.end(), ::isalpha))
                    titles.insert(text);
            }
            for (const fs::path &lproj : Translations(resources)) {
                // Each translation has a table named after the nib; a missing file is treated as
                // empty, so every title is reported missing.
                fs::path tablePath = lproj / (nib.path().stem().string() + ".strings");
                SCOPED_TRACE(tablePath.string());
                auto table = fs::exists(tablePath) ? ReadTable(tablePath)
                                                   : std::map<std::string, std::string>{};
                for (const std::string &t : titles)
                    EXPECT_TRUE(table.count(t)) << "missing \"" << t << "\"";
                // Keys in the table that no title of the nib uses also fail.
                for (const auto &[key, text] : table)
                    EXPECT_TRUE(titles.count(key)) << "\"" << key << "\" is no title of the nib";
            }
        }
    }
}

// The texts the sources mark with Tr("...") or TrLater("..."), as the
// strings table spells them (escapes kept).
std::set<std::string> MarkedTexts() {
    // Matches Tr or TrLater followed by one or more adjacent string literals, which C++ joins; \b
    // keeps a name that merely ends in "Tr" from matching, and a literal may hold escapes but no
    // raw newline.
    static const std::regex marked(R"re(\bTr(?:Later)?\(\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+))re");
    static const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    std::set<std::string> texts;
    for (const char *folder : {"vlfax", "frontend", "panels", "platform", "host"}) {
        for (auto it = fs::recursive_directory_iterator(fs::path(VL_SOURCE_DIR) / folder);
             it != fs::recursive_directory_iterator(); ++it) {
            // Test folders are skipped: disable_recursion_pending stops the iterator going into
            // them.
            if (it->path().filename() == "tests") {
                it.disable_recursion_pending();
                continue;
            }
            if (it->path().extension() != ".cpp")
                continue;
            // Comments left out: they may quote the marks.
            std::string code;
            std::istringstream lines(vl::test::ReadFile(it->path().string()));
            // Only lines whose first non-space characters are "//" are dropped; a comment after
            // code on the same line stays.
            for (std::string line; std::getline(lines, line);)
                if (size_t at = line.find_first_not_of(' ');
                    at == line.npos || line.compare(at, 2, "//") != 0)
                    code += line + "\n";
            for (std::sregex_iterator m(code.begin(), code.end(), marked), end; m != end; ++m) {
                std::string parts = (*m)[1], text;
                // The pieces of adjacent literals are joined with escapes kept as written, so
                // Tr("a " "b") gives "a b".
                for (std::sregex_iterator l(parts.begin(), parts.end(), literal); l != end; ++l)
                    text += (*l)[1];
                texts.insert(text);
            }
        }
    }
    return texts;
}

TEST(Translations, TheProgramsCatalogueHoldsEveryMarkedText) {
    std::set<std::string> marked = MarkedTexts();
    // More than fifty texts guards against a scan that found nothing and would pass vacuously.
    ASSERT_GT(marked.size(), 50u);
    fs::path messages = fs::path(VL_SOURCE_DIR) / "resources/messages";
    for (const auto &lproj : fs::directory_iterator(messages)) {
        SCOPED_TRACE(lproj.path().string());
        // The keys as written in the file, escapes and all, like the code's literals.
        std::string text = vl::test::ReadFile((lproj.path() / "Localizable.strings").string());
        std::set<std::string> keys;
        // ^ matches at each line start under multiline, and the key is taken raw, escapes and all,
        // so it compares equal to the code's literals.
        static const std::regex entry(R"re(^"((?:[^"\\\n]|\\.)*)"\s*=)re", std::regex::multiline);
        for (std::sregex_iterator m(text.begin(), text.end(), entry), end; m != end; ++m)
            keys.insert((*m)[1]);
        for (const std::string &t : marked)
            EXPECT_TRUE(keys.count(t)) << "missing \"" << t << "\"";
        for (const std::string &k : keys)
            EXPECT_TRUE(marked.count(k)) << "\"" << k << "\" is marked nowhere in the code";
        // The built-in table is this file, and each text keeps its values.
        auto parsed = vl::ParseStringsTable(vl::MessageTableText(lproj.path().stem().string()));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->size(), keys.size());
        for (const auto &[key, translation] : *parsed)
            EXPECT_EQ(Placeholders(translation, true), Placeholders(key, true)) << key;
    }
}

} // namespace

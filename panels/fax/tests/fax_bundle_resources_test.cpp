// The fax_panels bundle holds what the code asks of it: an English text for
// every localisation key in the sources, and every widget tag a window looks
// up in that window's nib.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "platform/bundle.h"
#include "platform/nib.h"
#include "tests/support/phonebook_fixtures.h"

using namespace fax_test;

namespace {

// Every source of the plug-in, and the alert helper of the framework.
std::vector<std::string> Sources(const char *extension) {
    std::vector<std::string> files = {VL_SOURCE_DIR "/panels/common/pde_alert.cpp"};
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(VL_SOURCE_DIR "/panels/fax"))
        if (entry.path().extension() == extension &&
            entry.path().parent_path().filename() != "tests")
            files.push_back(entry.path().string());
    return files;
}

// Literals that are localisation keys: message keys ("..._ID") and the
// descriptive keys of titles, items and buttons.
std::set<std::string> KeysIn(const std::string &text) {
    static const std::regex literal(R"re("([A-Z][A-Za-z0-9_ ().-]*)")re");
    static const std::regex key(
        R"re(.*_ID|.* (Ctrl|String|Item|Text|Mode|On|Off)|Fax Category .*|Title of .*|.* PDE Title|Warning\d+|Warning_CoverPage_Setting|Warning_DeviceOptions|Port Setting .*)re");
    std::set<std::string> keys;
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
        std::string s = (*it)[1];
        if (std::regex_match(s, key))
            keys.insert(s);
    }
    return keys;
}

TEST(FaxBundle, EveryKeyHasAnEnglishText) {
    auto bundle = vl::Bundle::Open(FAX_PANELS_BUNDLE_DIR);
    ASSERT_NE(bundle, nullptr);
    size_t checked = 0;
    std::vector<std::string> sources = Sources(".cpp"), headers = Sources(".h");
    sources.insert(sources.end(), headers.begin(), headers.end());
    for (const std::string &source : sources) {
        for (const std::string &k : KeysIn(ReadFile(source))) {
            ++checked;
            for (const char *table : {"", "Localizable00"}) {
                std::string text = bundle->localizedString(k, "", table);
                EXPECT_FALSE(text.empty()) << k << " (" << source << ") in table '" << table << "'";
                EXPECT_NE(text, k) << "shown as its own text: " << k;
            }
        }
    }
    EXPECT_GT(checked, 50u) << "the key pattern no longer finds the keys";
}

TEST(FaxBundle, EveryTagALookedUpWindowUsesIsInItsNib) {
    auto bundle = vl::Bundle::Open(FAX_PANELS_BUNDLE_DIR);
    ASSERT_NE(bundle, nullptr);
    // Tag name prefixes of the headers and the nib window they belong to.
    const std::map<std::string, std::pair<std::string, std::string>> windows = {
        {"DF", {"RecipientSetting_Default00", "RecipientSetting_Default00"}},
        {"RI", {"RecipientSetting_Default00", "FaxRecipientInformation"}},
        {"JC", {"RecipientSetting_Default00", "FaxJobConfirmation"}},
        {"NC", {"RecipientSetting_Default00", "FaxNumberConfirmation"}},
        {"CS", {"RecipientSetting_Default00", "FaxCommunicationSettings"}},
        {"PB", {"Phonebook_Default00", "Phonebook_Default00"}},
        {"NE", {"Phonebook_Default00", "FaxPhonebookNewEntry"}},
        {"IE", {"Phonebook_Default00", "FaxPhonebookIndividualEntry"}},
        {"GE", {"Phonebook_Default00", "FaxPhonebookGroupEntry"}},
        {"GP", {"Phonebook_Default00", "FaxPhonebookGroupProperties"}},
        {"IM", {"Import_Default00", "Import_Default00"}},
        {"Panel", {"VLDFaxSetting_Default00", "VLDFaxSetting_Default00"}},
        {"OPT", {"VLDeviceOption", "VLDeviceOption"}},
    };
    // The tags are declared by the windows and the panels.
    std::string headers;
    for (const std::string &header : Sources(".h"))
        if (header.find("/windows/") != std::string::npos ||
            header.find("/panels/fax/panels/") != std::string::npos)
            headers += ReadFile(header);
    static const std::regex tag(R"re(\bk(DF|RI|JC|NC|CS|PB|IM|OPT|NE|IE|GE|GP)(\w+) = (\d+),)re");
    size_t checked = 0;
    for (std::sregex_iterator it(headers.begin(), headers.end(), tag), end; it != end; ++it) {
        std::string prefix = (*it)[1];
        int value = std::stoi((*it)[3]);
        // The panel's own tags share the "DF" prefix; they are numbered below 2000.
        if (prefix == "DF" && value < 2000)
            prefix = "Panel";
        const auto &[nibName, windowName] = windows.at(prefix);
        auto nib = vl::Nib::Load(*bundle, nibName);
        ASSERT_NE(nib, nullptr) << nibName;
        ASSERT_NE(nib->window(windowName), nullptr) << windowName;
        EXPECT_NE(nib->window(windowName)->findWidget(value), nullptr)
            << "k" << (*it)[1] << (*it)[2] << " = " << value << " in " << windowName;
        ++checked;
    }
    EXPECT_GT(checked, 40u);
    for (const char *page :
         {"FaxSettings", "AddressSetting", "Confirmation", "DeviceOptionA", "Phonebook"})
        EXPECT_TRUE(bundle->pathForResource(page, "htm", "Help")) << page;
    EXPECT_TRUE(bundle->pathForResource("VLDeviceOption", "nib"));
}

} // namespace

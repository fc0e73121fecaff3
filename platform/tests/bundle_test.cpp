// Bundles, string tables, plug-in loading and help books.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bundle.h"
#include "platform/folders.h"
#include "platform/help_book.h"
#include "platform/log.h"
#include "platform/plist.h"
#include "platform/plugin_loader.h"
#include "platform/print_settings.h"
#include "platform/scripted_driver.h"
#include "tests/support/test_support.h"

using vl::test::ScopedEnv;
using vl::test::TempDir;

namespace {

TEST(Bundle, InfoResourcesAndStrings) {
    // The fixture bundle names a help book but no executable, hence the empty executablePath
    // below.
    auto b = vl::Bundle::Open(VL_PLATFORM_FIXTURES "/TestBundle");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->identifier(), "com.vantorel.test.Bundle");
    EXPECT_EQ(b->shortVersion(), "1.2.3");
    EXPECT_EQ(b->helpBookName(), "Test Help");
    EXPECT_EQ(b->executablePath(), "");
    // While the Bundle is open, the identifier lookup returns that same object; after the reset
    // below it finds nothing.
    EXPECT_EQ(vl::Bundle::BundleWithIdentifier("com.vantorel.test.Bundle"), b.get());

    // The third argument is a subfolder of Resources; an empty extension takes the name as given.
    EXPECT_EQ(b->pathForResource("Page", "htm", "Help"), b->resourcesPath() + "/Help/Page.htm");
    EXPECT_EQ(b->pathForResource("Recipients.nib", ""), b->resourcesPath() + "/Recipients.nib");
    // Found under the en.lproj folder though no language was asked for.
    EXPECT_EQ(b->pathForResource("Localizable", "strings"),
              b->resourcesPath() + "/en.lproj/Localizable.strings");
    EXPECT_EQ(b->pathForResource("Missing", "htm", "Help"), std::nullopt);
    // A name that climbs out of Resources is refused, as is a folder on the next line.
    EXPECT_EQ(b->pathForResource("../Info", "plist"), std::nullopt);
    EXPECT_EQ(b->pathForResource("Help", ""), std::nullopt); // a folder is no resource

    EXPECT_EQ(b->localizedString("OK Button Ctrl", "no translation"), "OK");
    EXPECT_EQ(b->localizedString("Quote", "no translation"), "say \"hi\"\n");
    // Non-ASCII UTF-8 text comes back byte for byte.
    EXPECT_EQ(b->localizedString("Kanji", "no translation"), "\xE6\xBC\xA2\xE5\xAD\x97");
    EXPECT_EQ(b->localizedString("Missing", "no translation"), "no translation");
    // The third argument picks another strings table; an unknown table falls back to the default
    // text.
    EXPECT_EQ(b->localizedString("Panel Name", "no translation", "Localizable1"), "Other table");
    EXPECT_EQ(b->localizedString("OK Button Ctrl", "no translation", "NoSuchTable"),
              "no translation");

    b.reset();
    EXPECT_EQ(vl::Bundle::BundleWithIdentifier("com.vantorel.test.Bundle"), nullptr);
    EXPECT_EQ(vl::Bundle::Open(VL_PLATFORM_FIXTURES "/NoSuchBundle"), nullptr);
}

TEST(StringsTable, FormsAndErrors) {
    // The input starts with a UTF-8 byte-order mark and mixes a block comment, an unquoted key, a
    // key with no value (which maps to itself) and a line comment.
    auto t = vl::ParseStringsTable("\xEF\xBB\xBF/* c */ \"a\" = \"1\"; b = \"2\"; \"c\";\n"
                                   "\"d\" = \"\\UD83D\\UDE00\"; // end\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at("a"), "1");
    EXPECT_EQ(t->at("b"), "2");
    EXPECT_EQ(t->at("c"), "c");
    // The two \U escapes must come out as the single UTF-8 sequence expected here.
    EXPECT_EQ(t->at("d"), "\xF0\x9F\x98\x80");
    // UTF-16 with a byte-order mark, as many tables are saved.
    std::string utf16 = std::string("\xFF\xFE", 2);
    // Little-endian UTF-16: a zero byte after each ASCII character.
    for (char c : std::string("\"k\" = \"v\";"))
        utf16 += std::string{c, '\0'};
    auto u = vl::ParseStringsTable(utf16);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->at("k"), "v");
    // Each bad text lacks one piece: the semicolon, the equals sign, a closing quote, the comment
    // end, four hex digits, a whole escape, a value, a key.
    for (const char *bad : {"\"a\" = \"1\"", "\"a\" \"1\";", "\"a\" = \"1;", "/* open",
                            "\"a\" = \"\\U12\";", "\"a\" = \"\\", "\"a\" = ;", "= \"1\";"})
        EXPECT_FALSE(vl::ParseStringsTable(bad)) << bad;
    // A UTF-16 table cut inside a character, or with a lone surrogate, reads
    // without running past its end.
    EXPECT_FALSE(vl::ParseStringsTable(std::string("\xff\xfe\"\0k\0\"", 7)));
    // Big-endian UTF-16 puts the zero byte first.
    auto utf16be = [](const std::string &ascii) {
        std::string out;
        for (char c : ascii)
            out += std::string{'\0', c};
        return out;
    };
    // The lone surrogate is accepted rather than failing, and the parse stays inside the input.
    EXPECT_TRUE(vl::ParseStringsTable(std::string("\xfe\xff", 2) + utf16be("\"a\"=\"") +
                                      std::string("\xd8\x00", 2) + utf16be("\";")));
}

TEST(PlugIn, ABundleBuiltByTheProjectLoadsAndAnswersItsFactory) {
    std::string error;
    auto loaded = vl::LoadedPlugIn::Load(VL_TEST_PLUGIN_DIR, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->bundle().identifier(), "com.vantorel.test.PlugIn");
    EXPECT_EQ(vl::Bundle::BundleWithIdentifier("com.vantorel.test.PlugIn"), &loaded->bundle());

    vl::PrintSession session;
    vl::PrintSettings settings;
    vl::BasicPDECallback host(&session, &settings, nullptr);
    // A type other than the print dialog's gets no panels.
    EXPECT_TRUE(loaded->plugIn().PDEPanelsForType("SomeOtherType", host).empty());
    {
        auto panels = loaded->plugIn().PDEPanelsForType(vl::kPrintDialogPDEType, host);
        ASSERT_EQ(panels.size(), 1u);
        vl::PDEPanel &panel = *panels[0];
        EXPECT_EQ(panel.panelName(), "Test Panel");
        EXPECT_EQ(panel.panelKind(), "com.vantorel.test.PanelKind");
        ASSERT_TRUE(panel.panelView());
        // Widget 101 is the panel's control for the test option; saving writes its value into the
        // settings.
        panel.panelView()->findWidget(101)->setIntValue(1);
        EXPECT_TRUE(panel.saveValuesAndReturnError(nullptr));
        EXPECT_EQ(settings.value("com.vantorel.kqd.printsettings.TestOptionTicket"), "1");
    }
    loaded.reset();
    // Unloading also drops the bundle from the identifier lookup.
    EXPECT_EQ(vl::Bundle::BundleWithIdentifier("com.vantorel.test.PlugIn"), nullptr);
}

TEST(PlugIn, OneCopyOfEachBundleTheFirstFolderWinning) {
    // The same bundle installed in two places (two prefixes, a moved tree):
    // a second copy would add its panels and run its windows a second time.
    TempDir first, second;
    for (const TempDir *dir : {&first, &second})
        std::filesystem::copy(VL_TEST_PLUGIN_DIR, dir->file("TestPlugIn.plugin"),
                              std::filesystem::copy_options::recursive);
    std::vector<std::string> lines;
    // The sink catches the notice about the skipped copy; it is cleared before any assertion can
    // return early.
    vl::SetLogSink([&](const std::string &line) { lines.push_back(line); });
    // The third folder does not exist and is passed over without a log line, as the single line
    // checked below shows.
    auto loaded = vl::LoadPlugInFolders({first.path(), second.path(), first.path() + "/none"});
    vl::SetLogSink({});
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->bundle().path(), first.file("TestPlugIn.plugin"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(second.file("TestPlugIn.plugin")), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("skipped"), std::string::npos) << lines[0];

    // A copy that does not load leaves the place to the next folder's.
    loaded.clear();
    // A folder with the same identifier whose executable is missing fails to load, so the copy in
    // the next folder takes its place.
    TempDir broken;
    ASSERT_TRUE(vl::CreateFolder(broken.file("TestPlugIn.plugin")));
    broken.write("TestPlugIn.plugin/Info.plist",
                 "<plist><dict><key>CFBundleIdentifier</key><string>com.vantorel.test.PlugIn"
                 "</string><key>CFBundleExecutable</key><string>none.so</string></dict></plist>");
    loaded = vl::LoadPlugInFolders({broken.path(), second.path()});
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->bundle().path(), second.file("TestPlugIn.plugin"));
}

TEST(PDECallback, MarksKnownPPDChoicesOnly) {
    vl::PPDFilePtr ppd = vl::OpenPPDFile(VL_PLATFORM_FIXTURES "/test.ppd");
    ASSERT_TRUE(ppd);
    EXPECT_EQ(vl::OpenPPDFile(VL_PLATFORM_FIXTURES "/missing.ppd"), nullptr);
    vl::BasicPDECallback host(nullptr, nullptr, ppd.get());
    // The PPD's default marked choice.
    EXPECT_STREQ(ppdFindMarkedChoice(ppd.get(), "VLFaxResolution")->choice, "Normal");
    EXPECT_TRUE(host.willChangePPDOptionKeyValue("VLFaxResolution", "Fine"));
    EXPECT_STREQ(ppdFindMarkedChoice(ppd.get(), "VLFaxResolution")->choice, "Fine");
    // Superfine is not a choice of the option and an unknown option is refused; neither changes
    // the marked choice.
    EXPECT_FALSE(host.willChangePPDOptionKeyValue("VLFaxResolution", "Superfine"));
    EXPECT_FALSE(host.willChangePPDOptionKeyValue("NoSuchOption", "Fine"));
    EXPECT_STREQ(ppdFindMarkedChoice(ppd.get(), "VLFaxResolution")->choice, "Fine");
    vl::BasicPDECallback noPPD(nullptr, nullptr, nullptr);
    // Without a PPD every change is refused.
    EXPECT_FALSE(noPPD.willChangePPDOptionKeyValue("VLFaxResolution", "Fine"));
}

TEST(PlugIn, BrokenBundlesAreRefusedWithAReason) {
    TempDir dir;
    struct Case {
        const char *name;
        const char *info; // nullptr: no Info.plist
        const char *reason;
    } cases[] = {
        {"NoInfo", nullptr, "not a bundle"},
        {"NoExecutable", "<plist><dict/></plist>", "names no executable"},
        {"MissingModule",
         "<plist><dict><key>CFBundleExecutable</key><string>none.so</string></dict></plist>",
         "cannot load module"},
    };
    // Each case checks only that its reason appears somewhere in the error text.
    for (const Case &c : cases) {
        std::string folder = dir.file(c.name);
        ASSERT_TRUE(vl::CreateFolder(folder));
        if (c.info) {
            ASSERT_TRUE(vl::WriteFileAtomically(folder + "/Info.plist", c.info));
        }
        std::string error;
        EXPECT_EQ(vl::LoadedPlugIn::Load(folder, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(HelpBook, RegistersIntoTheHelpCacheAndOpensPagesThroughTheDriver) {
    TempDir dir;
    // The help cache goes to a temporary config folder; ForgetRegistrations clears what earlier
    // tests registered.
    ScopedEnv prefs("XDG_CONFIG_HOME", dir.file("config"));
    vl::HelpBook::ForgetRegistrations();
    auto b = vl::Bundle::Open(VL_PLATFORM_FIXTURES "/TestBundle");
    ASSERT_TRUE(b);
    vl::ScriptedDriver driver;
    vl::ScopedUIDriver use(driver);

    // Before registration the book is unknown.
    EXPECT_EQ(vl::HelpBook::GotoPage("Test Help", "Page", "top"), vl::kFileNotFoundErr);
    EXPECT_EQ(vl::HelpBook::Register(*b), vl::kNoErr);
    // Again, as every print dialog does: one entry, once in the order, and
    // the file not written again.
    static int writes = 0;
    // writes is static so the captureless lambda can reach it; it counts "renamed" steps, one per
    // completed atomic write.
    vl::SetAtomicWriteStepHook([](const char *step) { writes += std::string(step) == "renamed"; });
    EXPECT_EQ(vl::HelpBook::Register(*b), vl::kNoErr);
    vl::SetAtomicWriteStepHook(nullptr);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(vl::HelpBook::GotoPage("Test Help", "Page", "top"), vl::kNoErr);
    // A missing page still answers kNoErr; the driver then receives an empty path.
    EXPECT_EQ(vl::HelpBook::GotoPage("Test Help", "Missing.htm", ""), vl::kNoErr);
    ASSERT_EQ(driver.helpPages().size(), 2u);
    EXPECT_EQ(driver.helpPages()[0].bookName, "Test Help");
    EXPECT_EQ(driver.helpPages()[0].anchor, "top");
    EXPECT_EQ(driver.helpPages()[0].path, b->resourcesPath() + "/Help/Page.htm");
    EXPECT_EQ(driver.helpPages()[1].path, "");

    // The cache lives in the config folder set above.
    EXPECT_EQ(vl::HelpBook::HelpCachePath(), dir.file("config/com.apple.help.plist"));
    auto cache = vl::ReadPlistFile(vl::HelpBook::HelpCachePath());
    ASSERT_TRUE(cache);
    const vl::PlistValue *books = cache->find("RegisteredBooks");
    ASSERT_TRUE(books && books->find("com.vantorel.test.Bundle"));
    const auto &entry = books->find("com.vantorel.test.Bundle")->asArray();
    ASSERT_EQ(entry.size(), 1u);
    // The entry's url points at the book's Help folder.
    EXPECT_EQ(entry[0].stringFor("url"), "file://" + b->resourcesPath() + "/Help/");
    EXPECT_EQ(cache->find("RegistrationOrder")->asArray(),
              vl::PlistValue::Array{vl::PlistValue("com.vantorel.test.Bundle")});

    // A bundle without a help book.
    TempDir other;
    ASSERT_TRUE(vl::WriteFileAtomically(other.file("Info.plist"), "<plist><dict/></plist>"));
    auto bare = vl::Bundle::Open(other.path());
    ASSERT_TRUE(bare);
    // A bundle that names no help book cannot be registered.
    EXPECT_EQ(vl::HelpBook::Register(*bare), vl::kFileNotFoundErr);
    // Left clear so later tests start with no registrations.
    vl::HelpBook::ForgetRegistrations();
}

} // namespace

// Session, ticket, preference, PPD, help, text and date utilities.
#include "panels/common/pde_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/help_book.h"
#include "platform/identity.h"
#include "platform/log.h"
#include "platform/plist.h"
#include "platform/scripted_driver.h"
#include "tests/support/test_support.h"

using vl::test::ScopedEnv;
using vl::test::TempDir;

namespace fs = std::filesystem;

namespace {

// Collects vl::Log lines for a scope.
class LogCapture {
  public:
    // Each line the log sink receives is appended with a newline; the destructor resets the sink,
    // so capture ends with the scope.
    LogCapture() {
        vl::SetLogSink([this](const std::string &line) { lines += line + "\n"; });
    }
    ~LogCapture() { vl::SetLogSink({}); }
    std::string lines;
};

// ---- session and ticket ---------------------------------------------------

TEST(Ticket, FullwidthBrokenBarBecomesBrokenBar) {
    vl::PrintSettings settings;
    // Each three-byte sequence in the input is replaced by a two-byte one, so the eight input
    // bytes come back as six; success returns 0.
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock("a\xef\xbf\xa4"
                                                     "b\xef\xbf\xa4",
                                                     &settings,
                                                     "com.vantorel.kqd.printsettings.Name", false),
              0);
    EXPECT_EQ(settings.value("com.vantorel.kqd.printsettings.Name"), "a\xc2\xa6"
                                                                     "b\xc2\xa6");

    // Integers are stored as decimal text, sign included, and true locks the entry.
    EXPECT_EQ(SetIntegerValueToSettings(-42, &settings, "com.vantorel.kqd.printsettings.N", true),
              0);
    EXPECT_EQ(settings.value("com.vantorel.kqd.printsettings.N"), "-42");
    EXPECT_TRUE(settings.isLocked("com.vantorel.kqd.printsettings.N"));
    // The setter's own status comes back: a locked value refuses a change.
    EXPECT_EQ(SetIntegerValueToSettings(7, &settings, "com.vantorel.kqd.printsettings.N", false),
              vl::kPrintSettingsKeyLocked);

    // A null value, settings or key each give -50.
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock(nullptr, &settings, "k", false), -50);
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock("x", nullptr, "k", false), -50);
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock("x", &settings, nullptr, false), -50);
    // Each of these byte strings is refused with -108, and the check below shows none of them was
    // stored under k.
    for (const char *bad : {"a\xff", "\xed\xa0\x80", "\xc0\x80", "\xef\xbf"})
        EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock(bad, &settings, "k", false), -108) << bad;
    EXPECT_FALSE(settings.value("k"));
}

TEST(Session, DataItemsAndPrinterKeys) {
    vl::PrintSession session;
    std::int32_t n = 5;
    // A missing data item gives -30891; once set, the number 3 comes back with 0, while a text
    // item or a null session gives -50.
    EXPECT_EQ(GetTicketFromSession(&session, "Copies", &n), -30891);
    session.setDataItem("Copies", vl::PlistValue(3));
    session.setDataItem("Name", vl::PlistValue("three"));
    EXPECT_EQ(GetTicketFromSession(&session, "Copies", &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(GetTicketFromSession(&session, "Name", &n), -50);
    EXPECT_EQ(GetTicketFromSession(nullptr, "Copies", &n), -50);

    std::string text = "x";
    // SetPrinterString returns 1 when no printer is chosen or the string is null, and otherwise
    // appends the printer name to what the string holds, so x becomes xFaxQueue.
    EXPECT_EQ(SetPrinterString(&session, &text), 1); // no printer chosen
    session.setCurrentPrinter("FaxQueue");
    EXPECT_EQ(SetPrinterString(&session, &text), 0);
    EXPECT_EQ(text, "xFaxQueue");
    EXPECT_EQ(SetPrinterString(&session, nullptr), 1);

    std::string key;
    // The key is the printer name followed by the reference; a null on either side returns false.
    EXPECT_TRUE(CreateKeyWithCurrentPrinter("KeyReference", "FaxQueue", &key));
    EXPECT_EQ(key, "FaxQueueKeyReference");
    EXPECT_FALSE(CreateKeyWithCurrentPrinter(nullptr, "FaxQueue", &key));
    EXPECT_FALSE(CreateKeyWithCurrentPrinter("K", nullptr, &key));
}

// ---- preferences ------------------------------------------------------------

class PrinterPreferences : public ::testing::Test {
  protected:
    // Pending preference writes are discarded and the administrator check cleared, so neither
    // reaches the next test.
    void TearDown() override {
        vl::Preferences::DiscardPending();
        vl::SetAdministratorTest({});
    }
    // The folders are declared before the ScopedEnv members that point the user and machine
    // preference variables at them.
    TempDir user_, machine_;
    ScopedEnv userEnv_{"XDG_CONFIG_HOME", user_.path()};
    ScopedEnv machineEnv_{"VL_SYSTEM_PREFERENCES_DIR", machine_.path()};
    static constexpr char kKey[] =
        "com.vantorel.kqd.printsettings.DeviceOptionFaxModuleTypePopupListReference";
};

TEST_F(PrinterPreferences, StoredPerPrinterAcrossProcesses) {
    // The values are written in a separate process, so the reads below succeed only if they
    // reached the preference files; the child leaves with _exit, skipping the test framework's
    // exit handling.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(SetDataToPreference(kKey, "FaxQueue", 3) && SetDataToPreference(kKey, "Other", 4)
                  ? 0
                  : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string text;
    // Each printer keeps its own value under the same key, returned as text; a printer with
    // nothing stored, or the any-user read of a value written for the current user, gives false.
    ASSERT_TRUE(GetValueFromPreference(kKey, vl::PrefUser::current, "FaxQueue", &text));
    EXPECT_EQ(text, "3");
    ASSERT_TRUE(GetValueFromPreference(kKey, vl::PrefUser::current, "Other", &text));
    EXPECT_EQ(text, "4");
    EXPECT_FALSE(GetValueFromPreference(kKey, vl::PrefUser::current, "Third", &text));
    EXPECT_FALSE(GetValueFromPreference(kKey, vl::PrefUser::any, "FaxQueue", &text));
    EXPECT_FALSE(SetDataToPreference(nullptr, "FaxQueue", 1));
    EXPECT_FALSE(SetDataToPreference(kKey, nullptr, 1));
}

TEST_F(PrinterPreferences, MachineWideValues) {
    // A machine-wide value is written, synchronized, and pending changes dropped, so the read has
    // to come from the stored file; the per-user read then finds nothing.
    vl::SetAdministratorTest([](const std::string &) { return true; });
    ASSERT_TRUE(vl::Preferences::setValue(std::string("FaxQueue") + kKey, "2", vl::kAnyApplication,
                                          vl::PrefUser::any, vl::PrefHost::current));
    ASSERT_TRUE(vl::Preferences::synchronize(vl::kAnyApplication, vl::PrefUser::any,
                                             vl::PrefHost::current));
    vl::Preferences::DiscardPending();
    std::string text;
    ASSERT_TRUE(GetValueFromPreference(kKey, vl::PrefUser::any, "FaxQueue", &text));
    EXPECT_EQ(text, "2");
    EXPECT_FALSE(GetValueFromPreference(kKey, vl::PrefUser::current, "FaxQueue", &text));
}

TEST_F(PrinterPreferences, DataBlockFromStoredTextOrDefault) {
    const int fallback = 77;
    const struct {
        const char *stored; // nullptr: nothing stored
        int value;
    } cases[] = {{"12", 12}, {" -3x", -3}, {"abc", 0}, {"99999999999", INT_MAX}, {nullptr, 77}};
    for (const auto &c : cases) {
        // Pending changes are dropped first so the previous case cannot leak in; a nullopt value
        // leaves nothing stored, which gives the fallback.
        vl::Preferences::DiscardPending();
        vl::Preferences::setValue(
            std::string("Q") + kKey, c.stored ? std::optional<std::string>(c.stored) : std::nullopt,
            vl::kAnyApplication, vl::PrefUser::current, vl::PrefHost::current);
        int out = -1;
        EXPECT_TRUE(SetPreferenceToDataBlk(&fallback, sizeof fallback, kKey, "Q", &out));
        EXPECT_EQ(out, c.value) << (c.stored ? c.stored : "none");
    }
    int out = -1;
    // A null printer returns false but still fills out with the default block, 77.
    EXPECT_FALSE(SetPreferenceToDataBlk(&fallback, sizeof fallback, kKey, nullptr, &out));
    EXPECT_EQ(out, 77);
    // A default block larger than an int is copied only as far as out goes.
    const long long wide = 5;
    EXPECT_FALSE(SetPreferenceToDataBlk(&wide, sizeof wide, nullptr, "Q", &out));
    // A null out pointer is refused.
    EXPECT_FALSE(SetPreferenceToDataBlk(&fallback, sizeof fallback, kKey, "Q", nullptr));
}

// ---- administrator test ---------------------------------------------------

TEST(Admin, GroupMembershipAndFailureLogs) {
    // The destructor resets the admin group name however the test leaves, including an early
    // return from a failed ASSERT.
    struct Restore {
        ~Restore() { vl::SetAdminGroupName(std::nullopt); }
    } restore;
    // A user who is not root (tests run as root, who always is one).
    const struct passwd *other = getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    const struct group *primary = getgrgid(other->pw_gid);
    ASSERT_NE(primary, nullptr);

    {
        LogCapture log;
        // Making nobody's primary group the admin group makes nobody an administrator, while a
        // user that does not exist is not; neither case logs anything.
        vl::SetAdminGroupName(std::string(primary->gr_name));
        EXPECT_TRUE(checkIfAdminUser("nobody"));
        // The current process counts as administrator when it runs as root or when its group id is
        // that group's.
        EXPECT_EQ(IsUserAdmin(), getuid() == 0 || getgid() == primary->gr_gid);
        EXPECT_FALSE(checkIfAdminUser("vl-no-such-user"));
        EXPECT_EQ(log.lines, "");
    }
    {
        LogCapture log;
        // An admin group that does not exist fails the check and logs exactly one line.
        vl::SetAdminGroupName(std::string("vl-no-such-group"));
        EXPECT_FALSE(checkIfAdminUser("nobody"));
        EXPECT_EQ(log.lines, "UtilityService - CSIdentityQueryCopyResults failed.\n");
    }
    {
        LogCapture log;
        // A null user name fails with a different single log line.
        EXPECT_FALSE(checkIfAdminUser(nullptr));
        EXPECT_EQ(log.lines, "UtilityService - CSIdentityQueryCreateForName failed.\n");
    }
}

// ---- help -------------------------------------------------------------------

class Help : public ::testing::Test {
  protected:
    // Registrations are forgotten after each test so the next starts from none.
    void TearDown() override { vl::HelpBook::ForgetRegistrations(); }
    // A bundle with a help book in Resources/<helpFolder>.
    std::unique_ptr<vl::Bundle> MakeBundle(const std::string &name, const std::string &id,
                                           const std::string &helpFolder) {
        // Each bundle is a folder in bundles_ with Fax.htm under Resources/<helpFolder>, a
        // Localizable.strings holding HelpBookKey, and an Info.plist naming the identifier and the
        // book name + " Help".
        const std::string dir = bundles_.file(name);
        fs::create_directories(dir + "/Resources/" + helpFolder);
        fs::create_directories(dir + "/Resources/en.lproj");
        std::ofstream(dir + "/Resources/" + helpFolder + "/Fax.htm") << "<html></html>";
        std::ofstream(dir + "/Resources/en.lproj/Localizable.strings")
            << "\"HelpBookKey\" = \"" << name << " Help\";\n";
        vl::PlistValue info = vl::PlistValue::dict();
        info.set("CFBundleIdentifier", id);
        info.set("CFBundleHelpBookName", name + " Help");
        EXPECT_TRUE(vl::WritePlistFile(info, dir + "/Info.plist"));
        return vl::Bundle::Open(dir);
    }
    vl::PlistValue Cache() {
        auto cache = vl::ReadPlistFile(vl::HelpBook::HelpCachePath());
        return cache ? *cache : vl::PlistValue();
    }
    TempDir prefs_, bundles_;
    ScopedEnv prefsEnv_{"XDG_CONFIG_HOME", prefs_.path()};
};

TEST_F(Help, RegisterOpenAndDropLocalizedCacheEntries) {
    auto fax = MakeBundle("Fax", kDirectFaxBundleIdentifier, "en.lproj/Help");
    auto account = MakeBundle("Account", kAccountBundleIdentifier, "Help");
    ASSERT_TRUE(fax && account);
    // Both registrations return 0; an unknown bundle identifier or a null bundle gives -43.
    EXPECT_EQ(RegisterMyHelpBook(), 0);
    EXPECT_EQ(RegisterHelpBook(account.get()), 0);
    EXPECT_EQ(RegisterMyHelpBook("com.vantorel.no.such"), -43);
    EXPECT_EQ(RegisterHelpBook(nullptr), -43);

    // The scripted driver records each help page opened instead of showing it; only the two
    // successful calls below leave a record, in call order.
    vl::ScriptedDriver driver;
    vl::ScopedUIDriver use(driver);
    EXPECT_EQ(GotoHelpPage(fax.get(), "Fax.htm", "top", "HelpBookKey"), 0);
    EXPECT_EQ(GotoHelpPage(account.get(), "Fax", ""), 0);
    EXPECT_EQ(GotoHelpPage(fax.get(), "Fax.htm", "top", "NoSuchKey"), -43); // "no translation"
    EXPECT_EQ(GotoHelpPage(nullptr, "Fax.htm", ""), -43);
    EXPECT_EQ(GotoHelpPage(fax.get(), "Fax.htm", "", nullptr), -50);
    ASSERT_EQ(driver.helpPages().size(), 2u);
    EXPECT_EQ(driver.helpPages()[0].bookName, "Fax Help");
    EXPECT_EQ(driver.helpPages()[0].anchor, "top");
    EXPECT_EQ(driver.helpPages()[1].bookName, "Account Help");
    EXPECT_FALSE(driver.helpPages()[1].path.empty());

    // The order list names the fax book twice; only its first place goes.
    vl::PlistValue cache = Cache();
    // After this push the order holds fax, account, fax; removing only the first fax leaves
    // account, fax, as the checks at the end expect.
    cache.find("RegistrationOrder")->asArray().push_back(kDirectFaxBundleIdentifier);
    ASSERT_TRUE(vl::WritePlistFile(cache, vl::HelpBook::HelpCachePath()));

    // The account book lives in Resources/Help, outside any .lproj folder, so nothing is removed
    // for it and the call returns false, as it does for an unknown identifier.
    EXPECT_FALSE(RemoveHelpCacheForBundleID(kAccountBundleIdentifier)); // not in a .lproj
    EXPECT_FALSE(RemoveHelpCacheForBundleID("com.vantorel.no.such"));
    EXPECT_TRUE(RemoveHelpCacheForBundleID(kDirectFaxBundleIdentifier));
    cache = Cache();
    ASSERT_TRUE(cache.isDict());
    // The fax entry is gone from RegisteredBooks while the account entry stays.
    EXPECT_FALSE(cache.find("RegisteredBooks")->find(kDirectFaxBundleIdentifier));
    EXPECT_TRUE(cache.find("RegisteredBooks")->find(kAccountBundleIdentifier));
    const auto &order = cache.find("RegistrationOrder")->asArray();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].asString(), kAccountBundleIdentifier);
    EXPECT_EQ(order[1].asString(), kDirectFaxBundleIdentifier);
}

TEST_F(Help, MissingOrBrokenCacheIsLeftAlone) {
    // With no cache file the call returns false; an unparsable file also gives false and is left
    // exactly as written.
    EXPECT_FALSE(RemoveHelpCacheForBundleID(kDirectFaxBundleIdentifier));
    std::ofstream(vl::HelpBook::HelpCachePath()) << "not a plist";
    EXPECT_FALSE(RemoveHelpCacheForBundleID(kDirectFaxBundleIdentifier));
    EXPECT_EQ(*vl::ReadWholeFile(vl::HelpBook::HelpCachePath()), "not a plist");
}

// ---- text ---------------------------------------------------------------

TEST(WidthCount, ShiftJisAndUtf8Rules) {
    const struct {
        const char *text;
        int sjis, utf8;
    } cases[] = {
        {"", 0, 0},
        {"abc\xe6\xbc\xa2", 5, 5},          // abc + kanji
        {"\xef\xbd\xb1\xef\xbd\xb2", 2, 4}, // half-width katakana a, i
        {"caf\xc3\xa9", 5, 4},              // e-acute: 2 bytes in no Shift-JIS
        {"\xf0\x9f\x98\x80", 2, 2},         // beyond the BMP
        {"a\xff"
         "b",
         4, 4},                     // a malformed byte is one wide character
        {"\xe6\xbc", 4, 4},         // a cut sequence: each byte one character
        {"\xc0\x80", 4, 4},         // overlong NUL
        {"\xed\xa0\x80", 6, 6},     // a surrogate
        {"\xf4\x90\x80\x80", 8, 8}, // beyond U+10FFFF
        {"\x80x", 3, 3},            // a stray continuation byte
    };
    // The malformed cases show the rule: a byte that does not start a valid sequence counts 2 on
    // its own, so a\xffb is 1 + 2 + 1 = 4, \x80x is 2 + 1 = 3, and a three-byte surrogate is 6.
    for (const auto &c : cases) {
        EXPECT_EQ(GetStringLength(c.text), c.sjis) << c.text;
        EXPECT_EQ(GetUTF8StringLength(c.text), c.utf8) << c.text;
    }
}

TEST(Itoa, RightAlignedEndingAtTheLastByte) {
    char buf[8];
    // Digits are written right-aligned so the last one sits just before the terminator in the
    // final byte: in buf[8], 1234 fills buf[3] to buf[6], and the returned pointer is buf + 3.
    char *p = itoa(1234, buf, sizeof buf);
    EXPECT_STREQ(p, "1234");
    EXPECT_EQ(p, buf + 3);
    // Zero and negative numbers give an empty string.
    EXPECT_STREQ(itoa(0, buf, sizeof buf), "");
    EXPECT_STREQ(itoa(-5, buf, sizeof buf), "");
    char small[3];
    // With three bytes only two digits fit, and the rightmost two are kept.
    EXPECT_STREQ(itoa(123, small, sizeof small), "23");
    // A null buffer returns null.
    EXPECT_EQ(itoa(1, nullptr, 3), nullptr);
}

TEST(Numstrtochar, DecodesTheSlashEscapeInPlace) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"/97/44/98", "a,b"},
        {"/65/66/67", "ABC"},
        {"abc/97", "abc/97"}, // not escaped: left alone
        {"/65/300/66", "A"},  // above 255: byte 0 ends the text
        {"/65/99999999999999999999/66", "A"},
        {"/", ""},
        {"/227/129/130", "\xe3\x81\x82"},
        {"/65abc/66", "AB"}, // what follows a number's digits is skipped
        {"//66", ""},        // an empty number is the byte 0
        {"/-1/66", ""},
    };
    // Each case is copied into a writable buffer, since numstrtochar rewrites in place. Text is
    // decoded only when it starts with a slash: each /number becomes the byte of that value, so
    // /65/66/67 gives ABC, and a value above 255, a negative or an empty number yields byte 0,
    // which ends the string.
    for (const auto &c : cases) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        numstrtochar(buf, sizeof buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    // Only size bytes are looked at, and the terminator stays inside them.
    char unterminated[6] = {'/', '6', '5', '/', '6', '6'};
    numstrtochar(unterminated, sizeof unterminated);
    EXPECT_STREQ(unterminated, "AB");
    // A null buffer carries no expectation; the call only has to return.
    numstrtochar(nullptr, 4);
}

TEST(Regexp, WholeTextMatchAndStatusCodes) {
    const struct {
        const char *pattern, *text;
        int status;
    } cases[] = {
        {"[0-9]+", "12345", 0},
        {"[0-9]+", "12a45", -3}, // a match inside is not enough
        {"abc|[0-9]{3}", "123", 0},
        {"abc|[0-9]{3}", "abc123", -3},
        {"a|ab", "ab", 0}, // the longer alternative covers the text
        {"^[0-9]{0,3}[*]{1}$|^[0-9]{0,2}[*]{2}$|^[0-9]{1,4}$", "12**", 0},
        {"^[0-9]{0,3}[*]{1}$|^[0-9]{0,2}[*]{2}$|^[0-9]{1,4}$", "1*2", -3},
        {"x*", "", 0},
        {"(a)\\1", "aa", 0}, // back-references keep their numbers
        {"[0-9", "1", -1},
        {"a)(b", "ab", -1}, // does not compile, whatever wrapping would make of it
        {nullptr, "1", -1},
        {".*", nullptr, -2},
    };
    // Status 0 means the pattern covers the whole text, -3 that it does not, -1 a null or
    // uncompilable pattern and -2 a null text; a|ab passing on ab shows a shorter alternative
    // matching only a prefix is not the answer.
    for (const auto &c : cases)
        EXPECT_EQ(regexp(c.pattern, c.text), c.status)
            << (c.pattern ? c.pattern : "null") << " on " << (c.text ? c.text : "null");
}

TEST(AddZeroForHead, PadsAndKeepsTheRightEnd) {
    // buf is cleared before each call, so these checks do not depend on addZeroForHead writing a
    // terminator.
    char buf[8] = {};
    // A short input is padded with leading zeros to the width of 5.
    addZeroForHead("42", 2, buf, 5);
    EXPECT_STREQ(buf, "00042");
    std::memset(buf, 0, sizeof buf);
    // An input longer than the width keeps its last 4 characters.
    addZeroForHead("1234567", 7, buf, 4);
    EXPECT_STREQ(buf, "4567");
    std::memset(buf, 0, sizeof buf);
    // A null input yields all zeros.
    addZeroForHead(nullptr, 3, buf, 3);
    EXPECT_STREQ(buf, "000");
}

TEST(ResourceNames, SplitAndPrefix) {
    // GetAppResourceName splits at the first dash only: index 0 is the part before it and index 1
    // everything after, so Fax-Help-2 gives Help-2, and a missing part is empty.
    // GetAppFullResourceName uses the first prefix for index 0, the second for 1, and returns
    // empty for any other index.
    EXPECT_EQ(GetAppResourceName("Fax-Help", 0), "Fax");
    EXPECT_EQ(GetAppResourceName("Fax-Help-2", 1), "Help-2");
    EXPECT_EQ(GetAppResourceName("Fax", 0), "Fax");
    EXPECT_EQ(GetAppResourceName("Fax", 1), "");
    EXPECT_EQ(GetAppFullResourceName("Page", 0, "A_", "B_"), "A_Page");
    EXPECT_EQ(GetAppFullResourceName("Page", 1, "A_", "B_"), "B_Page");
    EXPECT_EQ(GetAppFullResourceName("Page", 2, "A_", "B_"), "");
}

// ---- PPD ----------------------------------------------------------------

class PPDHelpers : public ::testing::Test {
  protected:
    // A failed open stops the test in SetUp before ppd_ is used.
    void SetUp() override {
        ppd_ = ppdOpenFile(VL_SOURCE_DIR "/panels/common/tests/fixtures/utils.ppd");
        ASSERT_NE(ppd_, nullptr);
        ppdMarkDefaults(ppd_);
    }
    void TearDown() override { ppdClose(ppd_); }
    ppd_file_t *ppd_ = nullptr;
};

TEST_F(PPDHelpers, AttributesByPrefixInFileOrder) {
    // The name is matched as a prefix, and the spec passed here does not stop the match; the first
    // attribute in file order wins, which is VLMBMaxNumberB.
    ppd_attr_t *a = ppdFindAttr_ALT(ppd_, "VLMBMax", "ignored");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "VLMBMaxNumberB");
    EXPECT_EQ(ppdFindAttr_ALT(ppd_, "VLNoSuch", nullptr), nullptr);
    EXPECT_EQ(ppdFindAttr_ALT(nullptr, "VL", nullptr), nullptr);
    // Digits among the first three bytes of the first match.
    EXPECT_EQ(GetMBMaxNumberFromPPD(ppd_, "VLMBMaxNumber"),
              7); // file order wins over the exact name
    // No matching attribute gives 0.
    EXPECT_EQ(GetMBMaxNumberFromPPD(ppd_, "VLMBMixed"), 12);
    EXPECT_EQ(GetMBMaxNumberFromPPD(ppd_, "VLMBMissing"), 0);
    // The table name comes from the PPD; without a PPD it is Localizable.
    EXPECT_EQ(GetLocalizableTableName(ppd_), "Localizable2");
    EXPECT_EQ(GetLocalizableTableName(nullptr), "Localizable");
}

TEST_F(PPDHelpers, OptionDefaultsTitlesAndIndexes) {
    EXPECT_TRUE(CheckPPDKeyIsExist(ppd_, "VLPaperTray"));
    EXPECT_FALSE(CheckPPDKeyIsExist(ppd_, "VLNoSuch"));
    std::string text;
    ASSERT_TRUE(GetUIDefaultFromPPD(ppd_, "VLPaperTray", &text));
    EXPECT_EQ(text, "Tray2");
    EXPECT_FALSE(GetUIDefaultFromPPD(ppd_, "VLNoSuch", &text));
    // The Latin-1 title arrives once as UTF-8, not decoded twice.
    ASSERT_TRUE(GetUITitleFromPPD(ppd_, "VLPaperTray", &text));
    EXPECT_EQ(text, "Caf\xc3\xa9 Tray");
    const char *const names[] = {"Tray1", "Tray2", "Tray3"};
    // The default Tray2 is at index 1 of names; with a count of 1 only Tray1 is looked at, so the
    // answer is -1, as for an unknown option.
    EXPECT_EQ(GetValueFromPPD(ppd_, "VLPaperTray", names, 3), 1);
    EXPECT_EQ(GetValueFromPPD(ppd_, "VLPaperTray", names, 1), -1);
    EXPECT_EQ(GetValueFromPPD(ppd_, "VLNoSuch", names, 3), -1);
    EXPECT_EQ(GetPWMiniIntValueFromPPD(ppd_, "VLPWMini"), 8);
    EXPECT_EQ(GetPWMiniIntValueFromPPD(ppd_, "VLNoSuch"), -1);

    ppd_option_t *tray = ppdFindOption(ppd_, "VLPaperTray");
    // The index follows the marked choice, so marking Tray3 moves it from 1 to 2; a null option is
    // looked up by its key.
    EXPECT_EQ(GetIndexOfMarkedOptionWithKey(tray, ppd_, "VLPaperTray"), 1);
    ppdMarkOption(ppd_, "VLPaperTray", "Tray3");
    EXPECT_EQ(GetIndexOfMarkedOptionWithKey(tray, ppd_, "VLPaperTray"), 2);
    EXPECT_EQ(GetIndexOfMarkedOptionWithKey(nullptr, ppd_, "VLPaperTray"), 2);
    struct Choice {
        explicit Choice(ppd_choice_t *c) : choice(c) {}
        ppd_choice_t *choice;
    };
    // One element per choice of the option, each built from its ppd_choice_t pointer, in the
    // option's order; a null option gives an empty array.
    const auto choices = ArrayFromPPDOption<Choice>(tray);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_STREQ(choices[0].choice->choice, "Tray1");
    EXPECT_STREQ(choices[2].choice->choice, "Tray3");
    EXPECT_TRUE(ArrayFromPPDOption<Choice>(nullptr).empty());

    // Nothing marked and a default that is no choice.
    EXPECT_EQ(GetIndexOfMarkedOptionWithKey(nullptr, ppd_, "VLBadDefault"), -1);
    EXPECT_EQ(GetIndexOfMarkedOptionWithKey(nullptr, ppd_, "VLNoSuch"), -1);
}

TEST_F(PPDHelpers, StringEncodingNames) {
    vl::TextEncoding e;
    GetCFStringEncodingFromPPD(ppd_, &e);
    EXPECT_EQ(e, vl::TextEncoding::utf8); // libcups has converted the texts
    const struct {
        const char *name;
        vl::TextEncoding e;
    } cases[] = {{"ISOLatin1", vl::TextEncoding::isoLatin1},
                 {"WindowsANSI", vl::TextEncoding::windowsLatin1},
                 {"JIS83-RKSJ", vl::TextEncoding::macJapanese},
                 {"UTF8", vl::TextEncoding::utf8},
                 {"Klingon", vl::TextEncoding::macRoman},
                 {nullptr, vl::TextEncoding::macRoman}};
    for (const auto &c : cases) {
        // A zeroed ppd_file_t with only lang_encoding set, since that field alone decides the
        // result here; unknown and missing names map to macRoman.
        ppd_file_t bare{};
        bare.lang_encoding = const_cast<char *>(c.name);
        GetCFStringEncodingFromPPD(&bare, &e);
        EXPECT_EQ(e, c.e) << (c.name ? c.name : "none");
    }
    // A null PPD gives macRoman as well.
    GetCFStringEncodingFromPPD(nullptr, &e);
    EXPECT_EQ(e, vl::TextEncoding::macRoman);
    ppd_file_t sjis{};
    sjis.lang_encoding = const_cast<char *>("JIS83-RKSJ");
    EXPECT_EQ(vl::PPDTextToUTF8(&sjis, "\x8a\xbf\xb1"), "\xe6\xbc\xa2\xef\xbd\xb1");
}

TEST_F(PPDHelpers, VendorPrefixFixedOnlyForTheVendorsPPD) {
    const struct {
        const char *keyword, *out;
        size_t size;
        bool whole;
    } cases[] = {{"vlPaperTray", "VLPaperTray", 32, true},
                 {"VlX", "VLX", 32, true},
                 {"PaperTray", "PaperTray", 32, true},
                 {"v", "v", 32, true},
                 {"vlPaperTray", "VLPa", 5, false}};
    for (const auto &c : cases) {
        char out[32] = {};
        // Only a leading vl or Vl becomes VL; other keywords pass through. The return says whether
        // the whole keyword fit: with 5 bytes the output is cut to VLPa plus its terminator and
        // the call returns false.
        EXPECT_EQ(FixPPDKeywordAccordingToType(ppd_, c.keyword, out, c.size), c.whole) << c.keyword;
        EXPECT_STREQ(out, c.out);
    }
    char out[32] = {};
    FixPPDKeywordAccordingToType(nullptr, "vlPaperTray", out, sizeof out);
    EXPECT_STREQ(out, "vlPaperTray"); // not the vendor's PPD
    ppd_attr_t *maker = ppdFindAttr(ppd_, "Manufacturer", nullptr);
    ASSERT_NE(maker, nullptr);
    // Changing one byte of the Manufacturer value makes the PPD no longer count as the vendor's,
    // so the keyword is copied unchanged.
    maker->value[1] = 'X';
    std::memset(out, 0, sizeof out);
    FixPPDKeywordAccordingToType(ppd_, "vlPaperTray", out, sizeof out);
    EXPECT_STREQ(out, "vlPaperTray");
}

// ---- dates --------------------------------------------------------------

class TimeZone : public ::testing::Test {
  protected:
    void TearDown() override {
        // TZ is restored before tzset, so the C library rereads the zone the process started with.
        tz_.reset();
        tzset();
    }
    // emplace destroys the previous ScopedEnv, restoring TZ, before setting the new value.
    void Use(const char *tz) { tz_.emplace("TZ", tz); }
    std::optional<ScopedEnv> tz_;
};

// Zones as POSIX rules (Tokyo, St. John's, New York, Auckland, ...), so the
// tests need no time-zone database. Zones with daylight time answer their
// standard offset in either half of the year.
TEST_F(TimeZone, StandardOffsetText) {
    const struct {
        const char *tz, *text;
        int dst;
    } cases[] = {
        {"JST-9", "+0900", 0},
        {"NST3:30NDT,M3.2.0,M11.1.0", "-0330", 3600},
        {"UTC0", "+0000", 0},
        {"EST5EDT,M3.2.0,M11.1.0", "-0500", 3600},
        {"IST-5:30", "+0530", 0},
        {"NPT-5:45", "+0545", 0},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", "+1200", 3600},
        {"LINT-14", "+1400", 0},
        {"HST10", "-1000", 0},
        {"XST-0:30", "+0030", 0},                      // under an hour: still four digits
        {"XST+3:30XDT,M1.1.0,M12.5.0", "-0330", 3600}, // daylight nearly all year
        {"IST-1GMT0,M10.5.0,M3.5.0/1", "+0100", 3600}, // Dublin: winter is daylight, -1 h
    };
    // POSIX rules count west as positive, so JST-9 is +0900 and EST5EDT -0500; the text is a sign
    // and four digits, hours then minutes. Every zone with a daylight rule gives 3600 seconds and
    // the rest 0.
    for (const auto &c : cases) {
        Use(c.tz);
        EXPECT_EQ(GetActualTimeZoneString(), c.text) << c.tz;
        EXPECT_EQ(GetActualDSTSecondOffset(), c.dst) << c.tz;
    }
}

TEST_F(TimeZone, LongDateToTextAndBack) {
    Use("JST-9");
    vl::LongDateRec rec{};
    rec.hour = 9;
    rec.minute = 5;
    char out[32];
    ASSERT_TRUE(ConvertLongDateToNSDate(&rec, out, sizeof out));
    // Hour and minute are placed on the fixed date 2001-01-01 with the zone's offset on that date.
    EXPECT_STREQ(out, "2001-01-01 09:05:00 +0900");
    EXPECT_FALSE(ConvertLongDateToNSDate(&rec, out, 25)); // 25 characters need 26 bytes
    // A null record to read from, or to write back into, returns false.
    EXPECT_FALSE(ConvertLongDateToNSDate(nullptr, out, sizeof out));
    EXPECT_FALSE(ConvertNSDateToLongDate(vl::Now(), nullptr));

    // Hour and minute survive the trip through the time picker's moment,
    // also where 2001-01-01 fell in daylight time.
    const struct {
        const char *tz, *text;
    } cases[] = {{"NST3:30NDT,M3.2.0,M11.1.0", "2001-01-01 23:59:00 -0330"},
                 {"UTC0", "2001-01-01 23:59:00 +0000"},
                 {"NZST-12NZDT,M9.5.0,M4.1.0/3", "2001-01-01 23:59:00 +1300"},
                 {"AEST-10AEDT,M10.1.0,M4.1.0/3", "2001-01-01 23:59:00 +1100"}};
    rec.hour = 23;
    rec.minute = 59;
    for (const auto &c : cases) {
        Use(c.tz);
        // January falls in daylight time for Auckland and Sydney, giving +1300 and +1100, but not
        // for St. John's, which keeps -0330.
        ASSERT_TRUE(ConvertLongDateToNSDate(&rec, out, sizeof out));
        EXPECT_STREQ(out, c.text);
        const auto moment = vl::ParseDateDescription(out);
        ASSERT_TRUE(moment) << out;
        vl::LongDateRec back{};
        // Preset so the check at the end can tell whether the conversion writes year.
        back.year = 7;
        ASSERT_TRUE(ConvertNSDateToLongDate(*moment, &back));
        EXPECT_EQ(back.hour, 23) << c.tz;
        EXPECT_EQ(back.minute, 59) << c.tz;
        EXPECT_EQ(back.year, 7); // other fields untouched
    }
}

} // namespace

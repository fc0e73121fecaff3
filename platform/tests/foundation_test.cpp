// Property lists, dates, notifications, identity and folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/dates.h"
#include "platform/folders.h"
#include "platform/identity.h"
#include "platform/ip_address.h"
#include "platform/log.h"
#include "platform/notification_center.h"
#include "platform/plist.h"
#include "tests/support/test_support.h"

using vl::test::ScopedEnv;
using vl::test::TempDir;
#include "platform/text_encoding.h"

namespace {

// ---- property lists ------------------------------------------------------

TEST(Plist, EveryTypeRoundTripsThroughAFile) {
    // The dict holds one key per kind of value the writer must handle, including strings with
    // markup characters, non-ASCII bytes, blank-only text and line breaks with surrounding spaces,
    // since these are what a text format most easily mangles on the way back.
    vl::PlistValue root = vl::PlistValue::dict();
    root.set("string", "a <b> & \"c\" \xE6\xBC\xA2");
    root.set("empty", "");
    root.set("spaces", "   ");
    root.set("lines", " a\r\n\tb ");
    // The integer lies beyond 2^53, so a reader that passed it through a double would come back
    // with a neighbouring value and the equality check below would fail.
    root.set("integer", std::int64_t{-9007199254740993});
    root.set("real", 2.5);
    root.set("yes", true);
    root.set("no", false);
    root.set("date", vl::PlistDate{1773061500});
    // Bytes 0 and 255 are both present, so the data encoding is tried at each end of the byte
    // range.
    root.set("data", std::vector<std::uint8_t>{0, 1, 2, 250, 255});
    // Elements of different kinds, including an empty dict, check that array entries keep their
    // own types.
    root.set("array", vl::PlistValue::Array{"x", 1, vl::PlistValue::dict()});
    vl::PlistValue inner = vl::PlistValue::dict();
    inner.set("k", "v");
    root.set("dict", inner);

    TempDir dir;
    // The assert stops the test on a failed write, so it is not reported later as a read error.
    ASSERT_TRUE(vl::WritePlistFile(root, dir.file("t.plist")));
    std::string error;
    auto back = vl::ReadPlistFile(dir.file("t.plist"), &error);
    ASSERT_TRUE(back) << error;
    // Whole-tree equality covers every key at once; the checks after it pin single values so a
    // failure names which one differs.
    EXPECT_TRUE(*back == root);
    EXPECT_EQ(back->stringFor("string"), "a <b> & \"c\" \xE6\xBC\xA2");
    EXPECT_EQ(back->find("date")->asDate().secondsSince1970, 1773061500);
    EXPECT_EQ(vl::FormatPlistDate({1773061500}), "2026-03-09T13:05:00Z");
    // stringFor gives nullopt when the key holds another kind of value, rather than turning the
    // integer into text.
    EXPECT_EQ(back->stringFor("integer"), std::nullopt); // not a string
}

TEST(Plist, ReadsTheUsualDocumentAndRefusesBrokenOnes) {
    // The reader must skip the XML declaration and the DOCTYPE, trim the spaces around the
    // integer, and read base64 data that is split by a line break.
    auto v = vl::ReadPlistString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist SYSTEM \"x.dtd\">\n"
        "<plist version=\"1.0\"><dict><key>RegistrationOrder</key><array><string>a</string></array>"
        "<key>n</key><integer> 12 </integer><key>d</key><data>AAEC\n+v8=</data></dict></plist>");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->find("RegistrationOrder")->asArray().size(), 1u);
    EXPECT_EQ(v->find("n")->asInteger(), 12);
    EXPECT_EQ(v->find("d")->asData(), (std::vector<std::uint8_t>{0, 1, 2, 250, 255}));
    // Every one of these must both fail and leave a message in error: empty text, no root value, a
    // key with no value, a value with no key, junk after an integer, an integer too big for 64
    // bits, a month or hour out of range, a date without its zone letter, bad or misplaced base64
    // padding, an unknown element, a lone minus sign, an unclosed array, and bytes that are not
    // valid text.
    for (const char *bad :
         {"", "<plist>", "<plist/>", "<plist><dict><key>a</key></dict></plist>",
          "<plist><dict><string>a</string></dict></plist>", "<plist><integer>12x</integer></plist>",
          "<plist><integer>99999999999999999999</integer></plist>",
          "<plist><date>2026-13-01T00:00:00Z</date></plist>", "<plist><data>@@@@</data></plist>",
          "<plist><set/></plist>", "<plist><integer>-</integer></plist>",
          "<plist><date>2026-01-01T24:00:00Z</date></plist>",
          "<plist><date>2026-01-01T00:00:00</date></plist>", "<plist><data>AA=A</data></plist>",
          "<plist><array><string>a</string>", "\xff\xfe<\0p\0"}) {
        std::string error;
        EXPECT_FALSE(vl::ReadPlistString(bad, &error)) << bad;
        // The message is checked too, so a reader that fails without saying why does not pass.
        EXPECT_FALSE(error.empty()) << bad;
    }
    // Nesting far beyond any real document is refused, not recursed into.
    std::string deep;
    // There are no closing tags at all; what matters is that the call returns false instead of
    // crashing.
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    EXPECT_FALSE(vl::ReadPlistString("<plist>" + deep + "</plist>"));
}

// ---- dates ---------------------------------------------------------------

class ZoneTest : public ::testing::Test {
  protected:
    // emplace destroys any earlier ScopedEnv before making the new one, so each case replaces the
    // last; tzset makes the C library reread TZ, without which local-time calls could keep the
    // previous zone.
    void use(const char *tz) {
        env_.emplace("TZ", tz);
        tzset();
    }
    // tzset runs again after the override is gone, so later tests see the process's own zone and
    // not the last one used here.
    void TearDown() override {
        env_.reset();
        tzset();
    }
    // Empty until use is called; optional lets one test switch zones many times.
    std::optional<ScopedEnv> env_;
};

TEST_F(ZoneTest, OffsetsDescriptionsAndCalendar) {
    // Each case gives a POSIX TZ rule, the offsets in seconds east of UTC for January and July,
    // and the text DescribeDate must produce.
    struct Case {
        const char *tz;
        // POSIX TZ offsets count positive westward, so "EST5EDT" means -5 h in winter and -4 h in
        // summer, and "JST-9" means +9 h all year.
        long winter, summer;
        const char *described; // 2001-01-01 00:05 UTC in that zone
    } cases[] = {
        {"UTC0", 0, 0, "2001-01-01 00:05:00 +0000"},
        {"JST-9", 9 * 3600, 9 * 3600, "2001-01-01 09:05:00 +0900"},
        {"NST3:30NDT,M3.2.0,M11.1.0", -(3 * 3600 + 1800), -(2 * 3600 + 1800),
         "2000-12-31 20:35:00 -0330"},
        {"EST5EDT,M3.2.0,M11.1.0", -5 * 3600, -4 * 3600, "2000-12-31 19:05:00 -0500"},
    };
    for (const Case &c : cases) {
        use(c.tz);
        // Noon on both days keeps the instants far from any switch between standard and daylight
        // time.
        vl::Date jan = vl::DateFromUTC(2005, 1, 1, 12, 0, 0),
                 jul = vl::DateFromUTC(2005, 7, 1, 12, 0, 0);
        EXPECT_EQ(vl::LocalUTCOffsetSeconds(jan), c.winter) << c.tz;
        EXPECT_EQ(vl::LocalUTCOffsetSeconds(jul), c.summer) << c.tz;
        // Daylight time is expected in July only where the two offsets differ, so UTC0 and JST-9
        // must report false.
        EXPECT_EQ(vl::IsDaylightSavingTime(jul), c.summer != c.winter) << c.tz;
        vl::Date d = vl::DateFromUTC(2001, 1, 1, 0, 5, 0);
        // Worked case: the NST zone is UTC-3:30 in winter, so 00:05 UTC reads as 20:35 on the
        // previous day, written with -0330.
        EXPECT_EQ(vl::DescribeDate(d), c.described) << c.tz;
        // Parsing the description must give back the exact instant in every zone.
        EXPECT_EQ(vl::ParseDateDescription(c.described), d) << c.tz;
        vl::GregorianDate g = vl::LocalGregorianDate(d);
        // Local calendar fields converted back must reach the same instant, so nothing is lost
        // going through them.
        EXPECT_EQ(vl::DateFromLocalGregorian(g), d) << c.tz;
    }
}

TEST_F(ZoneTest, ParsesAnyOffsetAndRefusesOtherForms) {
    use("UTC0");
    // The offset in the text decides the instant, not the process's zone: 09:05 at +0900 is 00:05
    // UTC.
    EXPECT_EQ(vl::ParseDateDescription("2001-01-01 09:05:00 +0900"),
              vl::DateFromUTC(2001, 1, 1, 0, 5, 0));
    // A negative offset is added back: 09:05 at -0330 is 09:05 + 3:30 = 12:35 UTC.
    EXPECT_EQ(vl::ParseDateDescription("2001-01-01 09:05:00 -0330"),
              vl::DateFromUTC(2001, 1, 1, 12, 35, 0));
    // Refused: empty text, no offset, an offset with a colon, month 13, hour 24, offset minutes of
    // 60, and a letter in the year.
    for (const char *bad :
         {"", "2001-01-01 09:05:00", "2001-01-01 09:05:00 +09:00", "2001-13-01 09:05:00 +0900",
          "2001-01-01 24:05:00 +0900", "2001-01-01 09:05:00 +0960", "x001-01-01 09:05:00 +0900"})
        EXPECT_EQ(vl::ParseDateDescription(bad), std::nullopt) << bad;
    // With TZ set to UTC0 local time equals UTC, so the pattern prints the UTC fields unchanged.
    EXPECT_EQ(vl::FormatLocalDate(vl::DateFromUTC(2026, 3, 7, 9, 5, 0), "%Y%m%d%H%M"),
              "202603070905");
    vl::GregorianDate g = vl::LocalGregorianDate(vl::DateFromUTC(2026, 3, 7, 9, 5, 30));
    EXPECT_EQ(g.year, 2026);
    EXPECT_EQ(g.month, 3);
    EXPECT_EQ(g.day, 7);
    EXPECT_EQ(g.hour, 9);
    EXPECT_EQ(g.minute, 5);
    // second is compared as a floating value, hence 30.0.
    EXPECT_EQ(g.second, 30.0);
}

// ---- notifications -------------------------------------------------------

TEST(NotificationCenter, CallsMatchingObserversInOrderAndHonoursRemoval) {
    vl::NotificationCenter center;
    int model = 0, other = 0;
    std::vector<std::string> calls;
    // Observer a gives a name and no object, so it matches every post of that name whatever object
    // comes with it.
    auto a = center.addObserver("FaxPhonebookModelChanged", nullptr,
                                [&](const vl::Notification &n) { calls.push_back("a:" + n.name); });
    vl::NotificationCenter::ObserverId c = 0;
    // b is tied to &model, so the post with &other reaches a alone.
    auto b = center.addObserver("FaxPhonebookModelChanged", &model, [&](const vl::Notification &n) {
        calls.push_back(std::string("b:") + (n.object == &model ? "model" : "?"));
        // c is still 0 when b is made, but is assigned before the first post, and the lambda reads
        // it by reference, so it removes the real observer.
        center.removeObserver(c); // removed during the post: not called any more
    });
    // Registered after b, so in the first post b runs first and removes it; the expected list has
    // no "c:" entry at all.
    c = center.addObserver("", nullptr,
                           [&](const vl::Notification &n) { calls.push_back("c:" + n.name); });
    // Trace: this post calls a then b in registration order, the &other post calls only a, and
    // after a is removed the third post calls only b.
    center.post("FaxPhonebookModelChanged", &model);
    center.post("FaxPhonebookModelChanged", &other);
    center.removeObserver(a);
    center.post("FaxPhonebookModelChanged", &model);
    center.removeObserver(b);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:FaxPhonebookModelChanged", "b:model",
                                               "a:FaxPhonebookModelChanged", "b:model"}));
    {
        // The post inside the block adds "x" and the one after it adds nothing, leaving five
        // calls, so the observer is expected to end with the object.
        vl::ScopedObserver scoped(
            "X", nullptr, [&](const vl::Notification &) { calls.push_back("x"); }, center);
        center.post("X");
    }
    center.post("X");
    EXPECT_EQ(calls.back(), "x");
    EXPECT_EQ(calls.size(), 5u);
}

// ---- identity ------------------------------------------------------------

TEST(Identity, AdministratorGroupMembership) {
    // A user who is not root (tests run as root, who always is one).
    const struct passwd *other = getpwnam("nobody");
    ASSERT_TRUE(other);
    // The user's primary group; membership through it alone, without being listed among the
    // group's members, must count.
    const struct group *primary = getgrgid(other->pw_gid);
    ASSERT_TRUE(primary);
    const std::string user = other->pw_name, primaryName = primary->gr_name;

    // Both the returned status and the written flag are checked: an unknown user in a real group
    // is ok but not a member, an unknown group gives noResults, root counts in any group, and an
    // empty user name fails before the query runs.
    struct Case {
        std::string group, user;
        vl::GroupQueryStatus status;
        bool member;
    } cases[] = {
        {primaryName, user, vl::GroupQueryStatus::ok, true}, // by primary group
        {primaryName, "no-such-user-here", vl::GroupQueryStatus::ok, false},
        {"no-such-group-here", user, vl::GroupQueryStatus::noResults, false},
        {"no-such-group-here", "root", vl::GroupQueryStatus::ok, true}, // root always
        {primaryName, "", vl::GroupQueryStatus::queryCreateFailed, false},
    };
    for (const Case &c : cases) {
        vl::SetAdminGroupName(c.group);
        // member starts as the opposite of the expected value, so a call that never writes it
        // cannot pass.
        bool member = !c.member;
        EXPECT_EQ(vl::QueryAdministratorMembership(c.user, member), c.status)
            << c.group << "/" << c.user;
        EXPECT_EQ(member, c.member) << c.group << "/" << c.user;
    }
    // nullopt puts the group name back to its default, so later tests are unaffected.
    vl::SetAdminGroupName(std::nullopt);

    // The given function replaces the usual decision: only the one name it accepts is an
    // administrator; the empty function after the checks brings the usual test back.
    vl::SetAdministratorTest([](const std::string &user) { return user == "alice"; });
    EXPECT_TRUE(vl::IsAdministrator("alice"));
    EXPECT_FALSE(vl::IsAdministrator("bob"));
    vl::SetAdministratorTest({});
}

TEST(Identity, AdministratorsAreCupssSystemGroupUnlessTheMachineSettingNamesOne) {
    // The keyword matches in any letter case and after leading spaces, one line may name several
    // groups, whole-line comments and text after "#" are dropped, and other directives are
    // ignored, so "wheel" is left out.
    EXPECT_EQ(vl::SystemGroupsOf("# SystemGroup wheel\n  systemgroup sys  root\nSystemGroup "
                                 "lpadmin # printing\nLogLevel warn\n"),
              (std::vector<std::string>{"sys", "root", "lpadmin"}));
    // With no SystemGroup line the list falls back to lpadmin alone.
    EXPECT_EQ(vl::SystemGroupsOf("LogLevel warn\n"), std::vector<std::string>{"lpadmin"});

    TempDir dir;
    // Machine settings are read from the empty temporary folder, so no vlplatform.conf applies
    // until the test writes one.
    ScopedEnv env("VL_SYSTEM_PREFERENCES_DIR", dir.path().c_str());
    // The destructor puts the default conf path back on any exit, including a failed ASSERT.
    struct Restore {
        ~Restore() { vl::SetCupsFilesConfPath(std::nullopt); }
    } restore;
    const struct passwd *other = getpwnam("nobody");
    ASSERT_TRUE(other);
    const std::string primary = getgrgid(other->pw_gid)->gr_name;

    // The conf names nobody's primary group, so nobody is an administrator through that group.
    vl::SetCupsFilesConfPath(dir.write("cups-files.conf", "SystemGroup root " + primary + "\n"));
    EXPECT_EQ(vl::AdminGroupNames(), (std::vector<std::string>{"root", primary}));
    EXPECT_TRUE(vl::IsAdministrator("nobody"));
    ScopedEnv hostile("VL_ADMIN_GROUP", "users"); // the environment is not a setting
    EXPECT_EQ(vl::AdminGroupNames(), (std::vector<std::string>{"root", primary}));

    vl::SetCupsFilesConfPath(dir.file("missing.conf")); // no CUPS: only root
    // The list is empty, yet root still passes while nobody fails.
    EXPECT_TRUE(vl::AdminGroupNames().empty());
    EXPECT_FALSE(vl::IsAdministrator("nobody"));
    EXPECT_TRUE(vl::IsAdministrator("root"));

    // The machine setting wins; a group it names that is not there is said
    // once, in words, and then only root is an administrator.
    dir.write("vlplatform.conf", "# printing admins\nAdminGroup = vl-no-such-group\n");
    // Log lines are collected to count how often the missing group is reported.
    std::vector<std::string> lines;
    vl::SetLogSink([&](const std::string &line) { lines.push_back(line); });
    // cups-files.conf still names nobody's primary group, so nobody failing below shows the
    // machine setting replaces that list rather than adding to it.
    vl::SetCupsFilesConfPath(dir.file("cups-files.conf"));
    EXPECT_EQ(vl::AdminGroupNames(), std::vector<std::string>{"vl-no-such-group"});
    EXPECT_FALSE(vl::IsAdministrator("nobody"));
    // Asked twice on purpose: the single line checked below shows the report is made once, not
    // once per query.
    EXPECT_FALSE(vl::IsAdministrator("nobody"));
    EXPECT_TRUE(vl::IsAdministrator("root"));
    vl::SetLogSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"vl-no-such-group\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("does not exist"), std::string::npos) << lines[0];
}

TEST(Identity, Names) {
    // Only emptiness is checked, since these names differ from machine to machine.
    EXPECT_FALSE(vl::HostName().empty());
    EXPECT_FALSE(vl::ComputerName().empty());
}

// ---- folders and log -----------------------------------------------------

TEST(Folders, FollowTheEnvironmentAndWriteAtomically) {
    TempDir dir;
    {
        // XDG_DATA_HOME decides both the library and the support folder; XDG_CONFIG_HOME decides
        // the preferences folder.
        ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
        ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
        EXPECT_EQ(vl::UserLibraryFolder(), dir.file("data"));
        EXPECT_EQ(vl::ApplicationSupportFolder(), dir.file("data"));
        EXPECT_EQ(vl::UserPreferencesFolder(), dir.file("config"));
    }
    {
        ScopedEnv home("HOME", dir.path());
        // An empty XDG_DATA_HOME counts as unset, so the folder falls back to HOME joined with
        // .local/share.
        ScopedEnv data("XDG_DATA_HOME", "");
        EXPECT_EQ(vl::UserLibraryFolder(), dir.file(".local/share"));
    }
    // All three levels are missing beforehand, so CreateFolder must make the parents as well.
    EXPECT_TRUE(vl::CreateFolder(dir.file("a/b/c")));
    EXPECT_TRUE(vl::FolderExists(dir.file("a/b/c")));
    EXPECT_TRUE(vl::WriteFileAtomically(dir.file("a/b/c/f.gap"), "one"));
    // A second write to the same path replaces the file, as the read of "two" shows.
    EXPECT_TRUE(vl::WriteFileAtomically(dir.file("a/b/c/f.gap"), "two"));
    EXPECT_EQ(vl::ReadWholeFile(dir.file("a/b/c/f.gap")), "two");
    // The parent folder does not exist and the write does not create it, so it fails.
    EXPECT_FALSE(vl::WriteFileAtomically(dir.file("missing/f.gap"), "x"));
    // Files with secrets: 0600 whatever the umask, a stricter mode kept.
    struct ModeCase {
        int before; // -1: no file yet
        unsigned after;
    };
    // A new file gets 0600; 0644 and 0666 are tightened to 0600; 0400 is kept because it is
    // already stricter.
    for (ModeCase c : {ModeCase{-1, 0600}, {0644, 0600}, {0666, 0600}, {0400, 0400}}) {
        std::string path = dir.file("a/b/c/private.gap");
        // Each case starts with no file; on the first pass there is none to remove and the failure
        // is ignored.
        std::remove(path.c_str());
        if (c.before >= 0) {
            ASSERT_TRUE(vl::WriteFileAtomically(path, "old", unsigned(c.before)));
        }
        // With umask 0 a plain create would keep wide permissions, so 0600 here must come from the
        // writer setting the mode itself; the old mask is restored right after.
        mode_t mask = umask(0);
        EXPECT_TRUE(vl::WritePrivateFileAtomically(path, "new"));
        umask(mask);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // Only the permission bits are compared, and std::oct prints the earlier mode in octal on
        // failure.
        EXPECT_EQ(st.st_mode & 0777, c.after) << "was " << std::oct << c.before;
        EXPECT_EQ(vl::ReadWholeFile(path), "new");
    }
    EXPECT_TRUE(vl::RemoveItem(dir.file("a/b/c/f.gap")));
    EXPECT_TRUE(vl::RemoveItem(dir.file("a/b/c/f.gap"))); // nothing left: fine
    // Folder a still holds b/c/private.gap, and a folder with contents is not removed.
    EXPECT_FALSE(vl::RemoveItem(dir.file("a")));          // not empty
    EXPECT_EQ(vl::ReadWholeFile(dir.file("none")), std::nullopt);

    EXPECT_EQ(vl::LastPathComponent("/x/y/book.gap"), "book.gap");
    EXPECT_EQ(vl::PathExtension("/x/y/book.gap"), "gap");
    // A leading dot marks a hidden name, not an extension, so the extension is empty.
    EXPECT_EQ(vl::PathExtension("/x/.hidden"), "");
    EXPECT_EQ(vl::DeletingLastPathComponent("/x/y/book.gap"), "/x/y");
    // Dropping the last part of a top-level path leaves "/" rather than an empty string.
    EXPECT_EQ(vl::DeletingLastPathComponent("/book.gap"), "/");
    // No second slash is added when the first part already ends in one.
    EXPECT_EQ(vl::JoinPath("/x/", "y"), "/x/y");
}

TEST(Log, ASinkReceivesLines) {
    std::vector<std::string> lines;
    // Both Log and LogError lines reach the sink, in call order.
    vl::SetLogSink([&](const std::string &l) { lines.push_back(l); });
    vl::Log("step two failed.");
    vl::LogError("the key file is not usable");
    vl::SetLogSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"step two failed.", "the key file is not usable"}));
}

TEST(Log, OnlyWhatAPersonMustReadReachesStandardError) {
    ::testing::internal::CaptureStderr();
    vl::Log("step two failed.");
    vl::LogError("the key file is not usable");
    // With the sink cleared, only LogError reaches standard error, with a newline added; the Log
    // line writes nothing there.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "the key file is not usable\n");
}

} // namespace

namespace {

// ---- text encodings ------------------------------------------------------

TEST(TextEncoding, ConvertsWholeOrNothing) {
    const std::string kanji = "\xE6\xBC\xA2";    // U+6F22
    const std::string halfKana = "\xEF\xBD\xB1"; // U+FF71
    // The expected output has four bytes for three characters: one for the letter, two for the
    // kanji and one for the half-width kana.
    EXPECT_EQ(vl::ConvertFromUTF8("A" + kanji + halfKana, vl::TextEncoding::macJapanese),
              "A\x8A\xBF\xB1");
    EXPECT_EQ(vl::ConvertToUTF8("A\x8A\xBF\xB1", vl::TextEncoding::macJapanese),
              "A" + kanji + halfKana);
    // A character with no code in the target set makes the whole call give nullopt rather than
    // dropping or replacing it.
    EXPECT_EQ(vl::ConvertFromUTF8("\xF0\x9F\x98\x80", vl::TextEncoding::macJapanese), std::nullopt);
    EXPECT_EQ(vl::ConvertToUTF8("caf\xE9", vl::TextEncoding::isoLatin1), "caf\xC3\xA9");
    EXPECT_EQ(vl::ConvertToUTF8("\x80", vl::TextEncoding::windowsLatin1), "\xE2\x82\xAC");
    EXPECT_EQ(vl::ConvertToUTF8("\x8E", vl::TextEncoding::macRoman), "\xC3\xA9");
    // Malformed input is refused even when converting from UTF-8 to UTF-8.
    EXPECT_EQ(vl::ConvertToUTF8("\xC3(", vl::TextEncoding::utf8), std::nullopt);
    std::string big(5000, 'x');
    // Several thousand ASCII bytes must come back whole and unchanged.
    EXPECT_EQ(vl::ConvertFromUTF8(big, vl::TextEncoding::macJapanese), big);
}

TEST(TextEncoding, UTF16CodeUnits) {
    auto u = vl::UTF8ToUTF16("a\xE6\xBC\xA2\xF0\x9F\x98\x80");
    ASSERT_TRUE(u);
    // The character outside the basic plane becomes a surrogate pair, so three characters give
    // four code units.
    EXPECT_EQ(*u, (std::u16string{u'a', 0x6F22, 0xD83D, 0xDE00}));
    EXPECT_EQ(vl::UTF16ToUTF8(*u), "a\xE6\xBC\xA2\xF0\x9F\x98\x80");
    EXPECT_EQ(vl::UTF8ToUTF16("\xFF"), std::nullopt);
    // A lone high surrogate has no UTF-8 form and is refused.
    EXPECT_EQ(vl::UTF16ToUTF8(std::u16string{0xD800}), std::nullopt);
    // Empty input gives an empty string, not nullopt.
    EXPECT_EQ(vl::UTF8ToUTF16(""), std::u16string());
}

TEST(TextEncoding, ShiftJISCodesOneACharacter) {
    using Codes = std::vector<uint32_t>;
    // ASCII, half-width katakana, kanji, a circled digit, the yen sign (the byte 0x5C).
    EXPECT_EQ(vl::ShiftJISCodes("a\xEF\xBD\xB1\xE7\x94\xB0\xE2\x91\xA0\xC2\xA5"),
              (Codes{0x61, 0xB1, 0x9363, 0x8740, 0x5C}));
    // Empty text gives an empty list, not nullopt.
    EXPECT_EQ(vl::ShiftJISCodes(""), Codes{});
    // A character with no code, or malformed UTF-8 such as a cut-off sequence, a 0xFF byte or a
    // lone continuation byte, gives nullopt for the whole text, even after a leading "a" that has
    // one.
    for (const char *none : {"a\xF0\x9F\x98\x80", "\xF0\xA0\xAE\xB7", "\xEA\xB9\x80", "\xC3\xA9",
                             "\xE7\x94", "\xFF", "\x80"})
        EXPECT_EQ(vl::ShiftJISCodes(none), std::nullopt) << none;
}

} // namespace

namespace {

TEST(IPAddress, EncodeIPAddress) {
    struct {
        const char *text, *encoded;
    } cases[] = {
        {"192.168.1.10", "IC0A8010A"},
        {"10.0.0.5", "I0A000005"},
        {"0.0.0.0", "I00000000"},
        {"256.1.1.1", ""},
        {"1000.1.1.1", ""},
        {"1.2.3", ""},
        {"1.2.3.4.5", ""},
        {"1.2.x.4", ""},
        {"2001:db8::1", "620010db8000000000000000000000001"},
        {"2001:DB8::A", "620010DB800000000000000000000000A"}, // the text's letter case
        {"fe80::1%eth0", "6fe800000000000000000000000000001"},
        {"::", "600000000000000000000000000000000"},
        {"1:2:3:4:5:6:7:8", "600010002000300040005000600070008"},
        {"1::2::3", ""},
        {"1:2:3:4:5:6:7:8:9", ""},
        {"12345::1", ""},
        {"localhost", ""},
        {"", ""},
    };
    // Text that is not an address, including a host name and empty text, gives an empty string
    // rather than an error.
    for (const auto &c : cases)
        EXPECT_EQ(vl::EncodeIPAddress(c.text), c.encoded) << c.text;
}

} // namespace

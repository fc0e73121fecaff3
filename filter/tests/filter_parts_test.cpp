// The filter's parts called directly: address choice, ticket
// text decoding and conversion, name checks, the row builder, settings and
// the message table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "filter/command_table.h"
#include "filter/host_identity.h"
#include "filter/messages.h"
#include "filter/settings.h"
#include "filter/tests/filter_process.h"
#include "filter/ticket.h"

namespace {

using vl::Empty;
using vl::FilterSettings;
using vl::Is;
using vl::IsNot;
using vl::JobOptions;
using vl::LeadingInt;
using vl::LoadFilterSettings;
using vl::LocalizedFormat;
using vl::NonEmpty;
using vl::SetMessageLanguage;

// These cases show the choice: loopback and link-local addresses are passed over, an IPv4 address
// wins over IPv6, the last of several IPv6 addresses is taken, and an empty string comes back when
// nothing is left.
TEST(HostIdentity, AddressChoice) {
    using List = std::vector<std::string>;
    EXPECT_EQ(MyPrintAddressArray(List{"127.0.0.1", "10.0.0.5"}), "10.0.0.5");
    EXPECT_EQ(MyPrintAddressArray(List{"2001:db8::1"}), "2001:db8::1");
    EXPECT_EQ(MyPrintAddressArray(List{"fe80::1", "127.0.0.1"}), "");
    EXPECT_EQ(MyPrintAddressArray(List{"2001:db8::1", "2001:db8::2"}), "2001:db8::2");
    EXPECT_EQ(MyPrintAddressArray(List{"2001:db8::1", "192.168.1.10", "10.0.0.1"}), "192.168.1.10");
    // Loopback as this platform has it: 127.0.1.1 names the host on Debian.
    EXPECT_EQ(MyPrintAddressArray(List{"127.0.1.1", "::1"}), "");
}

// numstrtochar turns "/n/n…" into the bytes n; text not starting with "/" comes back unchanged,
// and a value above 255, an empty number or a trailing "/" ends the text, keeping what came
// before.
TEST(Ticket, SlashDecimal) {
    EXPECT_EQ(numstrtochar("/80/65/83/83"), "PASS");
    EXPECT_EQ(numstrtochar("/65/39/49"), "A'1");
    EXPECT_EQ(numstrtochar("plain/text"), "plain/text");
    EXPECT_EQ(numstrtochar("/65/300/66"), "A"); // above 255 ends the text
    EXPECT_EQ(numstrtochar("/65//66"), "A");
    EXPECT_EQ(numstrtochar("/65/"), "A");
    EXPECT_EQ(numstrtochar("/"), "");
}

// ConvertUTF8ToEncoding returns the byte count when the whole text fits with its terminator and 0
// when it does not.
TEST(Ticket, ShiftJISConversionNeverOverflows) {
    char field[5];
    // Two double-byte characters are 4 bytes, plus the terminator makes exactly the 5 of the
    // field.
    EXPECT_EQ(ConvertUTF8ToEncoding("山田", field, sizeof field), 4u);
    EXPECT_STREQ(field, "\x8e\x52\x93\x63");
    // Too long: the whole characters that fit are kept, reported as not whole.
    char small[4];
    // With 4 bytes, only the first character (2 bytes) and the terminator fit; the second would
    // need 2 more.
    EXPECT_EQ(ConvertUTF8ToEncoding("山田", small, sizeof small), 0u);
    EXPECT_STREQ(small, "\x8e\x52");
    // A kana that could combine is held back to the end: when it no longer
    // fits, what came before it is still kept.
    EXPECT_EQ(ConvertUTF8ToEncoding("abか", small, sizeof small), 0u);
    EXPECT_STREQ(small, "ab");
    // Not UTF-8: nothing of it is kept.
    EXPECT_EQ(ConvertUTF8ToEncoding("ab\xff", field, sizeof field), 0u);
    EXPECT_STREQ(field, "");
    // Four ASCII bytes fill the field exactly, so the text is whole.
    EXPECT_EQ(ConvertUTF8ToEncoding("abcd", field, sizeof field), 4u);
}

// LeadingInt reads a leading integer the way strtol does: leading spaces and a sign are allowed,
// no digits gives 0, and overflow is clamped to INT_MAX.
TEST(Ticket, LeadingNumberRule) {
    EXPECT_EQ(LeadingInt("12ab"), 12);
    EXPECT_EQ(LeadingInt("ab"), 0);
    EXPECT_EQ(LeadingInt(" -3"), -3);
    EXPECT_EQ(LeadingInt("99999999999999999999"), INT_MAX);
}

TEST(Ticket, NameValidation) {
    EXPECT_EQ(ValidateDada("", userNameValidateDataScale), 1);
    EXPECT_EQ(ValidateDada("abc \xb1", userNameValidateDataScale), 1); // half-width katakana
    EXPECT_EQ(ValidateDada("\x8e\x52\x93\x63", userNameValidateDataScale), 1); // kanji
    EXPECT_EQ(ValidateDada("a\tb", userNameValidateDataScale), 0);
    EXPECT_EQ(ValidateDada("\x8e\x52", docuNameValidateDataScaleForProduct02), 0);
    EXPECT_EQ(ValidateDada("ab\x81\x60", docuNameValidateDataScaleForProduct02), 1);
    // Empty counts as all space, and so does the double-byte space between ASCII spaces.
    EXPECT_EQ(IsAllSpace(""), 1);
    EXPECT_EQ(IsAllSpace(" \x81\x40 "), 1);
    EXPECT_EQ(IsAllSpace(" a "), 0);
}

// The product type decides the kept length: 12 bytes for 2, 24 for 0, the whole title for 3; a
// double-byte character crossing the limit is dropped whole, and no product type gives an empty
// name.
TEST(Ticket, DocumentNameCutForProductType) {
    struct {
        const char *product, *title, *expected;
    } cases[] = {
        {"2", "Quarterly report 2026", "Quarterly re"},
        {"2", "ABCDEFGHIJK\x8c\xa9", "ABCDEFGHIJK"}, // wide character crossing 12
        {"2", "AB\x8c\xa9", ""},                     // a kanji is not a product-2 name
        {"3", "ABCDEFGHIJK\x8c\xa9", "ABCDEFGHIJK\x8c\xa9"},
        {"0", "ABCDEFGHIJKLMNOPQRSTUVW\x8c\xa9X",
         "ABCDEFGHIJKLMNOPQRSTUVW"}, // wide character crossing 24
        {"0", "ABCDEFGHIJKLMNOPQRSTUV\x8c\xa9X", "ABCDEFGHIJKLMNOPQRSTUV\x8c\xa9"},
        {nullptr, "Title", ""},
    };
    for (const auto &c : cases) {
        // VL_TICKET_KEY adds the ticket prefix to the key; a null product leaves the options
        // empty.
        std::string options =
            c.product ? std::string(VL_TICKET_KEY("PrintTypeProductTypeTicketKey=")) + c.product
                      : "";
        JobOptions jobArgs(options.c_str());
        // StdDocumentName is global; clearing it keeps a longer earlier title from leaving bytes
        // after a shorter one.
        std::memset(StdDocumentName, 0, sizeof StdDocumentName);
        std::strcpy(StdDocumentName, c.title);
        InvalidateStdDocumentNameForProductType(jobArgs);
        EXPECT_STREQ(PTStdDocumentName, c.expected) << c.title;
    }
}

// number-up wins over rows and columns; otherwise rows times columns gives "N" and the product, a
// product of 1 gives "1" while number-up=1 gives "N1", a missing columns key counts as 1, and 100
// × 100 is out of range and gives "1".
TEST(Ticket, NumberUp) {
    struct {
        const char *options, *expected;
    } cases[] = {
        {"", "1"},
        {"number-up=1", "N1"},
        {"number-up=4 com.apple.print.PrintSettings.PMLayoutRows..n.=3", "N4"},
        {"com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
         "com.apple.print.PrintSettings.PMLayoutColumns..n.=2",
         "N4"},
        {"com.apple.print.PrintSettings.PMLayoutRows..n.=1 "
         "com.apple.print.PrintSettings.PMLayoutColumns..n.=1",
         "1"},
        {"com.apple.print.PrintSettings.PMLayoutRows..n.=2", "N2"},
        {"com.apple.print.PrintSettings.PMLayoutRows..n.=100 "
         "com.apple.print.PrintSettings.PMLayoutColumns..n.=100",
         "1"},
    };
    for (const auto &c : cases) {
        JobOptions jobArgs(c.options);
        char field[10];
        GetNumberUpTicketString("number-up", jobArgs.count(), jobArgs.options(), field,
                                sizeof field);
        EXPECT_STREQ(field, c.expected) << c.options;
    }
}

// GetTicketFromPDE fills globals: an absent print type is -1, an absent user name empty, and with
// a count of 2 the missing item 0 is an empty string before item 1.
TEST(Ticket, AbsentKeysAndRecipients) {
    JobOptions jobArgs(VL_TICKET_KEY("DFRecipientListCountTicket=2") " " VL_TICKET_KEY(
        "DFRecipientListItemKeyTicket1=x"));
    GetTicketFromPDE(jobArgs);
    EXPECT_EQ(vpjlOptionPrintType.printType, -1);
    EXPECT_STREQ(vpjlOptionPrintType.userName, "");
    EXPECT_EQ(vpjlOptionDFaxSetting.recipientCount, 2);
    EXPECT_EQ(dFaxSetting, (std::vector<std::string>{"", "x"}));
}

// ---- Row builder -----------------------------------------------------------------

TEST(CommandTable, BuildPrintComand) {
    // Static, so the pointers stored in the tables of cases stay valid and later writes to it are
    // seen by the calls.
    static char text[300];
    // Static storage too: CmdParaTable holds their addresses.
    static constexpr int zero = 0, twelve = 12;
    std::string out;
    std::strcpy(text, "v");
    struct {
        const char *format;
        CmdParaTable values;
        bool built;
        const char *expected;
    } cases[] = {
        {"@PJL ENTER LANGUAGE=PDF\n", {}, true, "@PJL ENTER LANGUAGE=PDF\n"},
        {"100%% %s", {text}, true, "100%% v"}, // "%%" is literal text
        {"%c%c-12345X@PJL EOJ\n",
         {&CTRLSym_ESC, &CTRLSym_PERCENTAGE, &CTRLSym_CR, &CTRLSym_LF},
         true,
         "\x1b%-12345X@PJL EOJ\n"},                     // more values than placeholders
        {"A=%s B=%s", {text, OptionNULLStr}, true, ""}, // an empty value drops the row
        {"N=%d", {&twelve}, true, "N=12"},
        {"N=%d", {&zero}, true, ""},
        {"A=%s B=%s", {text}, true, ""}, // a missing value drops it too
    };
    // Each case checks both the return value and the text written to out.
    for (const auto &c : cases) {
        EXPECT_EQ(BuildPrintComand(c.format, c.values, out), c.built) << c.format;
        EXPECT_EQ(out, c.expected) << c.format;
    }

    // 229 bytes fit; one more is refused, never cut.
    std::memset(text, 0, sizeof text);
    // 227 bytes plus CR LF make 229, the longest row taken; with 228 the row would be 230 and out
    // is left empty.
    std::memset(text, 'x', 227);
    EXPECT_TRUE(BuildPrintComand("%s\r\n", {text}, out));
    EXPECT_EQ(out.size(), 229u);
    text[227] = 'x';
    EXPECT_FALSE(BuildPrintComand("%s\r\n", {text}, out));
    EXPECT_EQ(out, "");
    // A line break inside a value refuses the whole row.
    std::strcpy(text, "a\nb");
    EXPECT_FALSE(BuildPrintComand("X=%s", {text}, out));
}

// ConditionCompare is 1 only when every condition holds, and 1 for an empty list.
TEST(CommandTable, Conditions) {
    static int value = 2;
    static constexpr int two = 2, three = 3;
    static char empty[4] = "", full[4] = "abc";
    EXPECT_EQ(ConditionCompare({}), 1);
    EXPECT_EQ(ConditionCompare({Is(value, two), NonEmpty(full), Empty(empty)}), 1);
    EXPECT_EQ(ConditionCompare({Is(value, two), IsNot(value, three), Empty(full)}), 0);
    // Returns 1 when the two strings are equal.
    EXPECT_EQ(StrEqualCampareFunc(full, "abc"), 1);
    char buffer[3];
    // A buffer of 3 holds "42" and the terminator; zero gives an empty string, as the second call
    // expects.
    EXPECT_STREQ(itoa(42, buffer, sizeof buffer), "42");
    EXPECT_STREQ(itoa(0, buffer, sizeof buffer), "");
}

// ---- Settings and messages ---------------------------------------------------------

TEST(Settings, DefaultsAndFile) {
    // No settings file: every value is its default, the flag file inside the given folder.
    TempDir dir;
    FilterSettings defaults = LoadFilterSettings(dir.path());
    EXPECT_EQ(defaults.jobCopyFlagFile, dir.path() + "/vljobcopy");
    EXPECT_EQ(defaults.jobCopyFolder, "/tmp");
    EXPECT_EQ(defaults.specialPageFolder, "/var/spool/vantorel/specialpage");
    // Comments and unknown keys are passed over, and an empty value keeps the default, so
    // JobCopyFolder stays /tmp.
    dir.write("job_filter.conf",
              "# comment\nSpecialPageFolder=/srv/fax\nUnknown=1\nJobCopyFolder=\n");
    FilterSettings set = LoadFilterSettings(dir.path());
    EXPECT_EQ(set.specialPageFolder, "/srv/fax");
    EXPECT_EQ(set.jobCopyFolder, "/tmp");
}

// A translation whose conversions differ from its key's is not used: "%u" translated to "%s" falls
// back to the English text, so printf-style arguments keep matching their format.
TEST(Messages, TranslationMustKeepTheConversions) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("messages/de.lproj"));
    dir.write("job_filter.conf", "MessageFolder=" + dir.file("messages") + "\n");
    dir.write("messages/de.lproj/Localizable.strings",
              "/* test */\n\"Page %d of %s\" = \"Seite %d von %s\";\n"
              "\"Unable to allocate %u bytes!\" = \"%s Bytes\";\n\"Say \\\"hi\\\"\" = \"Sag "
              "\\\"hallo\\\"\";\n");
    // Points the settings at the temporary folder, whose settings file names the message folder.
    setenv("VL_SYSTEM_PREFERENCES_DIR", dir.path().c_str(), 1);
    // "de_DE.UTF-8" selects the de.lproj folder.
    SetMessageLanguage("de_DE.UTF-8");
    EXPECT_STREQ(LocalizedFormat("Page %d of %s"), "Seite %d von %s");
    EXPECT_STREQ(LocalizedFormat("Unable to allocate %u bytes!"), "Unable to allocate %u bytes!");
    // Escaped quotes in both sides of the strings file are read as plain quotes.
    EXPECT_STREQ(LocalizedFormat("Say \"hi\""), "Sag \"hallo\"");
    EXPECT_STREQ(LocalizedFormat("Not in the table"), "Not in the table");
    // An empty language brings back the English keys.
    SetMessageLanguage("");
    EXPECT_STREQ(LocalizedFormat("Page %d of %s"), "Page %d of %s");
    // Removed so later tests in the same process do not read this folder.
    unsetenv("VL_SYSTEM_PREFERENCES_DIR");
}

} // namespace

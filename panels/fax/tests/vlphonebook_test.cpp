// The vlphonebook tool as a process, on the fixtures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/tests/vlphonebook_tool.h"
#include "tests/support/phonebook_fixtures.h"
#include "tests/support/recipient_cases.h"

using namespace fax_test;

namespace {

// Directory prefix for fixture files named by tests below.
const std::string kFixtures = std::string(VL_SOURCE_DIR) + "/tests/fixtures/phonebook/";

} // namespace

// Ids are given in order: individuals 1, 2, …, groups G1, … ; each add prints the new Id.
TEST(VlPhonebook, AddListDeleteOnTheCurrentBook) {
    UserFolders folders;
    EXPECT_EQ(Tool(folders, "list").out, "");
    EXPECT_EQ(
        Tool(folders,
             "add Name=Sato Address=0311112222 SecureorRelay=1 MailBoxId=12 MailBoxPassword=1234")
            .out,
        "1\n");
    EXPECT_EQ(Tool(folders, "add Name=Ip Address=sip:a@b AddressType=4").out, "2\n");
    EXPECT_EQ(Tool(folders, "add --group GroupName=Team EntryList=1,2").out, "G1\n");
    // The mailbox passcode must not appear as plain text in the book file.
    EXPECT_EQ(ReadFile(folders.defaultBook()).find("1234"), std::string::npos);

    ToolRun list = Tool(folders, "list");
    // Each list line holds Id, name, kind and address, tab-separated, with "mailbox passcode set"
    // in place of the passcode.
    EXPECT_EQ(list.out, "1\tSato\tfax\t0311112222\tmailbox passcode "
                        "set\n2\tIp\tipfax\tsip:a@b\nG1\tTeam\tgroup\t1,2\n");
    ToolRun json = Tool(folders, "list --json");
    EXPECT_NE(json.out.find("\"MailBoxPassword\": true"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"EntryList\": [\"1\", \"2\"]"), std::string::npos);
    EXPECT_EQ(json.out.find("1234"), std::string::npos);

    // Deleting individual 1 also drops it from the group, leaving EntryList "2".
    EXPECT_EQ(Tool(folders, "delete 1").status, 0);
    EXPECT_EQ(Tool(folders, "list").out, "2\tIp\tipfax\tsip:a@b\nG1\tTeam\tgroup\t2\n");
    EXPECT_EQ(Tool(folders, "check").out, "valid: 1 individuals, 1 groups\n");
}

// Each command, and the general help forms, exits 0 and writes usage to standard output.
TEST(VlPhonebook, EveryCommandAnswersHelpWithItsUsage) {
    UserFolders folders;
    for (const char *args : {"--help", "help", "list --help", "add --help", "edit -h",
                             "delete --help", "import --help", "export --help", "check --help",
                             "new --help", "directory --help", "directory search --help"}) {
        ToolRun run = Tool(folders, args);
        EXPECT_EQ(run.status, 0) << args << "\n" << run.err;
        EXPECT_EQ(run.out.rfind("usage: vlphonebook ", 0), 0) << args << "\n" << run.out;
    }
}

// Every refusal exits 1, gives its reason on standard error, and leaves the default book byte for
// byte as it was.
TEST(VlPhonebook, RefusalsExplainAndLeaveTheBook) {
    UserFolders folders;
    ASSERT_EQ(Tool(folders, "add Name=Sato Address=0311112222").status, 0);
    std::string before = ReadFile(folders.defaultBook());
    // Readings are limited to 20 bytes, so 21 'k's are one over.
    struct Case {
        std::string args;
        const char *reason;
    } cases[] = {
        {"add Name=Sato Address=0311112222",
         "An individual with this name, number and category is already in the phone book."},
        {"add Name=X Address=YAMADA", "Address: The fax number must hold at least one digit"},
        {"add Nmae=X", "unknown or malformed value"},
        {"add --group GroupName=G EntryList=1 Furigana=g\x03", "Furigana holds the byte 0x03"},
        {"add Name=Ip AddressType=04 Address=sip:x@y", "AddressType: must be 0 (fax) or 4"},
        // Readings: the file keeps 20 bytes, whole characters, no control characters.
        {"add Name=K Address=1 Furigana=" + std::string(21, 'k'),
         "individual 2 (Id \"2\"): reading (Furigana) is longer than 20 bytes"},
        {"add --group GroupName=G EntryList=1 Furigana=\xe3\x82",
         "reading (Furigana) is not valid"},
        {"add Name=K Address=1 'Furigana=a\tb'", "reading (Furigana) is not valid"},
        {"add Name=R Address=1 SecureorRelay=2 RlyID=5 RlyNum=1 RlyDestList=12345678",
         "relay destination 12345678 is longer than 4 characters"},
        {"add Name=Z Address=1 CommMode=01", "(CommMode) is not one digit"},
        {"add --group GroupName=G EntryList=7", "EntryList: no individual with Id 7"},
        {"add --group GroupName=G EntryList=1,1", "EntryList: Id 1 is listed twice"},
        {"delete 9", "no entry with Id 9"},
        {"import /nonexistent.csv", "cannot open"},
        {"import ews_bad_version.csv", "data version of the CSV file is not supported"},
        {"list --book /nonexistent.gap", "no phone book at /nonexistent.gap"},
        {"check --book duplicate_id.gap", "individual 3 (Id \"1\"): Id 1 is used twice"},
        {"add --book duplicate_id.gap Name=Y Address=1", "not valid, fix it first"},
    };
    for (const Case &c : cases) {
        std::string args = c.args;
        // Fixture names get kFixtures inserted before them in place, e.g. "import
        // ews_bad_version.csv" becomes "import " + kFixtures + "ews_bad_version.csv".
        for (const char *f : {"ews_bad_version.csv", "duplicate_id.gap"})
            if (size_t at = args.find(f); at != std::string::npos)
                args.insert(at, kFixtures);
        ToolRun r = Tool(folders, args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(ReadFile(folders.defaultBook()), before) << c.args;
    }
    // An unknown command exits 2, apart from the refusals' 1.
    EXPECT_EQ(Tool(folders, "frobnicate").status, 2);
}

TEST(VlPhonebook, ImportsEveryKindIntoABookFile) {
    UserFolders folders;
    std::string book = folders.dir().file("office.gap");
    // new writes the magic plus one more byte; running new again on the existing file exits 1.
    ASSERT_EQ(Tool(folders, "new " + book).status, 0);
    EXPECT_EQ(ReadFile(book), std::string(kGAPFileMagic) + "\x04");
    EXPECT_EQ(Tool(folders, "new " + book).status, 1);

    // CSV imports print the report of every entry.
    ToolRun ews = Tool(folders, "import --book " + book + " " + kFixtures + "ews_format5.csv");
    EXPECT_NE(ews.out.find("\"Sato\": added: fax 0311112222 as Id 1\n"), std::string::npos)
        << ews.out;
    EXPECT_NE(ews.out.find("\n4 added, 0 groups added"), std::string::npos) << ews.out;
    EXPECT_NE(Tool(folders, "import --book " + book + " " + kFixtures + "vsabf.csv")
                  .out.find("\n2 added, 0 groups added"),
              std::string::npos);
    // Address-book files go through the same import and report.
    ToolRun fad = Tool(folders, "import --book " + book + " " + kFixtures + "office.fad");
    EXPECT_EQ(fad.status, 0);
    EXPECT_NE(fad.out.find("\n2 added, 1 groups added, 0 merged, 0 duplicates skipped"),
              std::string::npos)
        << fad.out;
    // Importing the same file again adds nothing and skips all three entries, two individuals and
    // one group, as duplicates.
    ToolRun again = Tool(folders, "import --book " + book + " " + kFixtures + "office.fad");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("\n0 added, 0 groups added, 0 merged, 3 duplicates skipped"),
              std::string::npos)
        << again.out;

    ToolRun list = Tool(folders, "list --book " + book);
    // Ids continue across imports: 4 from the first CSV, 5–6 from the second, 7–8 and group G1
    // from the address-book file.
    EXPECT_EQ(list.out, "1\tSato\tfax\t0311112222\n"
                        "2\tMailbox\tfax\t0322223333\tmailbox passcode set\n"
                        "3\tRelay\tfax\t0333334444\n"
                        "4\tIp\tipfax\tsip:fax@example.com\n"
                        "5\tIto\tfax\t0344445555\n"
                        "6\tKenji\tfax\t0355556666\n"
                        "7\tSuzuki\tfax\t0366667777\n"
                        "8\tTanaka\tfax\t0377778888\n"
                        "G1\tOffice\tgroup\t7,8\n");
    // Every command here used --book, so the default book must not exist.
    EXPECT_FALSE(std::filesystem::exists(folders.defaultBook()))
        << "--book must not touch the current book";
}

// Each refusal prints "vlphonebook: " and the entry window's message, with the field named, exits
// 1 and leaves the book untouched.
TEST(VlPhonebook, AddAndEditRefuseWhatTheEntryWindowsRefuse) {
    UserFolders folders;
    ASSERT_EQ(Tool(folders, "add Name=Sato Address=0311112222").status, 0);
    ASSERT_EQ(Tool(folders, "add Name=Kato Address=0322223333").status, 0);
    ASSERT_EQ(Tool(folders, "add --group GroupName=Team EntryList=1").status, 0);
    const std::string before = ReadFile(folders.defaultBook());
    // The windows' messages (fax_phonebook_entry_test), with the field named.
    struct Case {
        std::string args, message;
    } cases[] = {
        {"add Name=" + std::string(19, 'x') + " Address=1",
         "Name: The name is too long: at most 18 characters (a double-width character counts as "
         "two)."},
        {"add Name=A Address=", "Address: The number is empty or too long."},
        {"add Name=A 'Address=   '",
         "Address: The number consists of spaces only. Enter a fax number."},
        {"add Name=A Address=1 Memo=" + std::string(255, 'm'),
         "Memo: The memo is too long: at most 254 characters"},
        {"add Name=Sato Address=0311112222",
         "An individual with this name, number and category is already in the phone book."},
        {"edit 2 Name=Sato Address=0311112222",
         "An individual with this name, number and category is already in the phone book."},
        {"add --group GroupName= EntryList=1", "GroupName: Enter a group name."},
        {"add --group GroupName=Staff", "EntryList: A group needs at least one member."},
        {"add --group GroupName=Team EntryList=2",
         "GroupName: A group with this name is already in the phone book."},
        {"edit 1 SecureorRelay=1", "MailBoxId: Enter a mailbox number from 1 to 999."},
        {"edit 1 SecureorRelay=1 MailBoxId=12 MailBoxPassword=123",
         "MailBoxPassword: The mailbox passcode has 4 digits, or leave it empty."},
        {"edit 1 SecureorRelay=2 RlyID=5",
         "RlyDestList: Add at least one destination for the relay station."},
        {"edit 9 Name=Nobody", "no entry with Id 9"},
        {"edit 1", "nothing to change"},
    };
    for (const Case &c : cases) {
        ToolRun r = Tool(folders, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find("vlphonebook: " + c.message), std::string::npos)
            << c.args << ": " << r.err;
        EXPECT_EQ(ReadFile(folders.defaultBook()), before) << c.args;
    }
    // Accepted edits: a group keeps its own name; Ids stay.
    EXPECT_EQ(Tool(folders, "edit G1 GroupName=Team EntryList=1,2").out, "G1\n");
    EXPECT_EQ(Tool(folders, "edit 2 Name=Kenji Memo=desk").out, "2\n");
    EXPECT_EQ(Tool(folders, "list").out, "1\tSato\tfax\t0311112222\n2\tKenji\tfax\t0322223333\n"
                                         "G1\tTeam\tgroup\t1,2\n");

    // A group of 51 individuals is one too many.
    UserFolders big;
    std::vector<Row> rows;
    std::string fiftyOne;
    // Builds 51 fax rows, numbers 0300000101 to 0300000151, and the member list "1,2,…,51".
    for (int i = 1; i <= 51; ++i) {
        rows.push_back(FaxRow("P" + std::to_string(i), "0300000" + std::to_string(100 + i)));
        fiftyOne += (i > 1 ? "," : "") + std::to_string(i);
    }
    ASSERT_EQ(Tool(big, "import " + big.dir().write("51.csv", EwsCsv(5, 3, rows))).status, 0);
    const std::string fifty = ReadFile(big.defaultBook());
    // 51 members is one over the limit of 50, so the message asks to remove 1 and the imported
    // book stays as it was.
    ToolRun r = Tool(big, "add --group GroupName=Big EntryList=" + fiftyOne);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vlphonebook: EntryList: A group holds at most 50 members. Remove 1 to "
                         "add these."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(big.defaultBook()), fifty);
}

// The names of the recipient window's table, as the entry rules take them; and
// an entry all in Japanese saves and checks.
TEST(VlPhonebook, JapaneseNamesAsTheRecipientWindowTakesThem) {
    UserFolders folders;
    // A name is accepted exactly when the case gives it an item name; a refused name must give an
    // error that names the Name field.
    for (const auto &n : recipient_cases::kJapaneseNames) {
        SCOPED_TRACE(n.label);
        ToolRun r = Tool(folders, std::string("add 'Name=") + n.name + "' Address=0312345678");
        EXPECT_EQ(r.status == 0, n.itemName != nullptr) << r.err;
        if (!n.itemName)
            EXPECT_NE(r.err.find("Name: "), std::string::npos) << r.err;
    }
    // An all-Japanese individual must save, pass check and list with its name and number.
    ToolRun r = Tool(folders, "add Name=鈴木花子 Company=鈴木商事株式会社 Memo=大切な取引先です "
                              "Furigana=すずき Address=0612345678");
    EXPECT_EQ(r.status, 0) << r.err;
    ToolRun check = Tool(folders, "check");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(Tool(folders, "list").out.find("鈴木花子\tfax\t0612345678"), std::string::npos);
}

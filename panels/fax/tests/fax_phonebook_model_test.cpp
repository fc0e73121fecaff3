// Phone book model: persistence, Ids, deletion, the book check, imports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "platform/folders.h"
#include "platform/notification_center.h"
#include "platform/plist.h"
#include "platform/scripted_driver.h"
#include "tests/support/phonebook_fixtures.h"

using namespace fax_test;

namespace {

// Lists the Ids of one type in stored order. getAddrsByType is dereferenced, so type must be the
// individual or the group type; type 2, for example, yields a null pointer.
std::vector<std::string> Ids(FaxPhonebookModel &m, int type) {
    std::vector<std::string> ids;
    for (const Record &r : *m.getAddrsByType(type))
        ids.push_back(r.text(Id_Key));
    return ids;
}

// A model on a book file in the test's folders.
struct Book {
    // Each Book has its own folders and scripted driver, and its constructor creates or opens the
    // default book, so model starts on the file that the tests later reread.
    UserFolders folders;
    FaxPhonebookModel model;
    vl::ScriptedDriver driver;
    vl::ScopedUIDriver use{driver};

    Book() { EXPECT_TRUE(model.initialFaxPhoneBook()); }

    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        for (const auto &a : driver.alerts())
            texts.push_back(a.alert.informativeText);
        return texts;
    }
};

} // namespace

// On a first start the preferences file names the default book, and that book is created empty:
// the magic followed by one further byte.
TEST(FaxPhonebookModel, FirstStartCreatesPreferencesAndEmptyBook) {
    UserFolders folders;
    FaxPhonebookModel model;
    ASSERT_TRUE(model.initialFaxPhoneBook());
    auto prefs = vl::ReadPlistFile(folders.prefsFile());
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->stringFor(kFaxPBCurrentPathKey), folders.defaultBook());
    EXPECT_EQ(ReadFile(folders.defaultBook()), std::string(kGAPFileMagic) + "\x04");
    EXPECT_EQ(model.getMyFaxFileNameFromConfig(), folders.defaultBook());

    // Another path is written only into an existing preference file.
    EXPECT_TRUE(model.setMyFaxFileNameToPreferenceFile("/tmp/other.gap"));
    EXPECT_EQ(model.getMyFaxFileNameFromConfig(), "/tmp/other.gap");
    std::filesystem::remove(folders.prefsFile());
    // With the preference file gone, setMyFaxFileNameToPreferenceFile returns false instead of
    // creating a new one.
    EXPECT_FALSE(model.setMyFaxFileNameToPreferenceFile("/tmp/other.gap"));
}

TEST(FaxPhonebookModel, DataFolderIsItsOwnersAlone) {
    // Made fresh, and one made group-writable before: both end 0700.
    for (bool existing : {false, true}) {
        UserFolders folders;
        std::string vendor = folders.dir().file("data/Vantorel");
        if (existing) {
            std::filesystem::create_directories(vendor);
            ASSERT_EQ(chmod(vendor.c_str(), 0775), 0);
        }
        // Asking for the book folder is what creates the data folder or sets its mode; the call
        // returns the book folder itself.
        ASSERT_EQ(AbifGAPFile_GetFileDirectory(), folders.bookFolder());
        struct stat st;
        ASSERT_EQ(stat(vendor.c_str(), &st), 0);
        // The mask 07777 keeps the setuid, setgid and sticky bits, so any of those would fail the
        // check as well as group or other access.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << existing;
    }
}

// A file that is not a phone book makes initialFaxPhoneBook fail, and the file keeps its bytes
// instead of being replaced by an empty book.
TEST(FaxPhonebookModel, UnreadableDefaultBookIsNotReplaced) {
    UserFolders folders;
    std::filesystem::create_directories(folders.bookFolder());
    WriteFile(folders.defaultBook(), "not a phone book");
    FaxPhonebookModel model;
    EXPECT_FALSE(model.initialFaxPhoneBook());
    EXPECT_EQ(ReadFile(folders.defaultBook()), "not a phone book");
}

// The model hands back the mailbox passcode "1234" as it was given, but those four characters
// appear nowhere in the file. A second model that reads the file gets records equal to the saved
// ones, passcode included.
TEST(FaxPhonebookModel, SaveAndReloadKeepEntriesWithPlainPasswords) {
    Book book;
    Record a = Individual("Sato", "0311112222");
    a.set(SecureorRelay_Key, "1");
    a.set(MailBoxId_Key, "12");
    a.set(MailBoxPassword_Key, "1234");
    a.set(FCodePassword_Key, "99");
    Record b = Individual("Ip", "sip:ip@example.com");
    b.set(AddressType_Key, "4");
    b.set(SecureorRelay_Key, "2");
    b.set(RlyID_Key, "5");
    b.set(RlyNum_Key, "2");
    // Two destinations match RlyNum "2", and each fits within the four characters the file keeps.
    b.setList(RlyDestList_Key, {"01", "#2"});
    book.model.addFaxRecordsToPBByType(a, kFaxRecordIndividual);
    book.model.addFaxRecordsToPBByType(b, kFaxRecordIndividual);
    book.model.addFaxRecordsToPBByType(Group("Team", {"1", "2"}), kFaxRecordGroup);
    ASSERT_TRUE(book.model.resaveFaxPhonebookData());
    std::vector<Record> saved = *book.model.getAddrsByType(kFaxRecordIndividual);
    EXPECT_EQ(saved[0].text(MailBoxPassword_Key), "1234");
    EXPECT_EQ(ReadFile(book.folders.defaultBook()).find("1234"), std::string::npos);

    FaxPhonebookModel other;
    ASSERT_TRUE(other.initialFaxPhoneBook());
    EXPECT_TRUE(other.checkGAPIsValidate());
    EXPECT_EQ(*other.getAddrsByType(kFaxRecordIndividual), saved);
    EXPECT_EQ(*other.getAddrsByType(kFaxRecordGroup), *book.model.getAddrsByType(kFaxRecordGroup));
    const Record *ip = other.getMyFaxRecordByID("2");
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->text(Address_Key), "sip:ip@example.com");
    EXPECT_EQ(*ip->list(RlyDestList_Key), (Record::List{"01", "#2"}));
}

TEST(FaxPhonebookModel, NewIds) {
    FaxPhonebookModel m;
    for (const char *id : {"1", "2", "5"}) {
        Record e = Individual(id, "1");
        e.set(Id_Key, id);
        m.addAddrsFromPBByType(e, kFaxRecordIndividual);
    }
    // With Ids 1, 2 and 5 the next Id is "6": the highest plus one, not the free 3.
    EXPECT_EQ(m.addFaxRecordsToPBByType(Individual("n", "1"), kFaxRecordIndividual), "6");
    Record big = Individual("big", "1");
    big.set(Id_Key, "2000000000");
    m.addAddrsFromPBByType(big, kFaxRecordIndividual);
    // Once 2000000000 is the highest Id, the model no longer adds one to the highest. It takes the
    // lowest free numbers: 3, then 4, then 7, since 5 and 6 are in use.
    EXPECT_EQ(m.addFaxRecordsToPBByType(Individual("gap", "1"), kFaxRecordIndividual), "3");
    EXPECT_EQ(m.addFaxRecordsToPBByType(Individual("gap2", "1"), kFaxRecordIndividual), "4");
    EXPECT_EQ(m.addFaxRecordsToPBByType(Individual("gap3", "1"), kFaxRecordIndividual), "7");

    FaxPhonebookModel empty;
    EXPECT_EQ(empty.addFaxRecordsToPBByType(Individual("first", "1"), kFaxRecordIndividual), "1");
    for (const char *id : {"G1", "G3"}) {
        Record g = Group(id, {"1"});
        g.set(Id_Key, id);
        m.addAddrsFromPBByType(g, kFaxRecordGroup);
    }
    // Groups behave differently: with G1 and G3 present, the gap G2 is taken first and G4 comes
    // next.
    EXPECT_EQ(m.addFaxRecordsToPBByType(Group("new", {"1"}), kFaxRecordGroup), "G2");
    EXPECT_EQ(m.addFaxRecordsToPBByType(Group("new2", {"1"}), kFaxRecordGroup), "G4");
    // An unknown type adds nothing and returns an empty Id, and getAddrsByType gives null for type
    // 2.
    EXPECT_EQ(m.addFaxRecordsToPBByType(Group("x", {}), 7), "");
    EXPECT_EQ(m.getAddrsByType(2), nullptr);
}

// a, b and c take Ids 1 to 3, and the groups are G1 {1, 2}, G2 {2} and G3 {3}. The records passed
// for deletion carry only an Id, so deletion matches by Id alone. Deleting 2 removes it from both
// groups that listed it and updates each count.
TEST(FaxPhonebookModel, DeletingAnIndividualRemovesItFromGroups) {
    Book book;
    for (const char *n : {"a", "b", "c"})
        book.model.addFaxRecordsToPBByType(Individual(n, "1"), kFaxRecordIndividual);
    book.model.addFaxRecordsToPBByType(Group("ab", {"1", "2"}), kFaxRecordGroup);
    book.model.addFaxRecordsToPBByType(Group("only b", {"2"}), kFaxRecordGroup);
    book.model.addFaxRecordsToPBByType(Group("c", {"3"}), kFaxRecordGroup);
    Record b, gc;
    b.set(Id_Key, "2");
    gc.set(Id_Key, "G3");
    std::vector<Record> gone{b, gc};
    ASSERT_TRUE(book.model.delectFaxRecordsFromPB(&gone));
    EXPECT_EQ(Ids(book.model, kFaxRecordIndividual), (std::vector<std::string>{"1", "3"}));
    const auto &groups = *book.model.getAddrsByType(kFaxRecordGroup);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(*groups[0].list(EntryList_Key), Record::List{"1"});
    EXPECT_EQ(groups[0].text(EntryNum_Key), "1");
    // G2 lost its only member but stays in the book, with count "0" and an empty list, which the
    // group check accepts.
    EXPECT_EQ(groups[1].text(EntryNum_Key), "0");
    EXPECT_TRUE(groups[1].list(EntryList_Key)->empty());
    // Saved as well, and the next Id follows the highest.
    FaxPhonebookModel other;
    ASSERT_TRUE(other.initialFaxPhoneBook());
    EXPECT_EQ(other.getFaxCountByType(kFaxRecordIndividual), 2);
    // The reread book ends at Id 3, so the next Id is "4" and the deleted 2 is not reused.
    EXPECT_EQ(other.addFaxRecordsToPBByType(Individual("d", "1"), kFaxRecordIndividual), "4");
    // A null list is accepted and reports success.
    EXPECT_TRUE(book.model.delectFaxRecordsFromPB(nullptr));
}

// The Ids 1, 2, 1, 4 fail the check. With a group present every individual is dropped; without one
// the list is cut at the repeated Id, which keeps 1 and 2.
TEST(FaxPhonebookModel, DuplicateIdTruncatesTheBook) {
    auto load = [](bool withGroup) {
        FaxPhonebookModel m;
        for (const char *id : {"1", "2", "1", "4"}) {
            Record e = Individual(std::string("n") + id, "1");
            e.set(Id_Key, id);
            m.addAddrsFromPBByType(e, kFaxRecordIndividual);
        }
        if (withGroup) {
            Record g = Group("g", {"1"});
            g.set(Id_Key, "G1");
            m.addAddrsFromPBByType(g, kFaxRecordGroup);
        }
        EXPECT_FALSE(m.checkGAPIsValidate());
        return Ids(m, kFaxRecordIndividual);
    };
    EXPECT_EQ(load(true), std::vector<std::string>{});
    EXPECT_EQ(load(false), (std::vector<std::string>{"1", "2"}));
}

// Each case starts from an entry that passes and changes the named fields. A model holding only
// that entry must report the fault, must return the matching checkGAPIsValidate result and keeps
// the entry only if it passes. An empty name passes, while a name of spaces fails.
TEST(FaxPhonebookModel, BookCheck) {
    auto with = [](std::initializer_list<std::pair<const char *, std::string>> changes) {
        Record e = Individual("Name", "0311112222");
        e.set(Id_Key, "1");
        for (auto &[k, v] : changes)
            e.set(k, v);
        return e;
    };
    // fault: what the check names first; empty for a valid entry.
    struct Case {
        const char *name;
        Record entry;
        const char *fault;
    } cases[] = {
        {"plain", with({}), ""},
        {"empty name", with({{Name_Key, ""}}), ""},
        {"name of spaces", with({{Name_Key, "  \xe3\x80\x80"}}), "name is only spaces"},
        {"Japanese name", with({{Name_Key, "\xe6\x97\xa5\xe6\x9c\xac"}}), ""},
        {"control character after a Japanese one", with({{Name_Key, "\xe6\x97\xa5\x01"}}),
         "name is not valid"},
        {"41-wide name", with({{Name_Key, std::string(39, 'a') + "\xe6\x97\xa5"}}),
         "name is not valid"},
        {"name holding 0x03", with({{Name_Key, "a\x03"}}), "Name holds the byte 0x03"},
        {"Id 0", with({{Id_Key, "0"}}), "Id is 0 or not a number"},
        {"empty fax number", with({{Address_Key, ""}}), "fax number is empty or not valid"},
        {"fax number with [", with({{Address_Key, "03[1]"}}), "fax number is empty or not valid"},
        {"address type 1", with({{AddressType_Key, "1"}}), "address type is neither 0 nor 4"},
        {"IP fax", with({{AddressType_Key, "4"}, {Address_Key, std::string(128, 'a')}}), ""},
        {"IP fax too long", with({{AddressType_Key, "4"}, {Address_Key, std::string(129, 'a')}}),
         "IP fax address is empty or not valid"},
        {"company with a control character", with({{Company_Key, "a\x01"}}),
         "company is not valid"},
        {"telephone of 47", with({{Tel_Key, std::string(47, '1')}}), "telephone is not valid"},
        {"comm mode 3", with({{CommMode_Key, "3"}}), "(CommMode) is not one digit"},
        {"time stamp", with({{TimeStamp_Key, "2026"}}), "time stamp is not 12 digits"},
        {"time stamp of line ends", with({{TimeStamp_Key, std::string(12, '\r')}}),
         "time stamp is not 12 digits"},
        // Readings: the file keeps 20 bytes; control characters and broken UTF-8 as in names.
        {"reading of 20 bytes", with({{Furigana_Key, std::string(20, 'k')}}), ""},
        {"reading of 21 bytes", with({{Furigana_Key, std::string(21, 'k')}}),
         "reading (Furigana) is longer than 20 bytes"},
        {"reading of 7 kana (21 bytes)",
         with({{Furigana_Key, "\xe3\x82\xa2\xe3\x82\xa2\xe3\x82\xa2\xe3\x82\xa2\xe3\x82"
                              "\xa2\xe3\x82\xa2\xe3\x82\xa2"}}),
         "reading (Furigana) is longer than 20 bytes"},
        {"reading with a tab", with({{Furigana_Key, "a\tb"}}), "reading (Furigana) is not valid"},
        {"reading not UTF-8", with({{Furigana_Key, "\xe3\x82"}}),
         "reading (Furigana) is not valid"},
        {"secure without mailbox", with({{SecureorRelay_Key, "1"}}),
         "secure send without mailbox number"},
        {"mailbox 1000", with({{MailBoxId_Key, "1000"}}), "mailbox number is not 1 to 999"},
        {"mailbox with a letter", with({{MailBoxId_Key, "1a"}}), "mailbox number is not a number"},
        {"passcode of 3", with({{MailBoxPassword_Key, "123"}}), "mailbox passcode is not 4 digits"},
        {"relay print 2", with({{Rlyprn_Key, "2"}}), "(Rlyprn) is not one digit"},
        {"relay without station", with({{SecureorRelay_Key, "2"}, {RlyNum_Key, "1"}}),
         "relay send without relay station"},
        {"relay station 100", with({{RlyID_Key, "100"}}), "relay station is not 1 to 99"},
        {"relay", with({{SecureorRelay_Key, "2"}, {RlyID_Key, "99"}, {RlyNum_Key, "1"}}),
         "relay destination list does not match its count"},
        {"relay with list",
         [] {
             // The relay cases need a destination list, which with cannot set, so each of them
             // builds its entry in a lambda.
             Record e = Individual("Name", "1");
             e.set(Id_Key, "1");
             e.set(SecureorRelay_Key, "2");
             e.set(RlyID_Key, "99");
             e.set(RlyNum_Key, "1");
             // One two-character destination for RlyNum "1" makes this relay entry pass.
             e.setList(RlyDestList_Key, {"0*"});
             return e;
         }(),
         ""},
        {"relay destination with a letter",
         [] {
             Record e = Individual("Name", "1");
             e.set(Id_Key, "1");
             // Only the count and the list are set here, and the letter in the destination alone
             // makes the entry fail.
             e.set(RlyNum_Key, "1");
             e.setList(RlyDestList_Key, {"0a"});
             return e;
         }(),
         "relay destination is not valid"},
        {"relay destination of 5 (the file keeps 4)",
         [] {
             Record e = Individual("Name", "1");
             e.set(Id_Key, "1");
             e.set(RlyNum_Key, "1");
             e.setList(RlyDestList_Key, {"12345"});
             return e;
         }(),
         "relay destination 12345 is longer than 4 characters"},
        {"relay count 21", with({{RlyNum_Key, "21"}}), "relay destination count is not valid"},
        {"F-code letter", with({{FCode_Key, "1a"}}), "F-code is not valid"},
        {"F-code password letter", with({{FCodePassword_Key, "1a"}}),
         "F-code password is not valid"},
        {"e-mail with space", with({{Email_Key, "a b@c"}}), "e-mail is not valid"},
        {"empty line type", with({{LineType_Key, ""}}), "(LineType) is not one digit"},
    };
    // The valid flag comes from an empty fault text. A fault only has to be contained in what
    // describeFirstFault returns, so the returned text may say more.
    for (const Case &c : cases) {
        const bool valid = *c.fault == '\0';
        FaxPhonebookModel m;
        m.addAddrsFromPBByType(c.entry, kFaxRecordIndividual);
        const std::string fault = m.describeFirstFault();
        if (valid) {
            EXPECT_EQ(fault, "") << c.name;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
        }
        EXPECT_EQ(m.checkGAPIsValidate(), valid) << c.name;
        // A failed check leaves no individual in the model, so the count is 0.
        EXPECT_EQ(m.getFaxCountByType(kFaxRecordIndividual), valid ? 1 : 0) << c.name;
    }

    // group sets the Id, member list and count separately, so each case can break just one of
    // them; named keeps a passing group and changes only its name.
    auto group = [](const char *id, Record::List members, const char *count) {
        Record g = Group("g", std::move(members));
        g.set(Id_Key, id);
        g.set(EntryNum_Key, count);
        return g;
    };
    auto named = [&](const char *name) {
        Record g = group("G1", {"1"}, "1");
        g.set(GroupName_Key, name);
        return g;
    };
    struct GroupCase {
        const char *name;
        Record group;
        bool valid;
    } groupCases[] = {
        {"plain", group("G1", {"1"}, "1"), true},
        {"no G", group("1", {"1"}, "1"), false},
        {"count mismatch", group("G1", {"1"}, "2"), false},
        {"51 members", group("G1", Record::List(51, "1"), "51"), false},
        {"empty member", group("G1", {""}, "1"), false},
        {"no members", group("G1", {}, "0"), true},
        {"group name of spaces", named(" \xe3\x80\x80"), false},
        // The filter holds Shift-JIS codes: U+65E5 is 0x93FA, U+9000 is 0x91DE; hangul has none.
        {"group name in kanji (U+65E5)", named("\xe6\x97\xa5"), true},
        {"group name in kanji and ASCII (U+9000)", named("a\xe9\x80\x80"), true},
        {"group name in half-width katakana", named("\xef\xbd\xb6"), true},
        {"group name without a Shift-JIS form (U+AE40)", named("\xea\xb9\x80"), false},
    };
    // Unlike the individual cases, only the check's result is compared here.
    for (const GroupCase &c : groupCases) {
        FaxPhonebookModel m;
        m.addAddrsFromPBByType(c.group, kFaxRecordGroup);
        EXPECT_EQ(m.checkGAPIsValidate(), c.valid) << c.name;
    }
}

// The book already holds b at 02 as Id 1. The file's a and c become 2 and 3, and the file's b and
// its entry 4 (a again) are the two duplicates. Group members are mapped to book Ids: ab's 1 and 2
// become "2" and "1", and dup's 4 becomes "2".
TEST(FaxPhonebookModel, AddressBookImportDuplicates) {
    Book book;
    GADBuilder gad;
    gad.header().individual(1, u"a", u"01").individual(2, u"b", u"02").individual(3, u"c", u"03");
    gad.individual(4, u"a", u"01"); // repeats 1 by name and number
    gad.group(1, u"ab", {1, 2}).group(2, u"dup", {4});
    std::string path = book.folders.dir().file("a.fad");
    WriteFile(path, gad.bytes);
    book.model.addFaxRecordsToPBByType(Individual("b", "02"), kFaxRecordIndividual);
    vl::ImportReport report = vl::ImportContactsFile(book.model, path, true);
    ASSERT_TRUE(report.accepted()) << report.text();
    EXPECT_EQ(report.duplicates, 2);
    EXPECT_EQ(Ids(book.model, kFaxRecordIndividual), (std::vector<std::string>{"1", "2", "3"}));
    const auto &groups = *book.model.getAddrsByType(kFaxRecordGroup);
    ASSERT_EQ(groups.size(), 2u);
    // Members already in the book, or repeated in the file, name the book's entry.
    EXPECT_EQ(*groups[0].list(EntryList_Key), (Record::List{"2", "1"}));
    EXPECT_EQ(groups[1].text(Id_Key), "G2");
    EXPECT_EQ(*groups[1].list(EntryList_Key), Record::List{"2"});
    EXPECT_TRUE(book.driver.alerts().empty());

    // Groups that name a missing member fail the address-book check: nothing is taken.
    GADBuilder bad;
    bad.header().individual(1, u"a").group(1, u"g", {2});
    WriteFile(path, bad.bytes);
    report = vl::ImportContactsFile(book.model, path, true);
    EXPECT_EQ(report.fileError, "the address book fails its check: group 1: no entry with Id 2");
    // The failing file adds no group, so the two from the first import remain.
    EXPECT_EQ(book.model.getFaxCountByType(kFaxRecordGroup), 2);
}

// The same import runs with 9998 and with 9999 entries. The 9998 are written; the 9999 are refused
// as a whole and leave no individual.
TEST(FaxPhonebookModel, AddressBookOf9999IsRefusedAnd9998Accepted) {
    for (int n : {9998, 9999}) {
        Book book;
        GADBuilder gad;
        gad.header();
        for (int i = 1; i <= n; ++i) {
            std::u16string name = u"n";
            // The digits of i are widened one at a time into the UTF-16 name, which gives "n1",
            // "n2" and so on.
            for (char c : std::to_string(i))
                name.push_back(static_cast<char16_t>(c));
            gad.individual(static_cast<uint16_t>(i), name);
        }
        std::string path = book.folders.dir().file("n.fad");
        WriteFile(path, gad.bytes);
        vl::ImportReport report = vl::ImportContactsFile(book.model, path, false);
        EXPECT_EQ(report.written, n == 9998) << n;
        EXPECT_EQ(book.model.getFaxCountByType(kFaxRecordIndividual), n == 9998 ? 9998 : 0);
        if (n == 9999) {
            EXPECT_EQ(report.fileError, "the address book holds 9999 entries; at most 9998 can "
                                        "be imported");
        }
        EXPECT_TRUE(book.driver.alerts().empty());
    }
}

// Five rows go in and four entries come out, in row order without the MAIL row: Relay, Secure,
// Open and Ip.
TEST(FaxPhonebookModel, CSVImportFillsEntries) {
    Book book;
    Row relay = FaxRow("Relay", "0311");
    relay["MFRLY"] = "1";
    relay["MFRLYPRN"] = "1";
    relay["MFRLYID"] = "7";
    // The relay numbers arrive Base64-encoded as one string. "0102" becomes the two destinations
    // "01" and "02", with RlyNum "2".
    relay["MFRLYNUM"] = Base64Encode("0102");
    Row secure = FaxRow("Secure", "0322");
    secure["MFMBOX"] = "1";
    secure["MFMBOXID"] = "12";
    // The passcode is encoded with EwsEncode in the file and read back as the plain "1234".
    secure["MFMBOXPS"] = EwsEncode("1234");
    Row secureNoBox = FaxRow("Open", "0333");
    Row mail = FaxRow("Mail", "");
    mail["MFADDRT"] = "MAIL";
    Row ip = IPFaxRow("Ip", "sip:x@y");
    ip["MFIPFAXFCODE"] = "12";
    std::string path = book.folders.dir().file("ews.csv");
    WriteFile(path, EwsCsv(5, 3, {relay, mail, secure, secureNoBox, ip}));
    vl::ImportReport report = vl::ImportContactsFile(book.model, path, false);
    ASSERT_TRUE(report.written) << report.text();

    FaxPhonebookModel reread;
    ASSERT_TRUE(reread.initialFaxPhoneBook());
    const auto &all = *reread.getAddrsByType(kFaxRecordIndividual);
    ASSERT_EQ(all.size(), 4u);
    // MFRLY "1" becomes SecureorRelay "2", MFMBOX "1" becomes "1", and a row with neither becomes
    // "0".
    EXPECT_EQ(all[0].text(SecureorRelay_Key), "2");
    EXPECT_EQ(all[0].text(RlyNum_Key), "2");
    EXPECT_EQ(*all[0].list(RlyDestList_Key), (Record::List{"01", "02"}));
    EXPECT_EQ(all[0].text(CommMode_Key), "2");
    EXPECT_EQ(all[1].text(SecureorRelay_Key), "1");
    EXPECT_EQ(all[1].text(MailBoxId_Key), "12");
    EXPECT_EQ(all[1].text(MailBoxPassword_Key), "1234");
    EXPECT_EQ(all[2].text(SecureorRelay_Key), "0");
    EXPECT_EQ(all[3].text(AddressType_Key), "4");
    EXPECT_EQ(all[3].text(Address_Key), "sip:x@y");
    EXPECT_EQ(all[3].text(FCode_Key), "12");

    // Importing again finds duplicates and reports each.
    report = vl::ImportContactsFile(book.model, path, false);
    EXPECT_TRUE(report.accepted());
    EXPECT_EQ(book.model.getFaxCountByType(kFaxRecordIndividual), 4);
    EXPECT_EQ(report.duplicates, 4);
    EXPECT_NE(report.text().find("\"Relay\": skipped as duplicate: fax 0311: same name, number "
                                 "and address type as Id 1"),
              std::string::npos)
        << report.text();
    EXPECT_TRUE(book.driver.alerts().empty());
}

TEST(FaxPhonebookModel, CSVImportErrorsAndRollBack) {
    Book book;
    book.model.addFaxRecordsToPBByType(Individual("Kept", "1"), kFaxRecordIndividual);
    ASSERT_TRUE(book.model.resaveFaxPhonebookData());
    std::string before = ReadFile(book.folders.defaultBook());

    std::string bad = book.folders.dir().file("bad.csv");
    // A first row that does not have the form the export expects is refused with a file error.
    WriteFile(bad, "*VL,x,5,3\r\n");
    vl::ImportReport header = vl::ImportContactsFile(book.model, bad, false);
    EXPECT_NE(header.fileError.find("is not the device's address-book export"), std::string::npos)
        << header.fileError;
    // A display name too wide for the phone book makes the book invalid: the import is undone.
    std::string wide = book.folders.dir().file("wide.csv");
    WriteFile(
        wide,
        VsabfCsv(
            {{{"DisplayName", std::string(60, 'w')}, {"FaxNumber", "2"}, {"E-mailAddress", "a@b"}},
             {{"DisplayName", "ok"}, {"FaxNumber", "3"}, {"E-mailAddress", "c@d"}}}));
    // One row is refused, and because the book would then fail its check the whole import is
    // undone. The acceptable "ok" row is not kept either, the file keeps its bytes and the model
    // holds only Kept.
    vl::ImportReport refused = vl::ImportContactsFile(book.model, wide, false);
    EXPECT_EQ(refused.refused, 1);
    EXPECT_FALSE(refused.written);
    EXPECT_TRUE(book.driver.alerts().empty());
    EXPECT_EQ(ReadFile(book.folders.defaultBook()), before);
    EXPECT_EQ(Ids(book.model, kFaxRecordIndividual), std::vector<std::string>{"1"});
}

// writer saves one entry to the same default book. Posting the change on book.model rereads that
// file, so its count goes from 0 to 1, and it notifies the observer registered for that model
// exactly once.
TEST(FaxPhonebookModel, PostingReloadsAndNotifies) {
    Book book;
    int posts = 0;
    vl::ScopedObserver observer(DFaxPhonebookModelChangedNotification, &book.model,
                                [&](const vl::Notification &) { ++posts; });
    FaxPhonebookModel writer;
    ASSERT_TRUE(writer.initialFaxPhoneBook());
    writer.addFaxRecordsToPBByType(Individual("x", "1"), kFaxRecordIndividual);
    ASSERT_TRUE(writer.saveMyFaxData());
    book.model.postFaxPhonebookChanged(DFaxPhonebookModelChangedNotification);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(book.model.getFaxCountByType(kFaxRecordIndividual), 1);
}

namespace {

TEST(FaxPhonebookModel, ReadingReportsTheCheckAndEditsLeaveThemselvesOut) {
    Book book;
    Record a = Individual("A", "1");
    std::string idA = book.model.addFaxRecordsToPBByType(a, kFaxRecordIndividual);
    a.set(Id_Key, idA);
    // A is stored under idA, so the same record counts as a duplicate until its own Id is passed
    // as the one to leave out.
    EXPECT_TRUE(book.model.checkDuplicate(a, kFaxRecordIndividual));
    EXPECT_FALSE(book.model.checkDuplicate(a, kFaxRecordIndividual, idA))
        << "the entry being edited is no duplicate of itself";
    Record b = Individual("A", "1");
    // Leaving out an Id that is not the matching one hides nothing, so b still duplicates A.
    EXPECT_TRUE(book.model.checkDuplicate(b, kFaxRecordIndividual, "other"));
    Record g = Group("g", {idA});
    std::string idG = book.model.addFaxRecordsToPBByType(g, kFaxRecordGroup);
    EXPECT_TRUE(book.model.checkDuplicate(g, kFaxRecordGroup));
    EXPECT_FALSE(book.model.checkDuplicate(g, kFaxRecordGroup, idG));
    ASSERT_TRUE(book.model.saveMyFaxData());

    // A readable book that fails the check: read, but not valid.
    bool valid = false;
    EXPECT_TRUE(book.model.readMyFaxFile(book.folders.defaultBook(), &valid));
    EXPECT_TRUE(valid);
    FaxPhonebookModel broken;
    // Two records with Id "1" make a book the check refuses.
    for (const char *id : {"1", "1"}) {
        Record e = Individual("n", "1");
        e.set(Id_Key, id);
        broken.addAddrsFromPBByType(e, kFaxRecordIndividual);
    }
    // Saves refuse such a book, so it is written below the model.
    std::string path = book.folders.dir().file("broken.gap");
    // writeMyFaxRecordsTo fills an ABIF data set, which AbifGAPFile_Write then writes straight to
    // the file.
    ABIFDataPtr ds(ABIFData_Create());
    ASSERT_TRUE(broken.writeMyFaxRecordsTo(ds.get()));
    ASSERT_EQ(AbifGAPFile_Write(path.c_str(), ds.get(), 0), kABIF_NoErr);
    // The file can be read, so readMyFaxFile returns true, but valid is false because the repeated
    // Id fails the check.
    EXPECT_TRUE(book.model.readMyFaxFile(path, &valid));
    EXPECT_FALSE(valid);
    // A file that does not exist cannot be read, so the call returns false.
    EXPECT_FALSE(book.model.readMyFaxFile(book.folders.dir().file("missing.gap"), &valid));
}

} // namespace

// vCard and LDIF import and export, EWS CSV export, and the import report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>

#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/phonebook/fax_text.h"
#include "tests/support/phonebook_fixtures.h"
#include "tests/support/private_slapd.h"

using namespace fax_test;
using vl::ImportReport;

namespace {

// What one card of a file became: outcome words and details of the report, one line a card.
std::string Outcomes(const ImportReport &r) {
    std::string out;
    for (const auto &i : r.items) {
        // Indexed by the outcome's integer value, so these words must follow the order of the
        // outcome enum's values.
        static const char *const kWord[] = {"added",   "merged",  "duplicate",
                                            "skipped", "refused", "note"};
        out += std::string(kWord[static_cast<int>(i.outcome)]) + " " + i.who + ": " + i.what + "\n";
    }
    return out;
}

// A book on a fresh default phone book in temporary user folders.
struct Book {
    // Declared before model, so the temporary folders exist before the model is constructed and
    // loads its default book from them.
    UserFolders folders;
    FaxPhonebookModel model;
    Book() { EXPECT_TRUE(model.initialFaxPhoneBook()); }
    std::vector<Record> &people() { return *model.getAddrsByType(kFaxRecordIndividual); }
    std::vector<Record> &groups() { return *model.getAddrsByType(kFaxRecordGroup); }
    // Writes the bytes to a file and imports that file. With dryRun set, the report is produced
    // without the book being written.
    ImportReport import(const std::string &bytes, bool dryRun = false) {
        std::string path = folders.dir().file("in.txt");
        WriteFile(path, bytes);
        return vl::ImportContactsFile(model, path, dryRun);
    }
    // Sets the given fields on a default fax entry and adds it as an individual. The returned
    // string is the new entry's Id, which groups use as a member reference.
    std::string add(std::initializer_list<std::pair<const char *, std::string>> values) {
        Record e = FaxPhonebookModel::initFax();
        for (const auto &[k, v] : values)
            e.set(k, v);
        return model.addFaxRecordsToPBByType(e, kFaxRecordIndividual);
    }
};

// A count of zero or less gives an empty string.
std::string Repeat(const std::string &s, int n) {
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

// Wraps a body in BEGIN, VERSION and END lines with CRLF endings. The body must end with its own
// CRLF.
std::string Card(const std::string &version, const std::string &body) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + body + "END:VCARD\r\n";
}

} // namespace

TEST(ContactExchange, VCardReadingTable) {
    struct Case {
        const char *name;
        std::string file;
        const char *key;      // field of the first entry to look at
        std::string expected; // its value; the report when key is null
    } cases[] = {
        {"folded line and escapes",
         Card("3.0", "FN:Sato\\, Ta\r\n ro\r\nTEL;TYPE=FAX:0311112222\r\n"), Name_Key,
         "Sato, Taro"},
        {"structured ORG keeps an escaped semicolon",
         Card("4.0", "FN:A\r\nORG:Acme\\;Inc;Sales\r\nTEL;TYPE=fax:1\r\n"), Company_Key,
         "Acme;Inc Sales"},
        {"NOTE line breaks become spaces",
         Card("3.0", "FN:A\r\nNOTE:one\\ntwo\r\nTEL;TYPE=fax:1\r\n"), Memo_Key, "one two"},
        {"UTF-8 Japanese name",
         Card("4.0", "FN:佐藤太郎\r\nTEL;TYPE=\"work,fax\";VALUE=uri:tel:+81-3-1111\r\n"), Name_Key,
         "佐藤太郎"},
        {"2.1 quoted-printable with a soft line break and bare FAX type",
         Card("2.1", "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E4=BD=90=\r\n=E8=97=A4 "
                     "Taro\r\nTEL;WORK;FAX:0311112222\r\n"),
         Name_Key, "佐藤 Taro"},
        {"2.1 Shift_JIS charset",
         Card("2.1",
              "N;CHARSET=SHIFT_JIS;QUOTED-PRINTABLE:=8D=B2=93=A1;=91=BE=98=59\r\nTEL;FAX:1\r\n"),
         Name_Key, "太郎 佐藤"},
        {"N when there is no FN", Card("3.0", "N:Sato;Taro;;Dr.;\r\nTEL;type=fax:1\r\n"), Name_Key,
         "Dr. Taro Sato"},
        {"voice number, e-mail, group prefix",
         Card("3.0", "FN:A\r\nitem1.TEL;TYPE=VOICE:0300\r\nEMAIL;TYPE=INTERNET:a@b.jp\r\n"
                     "TEL;TYPE=FAX:1\r\n"),
         Email_Key, "a@b.jp"},
        {"a SIP address becomes an IP fax", Card("4.0", "FN:A\r\nIMPP:sip:fax@example.org\r\n"),
         AddressType_Key, "4"},
        // A TEL is what its TYPE says, whatever its value looks like.
        {"a voice number that looks like SIP stays a telephone number",
         Card("4.0", "FN:Bob\r\nTEL;TYPE=fax:0355\r\nTEL;TYPE=voice:sip:boss@example.com\r\n"),
         nullptr, "added Bob: fax 0355 as Id 1\n"},
        // A fax number is dialled: letters are refused, grouping signs left out.
        {"a fax number that looks like SIP is no fax number",
         Card("4.0", "FN:A\r\nTEL;TYPE=fax:sip:1@example.com\r\n"), nullptr,
         "refused A: fax sip:1@example.com: a fax number needs a digit and no letters\n"},
        {"tel: in a text value is part of the number, and refused",
         Card("4.0", "FN:A\r\nTEL;TYPE=fax:tel:555\r\n"), nullptr,
         "refused A: fax tel:555: a fax number needs a digit and no letters\n"},
        {"a fax number as people write it", Card("4.0", "FN:A\r\nTEL;TYPE=fax:(03) 1234-5678\r\n"),
         Address_Key, "0312345678"},
        {"a relay destination too long for the book",
         Card("4.0", "FN:A\r\nTEL;TYPE=fax:1\r\nX-VL-SECUREORRELAY:2\r\nX-VL-RELAYSTATION:5\r\n"
                     "X-VL-RELAYDEST:12345678\r\n"),
         nullptr, "refused A: fax 1: relay destination 12345678 is longer than 4 characters\n"},
        {"a reading too long for the book",
         Card("4.0", "FN:A\r\nX-VL-FURIGANA:" + std::string(21, 'k') + "\r\nTEL;TYPE=fax:1\r\n"),
         nullptr, "refused A: fax 1: reading (Furigana) is longer than 20 bytes\n"},
        {"no fax number", Card("3.0", "FN:Nobody\r\nTEL:0300\r\nADR:;;Street;;;;\r\n"), nullptr,
         "skipped Nobody: no fax number\n"},
        {"several fax numbers",
         Card("3.0", "FN:Two\r\nTEL;TYPE=FAX:1\r\nTEL;TYPE=FAX,WORK:2\r\nBDAY:2000-01-01\r\n"),
         nullptr,
         "added Two: fax 1 as Id 1\nadded Two: fax 2 as Id 2\nnote Two: not imported: BDAY\n"},
        {"unknown charset refused", Card("2.1", "FN;CHARSET=KOI8-R:x\r\nTEL;FAX:1\r\n"), nullptr,
         "refused : line 3: FN: character set KOI8-R is not supported\n"},
        {"bytes that are not UTF-8 refused", Card("3.0", "FN:\xff\r\nTEL;TYPE=FAX:1\r\n"), nullptr,
         "refused : line 3: FN: value is not UTF-8 text (give its CHARSET)\n"},
        {"unknown version refused", Card("5.0", "FN:A\r\nTEL;TYPE=FAX:1\r\n"), nullptr,
         "refused : vCard version 5.0 is not read\n"},
        {"a control character in a field without a character check",
         Card("3.0", "FN:A\r\nX-VL-FURIGANA:a\x03"
                     "b\r\nTEL;TYPE=FAX:1\r\n"),
         nullptr, "refused A: Furigana: holds a control character\n"},
        {"fax number with a character the window refuses",
         Card("3.0", "FN:A\r\nTEL;TYPE=FAX:03あ\r\n"), nullptr,
         "refused A: fax 03あ: fax number is empty or not valid\n"},
        {"name of 21 double-width characters is over the 40-unit limit",
         Card("4.0", "FN:" + Repeat("佐", 21) + "\r\nTEL;TYPE=fax:1\r\n"), nullptr, ""},
    };
    // A key means the first imported entry's field is compared. A null key with a report means the
    // outcome lines are compared. A null key with an empty expectation means the import must be
    // refused as an invalid name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Book book;
        // Every case is a dry run, so the report must never say the book was written.
        ImportReport r = book.import(c.file, true);
        if (c.key) {
            ASSERT_TRUE(r.accepted()) << r.text();
            ASSERT_FALSE(book.people().empty()) << r.text();
            EXPECT_EQ(book.people()[0].text(c.key), c.expected);
        } else if (!c.expected.empty()) {
            EXPECT_EQ(Outcomes(r), c.expected);
        } else {
            EXPECT_FALSE(r.accepted());
            EXPECT_NE(r.text().find("name is not valid"), std::string::npos) << r.text();
        }
        EXPECT_FALSE(r.written);
    }
}

// Twenty double-width characters fit the 40-unit name limit; the table above refuses twenty-one.
TEST(ContactExchange, TwentyDoubleWidthCharactersFit) {
    Book book;
    ImportReport r =
        book.import(Card("4.0", "FN:" + Repeat("佐", 20) + "\r\nTEL;TYPE=fax:1\r\n"), true);
    EXPECT_TRUE(r.accepted()) << r.text();
}

TEST(ContactExchange, GroupsArriveWithTheirMembers) {
    Book book;
    // B's UID is the plain "b" yet is found by MEMBER urn:uuid:b. Team keeps A's two fax entries
    // as its two members. Ghosts has no arriving member and is skipped, while Empty, which names
    // no members, is still added as G2.
    std::string file =
        Card("4.0", "UID:urn:uuid:a\r\nFN:A\r\nTEL;TYPE=fax:1\r\nTEL;TYPE=fax:2\r\n") +
        Card("4.0", "UID:b\r\nFN:B\r\nTEL:0300\r\n") +
        Card("4.0", "KIND:group\r\nFN:Team\r\nMEMBER:urn:uuid:a\r\nMEMBER:urn:uuid:b\r\n"
                    "MEMBER:urn:uuid:gone\r\n") +
        Card("4.0", "KIND:group\r\nFN:Ghosts\r\nMEMBER:urn:uuid:gone\r\n") +
        Card("4.0", "KIND:group\r\nFN:Empty\r\n");
    ImportReport r = book.import(file);
    EXPECT_EQ(Outcomes(r), "added A: fax 1 as Id 1\n"
                           "added A: fax 2 as Id 2\n"
                           "skipped B: no fax number\n"
                           "note Team: member urn:uuid:b left out: has no fax number\n"
                           "note Team: member urn:uuid:gone left out: not in the file\n"
                           "added Team: as G1 with 2 members\n"
                           "note Ghosts: member urn:uuid:gone left out: not in the file\n"
                           "skipped Ghosts: none of its members arrived\n"
                           "added Empty: as G2 with 0 members\n");
    // Unlike the table tests, this import is not a dry run, so the groups are in the model
    // afterwards.
    ASSERT_TRUE(r.written);
    ASSERT_EQ(book.groups().size(), 2u);
    // Team's member list holds the Ids that A's two fax numbers were given, 1 and 2.
    EXPECT_EQ(*book.groups()[0].list(EntryList_Key), (Record::List{"1", "2"}));

    // Again: individuals are duplicates, the group name is known, nothing new to merge.
    ImportReport again = book.import(file);
    EXPECT_EQ(again.duplicates, 4) << again.text();
    EXPECT_EQ(again.added, 0);
    // A new member merges into the group of the same name.
    ImportReport merge = book.import(Card("4.0", "UID:c\r\nFN:C\r\nTEL;TYPE=fax:3\r\n") +
                                     Card("4.0", "KIND:group\r\nFN:Team\r\nMEMBER:c\r\n"));
    EXPECT_EQ(merge.merged, 1) << merge.text();
    EXPECT_EQ(*book.groups()[0].list(EntryList_Key), (Record::List{"1", "2", "3"}));
}

TEST(ContactExchange, AMemberNamedManyTimesIsOneMember) {
    // Each naming is a look-up: 20000 namings of a contact of three numbers give three members.
    Book book;
    // 20000 MEMBER lines all naming the same UID resolve to A's three fax entries, so the group
    // reports three members.
    ImportReport r = book.import(
        Card("4.0", "UID:a\r\nFN:A\r\nTEL;TYPE=fax:1\r\nTEL;TYPE=fax:2\r\nTEL;TYPE=fax:3\r\n") +
            Card("4.0", "KIND:group\r\nFN:Team\r\n" + Repeat("MEMBER:a\r\n", 20000)),
        true);
    EXPECT_NE(r.text().find("added: as G1 with 3 members"), std::string::npos) << r.text();
}

TEST(ContactExchange, VCardLinesFoldWhateverTheBytes) {
    // Not UTF-8 (the book refuses it), yet the writer must still end: 80 continuation bytes.
    Record e = FaxPhonebookModel::initFax();
    e.set(Id_Key, "1");
    // Eighty bytes of 0x80, each a UTF-8 continuation byte, so the text has no point where a
    // character starts.
    e.set(Name_Key, std::string(80, '\x80'));
    std::string out = vl::WriteVCards({e}, {}, false);
    size_t at = 0;
    // Measures each line without its CRLF; every folded line must be at most 75 bytes long.
    for (size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
        EXPECT_LE(end - at, 75u);
    EXPECT_NE(out.find("END:VCARD"), std::string::npos);
}

TEST(ContactExchange, LdifReadingTable) {
    struct Case {
        const char *name;
        std::string file;
        std::string outcomes; // report lines, or the file's error
    } cases[] = {
        {"base64, folded lines, comments, options, given name and surname",
         "version: 1\n# a comment\n#  folded comment\n\n"
         "dn: cn=x,o=y\nobjectClass: person\ncn;lang-ja:: 5L2Q6Jek\ndescription: long\n"
         "  text\nfacsimileTelephoneNumber: 0311\nseeAlso: cn=z\n\n"
         "dn: uid=2\ngivenName: Taro\nsn: Sato\nfax: 2\n",
         "added 佐藤: fax 0311 as Id 1\nnote 佐藤: not imported: seealso\n"
         "added Taro Sato: fax 2 as Id 2\n"},
        {"groupOfUniqueNames with DNs spelled differently",
         "dn: uid=a, ou=people\ncn: A\nfacsimileTelephoneNumber: 1\n\n"
         "dn: cn=team\nobjectClass: groupOfUniqueNames\ncn: Team\nuniqueMember: UID=a,OU=People\n",
         "added A: fax 1 as Id 1\nadded Team: as G1 with 1 members\n"},
        {"our own fields, the earlier form under extensibleObject and the schema's class",
         "dn: uid=fax1,ou=phonebook\nobjectClass: inetOrgPerson\nobjectClass: extensibleObject\n"
         "cn:\nfacsimileTelephoneNumber: 1\nvlFaxLineType: 1\n\n"
         "dn: uid=fax2,ou=phonebook\nobjectClass: inetOrgPerson\nobjectClass: vlFaxEntry\n"
         "vlFaxUnnamed: TRUE\ncn: 2#\nsn: 2#\nvlFaxNumber: 2#\nvlFaxLineType: 1\n",
         "added : fax 1 as Id 1\nadded : fax 2# as Id 2\n"},
        {"a change record refuses the file", "version: 1\n\ndn: cn=a\nchangetype: delete\n",
         "line 4: change records are not imported (changetype: delete); export the entries as "
         "content records"},
        {"values by URL are never read",
         "dn: cn=a\ncn: A\ndescription:< file:///etc/passwd\nfacsimileTelephoneNumber: 1\n",
         "refused A: line 3: description: values given by URL are not read\n"},
        {"base64 that does not decode", "dn: cn=a\ncn:: %%%\nfax: 1\n",
         "refused : line 2: cn: base64 value does not decode\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Book book;
        ImportReport r = book.import(c.file, true);
        // A refusal of the whole file is reported in fileError, and per-entry outcomes otherwise.
        // The expectation holds whichever applies.
        EXPECT_EQ(r.fileError.empty() ? Outcomes(r) : r.fileError, c.outcomes);
    }
}

TEST(ContactExchange, ARefusalOrALimitChangesNothing) {
    Book book;
    // One saved entry and a snapshot of the book file are taken, so any later write would show up
    // as a changed file.
    book.add({{Name_Key, "Kept"}, {Address_Key, "9"}});
    ASSERT_TRUE(book.model.resaveFaxPhonebookData());
    std::string before = ReadFile(book.folders.defaultBook());

    // The first card alone would be accepted. The second card's invalid e-mail refuses the whole
    // import, so not even Good is written.
    ImportReport bad = book.import(Card("3.0", "FN:Good\r\nTEL;TYPE=FAX:1\r\n") +
                                   Card("3.0", "FN:Bad\r\nTEL;TYPE=FAX:2\r\nEMAIL:a b@c\r\n"));
    EXPECT_FALSE(bad.accepted());
    EXPECT_NE(bad.text().find("line 6 \"Bad\": refused: fax 2: e-mail is not valid"),
              std::string::npos)
        << bad.text();
    EXPECT_EQ(book.people().size(), 1u);
    EXPECT_EQ(ReadFile(book.folders.defaultBook()), before);

    // Fill the book to one below its limit; a file of two then does not fit.
    for (int i = 2; i < kMaxPhonebookIndividuals; ++i)
        book.add({{Name_Key, "n"}, {Address_Key, std::to_string(i)}});
    ASSERT_TRUE(book.model.resaveFaxPhonebookData());
    before = ReadFile(book.folders.defaultBook());
    // Three fax numbers on one card: the first fits and the other two are refused against the
    // limit.
    ImportReport full = book.import(Card("3.0", "FN:A\r\nTEL;TYPE=FAX:#1\r\nTEL;TYPE=FAX:#2\r\n"
                                                "TEL;TYPE=FAX:#3\r\n"));
    EXPECT_EQ(full.added, 1);
    EXPECT_EQ(full.refused, 2);
    EXPECT_NE(full.text().find("refused: fax #2: the phone book holds at most 9999 individuals"),
              std::string::npos)
        << full.text();
    // With any number refused, nothing is written, even though one entry was counted as added.
    EXPECT_FALSE(full.written);
    EXPECT_EQ(static_cast<int>(book.people().size()), kMaxPhonebookIndividuals - 1);
    EXPECT_EQ(ReadFile(book.folders.defaultBook()), before);
}

namespace {

// A book with every kind of field: secure send, relay, IP fax, Japanese text, a group, an
// empty group, and a gap in the Ids.
void FillRichBook(Book &b) {
    // The mailbox password "1234" is a value the export tests later search for in the output
    // bytes.
    b.add({{Name_Key, "Sato, Taro"},
           {Address_Key, "0311112222"},
           {Company_Key, "Acme;Inc"},
           {Memo_Key, "call first"},
           {Tel_Key, "0300"},
           {Email_Key, "sato@example.jp"},
           {Furigana_Key, "sato"},
           {CommMode_Key, "2"},
           {LineType_Key, "1"},
           {SecureorRelay_Key, "1"},
           {MailBoxId_Key, "12"},
           {MailBoxPassword_Key, "1234"},
           {FCode_Key, "12#"},
           {FCodePassword_Key, "99"}});
    // A telephone number that looks like an IP fax address.
    b.people().back().set(Tel_Key, "sip:boss@example.com");
    // This entry exists only to be put in a group and then deleted, leaving a gap in the Ids.
    std::string gone = b.add({{Name_Key, "gone"}, {Address_Key, "1"}});
    b.add({{Name_Key, "佐藤 花子"},
           {Address_Key, "0322223333"},
           {Company_Key, "株式会社"},
           {SecureorRelay_Key, "2"},
           {RlyID_Key, "5"},
           {Rlyprn_Key, "1"}});
    // The relay count is set to match the two destinations given on the next line.
    b.people().back().set(RlyNum_Key, "2");
    b.people().back().setList(RlyDestList_Key, {"01", "02"});
    b.add({{Name_Key, ""},
           {Address_Key, "sip:fax@example.org"},
           {AddressType_Key, "4"},
           {CommMode_Key, "1"}});
    // A name a spreadsheet would run, a number in international form.
    b.add({{Name_Key, "=HYPERLINK(\"x\")"}, {Address_Key, "+81355556789"}});
    Record g = FaxPhonebookModel::initFaxGroup();
    g.set(GroupName_Key, "Team");
    g.set(EntryNum_Key, "3");
    // Team names Id 1, the entry about to be deleted, and Id 3.
    g.setList(EntryList_Key, {"1", gone, "3"});
    b.model.addFaxRecordsToPBByType(g, kFaxRecordGroup);
    Record empty = FaxPhonebookModel::initFaxGroup();
    empty.set(GroupName_Key, "Nobody");
    empty.set(EntryNum_Key, "0");
    b.model.addFaxRecordsToPBByType(empty, kFaxRecordGroup);
    Record r;
    r.set(Id_Key, gone);
    std::vector<Record> del{r};
    // Deleting the entry that was added second leaves four individuals: the two with relay or
    // mailbox settings, the IP fax entry, and the formula-like name.
    ASSERT_TRUE(b.model.delectFaxRecordsFromPB(&del));
    // The book is loaded again and must report no fault, so the deletion left a book whose records
    // raise no fault.
    ASSERT_TRUE(b.model.initialFaxPhoneBook());
    ASSERT_EQ(b.model.describeFirstFault(), "");
}

// Entries with their Ids replaced by their position, so books can be compared field by field.
std::vector<Record> Renumbered(std::vector<Record> people, std::vector<Record> groups,
                               std::vector<Record> &groupsOut) {
    // Maps each old Id to its 1-based position. A member Id that is not among the people is looked
    // up with operator[], which maps it to an empty string.
    std::map<std::string, std::string> pos;
    for (size_t i = 0; i < people.size(); ++i) {
        pos[people[i].text(Id_Key)] = std::to_string(i + 1);
        people[i].set(Id_Key, std::to_string(i + 1));
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        // Groups are renamed G1, G2 and so on by position.
        groups[i].set(Id_Key, "G" + std::to_string(i + 1));
        if (const Record::List *m = groups[i].list(EntryList_Key)) {
            Record::List mapped;
            for (const std::string &id : *m)
                mapped.push_back(pos[id]);
            groups[i].setList(EntryList_Key, mapped);
        }
    }
    // Groups are returned through the out parameter and people as the return value.
    groupsOut = groups;
    return people;
}

// The saved book, read again, is `source` (Ids by position).
void ExpectSavedBookIs(const std::vector<Record> &source, const std::vector<Record> &sourceGroups) {
    // A new model reads the saved book from disk, so the test checks what was written, not the
    // model in memory.
    FaxPhonebookModel reread;
    ASSERT_TRUE(reread.initialFaxPhoneBook());
    std::vector<Record> groups;
    std::vector<Record> back = Renumbered(*reread.getAddrsByType(kFaxRecordIndividual),
                                          *reread.getAddrsByType(kFaxRecordGroup), groups);
    ASSERT_EQ(back.size(), source.size());
    // The field-by-field loop names the entry and key that differ before the whole-record
    // comparison below.
    for (size_t i = 0; i < back.size(); ++i)
        for (const auto &[key, value] : source[i].values())
            EXPECT_EQ(back[i].text(key), source[i].text(key)) << i << " " << key;
    EXPECT_EQ(back, source);
    EXPECT_EQ(groups, sourceGroups);
}

} // namespace

// Every vCard and LDIF format is tried with and without passwords. The book is exported, the model
// emptied and saved, the export imported, and the saved result compared with the renumbered
// source.
TEST(ContactExchange, RoundTripsGiveTheSameBook) {
    for (vl::ExchangeFormat format :
         {vl::ExchangeFormat::vCard, vl::ExchangeFormat::vCard3, vl::ExchangeFormat::ldif})
        for (bool secrets : {true, false}) {
            SCOPED_TRACE(std::string(format == vl::ExchangeFormat::vCard    ? "vCard"
                                     : format == vl::ExchangeFormat::vCard3 ? "vCard 3.0"
                                                                            : "LDIF") +
                         (secrets ? " with secrets" : ""));
            Book b;
            FillRichBook(b);
            std::vector<Record> sourceGroups;
            std::vector<Record> source = Renumbered(b.people(), b.groups(), sourceGroups);
            // LDIF carries the whole entry with our own fields only.
            vl::ExportResult out = vl::ExportPhonebook(b.people(), b.groups(), format, secrets,
                                                       {.driverFields = true});
            // The mailbox password never appears as plain text in the bytes, even when secrets are
            // exported.
            EXPECT_EQ(out.bytes.find("1234"), std::string::npos);
            // Without secrets, exactly one left-out line is reported.
            EXPECT_EQ(out.leftOut.size(), secrets ? 0u : 1u);

            b.model.clearPhonebookData();
            ASSERT_TRUE(b.model.resaveFaxPhonebookData());
            ImportReport r = b.import(out.bytes);
            ASSERT_TRUE(r.written) << r.text();
            // Without secrets the passwords do not travel, so the expected book has them empty.
            if (!secrets)
                for (Record &e : source)
                    e.set(MailBoxPassword_Key, ""), e.set(FCodePassword_Key, "");
            ExpectSavedBookIs(source, sourceGroups);
        }
}

// With our own fields and the shipped schema added to cn=config the way an administrator does
// it, the whole book loads into a directory, and what the directory gives back imports as the
// same book.
TEST(ContactExchange, LdifWithDriverFieldsLoadsWithTheShippedSchema) {
    // The private directory server is seeded with the organizational unit that the entries are
    // added under.
    const std::string base = "ou=phonebook," + std::string(PrivateSlapd::kBase);
    PrivateSlapd slapd("dn: " + base + "\nobjectClass: organizationalUnit\nou: phonebook\n", true);
    // The test is skipped rather than failed when the private server cannot start, and the
    // server's reason is reported.
    if (!slapd.ok())
        GTEST_SKIP() << slapd.why();
    Book b;
    FillRichBook(b);
    std::vector<Record> sourceGroups;
    std::vector<Record> source = Renumbered(b.people(), b.groups(), sourceGroups);
    const std::string log = b.folders.dir().file("log.txt"), out = b.folders.dir().file("out.ldif"),
                      found = b.folders.dir().file("found.ldif");
    // Runs a shell command with its output sent to a file and its errors appended to the log. It
    // answers whether the command exited with status 0.
    auto run = [&](const std::string &command, const std::string &to) {
        return std::system((command + " >" + to + " 2>>" + log).c_str()) == 0;
    };
    // The shipped schema is loaded through cn=config over the ldapi socket with EXTERNAL
    // authentication, before any entry that uses it.
    ASSERT_TRUE(run("ldapadd -Y EXTERNAL -H " + slapd.ldapiUri() + " -f " + VL_SOURCE_DIR +
                        "/resources/ldap/vlfax.ldif",
                    log))
        << ReadFile(log);
    // The phone book tool exports the book with driver fields and secrets, placed under the base.
    ASSERT_TRUE(run(std::string(VLPHONEBOOK_PATH) +
                        " export --format ldif --with-driver-fields --with-secrets --base " + base +
                        " " + out,
                    log))
        << ReadFile(log);
    const std::string bind = " -x -H " + slapd.uri() + " ";
    // The entries are loaded as the directory admin, and then the direct children of the base are
    // read back.
    ASSERT_TRUE(
        run("ldapadd" + bind + "-D cn=admin," + PrivateSlapd::kBase + " -w secret -f " + out, log))
        << ReadFile(log) << ReadFile(out);
    ASSERT_TRUE(run("ldapsearch" + bind + "-LLL -b " + base + " -s one", found)) << ReadFile(log);
    // The entries the directory returns must still carry the schema's object class.
    EXPECT_NE(ReadFile(found).find("objectClass: vlFaxEntry"), std::string::npos);

    b.model.clearPhonebookData();
    ASSERT_TRUE(b.model.resaveFaxPhonebookData());
    // The tool imports what the directory returned into the emptied book.
    ASSERT_TRUE(run(std::string(VLPHONEBOOK_PATH) + " import " + found, log)) << ReadFile(log);
    ExpectSavedBookIs(source, sourceGroups);
}

// A book in Japanese saves, loads and checks, and every export imports again unchanged (the CSV
// carries names and numbers).
TEST(ContactExchange, JapaneseBookRoundTrips) {
    Book b;
    std::string suzuki = b.add({{Name_Key, "鈴木花子"},
                                {Address_Key, "0612345678"},
                                {Company_Key, "鈴木商事株式会社"},
                                {Memo_Key, "大切な取引先です。午前中に連絡"},
                                {Tel_Key, "０６－１２３４"},
                                {Furigana_Key, "すずき"}});
    b.add({{Name_Key, "ﾀﾅｶ ﾀﾛｳ"},
           {Address_Key, "0312345678"},
           {Company_Key, "佐藤 Trading"},
           {Memo_Key, "ﾊﾝｶｸ①"},
           {Furigana_Key, "ﾀﾅｶ"}});
    b.add({{Name_Key, "髙橋"}, {Address_Key, "0311112222"}, {Furigana_Key, "たかはし"}});
    Record g = FaxPhonebookModel::initFaxGroup();
    g.set(GroupName_Key, "営業部");
    g.set(Furigana_Key, "えいぎょう");
    g.set(EntryNum_Key, "2");
    g.setList(EntryList_Key, {suzuki, "2"});
    b.model.addFaxRecordsToPBByType(g, kFaxRecordGroup);
    // The saved book is reloaded and must equal the in-memory entries before any export is tried.
    ASSERT_TRUE(b.model.saveMyFaxData());
    FaxPhonebookModel loaded;
    ASSERT_TRUE(loaded.initialFaxPhoneBook());
    EXPECT_EQ(loaded.describeFirstFault(), "");
    ASSERT_EQ(*loaded.getAddrsByType(kFaxRecordIndividual), b.people());
    std::vector<Record> sourceGroups;
    const std::vector<Record> source = Renumbered(b.people(), b.groups(), sourceGroups);

    for (vl::ExchangeFormat format : {vl::ExchangeFormat::vCard, vl::ExchangeFormat::vCard3,
                                      vl::ExchangeFormat::ldif, vl::ExchangeFormat::ewsCsv}) {
        SCOPED_TRACE(int(format));
        // Each format imports into its own fresh book.
        Book to;
        vl::ExportResult out =
            vl::ExportPhonebook(source, sourceGroups, format, false, {.driverFields = true});
        ImportReport r = to.import(out.bytes);
        ASSERT_TRUE(r.written) << r.text() << out.bytes;
        FaxPhonebookModel reread;
        ASSERT_TRUE(reread.initialFaxPhoneBook());
        EXPECT_EQ(reread.describeFirstFault(), "");
        std::vector<Record> groups;
        std::vector<Record> back = Renumbered(*reread.getAddrsByType(kFaxRecordIndividual),
                                              *reread.getAddrsByType(kFaxRecordGroup), groups);
        ASSERT_EQ(back.size(), source.size());
        // EWS CSV carries only names and numbers reliably here, so only those two fields are
        // compared for that format.
        if (format == vl::ExchangeFormat::ewsCsv) {
            for (size_t i = 0; i < back.size(); ++i)
                for (const char *key : {Name_Key, Address_Key})
                    EXPECT_EQ(back[i].text(key), source[i].text(key)) << i << " " << key;
            continue;
        }
        for (size_t i = 0; i < back.size(); ++i)
            for (const auto &[key, value] : source[i].values())
                EXPECT_EQ(back[i].text(key), source[i].text(key)) << i << " " << key;
        EXPECT_EQ(groups, sourceGroups);
    }
}

// Data format 3 as the device writes it, in Shift-JIS.
TEST(ContactExchange, ShiftJISCsvOfFormat3Imports) {
    Book b;
    // A fixture file in Shift-JIS, imported directly with writing enabled.
    ImportReport r = vl::ImportContactsFile(
        b.model, std::string(VL_SOURCE_DIR) + "/tests/fixtures/phonebook/ews_format3_sjis.csv",
        false);
    ASSERT_TRUE(r.written) << r.text();
    std::string names;
    for (const Record &e : b.people())
        names += e.text(Name_Key) + " " + e.text(Address_Key) + "\n";
    // The four entries, read in file order, with their names converted to UTF-8.
    EXPECT_EQ(names, "田中太郎 0311112222\nｽｽﾞｷ ﾊﾅｺ 0322223333\n佐藤 Trading 0333334444\n"
                     "髙橋 0344445555\n");
}

// The UID and MEMBER values of an export, in order.
std::vector<std::string> VCardRefs(const std::string &bytes, const std::string &property) {
    // Finds each property line that starts with "PROP:", with no parameters, and collects the text
    // up to its CRLF.
    std::vector<std::string> refs;
    for (size_t at = 0; (at = bytes.find("\r\n" + property + ":", at)) != std::string::npos;) {
        // Skips the CRLF before the property name, the name itself and the colon: two bytes, then
        // the name's length, then one byte.
        at += property.size() + 3;
        refs.push_back(bytes.substr(at, bytes.find("\r\n", at) - at));
    }
    return refs;
}

TEST(ContactExchange, VCardUidsDifferAcrossBooksAndStayForAnEntry) {
    auto exportOf = [](const std::vector<Record> &people, const std::vector<Record> &groups) {
        return vl::ExportPhonebook(people, groups, vl::ExchangeFormat::vCard, false).bytes;
    };
    // Book a is scoped so that its folders go away before book b creates its own.
    std::string fromA, firstIdA, groupIdA;
    {
        Book a; // each book in its own folders
        FillRichBook(a);
        fromA = exportOf(a.people(), a.groups());
        firstIdA = a.people().front().text(Id_Key);
        groupIdA = a.groups().front().text(Id_Key);
        // The same book again: the same cards.
        EXPECT_EQ(exportOf(a.people(), a.groups()), fromA);
    }
    Book b;
    b.add({{Name_Key, "Other"}, {Address_Key, "0411"}});
    b.add({{Name_Key, "Third"}, {Address_Key, "0422"}});
    Record g = FaxPhonebookModel::initFaxGroup();
    g.set(GroupName_Key, "Crew");
    g.set(EntryNum_Key, "2");
    g.setList(EntryList_Key, {"1", "2"});
    b.model.addFaxRecordsToPBByType(g, kFaxRecordGroup);
    // B's first individual and first group have the same Ids as A's, so distinct UIDs show that a
    // UID depends on more than the Id.
    ASSERT_EQ(b.people().front().text(Id_Key), firstIdA);
    ASSERT_EQ(b.groups().front().text(Id_Key), groupIdA);
    std::string fromB = exportOf(b.people(), b.groups());

    std::vector<std::string> uids = VCardRefs(fromA, "UID"), uidsB = VCardRefs(fromB, "UID");
    // Four individuals and two groups give six UIDs.
    ASSERT_EQ(uids.size(), 6u);
    uids.insert(uids.end(), uidsB.begin(), uidsB.end());
    std::set<std::string> distinct(uids.begin(), uids.end());
    EXPECT_EQ(distinct.size(), uids.size()) << fromA << fromB;
    // Each UID must be a lowercase UUID URN whose version digit is 5 and whose variant digit is 8,
    // 9, a or b.
    for (const std::string &uid : uids)
        EXPECT_TRUE(
            std::regex_match(uid, std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-"
                                             "[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
            << uid;
    // Members name their individuals' cards in this book.
    std::vector<std::string> members = VCardRefs(fromB, "MEMBER");
    // B's group names its two individuals, whose UIDs are the first two in B's export.
    EXPECT_EQ(members, std::vector<std::string>(uidsB.begin(), uidsB.begin() + 2));

    // After a save and a reload: the same cards; and an import of the export keeps the group.
    ASSERT_TRUE(b.model.resaveFaxPhonebookData());
    FaxPhonebookModel reread;
    ASSERT_TRUE(reread.initialFaxPhoneBook());
    // Reloading from disk must give byte-identical cards, so UIDs come only from what the book
    // stores.
    EXPECT_EQ(exportOf(*reread.getAddrsByType(kFaxRecordIndividual),
                       *reread.getAddrsByType(kFaxRecordGroup)),
              fromB);
    // The model is emptied and B's export imported into it, which must restore the group with
    // members 1 and 2.
    b.model.clearPhonebookData();
    ImportReport r = b.import(fromB);
    ASSERT_TRUE(r.written) << r.text();
    ASSERT_EQ(b.groups().size(), 1u);
    EXPECT_EQ(*b.groups().front().list(EntryList_Key), (Record::List{"1", "2"}));
}

// Both vCard versions as an independent reader (Debian's python3-vobject) sees them: every
// card's UID, FN and N family name, its numbers and a group's members.
TEST(ContactExchange, VCardExportsParseInAnotherReader) {
    // A Python script using vobject prints one line per card or group with kind, UID, FN and N
    // family name. It then prints one line for each TEL (with its types), IMPP and member.
    const char *kDump = R"(import sys, vobject
for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):
    c = card.contents
    kind = 'group' if ('kind' in c or 'x-addressbookserver-kind' in c) else 'card'
    n = c['n'][0].value.family if 'n' in c else '-'
    print(kind, c['uid'][0].value, c['fn'][0].value, n, sep='|')
    for t in c.get('tel', []):
        print('tel', ','.join(t.params.get('TYPE', [])).lower(), t.value, sep='|')
    for t in c.get('impp', []):
        print('impp', t.value, sep='|')
    for m in c.get('member', []) + c.get('x-addressbookserver-member', []):
        print('member', m.value, sep='|')
)";
    Book b;
    FillRichBook(b);
    std::string script = b.folders.dir().write("dump.py", kDump);
    for (bool version3 : {false, true}) {
        SCOPED_TRACE(version3 ? "3.0" : "4.0");
        std::string expected;
        std::map<std::string, std::string> uids;
        for (const Record &e : b.people()) {
            std::string uid = vl::exchange_detail::VCardUid(e);
            uids[e.text(Id_Key)] = uid;
            const std::string &name = e.text(Name_Key);
            // Version 3.0 cards carry an N whose family name equals the display name. Version 4.0
            // cards carry no N, which the script prints as "-".
            expected += "card|" + uid + "|" + name + "|" + (version3 ? name : "-") + "\n";
            // An IP fax entry's number is exported as IMPP, and every other entry's number as a
            // fax TEL.
            if (e.text(AddressType_Key) != "4")
                expected += "tel|fax|" + e.text(Address_Key) + "\n";
            if (!e.text(Tel_Key).empty())
                expected += "tel|voice|" + e.text(Tel_Key) + "\n";
            if (e.text(AddressType_Key) == "4")
                expected += "impp|" + e.text(Address_Key) + "\n";
        }
        for (const Record &g : b.groups()) {
            const std::string &name = g.text(GroupName_Key);
            expected += "group|" + vl::exchange_detail::VCardUid(g) + "|" + name + "|" +
                        (version3 ? name : "-") + "\n";
            if (const Record::List *members = g.list(EntryList_Key))
                for (const std::string &id : *members)
                    expected += "member|" + uids.at(id) + "\n";
        }
        std::string file = b.folders.dir().write(
            "out.vcf", vl::ExportPhonebook(
                           b.people(), b.groups(),
                           version3 ? vl::ExchangeFormat::vCard3 : vl::ExchangeFormat::vCard, false)
                           .bytes);
        std::string out = b.folders.dir().file("out.txt");
        // The script's exit status must be 0; its output and errors go to the same file.
        ASSERT_EQ(
            std::system(("/usr/bin/python3 " + script + " " + file + " >" + out + " 2>&1").c_str()),
            0)
            << ReadFile(out) << " (python3-vobject is installed by scripts/setup.sh)";
        EXPECT_EQ(ReadFile(out), expected);
    }
}

// The default LDIF export loads into a directory with only the standard schemas, and what the
// directory gives back imports as the same people and groups.
TEST(ContactExchange, DefaultLdifExportLoadsIntoADirectory) {
    const std::string base = "ou=phonebook," + std::string(PrivateSlapd::kBase);
    PrivateSlapd slapd("dn: " + base + "\nobjectClass: organizationalUnit\nou: phonebook\n");
    if (!slapd.ok())
        GTEST_SKIP() << slapd.why();
    Book b;
    FillRichBook(b);
    vl::ExportResult out = vl::ExportPhonebook(b.people(), b.groups(), vl::ExchangeFormat::ldif,
                                               false, {.base = base});
    // The default export leaves out every field of the vlFax schema, so only standard schemas are
    // needed.
    EXPECT_EQ(out.bytes.find("vlFax"), std::string::npos);
    // The telephone number "sip:boss@example.com" is not a telephone number to a directory.
    ASSERT_FALSE(out.leftOut.empty());
    // Starts-with check: the first left-out line names the numbers that the directory would not
    // accept.
    EXPECT_EQ(out.leftOut.front().rfind("numbers a directory does not take", 0), 0u);
    std::string file = b.folders.dir().write("out.ldif", out.bytes);
    std::string log = b.folders.dir().file("log.txt");
    const std::string bind = " -x -H " + slapd.uri() + " ";
    ASSERT_EQ(std::system(("ldapadd" + bind + "-D cn=admin," + PrivateSlapd::kBase +
                           " -w secret -f " + file + " >" + log + " 2>&1")
                              .c_str()),
              0)
        << ReadFile(log) << out.bytes;
    std::string found = b.folders.dir().file("found.ldif");
    ASSERT_EQ(
        std::system(
            ("ldapsearch" + bind + "-LLL -b " + base + " -s one >" + found + " 2>" + log).c_str()),
        0)
        << ReadFile(log);

    std::vector<Record> people = b.people(), groups = b.groups();
    b.model.clearPhonebookData();
    ImportReport r = b.import(ReadFile(found));
    ASSERT_TRUE(r.written) << r.text();
    // Every fax number comes back with its name; an IP fax address is one of our own fields.
    std::vector<std::pair<std::string, std::string>> want, got;
    // An IP fax address travels only in the schema's own fields, which this export leaves out, so
    // IP fax entries are not expected back.
    for (const Record &e : people)
        if (e.text(AddressType_Key) != "4")
            want.emplace_back(e.text(Name_Key), e.text(Address_Key));
    for (const Record &e : b.people())
        got.emplace_back(e.text(Name_Key), e.text(Address_Key));
    // Entry order may change through the directory, so both lists are sorted before comparison.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    std::map<std::string, std::string> names;
    for (const Record &e : b.people())
        names[e.text(Id_Key)] = e.text(Name_Key);
    std::vector<std::string> team;
    for (const Record &g : b.groups())
        if (g.text(GroupName_Key) == "Team")
            for (const std::string &id : *g.list(EntryList_Key))
                team.push_back(names[id]);
    std::sort(team.begin(), team.end());
    // Team's surviving members are Ids 1 and 3. The deleted entry is not among them.
    EXPECT_EQ(team, (std::vector<std::string>{"Sato, Taro", "佐藤 花子"}));
}

TEST(ContactExchange, CsvRoundTripCarriesWhatTheFormatHas) {
    Book b;
    FillRichBook(b);
    std::vector<Record> source = b.people();
    vl::ExportResult out =
        vl::ExportPhonebook(b.people(), b.groups(), vl::ExchangeFormat::ewsCsv, false);
    EXPECT_EQ(out.bytes.find("1234"), std::string::npos);
    std::string leftOut;
    for (const std::string &l : out.leftOut)
        leftOut += l + "\n";
    // Each line counts the entries whose field the CSV export does not carry. The groups line
    // covers both groups.
    EXPECT_EQ(leftOut, "communication mode 1 of IP fax entries (written as 0): 1 entry\n"
                       "company: 2 entries\n"
                       "e-mail: 1 entry\n"
                       "memo: 1 entry\n"
                       "passwords (the format would carry them unencrypted): 1 entry\n"
                       "reading: 1 entry\n"
                       "telephone: 1 entry\n"
                       "time stamp: 4 entries\n"
                       "groups: 2 groups (the format has no groups)\n");

    // A name a spreadsheet would run is text; a number in international form stays a number.
    EXPECT_NE(out.bytes.find(",\"'=HYPERLINK(\"\"x\"\")\","), std::string::npos) << out.bytes;
    EXPECT_NE(out.bytes.find(",+81355556789,"), std::string::npos) << out.bytes;

    b.model.clearPhonebookData();
    ASSERT_TRUE(b.model.resaveFaxPhonebookData());
    std::string path = b.folders.dir().file("book.csv");
    WriteFile(path, out.bytes);
    ASSERT_TRUE(vl::ImportContactsFile(b.model, path, false).written);
    ASSERT_EQ(b.people().size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        SCOPED_TRACE(i);
        for (const char *key :
             {Name_Key, Address_Key, AddressType_Key, LineType_Key, SecureorRelay_Key,
              MailBoxId_Key, Rlyprn_Key, RlyID_Key, RlyNum_Key, FCode_Key})
            EXPECT_EQ(b.people()[i].text(key), source[i].text(key)) << key;
        EXPECT_EQ(b.people()[i].list(RlyDestList_Key) ? *b.people()[i].list(RlyDestList_Key)
                                                      : Record::List{},
                  source[i].list(RlyDestList_Key) ? *source[i].list(RlyDestList_Key)
                                                  : Record::List{});
        // Communication mode is compared only for entries whose address type is "0"; the report
        // above shows IP fax mode 1 written as 0.
        if (source[i].text(AddressType_Key) == "0") {
            EXPECT_EQ(b.people()[i].text(CommMode_Key), source[i].text(CommMode_Key));
        }
    }
}

// What the EWS CSV cannot carry as it is: cut by the column's own rule and reported, written as
// text for spreadsheets, or refused with the entry and the field.
TEST(ContactExchange, CsvExportCutsQuotesOrRefuses) {
    // One 4-byte UTF-8 character.
    const std::string emoji = "\xf0\x9f\x98\x80"; // 4 bytes
    struct Case {
        const char *name;
        std::string entryName, number;
        std::string cell;    // as the file holds the name; empty when refused
        std::string back;    // the name an import reads
        const char *refusal; // the start of the refusal, or nullptr
    } cases[] = {
        {"formula name", "=1+2", "1", "'=1+2", "=1+2", nullptr},
        {"at sign", "@SUM(A1)", "1", "'@SUM(A1)", "@SUM(A1)", nullptr},
        {"apostrophe before a formula", "'=1", "1", "''=1", "'=1", nullptr},
        {"plain apostrophe", "'a", "1", "'a", "'a", nullptr},
        {"18 emoji: the 54 bytes hold 13", Repeat(emoji, 18), "1", Repeat(emoji, 13),
         Repeat(emoji, 13), nullptr},
        {"18 spaces then a name", std::string(18, ' ') + "Smith", "1", "", "",
         "Id 1 \"                  Smith\": name (MFCN): cut to the 18 characters"},
        {"number that is a formula", "A", "-1+cmd|' /C calc'!A0", "", "",
         "Id 1 \"A\": fax number (MFFAX): begins with -"},
        {"number with a sign", "A", "-0311", "A", "A", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Book b;
        b.add({{Name_Key, c.entryName}, {Address_Key, c.number}});
        ASSERT_EQ(b.model.describeFirstFault(), "");
        vl::ExportResult out =
            vl::ExportPhonebook(b.people(), b.groups(), vl::ExchangeFormat::ewsCsv, false);
        if (c.refusal) {
            ASSERT_EQ(out.refused.size(), 1u);
            EXPECT_TRUE(out.refused[0].starts_with(c.refusal)) << out.refused[0];
            // A refused entry leaves only the header, the column-name line and the closing "*"
            // line.
            EXPECT_TRUE(out.bytes.ends_with("\r\n*\r\n") &&
                        std::count(out.bytes.begin(), out.bytes.end(), '\n') == 3)
                << out.bytes; // header, column names, end: no row
            continue;
        }
        EXPECT_TRUE(out.refused.empty());
        EXPECT_NE(out.bytes.find("," + c.cell + ","), std::string::npos) << out.bytes;
        Book again;
        ImportReport r = again.import(out.bytes);
        ASSERT_TRUE(r.written) << r.text();
        ASSERT_EQ(again.people().size(), 1u);
        EXPECT_EQ(again.people()[0].text(Name_Key), c.back);
        // Read back as dialled: the dash is a grouping sign.
        EXPECT_EQ(again.people()[0].text(Address_Key), vl::DialledFaxNumber(c.number));
    }
}

TEST(ContactExchange, CsvNameLongerThanItsColumnIsRefusedByName) {
    // 18 characters the format allows, in 72 bytes where the record keeps 54: a cut there
    // would land inside a character.
    Book b;
    // Eighteen 4-byte characters make a name of 72 bytes, which the file refuses as a whole.
    ImportReport r = b.import(EwsCsv(6, 5, {FaxRow(Repeat("\xf0\x9f\x98\x80", 18), "1")}), true);
    EXPECT_FALSE(r.accepted());
    EXPECT_NE(
        r.fileError.find("a record of the CSV file breaks its format (record 1, column MFCN)"),
        std::string::npos)
        << r.fileError;
}

TEST(ContactExchange, ToolImportsWithDryRunAndExports) {
    UserFolders folders;
    // Runs the tool with output and errors captured. It answers with the exit status, or -1 if the
    // tool did not exit normally, along with the captured text.
    auto run = [&](const std::string &args) {
        std::string out = folders.dir().file("out.txt");
        int rc = std::system(
            (std::string(VLPHONEBOOK_PATH) + " " + args + " >" + out + " 2>&1").c_str());
        return std::pair{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(out)};
    };
    std::string book = folders.dir().file("b.gap"), vcf = folders.dir().file("in.vcf");
    ASSERT_EQ(run("new " + book).first, 0);
    WriteFile(vcf, Card("3.0", "FN:A\r\nTEL;TYPE=FAX:1\r\n"));
    std::string empty = ReadFile(book);
    auto dry = run("import --dry-run --book " + book + " " + vcf);
    EXPECT_EQ(dry.first, 0);
    EXPECT_EQ(dry.second, "line 1 \"A\": added: fax 1 as Id 1\n1 added, 0 groups added, 0 "
                          "merged, 0 duplicates skipped, 0 skipped, 0 refused; nothing written "
                          "(dry run)\n");
    // After a dry run the book file is byte-for-byte unchanged.
    EXPECT_EQ(ReadFile(book), empty);
    EXPECT_EQ(run("import --book " + book + " " + vcf).first, 0);
    EXPECT_NE(ReadFile(book), empty);

    std::string ldif = folders.dir().file("out.ldif");
    auto exported = run("export --book " + book + " --format ldif " + ldif);
    EXPECT_EQ(exported.first, 0);
    EXPECT_EQ(exported.second, "1 individuals and 0 groups exported\n");
    EXPECT_NE(ReadFile(ldif).find("facsimileTelephoneNumber: 1\n"), std::string::npos);
    // A CSV export with secrets is refused with exit status 1.
    EXPECT_EQ(run("export --book " + book + " --format csv --with-secrets x.csv").first, 1);
    // The book and an export with passwords are the owner's alone.
    auto mode = [](const std::string &path) {
        // Only the permission bits are compared; a failed stat also fails the expectation.
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(book), 0600u);
    std::string secrets = folders.dir().file("secrets.vcf");
    ASSERT_EQ(run("export --book " + book + " --format vcard --with-secrets " + secrets).first, 0);
    EXPECT_EQ(mode(secrets), 0600u);
    // An unknown format also exits with status 1.
    EXPECT_EQ(run("export --book " + book + " --format pdf x").first, 1);
    std::string v3 = folders.dir().file("out.vcf");
    ASSERT_EQ(run("export --book " + book + " --format vcard3 " + v3).first, 0);
    EXPECT_NE(ReadFile(v3).find("VERSION:3.0\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(v3).find("TEL;TYPE=FAX:1\r\n"), std::string::npos);
}

TEST(ContactExchange, CsvImportReportsAndKeepsPlainPasscodes) {
    Book b;
    Row secure = FaxRow("Mailbox", "0322223333");
    secure["MFMBOX"] = "1";
    secure["MFMBOXID"] = "12";
    secure["MFMBOXPS"] = EwsEncode("1234");
    std::string csv =
        EwsCsv(5, 5, {FaxRow("Sato", "0311112222"), secure, FaxRow("Sato", "0311112222")});
    ImportReport dry = b.import(csv, true);
    EXPECT_EQ(Outcomes(dry), "added Sato: fax 0311112222 as Id 1\n"
                             "added Mailbox: fax 0322223333 as Id 2\n"
                             "duplicate Sato: fax 0311112222: same name, number and address "
                             "type as Id 1\n");
    EXPECT_FALSE(dry.written);
    ImportReport r = b.import(csv);
    ASSERT_TRUE(r.written) << r.text();
    FaxPhonebookModel reread;
    ASSERT_TRUE(reread.initialFaxPhoneBook());
    ASSERT_EQ(reread.getFaxCountByType(kFaxRecordIndividual), 2);
    // The passcode was given in the file's encoded form and is stored in the book as plain digits.
    EXPECT_EQ((*reread.getAddrsByType(kFaxRecordIndividual))[1].text(MailBoxPassword_Key), "1234");
}

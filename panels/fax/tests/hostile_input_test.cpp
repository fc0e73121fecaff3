// Hostile files: truncated, oversized and malformed phone books, address books and CSV files
// must be refused or read in part, never crash (this binary runs under ASan and UBSan).
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "platform/dates.h"
#include "platform/folders.h"
#include "platform/scripted_driver.h"
#include "tests/support/phonebook_fixtures.h"

namespace {

using DataSet = std::unique_ptr<ABIFDATA, ABIFDataDeleter>;
using fax_test::GADBuilder;

// The file header text, which ends with byte 0x04 like every record.
const std::string kHeader = "VANTOREL_DMP_ADDRESS_BOOK_VL_1000\x04";

// An individual of 19 fields, `relays` texts, FCode and FCodePassword.
std::string Individual(std::string id, std::string rlyNum, int relays, std::string field = "x",
                       std::string password = "") {
    // An individual opens with tag 0x01. Each field ends with 0x03, and fields 5, 8, 12 and 13 are
    // "0" while the rest repeat `field`. The relay count text rlyNum is written apart from the
    // `relays` relay texts, so a case can make the two disagree.
    std::string r = "\x01" + id + "\x03";
    for (int i = 1; i < 15; ++i)
        r += (i == 5 || i == 8 || i == 12 || i == 13 ? "0" : field) + "\x03";
    r += password + "\x03" + "0\x03" + "1\x03" + rlyNum + "\x03";
    for (int i = 0; i < relays; ++i)
        r += "01\x03";
    return r + "\x03" + password + "\x03\x04";
}

// A group opens with tag 0x02, then a fixed id, name and time, the member count text, and
// `members` member texts of "1".
std::string Group(std::string entryNum, int members) {
    std::string g = "\x02G1\x03Team\x03"
                    "202601020304\x03" +
                    entryNum + "\x03";
    for (int i = 0; i < members; ++i)
        g += "1\x03";
    return g + "\x03\x04";
}

struct GapCase {
    const char *name;
    std::string bytes;
    int32_t status;
    int individuals;
};

// The results mark the edges: 121 relay texts are read and 122 are refused, and a group member
// count of 52 is refused. Counts too large for any integer are refused rather than wrapped.
// Negative counts are accepted with no slots used, and over-long fields and bad or long passwords
// still load the record.
TEST(HostileInput, PhoneBookFiles) {
    const GapCase cases[] = {
        {"empty file", "", kABIF_BadFormat, 0},
        {"header without its end", "VANTOREL_DMP_ADDRESS_BOOK_VL_1000", kABIF_BadFormat, 0},
        {"header of 100000 bytes", std::string(100000, 'V') + "\x04", kABIF_BadFormat, 0},
        {"unknown record tag", kHeader + "\x07", kABIF_BadFormat, 0},
        {"record tag 0", kHeader + std::string(1, '\0'), kABIF_BadFormat, 0},
        {"huge relay count", kHeader + Individual("1", "99999999999999999999999", 0),
         kABIF_BadFormat, 0},
        {"relay count past the slots", kHeader + Individual("1", "122", 122), kABIF_BadFormat, 0},
        {"every relay slot", kHeader + Individual("1", "121", 121), 0, 1},
        {"negative relay count", kHeader + Individual("1", "-5", 0), 0, 1},
        {"fields of 100000 bytes", kHeader + Individual("1", "0", 0, std::string(100000, 'a')), 0,
         1},
        {"password that is not base64", kHeader + Individual("1", "0", 0, "x", "%%%%"), 0, 1},
        {"password of 5000 base64 bytes",
         kHeader + Individual("1", "0", 0, "x", std::string(5000, 'A')), 0, 1},
        {"huge member count", kHeader + Group("4294967296000", 0), kABIF_BadFormat, 0},
        {"member count past the slots", kHeader + Group("52", 52), kABIF_BadFormat, 0},
        {"negative member count", kHeader + Group("-1", 0), 0, 0},
    };
    for (const GapCase &c : cases) {
        DataSet ds(ABIFData_Create());
        EXPECT_EQ(ReadGAP(c.bytes, ds.get()), c.status) << c.name;
        EXPECT_EQ(ABIFData_GetCount_MyFax(ds.get()), c.individuals) << c.name;
    }

    // Every cut of a book inside a record is refused.
    std::string book = kHeader + Individual("1", "2", 2) + Group("1", 1);
    // Starts one byte past the header, so every prefix cuts into a record. The one prefix ending
    // exactly where the individual's 0x04 ends reads as a complete book.
    for (size_t n = kHeader.size() + 1; n < book.size(); ++n) {
        DataSet ds(ABIFData_Create());
        bool atRecordEnd = n == kHeader.size() + Individual("1", "2", 2).size();
        EXPECT_EQ(ReadGAP(book.substr(0, n), ds.get()), atRecordEnd ? 0 : kABIF_BadFormat) << n;
    }
}

TEST(HostileInput, AddressBookFiles) {
    std::string book = GADBuilder().header().individual(1, u"a").group(2, u"g", {1}).bytes;
    // Every prefix from zero bytes up must end with success or kABIF_BadFormat, never another
    // status.
    for (size_t n = 0; n < book.size(); ++n) {
        DataSet ds(ABIFData_Create());
        int32_t status = ReadGAD(book.substr(0, n), ds.get());
        EXPECT_TRUE(status == 0 || status == kABIF_BadFormat) << n;
    }

    // A member count of 65535 with few members present, and with all of them.
    GADBuilder shortGroup;
    // Declares 65535 members but supplies one before the end unit, so the reader must refuse the
    // group instead of reading past the data.
    shortGroup.header().unit(2).unit(1).unit(3).text(u"g").time(0).unit(3).unit(65535).unit(3);
    shortGroup.unit(1).unit(3).unit(4);
    DataSet ds(ABIFData_Create());
    EXPECT_EQ(ReadGAD(shortGroup.bytes, ds.get()), kABIF_BadFormat);
    std::vector<uint16_t> all(65535, 1);
    ds.reset(ABIFData_Create());
    // With all 65535 members present the file is accepted, yet the stored group holds only 202 of
    // them.
    EXPECT_EQ(ReadGAD(GADBuilder().header().group(1, u"g", all).bytes, ds.get()), 0);
    ABIF_GAD_GROUP g;
    ASSERT_EQ(ABIFData_GetAt_GADFaxGroup(ds.get(), 0, &g), 0);
    EXPECT_EQ(g.MemberNum, 202);

    // Texts without their end, and a header of 300 units.
    ds.reset(ABIFData_Create());
    EXPECT_EQ(ReadGAD(GADBuilder()
                          .header()
                          .unit(1)
                          .unit(1)
                          .unit(3)
                          .text(std::u16string(5000, u'x'), false)
                          .bytes,
                      ds.get()),
              kABIF_BadFormat);
    EXPECT_EQ(ReadGAD(GADBuilder().header(std::u16string(300, u'V')).bytes, ds.get()),
              kABIF_BadFormat);
    // A lone 0x01 after the header begins a record with no data, which is refused.
    EXPECT_EQ(ReadGAD(GADBuilder().header().bytes + "\x01", ds.get()), kABIF_BadFormat);
}

struct CSVCase {
    const char *name;
    std::string csv;
    int32_t status;
};

TEST(HostileInput, CSVFiles) {
    using fax_test::EwsCsv;
    using fax_test::FaxRow;
    std::string ewsHead = EwsCsv(5, 3, {}, false);
    fax_test::Row badRelay = FaxRow("a", "1");
    badRelay["MFRLY"] = "1";
    badRelay["MFRLYPRN"] = "0";
    badRelay["MFRLYID"] = "1";
    badRelay["MFRLYNUM"] = "!!!!";
    // Each case reaches a different refusal point: quoting and column names before the header is
    // accepted, number parsing of format and version, then per-record limits on width, field
    // count, NUL bytes and the base64 relay list.
    const CSVCase cases[] = {
        {"empty file", "", kABIF_CSVBadHeader},
        {"only line ends", "\r\r\n\n\r", kABIF_CSVBadHeader},
        {"unclosed quote", "\"*VL,x,5,3,y\r\n", kABIF_CSVBadHeader},
        {"huge data format", "*VL,x,99999999999999999999999,3,y\r\n", kABIF_CSVBadDataFormat},
        {"negative data version", "*VL,x,5,-3,y\r\n", kABIF_CSVBadDataVersion},
        {"header without column names", "*VL,x,5,3,y\r\n", kABIF_CSVBadDataFormat},
        {"record of 100000 fields", ewsHead + std::string(100000, ',') + "\r\n",
         kABIF_CSVBadRecord},
        {"field of 100000 bytes", ewsHead + std::string(100000, 'a') + "\r\n", kABIF_CSVBadRecord},
        {"NUL bytes", ewsHead + std::string(200, '\0') + "\r\n", kABIF_CSVBadRecord},
        {"relay list that is not base64", EwsCsv(5, 3, {badRelay}), kABIF_CSVBadRecord},
        {"VSABF header and short lines", fax_test::VsabfCsv({}) + "a\n,\n\"\n", 0},
    };
    fax_test::TempDir dir;
    for (const CSVCase &c : cases) {
        std::string path = dir.file("in.csv");
        fax_test::WriteFile(path, c.csv);
        DataSet ds(ABIFData_Create());
        // Both outputs start at -1 and are not checked; they only give the import somewhere to
        // write.
        int32_t format = -1, kind = -1;
        EXPECT_EQ(Abif_Import(nullptr, path.c_str(), 2, ds.get(), &format, &kind), c.status)
            << c.name;
    }
}

// Values the phone book file cannot hold: each save is refused, naming the field, and the
// book on disk stays as it was and reads back valid.
struct SaveCase {
    // `named` is text that must appear in the model's first-fault description.
    const char *name;
    bool group;
    const char *key;
    std::string value;
    const char *named;
};

TEST(HostileInput, ValuesTheBookFileCannotHoldAreRefusedBeforeWriting) {
    const SaveCase cases[] = {
        {"field end in Furigana", false, Furigana_Key, "g\x03", "Furigana holds the byte 0x03"},
        {"field end in a group's Furigana", true, Furigana_Key, "g\x03", "Furigana"},
        {"field end in TimeStamp", false, TimeStamp_Key, "20260102030\x03", "TimeStamp"},
        {"field end in a group's TimeStamp", true, TimeStamp_Key, "20260102030\x03", "TimeStamp"},
        {"field end in Tel", false, Tel_Key, "1\x03", "Tel"},
        {"AddressType 04", false, AddressType_Key, "04", "AddressType"},
        {"AddressType 00", false, AddressType_Key, "00", "AddressType"},
        {"CommMode 01", false, CommMode_Key, "01", "CommMode"},
        {"LineType 01", false, LineType_Key, "01", "LineType"},
        {"SecureorRelay 00", false, SecureorRelay_Key, "00", "SecureorRelay"},
        {"Rlyprn 01", false, Rlyprn_Key, "01", "Rlyprn"},
        // The file keeps 20 bytes of a reading: a 21st would be cut, here inside a character.
        {"reading of 7 kana", false, Furigana_Key, "あいうえおかき", "reading (Furigana)"},
        {"group's reading of 7 kana", true, Furigana_Key, "あいうえおかき", "reading (Furigana)"},
    };
    fax_test::UserFolders folders;
    vl::ScriptedDriver driver;
    vl::ScopedUIDriver use(driver);
    for (const SaveCase &c : cases) {
        FaxPhonebookModel model;
        ASSERT_TRUE(model.initialFaxPhoneBook());
        Record person = FaxPhonebookModel::initFax();
        person.set(Name_Key, "Sato");
        person.set(Address_Key, "0311112222");
        // Saves one valid individual only when the book has none, so `before` holds a book with
        // real content that the refused save must leave unchanged.
        if (model.getFaxCountByType(kFaxRecordIndividual) == 0) {
            model.addFaxRecordsToPBByType(person, kFaxRecordIndividual);
            ASSERT_TRUE(model.resaveFaxPhonebookData());
        }
        const std::string before = fax_test::ReadFile(folders.defaultBook());

        Record entry = FaxPhonebookModel::initFaxGroup();
        if (c.group) {
            entry.set(GroupName_Key, "G");
            entry.set(EntryNum_Key, "1");
            entry.setList(EntryList_Key, {"1"});
        } else {
            entry = person;
            entry.set(Name_Key, "Other");
            // The 04 case gets a non-numeric address, so the entry has an address of a different
            // form from the numeric one the other cases keep.
            if (std::string(c.key) == AddressType_Key && std::string(c.value) == "04")
                entry.set(Address_Key, "sip:x@y");
        }
        entry.set(c.key, c.value);
        model.addFaxRecordsToPBByType(entry, c.group ? kFaxRecordGroup : kFaxRecordIndividual);
        // Refusal must come from resaveFaxPhonebookData itself, after which the file bytes are
        // compared and the book is read back and validated.
        EXPECT_FALSE(model.resaveFaxPhonebookData()) << c.name;
        EXPECT_NE(model.describeFirstFault().find(c.named), std::string::npos)
            << c.name << ": " << model.describeFirstFault();
        EXPECT_EQ(fax_test::ReadFile(folders.defaultBook()), before) << c.name;
        FaxPhonebookModel reread;
        EXPECT_TRUE(reread.readMyFaxFile(folders.defaultBook())) << c.name;
        EXPECT_TRUE(reread.checkGAPIsValidate()) << c.name;
    }
}

// Seven three-byte kana make 21 bytes, and the field keeps 20, ending two bytes into the seventh.
// The reader drops that partial character and keeps six kana, 18 bytes, for the individual and the
// group alike, with no fault recorded.
TEST(HostileInput, AReadingCutByAnOlderBookEndsBetweenCharacters) {
    // 7 kana (21 bytes) in the file: the field keeps 20, and the reading read is 6 whole kana.
    std::string book = kHeader + "\x01"
                                 "1\x03"
                                 "Sato\x03"
                                 "1\x03\x03\x03"
                                 "0\x03"
                                 "202601020304\x03"
                                 "あいうえおかき\x03"
                                 "0\x03\x03\x03\x03"
                                 "0\x03"
                                 "0\x03\x03\x03"
                                 "0\x03\x03"
                                 "0\x03\x03\x03\x04"
                                 "\x02"
                                 "G1\x03"
                                 "G\x03"
                                 "202601020304\x03"
                                 "1\x03"
                                 "1\x03"
                                 "あいうえおかき\x03\x04";
    DataSet ds(ABIFData_Create());
    ASSERT_EQ(ReadGAP(book, ds.get()), 0);
    FaxPhonebookModel model;
    model.addMyFaxRecordsFrom(ds.get());
    EXPECT_EQ(model.describeFirstFault(), "");
    EXPECT_EQ((*model.getAddrsByType(kFaxRecordIndividual))[0].text(Furigana_Key), "あいうえおか");
    EXPECT_EQ((*model.getAddrsByType(kFaxRecordGroup))[0].text(Furigana_Key), "あいうえおか");
}

// Counts the steps of every file write, to show that a refused import writes nothing.
int g_writeSteps = 0;

TEST(HostileInput, RefusedCSVImportWritesNothing) {
    fax_test::UserFolders folders;
    vl::ScriptedDriver driver;
    vl::ScopedUIDriver use(driver);
    FaxPhonebookModel model;
    ASSERT_TRUE(model.initialFaxPhoneBook());
    // A display name too wide for the book: the imported book would fail its check.
    std::string wide = folders.dir().file("wide.csv");
    fax_test::WriteFile(wide, fax_test::VsabfCsv({{{"DisplayName", std::string(60, 'w')},
                                                   {"FaxNumber", "2"},
                                                   {"E-mailAddress", "a@b"}}}));
    g_writeSteps = 0;
    // The hook is cleared right after the import so later tests do not count into this global.
    vl::SetAtomicWriteStepHook([](const char *) { ++g_writeSteps; });
    EXPECT_FALSE(vl::ImportContactsFile(model, wide, false).accepted());
    vl::SetAtomicWriteStepHook(nullptr);
    EXPECT_EQ(g_writeSteps, 0);
    EXPECT_EQ(model.getFaxCountByType(kFaxRecordIndividual), 0);
}

TEST(HostileInput, LeftoverTemporaryFilesAreClearedWhenTheBookIsOpened) {
    fax_test::UserFolders folders;
    FaxPhonebookModel model;
    ASSERT_TRUE(model.initialFaxPhoneBook());
    const std::string book = folders.defaultBook();
    // Only the two suffixes of a dot and exactly six letters or digits are removed when the book
    // opens. Four, five and seven characters are left alone.
    for (const char *suffix : {".Ab12Z9", ".xxxxxx", ".keep", ".Ab12Z", ".Ab12Z9x"})
        fax_test::WriteFile(book + suffix, "partial");
    ASSERT_TRUE(model.initialFaxPhoneBook());
    EXPECT_FALSE(vl::FileExists(book + ".Ab12Z9"));
    EXPECT_FALSE(vl::FileExists(book + ".xxxxxx"));
    for (const char *other : {".keep", ".Ab12Z", ".Ab12Z9x"})
        EXPECT_TRUE(vl::FileExists(book + other)) << other;
}

TEST(HostileInput, AddressBookTimesBeyondTheCalendar) {
    // A time no calendar can show is taken as the epoch rather than overflowing.
    const std::string epoch = vl::FormatLocalDate(vl::Date{0}, "%Y%m%d%H%M");
    // Huge, tiny and NaN times all format as the epoch string rather than overflowing.
    for (double t : {1e300, -1e300, 9.3e18, 6.8e16, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(vl::FormatLocalDate(vl::Date{t}, "%Y%m%d%H%M"), epoch) << t;

    GADBuilder gad;
    gad.header().unit(1).unit(1).unit(3).text(u"a").text(u"1").text(u"").text(u"");
    // The time INT64_MAX is written into the address book, and the card must load without an error
    // with its timestamp shown as the epoch.
    gad.unit(0).unit(3).time(INT64_MAX).unit(3).text(u"").unit(4);
    fax_test::TempDir dir;
    fax_test::WriteFile(dir.file("huge.fad"), gad.bytes);
    vl::ExchangeFile file = vl::ReadAddressBookCards(dir.file("huge.fad"));
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.cards.size(), 1u);
    EXPECT_EQ(file.cards[0].fields.text(TimeStamp_Key), epoch);
}

} // namespace

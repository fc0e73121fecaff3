// Phone book and address-book files, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_secret.h"
#include "tests/support/phonebook_fixtures.h"

namespace fs = std::filesystem;

namespace {

using DataSet = std::unique_ptr<ABIFDATA, ABIFDataDeleter>;

// Each test gets its own data set, freed by ABIFDataDeleter when the pointer goes out of scope.
DataSet NewDataSet() {
    return DataSet(ABIFData_Create());
}

using fax_test::ReadFile;
using fax_test::TempDir;

// Phone book file pieces: texts ended by tag 3, records by tag 4.
const std::string kHeader = "VANTOREL_DMP_ADDRESS_BOOK_VL_1000\x04";
// Ends a text field with tag 3. A record is a start tag (1 for an individual, 2 for a group), its
// F() fields and a closing tag 4.
std::string F(std::string_view text) {
    return std::string(text) + '\x03';
}

// An individual record with the given Id, relay count and relay texts.
std::string Individual(std::string_view id, std::string_view commMode = "0",
                       std::string_view rlyNum = "0",
                       std::initializer_list<std::string_view> relays = {},
                       std::string_view fcode = "") {
    // The 19 fixed fields of an individual come first, with commMode sixth and the relay count
    // last. Then come exactly the relay texts given, the F-code and one empty field, and the
    // record ends with tag 4.
    std::string r = "\x01";
    for (std::string_view f :
         {id, std::string_view("Name"), std::string_view("0311112222"), std::string_view(""),
          std::string_view(""), commMode, std::string_view("202601020304"), std::string_view(""),
          std::string_view("0"), std::string_view(""), std::string_view(""), std::string_view(""),
          std::string_view("0"), std::string_view("0"), std::string_view(""), std::string_view(""),
          std::string_view("0"), std::string_view(""), rlyNum})
        r += F(f);
    for (std::string_view d : relays)
        r += F(d);
    r += F(fcode) + F("") + "\x04";
    return r;
}

// Zeroing the whole struct first makes unused bytes and any padding 0. The round-trip tests
// compare whole records with memcmp, so stray bytes would make equal records differ.
ABIF_MYFAX MakeIndividual(const char *id) {
    ABIF_MYFAX r;
    std::memset(&r, 0, sizeof r);
    vl::ABIFSetText(r.Id, id);
    vl::ABIFSetText(r.Name, "Sato");
    vl::ABIFSetText(r.Address, "0311112222");
    vl::ABIFSetText(r.CommMode, "1");
    vl::ABIFSetText(r.TimeStamp, "202601020304");
    vl::ABIFSetText(r.AddressType, "0");
    vl::ABIFSetText(r.LineType, "0");
    vl::ABIFSetText(r.SecureorRelay, "1");
    vl::ABIFSetText(r.MailBoxId, "12");
    vl::ABIFSetText(r.MailBoxPassword, "1234");
    vl::ABIFSetText(r.Rlyprn, "0");
    vl::ABIFSetText(r.RlyNum, "2");
    vl::ABIFSetText(r.RlyDest[0], "01");
    vl::ABIFSetText(r.RlyDest[1], "02");
    vl::ABIFSetText(r.FCode, "12#");
    vl::ABIFSetText(r.FCodePassword, "98765432109876543210");
    return r;
}

// EntryNum is the member count as text, and members fill Member[] in the order given. The struct
// is zeroed for the same memcmp comparisons as the individuals.
ABIF_MYFAX_GROUP MakeGroup(const char *id, std::initializer_list<const char *> members) {
    ABIF_MYFAX_GROUP g;
    std::memset(&g, 0, sizeof g);
    vl::ABIFSetText(g.Id, id);
    vl::ABIFSetText(g.GroupName, "Team");
    vl::ABIFSetText(g.TimeStamp, "202601020304");
    vl::ABIFSetText(g.EntryNum, std::to_string(members.size()));
    int i = 0;
    for (const char *m : members)
        vl::ABIFSetText(g.Member[i++], m);
    return g;
}

} // namespace

// The individual list holds at most 9999 records. One more gives kABIF_LimitReached and the count
// stays 9999. Index 9999 is then out of range, like -1. A negative group count gives
// kABIF_BadPath. With a null data set, GetAt and SetLimit give kABIF_NoDataSet, while GetCount
// simply returns 0.
TEST(ABIFData, LimitsIndexesAndMissingDataSet) {
    DataSet ds = NewDataSet();
    std::vector<ABIF_MYFAX> many(9999, MakeIndividual("1"));
    EXPECT_EQ(ABIFData_Add_MyFax(ds.get(), 9999, many.data()), 0);
    ABIF_MYFAX extra = MakeIndividual("10000");
    EXPECT_EQ(ABIFData_Add_MyFax(ds.get(), 1, &extra), kABIF_LimitReached);
    EXPECT_EQ(ABIFData_GetCount_MyFax(ds.get()), 9999);

    ABIF_MYFAX out;
    EXPECT_EQ(ABIFData_GetAt_MyFax(ds.get(), 9999, &out), kABIF_IndexOutOfRange);
    EXPECT_EQ(ABIFData_GetAt_MyFax(ds.get(), -1, &out), kABIF_IndexOutOfRange);
    EXPECT_EQ(ABIFData_Add_MyFaxGroup(ds.get(), -1, nullptr), kABIF_BadPath);
    EXPECT_EQ(ABIFData_GetAt_MyFax(nullptr, 0, &out), kABIF_NoDataSet);
    EXPECT_EQ(ABIFData_GetCount_GADFax(nullptr), 0);
    EXPECT_EQ(ABIFData_SetLimit_MyFaxGroup(nullptr, 3), kABIF_NoDataSet);

    // A partial fit appends what fits.
    ASSERT_EQ(ABIFData_SetLimit_MyFaxGroup(ds.get(), 1), 0);
    // With a group limit of 1, adding two groups stores the first and still reports
    // kABIF_LimitReached, so a caller cannot read that status as "nothing added".
    ABIF_MYFAX_GROUP groups[2] = {MakeGroup("G1", {"1"}), MakeGroup("G2", {"1"})};
    EXPECT_EQ(ABIFData_Add_MyFaxGroup(ds.get(), 2, groups), kABIF_LimitReached);
    EXPECT_EQ(ABIFData_GetCount_MyFaxGroup(ds.get()), 1);
}

// Records are kept packed; every byte must come back, zero runs and binary fields included.
TEST(ABIFData, RecordsReadBackByteForByte) {
    // Gives 0 when i is a multiple of 7 or lies in every third 64-byte block (bytes 64 to 127, 256
    // to 319, and so on), else the low byte of i*37+1. For example, i=1 gives 38 and i=7 gives 0.
    // Records 2 and 3 shift the pattern by k, so zero runs fall in different places.
    auto pattern = [](size_t i) -> unsigned char {
        return i % 7 == 0 || (i / 64) % 3 == 1 ? 0 : static_cast<unsigned char>(i * 37 + 1);
    };
    std::vector<ABIF_GAD_GROUP> in(4);
    std::memset(&in[0], 0, sizeof in[0]);
    std::memset(&in[1], 0xff, sizeof in[1]);
    for (size_t k = 2; k < in.size(); ++k)
        for (size_t i = 0; i < sizeof in[k]; ++i)
            reinterpret_cast<unsigned char *>(&in[k])[i] = pattern(i + k);
    DataSet ds = NewDataSet();
    ASSERT_EQ(ABIFData_Add_GADFaxGroup(ds.get(), static_cast<int32_t>(in.size()), in.data()), 0);
    for (size_t k = 0; k < in.size(); ++k) {
        ABIF_GAD_GROUP out;
        // Filling the output with 0x5a first exposes any byte GetAt fails to write, since those
        // bytes would not match the input.
        std::memset(&out, 0x5a, sizeof out);
        ASSERT_EQ(ABIFData_GetAt_GADFaxGroup(ds.get(), static_cast<int32_t>(k), &out), 0);
        EXPECT_EQ(std::memcmp(&out, &in[k], sizeof out), 0) << "record " << k;
    }
}

// Two individuals, one with an empty passcode, and two groups, one of them without members, are
// written and read back. The file must start with the header, hold the passcode only in its
// encoded form, and bring every record back byte for byte, with passcodes decoded on reading.
TEST(GAPFile, RoundTripKeepsRecordsAndEncodesPasswords) {
    TempDir dir;
    DataSet ds = NewDataSet();
    ABIF_MYFAX a = MakeIndividual("1"), b = MakeIndividual("2");
    vl::ABIFSetText(b.MailBoxPassword, "");
    ABIF_MYFAX_GROUP g1 = MakeGroup("G1", {"1", "2"}), g2 = MakeGroup("G2", {});
    ASSERT_EQ(ABIFData_Add_MyFax(ds.get(), 1, &a), 0);
    ASSERT_EQ(ABIFData_Add_MyFax(ds.get(), 1, &b), 0);
    ASSERT_EQ(ABIFData_Add_MyFaxGroup(ds.get(), 1, &g1), 0);
    ASSERT_EQ(ABIFData_Add_MyFaxGroup(ds.get(), 1, &g2), 0);
    std::string path = dir.file("book.gap");
    ASSERT_EQ(AbifGAPFile_Write(path.c_str(), ds.get(), 4096), 0);

    std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.rfind(kHeader, 0), 0u);
    EXPECT_EQ(bytes.find("1234"), std::string::npos) << "passcode stored in the clear";
    EXPECT_NE(bytes.find(F(*EncodeStoredSecret("1234"))), std::string::npos);
    // Encoding lengthens a secret: 4 characters become 8 and 20 become 28.
    EXPECT_EQ(EncodeStoredSecret("1234")->size(), 8u);
    EXPECT_EQ(EncodeStoredSecret("98765432109876543210")->size(), 28u);
    // The group without members has no member fields.
    EXPECT_NE(
        bytes.find("\x02" + F("G2") + F("Team") + F("202601020304") + F("0") + F("") + "\x04"),
        std::string::npos);

    // The data set written keeps plain passwords.
    ABIF_MYFAX kept;
    // Writing encodes into the file only; the data set passed in still holds "1234".
    ASSERT_EQ(ABIFData_GetAt_MyFax(ds.get(), 0, &kept), 0);
    EXPECT_EQ(vl::ABIFText(kept.MailBoxPassword), "1234");

    DataSet back = NewDataSet();
    ASSERT_EQ(AbifGAPFile_Read(path.c_str(), back.get(), 1), 0);
    ASSERT_EQ(ABIFData_GetCount_MyFax(back.get()), 2);
    ASSERT_EQ(ABIFData_GetCount_MyFaxGroup(back.get()), 2);
    ABIF_MYFAX r;
    ASSERT_EQ(ABIFData_GetAt_MyFax(back.get(), 0, &r), 0);
    EXPECT_EQ(std::memcmp(&r, &a, sizeof r), 0);
    ASSERT_EQ(ABIFData_GetAt_MyFax(back.get(), 1, &r), 0);
    EXPECT_EQ(std::memcmp(&r, &b, sizeof r), 0);
    ABIF_MYFAX_GROUP g;
    ASSERT_EQ(ABIFData_GetAt_MyFaxGroup(back.get(), 0, &g), 0);
    EXPECT_EQ(std::memcmp(&g, &g1, sizeof g), 0);
    ASSERT_EQ(ABIFData_GetAt_MyFaxGroup(back.get(), 1, &g), 0);
    EXPECT_EQ(std::memcmp(&g, &g2, sizeof g), 0);
}

// A file holding only the header is an empty book, and version 1001 is read too. An empty file, a
// header one digit short, a different marker or a header missing its tag 4 (the first 33 bytes)
// gives kABIF_BadFormat.
TEST(GAPFile, EmptyBookAndHeaderVersion) {
    DataSet ds = NewDataSet();
    EXPECT_EQ(ReadGAP(kHeader, ds.get()), 0);
    EXPECT_EQ(ABIFData_GetCount_MyFax(ds.get()), 0);
    EXPECT_EQ(ReadGAP("VANTOREL_DMP_ADDRESS_BOOK_VL_1001\x04" + Individual("7"), ds.get()), 0);
    EXPECT_EQ(ABIFData_GetCount_MyFax(ds.get()), 1);
    for (std::string bad :
         {std::string(""), std::string("VANTOREL_DMP_ADDRESS_BOOK_VL_100\x04"),
          std::string("VANTOREL_DMP_ADDRESS_BOOK_VX_1000\x04"), kHeader.substr(0, 33)})
        EXPECT_EQ(ReadGAP(bad, ds.get()), kABIF_BadFormat) << bad;

    // Without a data set the writer gives the header alone.
    std::string out;
    ASSERT_EQ(WriteGAP(nullptr, out), 0);
    EXPECT_EQ(out, kHeader);
}

// Records that break a field rule are still read, with their Id set to "0" instead of failing the
// file. The cases break the rule with a letter in the Id, a two-character CommMode, a 21-character
// F-code, a group member with non-digit bytes, or an empty first member. Each case tries the
// record as an individual first, then as a group.
TEST(GAPFile, ReadingChecksMarkBadIds) {
    struct Case {
        const char *name;
        std::string record;
        const char *id;
    } cases[] = {
        {"plain", Individual("12"), "12"},
        {"letter in Id", Individual("1a"), "0"},
        {"two-character CommMode", Individual("3", "10"), "0"},
        {"long F-code", Individual("4", "0", "0", {}, "123456789012345678901"), "0"},
        {"corner bracket in group",
         "\x02" + F("G1") + F("T") + F("202601020304") + F("1") + F("1\x81\x75") + F("") + "\x04",
         "0"},
        {"empty first member",
         "\x02" + F("G2") + F("T") + F("202601020304") + F("1") + F("") + F("") + "\x04", "0"},
        {"good group",
         "\x02" + F("G3") + F("T") + F("202601020304") + F("1") + F("5") + F("") + "\x04", "G3"},
    };
    for (const Case &c : cases) {
        DataSet ds = NewDataSet();
        ASSERT_EQ(ReadGAP(kHeader + c.record, ds.get()), 0) << c.name;
        char id[11] = {};
        ABIF_MYFAX r;
        ABIF_MYFAX_GROUP g;
        if (ABIFData_GetAt_MyFax(ds.get(), 0, &r) == 0)
            std::memcpy(id, r.Id, sizeof id);
        else if (ABIFData_GetAt_MyFaxGroup(ds.get(), 0, &g) == 0)
            std::memcpy(id, g.Id, sizeof id);
        EXPECT_STREQ(id, c.id) << c.name;
    }
}

// The relay count decides how many fields are read as destinations. With three, the F-code follows
// the third. With two texts for a count of 3, the F-code is taken as the third destination and the
// end tag no longer falls where it should.
TEST(GAPFile, RelayCountReadsThatManyDestinations) {
    DataSet ds = NewDataSet();
    ASSERT_EQ(ReadGAP(kHeader + Individual("1", "0", "3", {"11", "22", "33"}, "55"), ds.get()), 0);
    ABIF_MYFAX r;
    ASSERT_EQ(ABIFData_GetAt_MyFax(ds.get(), 0, &r), 0);
    EXPECT_STREQ(r.RlyDest[2], "33");
    EXPECT_STREQ(r.RlyDest[3], "");
    EXPECT_STREQ(r.FCode, "55");
    // Two destinations for a count of 3 shifts the record and breaks its end.
    EXPECT_EQ(ReadGAP(kHeader + Individual("1", "0", "3", {"11", "22"}, "55"), ds.get()),
              kABIF_BadFormat);
}

// An over-long Id is cut to 10 characters, not refused. Structure errors fail the file instead: an
// unknown tag 5, a missing final tag 4, a record cut after 10 bytes, or a field end where the
// record end belongs.
TEST(GAPFile, LongFieldsAreCutAndBrokenStructureRefused) {
    DataSet ds = NewDataSet();
    std::string longId(30, '9');
    ASSERT_EQ(ReadGAP(kHeader + Individual(longId), ds.get()), 0);
    ABIF_MYFAX r;
    ASSERT_EQ(ABIFData_GetAt_MyFax(ds.get(), 0, &r), 0);
    EXPECT_EQ(vl::ABIFText(r.Id), std::string(10, '9'));

    std::string good = Individual("1");
    for (std::string bad : {std::string("\x05"), good.substr(0, good.size() - 1),
                            good.substr(0, 10), good.substr(0, good.size() - 1) + "\x03"})
        EXPECT_EQ(ReadGAP(kHeader + bad, ds.get()), kABIF_BadFormat);
}

// Reading 10000 records keeps the first 9999 and still returns 0, unlike ABIFData_Add_MyFax, which
// reports kABIF_LimitReached.
TEST(GAPFile, TooManyRecordsAreDroppedWhileReading) {
    std::string bytes = kHeader;
    for (int i = 1; i <= 10000; ++i)
        bytes += Individual(std::to_string(i));
    DataSet ds = NewDataSet();
    EXPECT_EQ(ReadGAP(bytes, ds.get()), 0);
    EXPECT_EQ(ABIFData_GetCount_MyFax(ds.get()), 9999);
}

// Path errors: a null path, a missing file and a path containing byte 0xff each give
// kABIF_BadPath. A null data set gives kABIF_NoDataSet, and a write into a missing directory gives
// kABIF_IOError. A refused write must leave the earlier file unchanged and no extra file beside
// it.
TEST(GAPFile, PathsAndFailedWritesLeaveTheOldBook) {
    TempDir dir;
    DataSet ds = NewDataSet();
    EXPECT_EQ(AbifGAPFile_Read(nullptr, ds.get(), 1), kABIF_BadPath);
    EXPECT_EQ(AbifGAPFile_Read(dir.file("x.gap").c_str(), nullptr, 1), kABIF_NoDataSet);
    EXPECT_EQ(AbifGAPFile_Read(dir.file("missing.gap").c_str(), ds.get(), 1), kABIF_BadPath);
    EXPECT_EQ(AbifGAPFile_Read("/tmp/\xff.gap", ds.get(), 1), kABIF_BadPath);
    EXPECT_EQ(AbifGAPFile_Write(dir.file("no/such/dir.gap").c_str(), ds.get(), 4096),
              kABIF_IOError);

    std::string path = dir.file("book.gap");
    ABIF_MYFAX a = MakeIndividual("1");
    ASSERT_EQ(ABIFData_Add_MyFax(ds.get(), 1, &a), 0);
    ASSERT_EQ(AbifGAPFile_Write(path.c_str(), ds.get(), 4096), 0);
    std::string before = ReadFile(path);

    // A passcode whose encoded form cannot fit its field is refused, not cut.
    DataSet bad = NewDataSet();
    ABIF_MYFAX b = MakeIndividual("2");
    // The F-code password has the same 20 characters and is written fine (28 encoded characters).
    // As a mailbox passcode it cannot fit, so the whole write fails.
    vl::ABIFSetText(b.MailBoxPassword, "12345678901234567890");
    ASSERT_EQ(ABIFData_Add_MyFax(bad.get(), 1, &b), 0);
    EXPECT_NE(AbifGAPFile_Write(path.c_str(), bad.get(), 4096), 0);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()),
                            fs::directory_iterator()),
              1)
        << "temporary file left behind";
}

// ---- Address-book files -------------------------------------------------------------------------

using fax_test::GADBuilder;

// Group 4 lists 210 members but keeps 202, and the 60-character name keeps 41 UTF-16 units.
// CommMode, Time and Furigana are not passed to individual(), so they come from the builder's own
// record bytes.
TEST(GADFile, ReadsIndividualsAndGroups) {
    std::vector<uint16_t> many(210);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<uint16_t>(i + 1);
    std::u16string longName(60, u'x');
    GADBuilder b;
    b.header()
        .individual(7, u"Suzuki \u00e9")
        .individual(8, longName)
        .group(3, u"Office", {7, 8})
        .group(4, u"Big", many);
    DataSet ds = NewDataSet();
    ASSERT_EQ(ReadGAD(b.bytes, ds.get()), 0);
    ASSERT_EQ(ABIFData_GetCount_GADFax(ds.get()), 2);
    ABIF_GAD r;
    ASSERT_EQ(ABIFData_GetAt_GADFax(ds.get(), 0, &r), 0);
    EXPECT_EQ(r.Id, 7);
    EXPECT_EQ(vl::UTF8FromUniChar(r.Name, std::size(r.Name)), "Suzuki \xc3\xa9");
    EXPECT_EQ(r.CommMode, 2);
    EXPECT_EQ(r.Time, 1767225600);
    EXPECT_EQ(vl::UTF8FromUniChar(r.Furigana, std::size(r.Furigana)), "furi");
    ASSERT_EQ(ABIFData_GetAt_GADFax(ds.get(), 1, &r), 0);
    EXPECT_EQ(UniCharLength(r.Name, std::size(r.Name)), 41u);

    ABIF_GAD_GROUP g;
    ASSERT_EQ(ABIFData_GetAt_GADFaxGroup(ds.get(), 0, &g), 0);
    EXPECT_EQ(g.MemberNum, 2);
    EXPECT_EQ(g.Member[1], 8);
    ASSERT_EQ(ABIFData_GetAt_GADFaxGroup(ds.get(), 1, &g), 0);
    EXPECT_EQ(g.MemberNum, 202);
    EXPECT_EQ(g.Member[201], 202);
}

// Only the exact header is accepted, and a header alone is an empty book. After an individual's
// tag and Id a field end must follow; unit 5 in that place, an unknown tag 9 or a record missing
// its last 3 bytes each gives kABIF_BadFormat.
TEST(GADFile, HeaderMustMatchExactlyAndTagsAreChecked) {
    DataSet ds = NewDataSet();
    EXPECT_EQ(ReadGAD(GADBuilder().header(u"VANTOREL_AIO_ADDRESS_BOOK_1001").bytes, ds.get()),
              kABIF_BadFormat);
    EXPECT_EQ(ReadGAD(GADBuilder().header().bytes, ds.get()), 0);
    GADBuilder bad;
    bad.header().unit(1).unit(7).unit(5); // field end expected after the Id
    EXPECT_EQ(ReadGAD(bad.bytes, ds.get()), kABIF_BadFormat);
    EXPECT_EQ(ReadGAD(GADBuilder().header().unit(9).bytes, ds.get()), kABIF_BadFormat);
    std::string truncated = GADBuilder().header().individual(1, u"a").bytes;
    EXPECT_EQ(ReadGAD(truncated.substr(0, truncated.size() - 3), ds.get()), kABIF_BadFormat);
}

// Conversions always leave room for the terminator. Four units hold "abc" and three UTF-8 bytes of
// "ab\xe3\x81" become "ab". The emoji needs a surrogate pair, so "a" plus the pair fills 3 of 4
// units. With only 3 units the pair is dropped whole rather than split. Lone surrogates read back
// as U+FFFD, and a 3-byte ASCII buffer holds "xy".
TEST(UniChar, ConversionsCutAndTerminate) {
    UniChar u[4];
    UniCharFromUTF8(u, 4, "ab\xe3\x81"); // incomplete trailing sequence dropped
    EXPECT_EQ(vl::UTF8FromUniChar(u, 4), "ab");
    UniCharFromUTF8(u, 4, "abcdef");
    EXPECT_EQ(vl::UTF8FromUniChar(u, 4), "abc");
    UniCharFromUTF8(u, 4, "a\xf0\x9f\x98\x80");
    EXPECT_EQ(UniCharLength(u, 4), 3u);
    UniCharFromUTF8(u, 3, "a\xf0\x9f\x98\x80"); // no room for the pair: not cut in two
    EXPECT_EQ(vl::UTF8FromUniChar(u, 3), "a");
    const UniChar lone[] = {0xdc00, u'a', 0xd800};
    EXPECT_EQ(vl::UTF8FromUniChar(lone, 3), "\xef\xbf\xbd"
                                            "a\xef\xbf\xbd");
    char a[3];
    UniCharFromASCII(u, 4, "xyz!");
    ASCIIFromUniChar(a, sizeof a, u, 4);
    EXPECT_STREQ(a, "xy");
}

// CSV address-book import: syntax, header checks, field rules, stored values.
#include <gtest/gtest.h>

#include <memory>

#include "panels/fax/exchange/abif_csv.h"
#include "tests/support/phonebook_fixtures.h"

using namespace fax_test;

namespace {

using DataSet = std::unique_ptr<ABIFDATA, ABIFDataDeleter>;

struct ImportResult {
    int32_t status;
    int32_t dataFormat;
    int32_t kind;
    DataSet ds;
    int32_t records = 0;
};

// Writes the CSV text to a file in a fresh temporary directory and imports it in CSV mode. The
// result owns the data set, so the records can still be read after the directory object is gone.
ImportResult Import(const std::string &csv) {
    TempDir dir;
    std::string path = dir.file("book.csv");
    WriteFile(path, csv);
    // dataFormat and kind start at -1, which no test expects after a good import (they expect 0,
    // 1, 3, 5 or 6). An import that never writes them therefore fails those checks.
    ImportResult r{0, -1, -1, DataSet(ABIFData_Create())};
    r.status = Abif_Import(nullptr, path.c_str(), kAbifImportMode_CSV, r.ds.get(), &r.dataFormat,
                           &r.kind, &r.records);
    return r;
}

// Copies every stored EWS record out by index, sized by the data set's own count. A failed GetAt
// marks the test failed but the loop still reads the rest.
std::vector<ABIF_EWSCVS> EwsRecords(const ImportResult &r) {
    std::vector<ABIF_EWSCVS> out(static_cast<size_t>(ABIFData_GetCount_EWSCVS(r.ds.get())));
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(ABIFData_GetAt_EWSCVS(r.ds.get(), static_cast<int32_t>(i), &out[i]), 0);
    return out;
}

} // namespace

// One reader pass over four lines. A lone "\r" ends a line, like "\r\n". The quoted "x" followed
// by bare yz joins into "xyz". The newline inside quotes stays in the field. The trailing comma
// gives an empty field. The 1100-character field comes back cut to 1024. "last" counts as a line
// without any line end, and the next ReadLine reports false.
TEST(CSVReader, QuotesLineEndsAndLongFields) {
    std::string longField(1100, 'x');
    std::string text = "a,\"a,\"\"b\",\"x\"yz\r\"multi\nline\",\r\n" + longField + "\rlast";
    CSVReader reader(text);
    std::vector<std::string> f;
    ASSERT_TRUE(reader.ReadLine(f));
    EXPECT_EQ(f, (std::vector<std::string>{"a", "a,\"b", "xyz"}));
    ASSERT_TRUE(reader.ReadLine(f));
    EXPECT_EQ(f, (std::vector<std::string>{"multi\nline", ""}));
    ASSERT_TRUE(reader.ReadLine(f));
    EXPECT_EQ(f, std::vector<std::string>{std::string(1024, 'x')});
    ASSERT_TRUE(reader.ReadLine(f));
    EXPECT_EQ(f, std::vector<std::string>{"last"});
    EXPECT_FALSE(reader.ReadLine(f));
}

// Header lines of 4 and 7 fields are both refused, as is an empty file. The marker must carry its
// star, the data format and version must be a known pair, and a data row with one field too many
// is a record error rather than a header error.
TEST(CSVImport, HeaderRefusals) {
    std::vector<Row> rows{FaxRow("A", "1")};
    struct Case {
        const char *name;
        std::string csv;
        int32_t status;
    } cases[] = {
        {"4 header fields", "*VL,x,5,3\r\n", kABIF_CSVBadHeader},
        {"7 header fields", "*VL,x,5,3,a,b,c\r\n", kABIF_CSVBadHeader},
        {"empty file", "", kABIF_CSVBadHeader},
        {"data format 4", EwsCsv(4, 3, rows), kABIF_CSVBadDataFormat},
        {"data version 4", EwsCsv(5, 4, rows), kABIF_CSVBadDataVersion},
        {"format 3 version 2", EwsCsv(3, 2, rows), kABIF_CSVBadDataVersion},
        {"marker without star", EwsCsv(5, 3, rows, true, "VLXX"), kABIF_CSVBadDataFormat},
        {"star in fifth place", EwsCsv(5, 3, rows, true, "VLXX*"), 0},
        {"column names of format 3 in format 5", EwsCsv(3, 3, rows).replace(6, 1, "5"),
         kABIF_CSVBadDataFormat},
        {"field count", EwsCsv(5, 3, rows).replace(EwsCsv(5, 3, rows).size() - 5, 0, ",extra"),
         kABIF_CSVBadRecord},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Import(c.csv).status, c.status) << c.name;

    // Calls without a CSV text. A null or missing path gives kABIF_BadPath and a null data set
    // gives kABIF_NoDataSet. With mode 1 the same missing path returns 0, so these path checks
    // belong to mode 2, not to every mode.
    int32_t format = 0, kind = 0;
    DataSet ds(ABIFData_Create());
    EXPECT_EQ(Abif_Import(nullptr, nullptr, 2, ds.get(), &format, &kind), kABIF_BadPath);
    EXPECT_EQ(Abif_Import(nullptr, "/nonexistent.csv", 2, ds.get(), &format, &kind), kABIF_BadPath);
    EXPECT_EQ(Abif_Import(nullptr, "/tmp/x.csv", 2, nullptr, &format, &kind), kABIF_NoDataSet);
    EXPECT_EQ(Abif_Import(nullptr, "/nonexistent.csv", 1, ds.get(), &format, &kind), 0);
}

// Each accepted format/version pair imports the same two rows. The reported data format echoes the
// header and kind is 0 for these rows. Values are translated on the way in: the fax row's address
// type becomes "0" and the IP fax row's becomes "4". MFLINE "2" is stored as "1", and the IP fax
// comm mode "1" is stored as "2".
TEST(CSVImport, EveryFormatImportsAndConverts) {
    for (auto [format, version] : {std::pair{3, 3}, {3, 5}, {5, 3}, {6, 5}}) {
        Row fax = FaxRow("Tanaka", "03-1111-2222");
        fax["MFLINE"] = "2";
        Row ip = IPFaxRow("Ip", "sip:1@example.com");
        ip["MFIPFAXCMODE"] = "1";
        ImportResult r = Import(EwsCsv(format, version, {fax, ip}));
        ASSERT_EQ(r.status, 0) << format << "/" << version;
        EXPECT_EQ(r.dataFormat, format);
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(r.records, 2);
        auto recs = EwsRecords(r);
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_STREQ(recs[0].MFADDRT, "0");
        EXPECT_STREQ(recs[0].MFCMODE, "2");
        EXPECT_STREQ(recs[0].MFLINE, "1");
        EXPECT_STREQ(recs[1].MFADDRT, "4");
        EXPECT_STREQ(recs[1].MFIPFAXCMODE, "2");
    }
}

// MAIL rows are dropped without error, so three rows give two records and the second one is B.
// INTERNETFAX is likewise dropped in format 6 but is a bad record in format 5, and an unknown type
// such as PHONE is always a bad record.
TEST(CSVImport, SkippedAddressTypesAndTheEndLine) {
    Row mail = FaxRow("Mail", "");
    mail["MFADDRT"] = "MAIL";
    Row ifax6 = FaxRow("I", "");
    ifax6["MFADDRT"] = "INTERNETFAX";
    ImportResult r = Import(EwsCsv(5, 3, {FaxRow("A", "1"), mail, FaxRow("B", "2")}));
    ASSERT_EQ(r.status, 0);
    auto recs = EwsRecords(r);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_STREQ(recs[1].MFCN, "B");

    EXPECT_EQ(Import(EwsCsv(6, 3, {ifax6, FaxRow("A", "1")})).status, 0);
    EXPECT_EQ(Import(EwsCsv(5, 3, {ifax6})).status, kABIF_CSVBadRecord); // too long for format 5
    Row unknown = FaxRow("U", "1");
    unknown["MFADDRT"] = "PHONE";
    EXPECT_EQ(Import(EwsCsv(5, 3, {unknown})).status, kABIF_CSVBadRecord);

    // Lines after the "*" line are not read.
    ImportResult ended = Import(EwsCsv(5, 3, {FaxRow("A", "1")}) + "garbage,line\r\n");
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ABIFData_GetCount_EWSCVS(ended.ds.get()), 1);
}

// Each case starts from a valid fax or IP fax row and overrides a few columns through with(),
// which works on its own copy of the row. Among the limits shown: a secure mailbox needs a
// non-zero Id, and a given passcode must be 4 digits (3 is refused). Relay station 99 passes and
// 100 fails. A relay list must decode to digits (#, too, on IP fax) and may be 40 bytes but not
// 41. F-codes take digits, space, # and *. Names reject control characters and 19 bytes is over
// the limit.
TEST(CSVImport, FieldRules) {
    auto with = [](Row row, std::initializer_list<std::pair<const char *, std::string>> changes) {
        for (auto &[k, v] : changes)
            row[k] = v;
        return row;
    };
    Row fax = FaxRow("A", "0311112222");
    Row ip = IPFaxRow("B", "sip:b@example.com");
    struct Case {
        const char *name;
        Row row;
        int32_t status;
    } cases[] = {
        {"secure 0, empty mailbox", with(fax, {{"MFMBOX", "0"}, {"MFMBOXID", ""}}), 0},
        {"secure 1, empty mailbox", with(fax, {{"MFMBOX", "1"}, {"MFMBOXID", ""}}),
         kABIF_CSVBadRecord},
        {"secure 1, mailbox and passcode",
         with(fax, {{"MFMBOX", "1"}, {"MFMBOXID", "12"}, {"MFMBOXPS", EwsEncode("1234")}}), 0},
        {"secure 1, no passcode", with(fax, {{"MFMBOX", "1"}, {"MFMBOXID", "999"}}), 0},
        {"secure 1, 3-digit passcode",
         with(fax, {{"MFMBOX", "1"}, {"MFMBOXID", "12"}, {"MFMBOXPS", EwsEncode("123")}}),
         kABIF_CSVBadRecord},
        {"mailbox 0", with(fax, {{"MFMBOX", "1"}, {"MFMBOXID", "0"}}), kABIF_CSVBadRecord},
        {"relay",
         with(fax, {{"MFRLY", "1"},
                    {"MFRLYPRN", "1"},
                    {"MFRLYID", "99"},
                    {"MFRLYNUM", Base64Encode("0102")}}),
         0},
        {"relay without list", with(fax, {{"MFRLY", "1"}, {"MFRLYPRN", "1"}, {"MFRLYID", "9"}}),
         kABIF_CSVBadRecord},
        {"relay list with letter",
         with(fax, {{"MFRLY", "1"},
                    {"MFRLYPRN", "0"},
                    {"MFRLYID", "9"},
                    {"MFRLYNUM", Base64Encode("01a2")}}),
         kABIF_CSVBadRecord},
        {"relay station 100",
         with(fax, {{"MFRLY", "1"},
                    {"MFRLYPRN", "0"},
                    {"MFRLYID", "100"},
                    {"MFRLYNUM", Base64Encode("01")}}),
         kABIF_CSVBadRecord},
        {"line type 1", with(fax, {{"MFLINE", "1"}}), kABIF_CSVBadRecord},
        {"comm mode 3", with(fax, {{"MFCMODE", "3"}}), kABIF_CSVBadRecord},
        {"empty fax number", with(fax, {{"MFFAX", ""}}), kABIF_CSVBadRecord},
        {"bracket in fax number", with(fax, {{"MFFAX", "03[1]"}}), kABIF_CSVBadRecord},
        {"F-code", with(fax, {{"MFFCODE", "12 #*"}, {"MFPCODE", EwsEncode("99#")}}), 0},
        {"F-code with letter", with(fax, {{"MFFCODE", "12a"}}), kABIF_CSVBadRecord},
        {"password not decodable", with(fax, {{"MFPCODE", "!!"}}), kABIF_CSVBadRecord},
        {"19-byte name", with(fax, {{"MFCN", std::string(19, 'n')}}), kABIF_CSVBadRecord},
        {"control character in name", with(fax, {{"MFCN", "a\tb"}}), kABIF_CSVBadRecord},
        {"Shift-JIS name", with(fax, {{"MFCN", "\x93\xfa\x96\x7b"}}), 0},
        {"IP fax ignores fax columns", with(ip, {{"MFCMODE", "9"}, {"MFLINE", "x"}}), 0},
        {"IP fax comm mode 2", with(ip, {{"MFIPFAXCMODE", "2"}}), kABIF_CSVBadRecord},
        {"IP fax secure",
         with(ip,
              {{"MFIPFAXMBOX", "1"}, {"MFIPFAXMBOXID", "5"}, {"MFIPFAXMBOXPS", EwsEncode("0000")}}),
         0},
        {"IP fax secure without mailbox", with(ip, {{"MFIPFAXMBOX", "1"}}), kABIF_CSVBadRecord},
        {"IP fax address with DEL", with(ip, {{"MFIPFAX", "a\x7f"}}), kABIF_CSVBadRecord},
        {"empty IP fax address", with(ip, {{"MFIPFAX", ""}}), kABIF_CSVBadRecord},
        {"IP fax F-code with letter", with(ip, {{"MFIPFAXFCODE", "1a"}}), kABIF_CSVBadRecord},
        {"relay list of 41 bytes",
         with(fax, {{"MFRLY", "1"},
                    {"MFRLYPRN", "0"},
                    {"MFRLYID", "9"},
                    {"MFRLYNUM", Base64Encode(std::string(41, '1'))}}),
         kABIF_CSVBadRecord},
        {"IP fax relay",
         with(ip, {{"MFIPFAXRLY", "1"},
                   {"MFIPFAXRLYPRN", "0"},
                   {"MFIPFAXRLYID", "9"},
                   {"MFIPFAXRLYNUM", Base64Encode(std::string(40, '#'))}}),
         0},
        {"IP fax relay list with letter",
         with(ip, {{"MFIPFAXRLY", "1"},
                   {"MFIPFAXRLYPRN", "0"},
                   {"MFIPFAXRLYID", "9"},
                   {"MFIPFAXRLYNUM", Base64Encode("0x")}}),
         kABIF_CSVBadRecord},
    };
    // All field cases use format 3, version 3, where a raw Shift-JIS name is accepted.
    for (const Case &c : cases)
        EXPECT_EQ(Import(EwsCsv(3, 3, {c.row})).status, c.status) << c.name;

    // Format 6 names are UTF-8 and counted in characters.
    EXPECT_EQ(Import(EwsCsv(6, 3, {with(fax, {{"MFCN", "\xe6\x97\xa5\xe6\x9c\xac"}})})).status, 0);
    EXPECT_EQ(Import(EwsCsv(6, 3, {with(fax, {{"MFCN", "\x93\xfa"}})})).status, kABIF_CSVBadRecord);
}

// Stored values are decoded, not kept as written. The mailbox passcode and the password come back
// as "4321" and "55", and the Base64 relay list comes back as "0102". MFRLY "1" is stored as "2",
// while MFMBOX "1" stays "1".
TEST(CSVImport, StoredSecretsAndRelayList) {
    Row fax = FaxRow("A", "1");
    fax["MFMBOX"] = "1";
    fax["MFMBOXID"] = "7";
    fax["MFMBOXPS"] = EwsEncode("4321");
    fax["MFPCODE"] = EwsEncode("55");
    Row relay = FaxRow("B", "2");
    relay["MFRLY"] = "1";
    relay["MFRLYPRN"] = "1";
    relay["MFRLYID"] = "3";
    relay["MFRLYNUM"] = Base64Encode("0102");
    auto recs = EwsRecords(Import(EwsCsv(3, 3, {fax, relay})));
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_STREQ(recs[0].MFMBOX, "1");
    EXPECT_STREQ(recs[0].MFMBOXPS, "4321");
    EXPECT_STREQ(recs[0].MFPCODE, "55");
    EXPECT_STREQ(recs[1].MFRLY, "2");
    EXPECT_STREQ(recs[1].MFRLYNUM, "0102");
}

// The job Id in MFMTID may be empty or up to 8 hexadecimal digits in either case. All zeros and
// all f's (in any mix of cases) are refused, as are 9 characters and non-hex text, each as a
// data-format error.
TEST(CSVImport, JobIdAndIntegrityChecks) {
    struct {
        const char *id;
        int32_t status;
    } ids[] = {{"", 0},
               {"1a2B", 0},
               {"F0000001", 0},
               {"f0000001", 0},
               {"00000000", kABIF_CSVBadDataFormat},
               {"ffffffff", kABIF_CSVBadDataFormat},
               {"FFFFffff", kABIF_CSVBadDataFormat},
               {"12345678A", kABIF_CSVBadDataFormat},
               {"xyz", kABIF_CSVBadDataFormat}};
    for (auto &c : ids) {
        Row row = FaxRow("A", "1");
        row["MFMTID"] = c.id;
        EXPECT_EQ(Import(EwsCsv(3, 5, {row})).status, c.status) << c.id;
    }

    // Integrity checks around MFENCSTR, all reported as data-format errors. A row holding both a
    // fax number and an IP fax address is refused even with an empty MFENCSTR, while the same row
    // without the IP address passes. A wrong MFENCSTR value is refused, and so is a format 6 row
    // with no fax number and an MFENCSTR.
    Row both = FaxRow("A", "1");
    both["MFIPFAX"] = "sip:a@b";
    both["MFENCSTR"] = "";
    EXPECT_EQ(Import(EwsCsv(5, 3, {both})).status, kABIF_CSVBadDataFormat);
    Row wrong = FaxRow("A", "1");
    wrong["MFENCSTR"] = Base64Encode("2\t");
    EXPECT_EQ(Import(EwsCsv(5, 3, {wrong})).status, kABIF_CSVBadDataFormat);
    Row none = FaxRow("A", "");
    none["MFENCSTR"] = "abcd";
    EXPECT_EQ(Import(EwsCsv(6, 3, {none})).status, kABIF_CSVBadDataFormat);
    Row plain = FaxRow("A", "1");
    plain["MFENCSTR"] = "";
    EXPECT_EQ(Import(EwsCsv(5, 3, {plain})).status, 0);
}

// Address-book rows report kind 1 and data format 0. Of five rows only two are kept, with no error
// for the rest. The row without a fax number, the distribution list (IsDL 1) and the fax number
// with brackets are skipped. The row with only LastName gets it as DisplayName, and a company
// holding a comma and quotes comes back whole. The short trailing line neither fails the import
// nor adds a record.
TEST(CSVImport, VsabfRecords) {
    std::vector<Row> rows = {
        {{"VtlAddressBookId", "1"},
         {"DisplayName", "Ann"},
         {"FaxNumber", "0311"},
         {"E-mailAddress", "a@x.jp"}},
        {{"VtlAddressBookId", "2"}, {"DisplayName", "NoFax"}, {"E-mailAddress", "b@x.jp"}},
        {{"VtlAddressBookId", "3"},
         {"DisplayName", "List"},
         {"IsDL", "1"},
         {"FaxNumber", "1"},
         {"E-mailAddress", "c@x"}},
        {{"VtlAddressBookId", "4"},
         {"LastName", "Ito"},
         {"Company", "Co, \"Ltd\""},
         {"FaxNumber", "2"},
         {"E-mailAddress", "d@x"}},
        {{"VtlAddressBookId", "5"}, {"FaxNumber", "[3]"}, {"E-mailAddress", "e@x"}},
    };
    ImportResult r = Import(VsabfCsv(rows) + "1,2,3\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.dataFormat, 0);
    ASSERT_EQ(ABIFData_GetCount_VSABFCVS(r.ds.get()), 2);
    EXPECT_EQ(r.records, 2);
    ABIF_VSABF v;
    ASSERT_EQ(ABIFData_GetAt_VSABFCVS(r.ds.get(), 1, &v), 0);
    EXPECT_STREQ(v.DisplayName, "Ito");
    EXPECT_STREQ(v.Company, "Co, \"Ltd\"");

    // Changing the start of the column-name row makes the file unrecognisable and gives
    // kABIF_CSVBadDataFormat.
    std::string badNames = VsabfCsv(rows);
    badNames.replace(0, 3, "VtlAddressBook");
    EXPECT_EQ(Import(badNames).status, kABIF_CSVBadDataFormat);
}

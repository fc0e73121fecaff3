// Helpers shared by the phone book tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/fax/exchange/abif_csv.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/phonebook/fax_secret.h"
#include "tests/support/test_support.h"

namespace fax_test {

using vl::test::ReadFile;
using vl::test::TempDir;
using vl::test::WriteFile;

// The CSV secret form: base64 with ROT13 letters.
inline std::string EwsEncode(std::string_view plain) {
    // Base64-encodes the text, then rotates each ASCII letter 13 places within its own case, so
    // 'a' becomes 'n' and 'N' becomes 'A'. Digits, '+', '/' and '=' are left as they are. Running
    // the rotation a second time gives back the plain base64 text.
    std::string s = Base64Encode(plain);
    for (char &c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>((c - 'a' + 13) % 26 + 'a');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>((c - 'A' + 13) % 26 + 'A');
    }
    return s;
}

// Address-book file pieces: 16-bit little-endian units.
struct GADBuilder {
    std::string bytes;
    // Writes the low byte first and then the high byte, so 0x0304 becomes the bytes 04 03.
    GADBuilder &unit(uint16_t u) {
        bytes.push_back(static_cast<char>(u & 0xff));
        bytes.push_back(static_cast<char>(u >> 8));
        return *this;
    }
    // Writes each UTF-16 code unit as one unit. The unit 3 follows unless `end` is false.
    GADBuilder &text(std::u16string_view t, bool end = true) {
        for (char16_t c : t)
            unit(c);
        if (end)
            unit(3);
        return *this;
    }
    // Writes the eight bytes of the value's two's-complement bit pattern, lowest first, so
    // negative times are written as their uint64 form.
    GADBuilder &time(int64_t t) {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<char>((static_cast<uint64_t>(t) >> (8 * i)) & 0xff));
        return *this;
    }
    // The magic text is written without the trailing 3 that text() would add, and the unit 4
    // follows it.
    GADBuilder &header(std::u16string_view magic = u"VANTOREL_AIO_ADDRESS_BOOK_1000") {
        text(magic, false);
        return unit(4);
    }
    GADBuilder &individual(uint16_t id, std::u16string_view name,
                           std::u16string_view fax = u"0311112222") {
        // Each text field ends with its own unit 3. The second line adds a fixed time value and
        // the reading "furi", and the record is closed by unit 4.
        unit(1).unit(id).unit(3).text(name).text(fax).text(u"Co").text(u"Memo");
        return unit(2).unit(3).time(1767225600).unit(3).text(u"furi").unit(4);
    }
    GADBuilder &group(uint16_t id, std::u16string_view name, std::vector<uint16_t> members) {
        unit(2).unit(id).unit(3).text(name).time(1767225600).unit(3);
        // The member count is cast to 16 bits, so a list of more than 65535 members would wrap.
        unit(static_cast<uint16_t>(members.size())).unit(3);
        for (uint16_t m : members)
            unit(m);
        return unit(3).unit(4);
    }
};

using Row = std::map<std::string, std::string>;

// A fax record that passes every check.
inline Row FaxRow(const std::string &name, const std::string &number) {
    return {{"MFADDRT", "FAX"}, {"MFCN", name},  {"MFCMODE", "1"}, {"MFFAX", number},
            {"MFLINE", "0"},    {"MFMBOX", "0"}, {"MFRLY", "0"}};
}

// The IP-fax counterpart of FaxRow, filling the MFIPFAX columns instead of the MFFAX ones.
inline Row IPFaxRow(const std::string &name, const std::string &address) {
    return {{"MFADDRT", "IPFAX"},  {"MFCN", name},       {"MFIPFAX", address},
            {"MFIPFAXCMODE", "0"}, {"MFIPFAXMBOX", "0"}, {"MFIPFAXRLY", "0"}};
}

// Text that has no comma, quote, CR or LF is returned as it is. Otherwise it is wrapped in quotes
// and each quote inside is doubled, so a"b becomes "a""b".
inline std::string CSVQuote(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// An EWS CSV of the given data format and version; formats 5 and 6 get "MFENCSTR" filled in
// unless the row sets it.
inline std::string EwsCsv(int format, int version, const std::vector<Row> &rows,
                          bool endLine = true, const std::string &marker = "*VL") {
    const std::vector<std::string_view> *names;
    // The checkers are static, so the column list reached through `names` stays valid after the
    // call returns.
    static CFieldDataCheckWithFileFormat3 f3;
    static CFieldDataCheckWithFileFormat35 f35;
    static CFieldDataCheckWithFileFormat5x f5;
    // Format 3 with version 5 takes the 3.5 columns, other format 3 versions take the format 3
    // columns, and every other format takes the 5x columns.
    names =
        format == 3 ? (version == 5 ? &f35.ColumnNames() : &f3.ColumnNames()) : &f5.ColumnNames();
    if (format == 3 && version == 2)
        names = &f3.ColumnNames();
    // The first line holds the marker and the format and version numbers. The header line then
    // lists the column names, skipping entry 0.
    std::string csv =
        marker + ",x," + std::to_string(format) + "," + std::to_string(version) + ",y\r\n";
    for (size_t i = 1; i < names->size(); ++i)
        csv += std::string(i > 1 ? "," : "") + std::string((*names)[i]);
    csv += "\r\n";
    // Each row is copied, so adding MFENCSTR, or the empty entries that operator[] creates, leaves
    // the caller's rows unchanged.
    for (Row row : rows) {
        if (format != 3 && !row.count("MFENCSTR")) {
            std::string a = row["MFFAX"] + "\t" + row["MFFCODE"];
            std::string b = row["MFIPFAX"] + "\t" + row["MFIPFAXFCODE"];
            // A size above 1 means at least one side of the tab is non-empty. For example, fax
            // "0311" with no code encodes "0311\t". The fax pair wins over the IP-fax pair, and
            // the value is empty when both are empty.
            row["MFENCSTR"] = a.size() > 1 ? Base64Encode(a) : b.size() > 1 ? Base64Encode(b) : "";
        }
        for (size_t i = 1; i < names->size(); ++i) {
            auto it = row.find(std::string((*names)[i]));
            csv += std::string(i > 1 ? "," : "") + (it == row.end() ? "" : CSVQuote(it->second));
        }
        csv += "\r\n";
    }
    // Passing endLine false leaves out the closing "*" line, which gives a file that stops early.
    if (endLine)
        csv += "*\r\n";
    return csv;
}

// Unlike EwsCsv, there is no marker line and no closing line, and lines end in LF only. The
// columns come from the checker's static list, again skipping entry 0.
inline std::string VsabfCsv(const std::vector<Row> &rows) {
    const auto &names = CFieldDataCheckWithVSABFFileFormat::ColumnNames();
    std::string csv;
    for (size_t i = 1; i < names.size(); ++i)
        csv += std::string(i > 1 ? "," : "") + std::string(names[i]);
    csv += "\n";
    for (const Row &row : rows) {
        for (size_t i = 1; i < names.size(); ++i) {
            auto it = row.find(std::string(names[i]));
            csv += std::string(i > 1 ? "," : "") + (it == row.end() ? "" : CSVQuote(it->second));
        }
        csv += "\n";
    }
    return csv;
}

} // namespace fax_test

namespace fax_test {

// Points the user's library and preferences folders at a temporary folder for one test.
class UserFolders {
  public:
    // The constructor body runs after every member is built, including the two environment
    // settings that point at these folders.
    UserFolders() {
        std::filesystem::create_directories(dir_.file("data"));
        std::filesystem::create_directories(dir_.file("config"));
    }
    // The book folder is a path under the temporary data folder. Only data and config are created
    // here, so this folder is not made by this class.
    std::string bookFolder() const { return dir_.file("data/Vantorel/VL/MFP_D-FAX"); }
    std::string defaultBook() const { return bookFolder() + "/default.gap"; }
    std::string prefsFile() const {
        return dir_.file("config/com.vantorel.m7.pde.DirectFax.plist");
    }
    const TempDir &dir() const { return dir_; }

  private:
    // dir_ must stay declared before data_ and config_, because their initializers call
    // dir_.file().
    TempDir dir_;
    vl::test::ScopedEnv data_{"XDG_DATA_HOME", dir_.file("data")};
    vl::test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.file("config")};
};

// A fresh individual or group of the model, with the fields a test names.
inline Record Individual(const std::string &name, const std::string &number) {
    // Starts from the model's initFax() record and then overwrites only the name and the address.
    Record e = FaxPhonebookModel::initFax();
    e.set(Name_Key, name);
    e.set(Address_Key, number);
    return e;
}

inline Record Group(const std::string &name, Record::List members) {
    Record g = FaxPhonebookModel::initFaxGroup();
    g.set(GroupName_Key, name);
    // The count is stored as text, so three members give "3", and the list is moved in after it.
    g.set(EntryNum_Key, std::to_string(members.size()));
    g.setList(EntryList_Key, std::move(members));
    return g;
}

} // namespace fax_test

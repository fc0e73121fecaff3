// One phone book entry (and a group holding it), made from the input's lines, through each
// export and its import: every field a format carries comes back as the book held it, the CSV
// has its columns in every row and its rows for the entry, and no cell is one a spreadsheet would
// run. An entry the book refuses is not exported.
//
// Input: one value a line, in the order of kKeys; missing lines keep the new entry's values.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support_exchange.h"
#include "panels/fax/exchange/abif_csv.h"
#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/fax_text.h"

namespace {

const char *const kKeys[] = {
    Name_Key,          Address_Key,   AddressType_Key,     Company_Key,   Memo_Key,
    Tel_Key,           Email_Key,     Furigana_Key,        CommMode_Key,  LineType_Key,
    SecureorRelay_Key, MailBoxId_Key, MailBoxPassword_Key, Rlyprn_Key,    RlyID_Key,
    RlyDestList_Key,   FCode_Key,     FCodePassword_Key,   TimeStamp_Key, GroupName_Key,
    "GroupFurigana"};

std::vector<std::string> Lines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        lines.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return lines;
}

Record::List Split(const std::string &text) {
    Record::List items;
    size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        size_t end = text.find(',', at);
        items.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return items;
}

// The book's entry and group from the input; false when the book would refuse them.
bool MakeBook(std::string_view bytes, FaxPhonebookModel &book) {
    Record e = FaxPhonebookModel::initFax();
    Record g = FaxPhonebookModel::initFaxGroup();
    std::vector<std::string> lines = Lines(bytes);
    for (size_t i = 0; i < lines.size() && i < std::size(kKeys); ++i) {
        std::string key = kKeys[i];
        if (key == RlyDestList_Key) {
            Record::List dests = Split(lines[i]);
            e.set(RlyNum_Key, std::to_string(dests.size()));
            e.setList(RlyDestList_Key, std::move(dests));
        } else if (key == GroupName_Key) {
            g.set(GroupName_Key, lines[i]);
        } else if (key == "GroupFurigana") {
            g.set(Furigana_Key, lines[i]);
        } else {
            e.set(key, lines[i]);
        }
    }
    if (e.text(AddressType_Key) == "4") {
        e.set(SIPFAXAddress_Key, e.text(Address_Key));
    } else {
        // A fax number as the entry windows keep it: dialled.
        std::string dialled = vl::DialledFaxNumber(e.text(Address_Key));
        if (!vl::IsDiallableFaxNumber(dialled))
            return false;
        e.set(Address_Key, dialled);
    }
    if (!FaxPhonebookModel::describeEntryFault(e, kFaxRecordIndividual).empty())
        return false;
    std::string id = book.addFaxRecordsToPBByType(e, kFaxRecordIndividual);
    if (!g.text(GroupName_Key).empty()) {
        g.set(EntryNum_Key, "1");
        g.setList(EntryList_Key, {id});
        if (FaxPhonebookModel::describeEntryFault(g, kFaxRecordGroup).empty())
            book.addFaxRecordsToPBByType(g, kFaxRecordGroup);
    }
    return book.describeFirstFault().empty();
}

// The CSV: its shape, no cell a spreadsheet runs, and what comes back of the entry.
void CheckCsv(FaxPhonebookModel &book, const vl::ExportResult &out) {
    const Record &e = book.getAddrsByType(kFaxRecordIndividual)->front();
    if (!out.refused.empty())
        return; // the entry named with its field: allowed
    CSVReader reader(out.bytes);
    std::vector<std::vector<std::string>> rows;
    for (std::vector<std::string> fields; reader.ReadLine(fields);)
        rows.push_back(fields);
    if (rows.size() != 4 || rows[3] != std::vector<std::string>{"*"})
        vl::fuzz::Fail("CSV of one entry has " + std::to_string(rows.size()) + " rows");
    if (rows[2].size() != rows[1].size())
        vl::fuzz::Fail("CSV row of " + std::to_string(rows[2].size()) + " cells under " +
                       std::to_string(rows[1].size()) + " columns");
    for (size_t i = 0; i < rows[2].size(); ++i) {
        const std::string &cell = rows[2][i];
        bool number = rows[1][i] == "MFFAX" || rows[1][i] == "MFIPFAX";
        if (number ? !IsPlainNumberCell(cell) : StartsLikeFormula(cell))
            vl::fuzz::Fail("CSV cell " + rows[1][i] + " a spreadsheet would run: " + cell);
    }
    std::string path = vl::fuzz::ScratchFolder() + "/entry.csv";
    vl::fuzz::InputFile(reinterpret_cast<const uint8_t *>(out.bytes.data()), out.bytes.size(),
                        "entry.csv");
    FaxPhonebookModel back;
    vl::ImportReport r = vl::AddExchangeCards(back, vl::ReadCsvCards(path));
    if (!r.accepted() || back.getFaxCountByType(kFaxRecordIndividual) != 1)
        vl::fuzz::Fail("CSV import refused its own export:\n" + r.text() + out.bytes);
    const Record &b = back.getAddrsByType(kFaxRecordIndividual)->front();
    const bool ip = e.text(AddressType_Key) == "4";
    // What the format carries; the name as the column's own cut leaves it.
    std::string name = vl::FirstUTF8Characters(e.text(Name_Key), kEwsNameCharacters, kEwsNameBytes);
    if (b.text(Name_Key) != name)
        vl::fuzz::Fail("CSV name \"" + e.text(Name_Key) + "\" became \"" + b.text(Name_Key) + "\"");
    std::vector<const char *> keys = {Address_Key, AddressType_Key, FCode_Key};
    if (!ip)
        keys.insert(keys.end(), {LineType_Key, CommMode_Key});
    bool relayCarried = true;
    if (e.text(SecureorRelay_Key) == "2")
        for (const std::string &d : *e.list(RlyDestList_Key))
            relayCarried = relayCarried && d.size() == 2;
    if (relayCarried) {
        keys.push_back(SecureorRelay_Key);
        if (e.text(SecureorRelay_Key) == "1")
            keys.push_back(MailBoxId_Key);
        if (e.text(SecureorRelay_Key) == "2")
            keys.insert(keys.end(), {Rlyprn_Key, RlyID_Key, RlyNum_Key});
    }
    for (const char *key : keys)
        if (b.text(key) != e.text(key))
            vl::fuzz::Fail(std::string("CSV ") + key + " \"" + e.text(key) + "\" became \"" +
                           b.text(key) + "\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vl::fuzz::QuietAlerts();
    FaxPhonebookModel book;
    if (!MakeBook(std::string_view(reinterpret_cast<const char *>(data), size), book))
        return 0;
    FaxPhonebookModel saved;
    if (!vl::fuzz::SavedAndRead(book, saved))
        return 0; // refused before writing (a password too long once encoded): allowed
    vl::fuzz::RequireSameBook(book, saved, "save");
    const std::vector<Record> &people = *saved.getAddrsByType(kFaxRecordIndividual);
    const std::vector<Record> &groups = *saved.getAddrsByType(kFaxRecordGroup);
    for (auto format : {vl::ExchangeFormat::vCard, vl::ExchangeFormat::ldif}) {
        const char *name = format == vl::ExchangeFormat::vCard ? "vCard" : "LDIF";
        vl::ExportResult out = vl::ExportPhonebook(people, groups, format, true,
                                                   {.driverFields = true}); // the whole entry
        FaxPhonebookModel back;
        vl::ImportReport r = vl::AddExchangeCards(back, format == vl::ExchangeFormat::vCard
                                                            ? vl::ReadVCards(out.bytes)
                                                            : vl::ReadLdif(out.bytes));
        if (!r.accepted())
            vl::fuzz::Fail(std::string(name) + " import refused its own export:\n" + r.text() +
                           out.bytes);
        vl::fuzz::RequireSameBook(saved, back, name, out.bytes);
    }
    CheckCsv(saved, vl::ExportPhonebook(people, groups, vl::ExchangeFormat::ewsCsv, false));
    return 0;
}

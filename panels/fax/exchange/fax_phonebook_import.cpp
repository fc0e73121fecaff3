// The device's files as cards for the import: address-book files ("fad") and the rows of its
// CSV exports.
#include <cstdint>
#include <unordered_set>

#include "panels/common/pde_text.h"
#include "panels/fax/exchange/abif_csv.h"
#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/dates.h"
#include "platform/text_encoding.h"

namespace {

// Formats the record's time as local time to the minute: twelve digits, four for the year and then
// two each for month, day, hour and minute. This is the text a card's time stamp carries.
std::string TimeText(int64_t time) {
    return vl::FormatLocalDate(vl::Date{static_cast<double>(time)}, "%Y%m%d%H%M");
}

// Callers pass `std::size` of a fixed-size field, so the whole buffer is handed to the conversion,
// not a measured length.
std::string Text(const UniChar *text, size_t size) {
    return vl::UTF8FromUniChar(text, size);
}

// Why an address book is too large to import: one entry less than the phone book holds, and
// one group less; empty when it is not.
std::string AddressBookOverLimit(const ABIFDATA *ds) {
    // A count equal to the limit is already refused, so the message names the limit minus one as
    // the largest count that passes. Groups are checked the same way below.
    if (int32_t n = ABIFData_GetCount_GADFax(ds); n >= kMaxPhonebookIndividuals)
        return "the address book holds " + std::to_string(n) + " entries; at most " +
               std::to_string(kMaxPhonebookIndividuals - 1) + " can be imported";
    if (int32_t n = ABIFData_GetCount_GADFaxGroup(ds); n >= kMaxPhonebookGroups)
        return "the address book holds " + std::to_string(n) + " groups; at most " +
               std::to_string(kMaxPhonebookGroups - 1) + " can be imported";
    return {};
}

// Why the address book fails its own check; empty when it passes.
std::string AddressBookFault(const ABIFDATA *ds) {
    // Holds the Id of every individual that could be read. The group loop below checks each member
    // against it, so the individuals must be walked first. An entry that fails to read is skipped,
    // and a group naming it is then refused.
    std::unordered_set<int> ids;
    ABIF_GAD r;
    for (int32_t i = 0, n = ABIFData_GetCount_GADFax(ds); i < n; ++i) {
        if (ABIFData_GetAt_GADFax(ds, i, &r) != kABIF_NoErr)
            continue;
        const std::string id = std::to_string(r.Id), name = Text(r.Name, std::size(r.Name)),
                          fax = Text(r.Address, std::size(r.Address));
        // The first fault found ends the check, so the report names only one problem even when the
        // file has several.
        if (!ids.insert(r.Id).second)
            return "Id " + id + " is used twice";
        if (name.empty() || !FaxPhonebookModel::checkStrIsValidate(name, nameIniData, nameFltrData))
            return "entry " + id + ": the name is empty or not one the phone book takes";
        if (fax.empty() || !FaxPhonebookModel::checkStrIsValidate(fax, faxIniData, faxFltrData))
            return "entry " + id + ": the fax number is empty or not one the phone book takes";
        if (!FaxPhonebookModel::checkStrIsValidate(Text(r.Company, std::size(r.Company)),
                                                   companyIniData, companyFltrData) ||
            !FaxPhonebookModel::checkStrIsValidate(Text(r.Memo, std::size(r.Memo)), memoIniData,
                                                   memoFltrData))
            return "entry " + id + ": the company or memo is not one the phone book takes";
        // Communication modes 0, 1 and 2 pass; any higher value refuses the whole book.
        if (r.CommMode > 2)
            return "entry " + id + ": communication mode " + std::to_string(r.CommMode);
    }
    std::unordered_set<int> groupIds;
    ABIF_GAD_GROUP g;
    for (int32_t i = 0, n = ABIFData_GetCount_GADFaxGroup(ds); i < n; ++i) {
        if (ABIFData_GetAt_GADFaxGroup(ds, i, &g) != kABIF_NoErr)
            continue;
        const std::string id = std::to_string(g.Id), name = Text(g.Name, std::size(g.Name));
        // Bounds the member loop below to `kMaxAddressBookGroupMembers`. A group with no members
        // is refused as well.
        if (g.MemberNum <= 0 || g.MemberNum > kMaxAddressBookGroupMembers)
            return "group " + id + ": " + std::to_string(g.MemberNum) + " members";
        if (!groupIds.insert(g.Id).second)
            return "group Id " + id + " is used twice";
        if (name.empty() || !FaxPhonebookModel::checkStrIsValidate(name, groupNameEditIniData,
                                                                   groupNameEditFltrData))
            return "group " + id + ": the name is empty or not one the phone book takes";
        // Each member must be the Id of an individual read above, or the whole book is refused.
        for (int k = 0; k < g.MemberNum; ++k)
            if (!ids.count(g.Member[k]))
                return "group " + id + ": no entry with Id " + std::to_string(g.Member[k]);
    }
    return {};
}

} // namespace

namespace vl {

bool LooksLikeAddressBook(std::string_view bytes) {
    // Only two bytes are looked at: the magic's first character, then a zero byte, as the first
    // UTF-16 unit of the magic would be stored low byte first.
    return bytes.size() >= 2 && bytes[0] == kGADFileMagic[0] && bytes[1] == '\0';
}

ExchangeFile AddressBookCards(const ABIFDATA *ds) {
    ExchangeFile file;
    file.secretsEncrypted = false; // the format has no secrets
    // Size is checked before content, so a book that is both too large and faulty reports its
    // size.
    if (std::string over = AddressBookOverLimit(ds); !over.empty()) {
        file.error = over;
        return file;
    }
    if (std::string fault = AddressBookFault(ds); !fault.empty()) {
        file.error = "the address book fails its check: " + fault;
        return file;
    }
    // Individuals become cards first, then groups. An individual's ref is its decimal Id, and a
    // group's ref is "G" and its Id. For example, Id 7 gives "7" for an entry and "G7" for a
    // group, so a group's ref never equals an entry's.
    ABIF_GAD r;
    for (int32_t i = 0, n = ABIFData_GetCount_GADFax(ds); i < n; ++i) {
        if (ABIFData_GetAt_GADFax(ds, i, &r) != kABIF_NoErr)
            continue;
        ExchangeCard c;
        c.ref = std::to_string(r.Id);
        c.fields.set(Name_Key, Text(r.Name, std::size(r.Name)));
        c.fields.set(Company_Key, Text(r.Company, std::size(r.Company)));
        c.fields.set(Memo_Key, Text(r.Memo, std::size(r.Memo)));
        c.fields.set(CommMode_Key, std::to_string(r.CommMode));
        c.fields.set(TimeStamp_Key, TimeText(r.Time));
        // The file holds readings of up to 101 units; the book keeps 20 bytes, cut here between
        // characters so that the reading taken is the one saved.
        c.fields.set(Furigana_Key, vl::FirstUTF8Characters(Text(r.Furigana, std::size(r.Furigana)),
                                                           SIZE_MAX, kMaxFuriganaBytes));
        // The format holds one fax number per entry, so each card has exactly one.
        c.faxes.push_back(Text(r.Address, std::size(r.Address)));
        file.cards.push_back(std::move(c));
    }
    ABIF_GAD_GROUP g;
    for (int32_t i = 0, n = ABIFData_GetCount_GADFaxGroup(ds); i < n; ++i) {
        if (ABIFData_GetAt_GADFaxGroup(ds, i, &g) != kABIF_NoErr)
            continue;
        ExchangeCard c;
        c.group = true;
        c.ref = "G" + std::to_string(g.Id);
        c.fields.set(GroupName_Key, Text(g.Name, std::size(g.Name)));
        c.fields.set(TimeStamp_Key, TimeText(g.Time));
        // Members are written as plain decimal Ids, the same text as the individuals' refs, so
        // that the import can match them.
        for (int k = 0; k < g.MemberNum; ++k)
            c.members.push_back(std::to_string(g.Member[k]));
        file.cards.push_back(std::move(c));
    }
    return file;
}

ExchangeFile ReadAddressBookCards(const std::string &path) {
    // A null result covers both a file that cannot be read and one that is not an address book;
    // both give the same file error.
    ABIFDataPtr ds = FaxPhonebookModel::readMyFaxFileFromABIF(path, kFaxFileAddressBook);
    if (!ds) {
        ExchangeFile file;
        file.error = path + " is not a valid address-book file";
        return file;
    }
    return AddressBookCards(ds.get());
}

} // namespace vl

// ---- CSV import ---------------------------------------------------------------------------------

int FaxPhonebookModel::GetCSVSecureRly(const std::string &secure, const std::string &relay) {
    // Secure takes precedence: secure "1" with relay "2" gives 1, secure "0" with relay "2" gives
    // 2, and any other pair gives 0.
    if (secure == "1")
        return 1; // GetCSVSecure
    if (relay == "2")
        return 2; // GetCSVRly
    return 0;
}

int FaxPhonebookModel::GetRlyNum(const std::string &relayText) {
    // Each relay code is two characters, and a trailing odd character is not counted: "12345"
    // gives 2.
    return static_cast<int>(relayText.size() / 2);
}

Record::List FaxPhonebookModel::GetRlyList(const std::string &relayText) {
    Record::List codes;
    // The `i + 1 < size` bound stops before an incomplete last pair: "12345" yields "12" and "34",
    // the same count GetRlyNum gives.
    for (size_t i = 0; i + 1 < relayText.size(); i += 2)
        codes.push_back(relayText.substr(i, 2));
    return codes;
}

void FaxPhonebookModel::FillinData(Record &e, const ABIF_VSABF &r, int /*dataFormatVersion*/) {
    // Text that is not valid UTF-8 becomes empty rather than being kept. Only name and company
    // pass through this; address and email are set as they are.
    auto utf8 = [](std::string_view text) {
        return vl::IsValidUTF8(text) ? std::string(text) : std::string();
    };
    e.set(Name_Key, utf8(vl::ABIFText(r.DisplayName)));
    e.set(Address_Key, std::string(vl::ABIFText(r.FaxNumber)));
    e.set(Company_Key, utf8(vl::ABIFText(r.Company)));
    e.set(Email_Key, std::string(vl::ABIFText(r.EmailAddress)));
}

void FaxPhonebookModel::FillinData(Record &e, const ABIF_EWSCVS &r, int dataFormatVersion) {
    std::string_view name = vl::ABIFText(r.MFCN);
    // Files of format version below 6 hold the name in Shift JIS and it is converted, becoming
    // empty when conversion fails. Version 6 and later hold UTF-8, kept only when valid.
    if (dataFormatVersion < 6)
        e.set(Name_Key, vl::UTF8FromShiftJIS(name).value_or(""));
    else
        e.set(Name_Key, vl::IsValidUTF8(name) ? std::string(name) : "");
    std::string type(vl::ABIFText(r.MFADDRT));
    e.set(AddressType_Key, type);
    // Address type "4" selects the IP fax columns; every other type reads the fax columns. Only
    // the latter set a line type.
    bool ip = type == "4";
    std::string secure, relay;
    if (!ip) {
        e.set(CommMode_Key, std::string(vl::ABIFText(r.MFCMODE)));
        e.set(Address_Key, std::string(vl::ABIFText(r.MFFAX)));
        e.set(LineType_Key, std::string(vl::ABIFText(r.MFLINE)));
        secure = vl::ABIFText(r.MFMBOX);
        relay = vl::ABIFText(r.MFRLY);
    } else {
        e.set(CommMode_Key, std::string(vl::ABIFText(r.MFIPFAXCMODE)));
        e.set(Address_Key, std::string(vl::ABIFText(r.MFIPFAX)));
        secure = vl::ABIFText(r.MFIPFAXMBOX);
        relay = vl::ABIFText(r.MFIPFAXRLY);
    }
    // The stored value is 0, 1 or 2. Mailbox fields are filled only for 1 and relay fields only
    // for 2; F-code fields are set in every case.
    int secureOrRelay = GetCSVSecureRly(secure, relay);
    e.set(SecureorRelay_Key, std::to_string(secureOrRelay));
    if (secureOrRelay == 1) {
        e.set(MailBoxId_Key,
              std::string(ip ? vl::ABIFText(r.MFIPFAXMBOXID) : vl::ABIFText(r.MFMBOXID)));
        e.set(MailBoxPassword_Key,
              std::string(ip ? vl::ABIFText(r.MFIPFAXMBOXPS) : vl::ABIFText(r.MFMBOXPS)));
    } else if (secureOrRelay == 2) {
        e.set(Rlyprn_Key,
              std::string(ip ? vl::ABIFText(r.MFIPFAXRLYPRN) : vl::ABIFText(r.MFRLYPRN)));
        e.set(RlyID_Key, std::string(ip ? vl::ABIFText(r.MFIPFAXRLYID) : vl::ABIFText(r.MFRLYID)));
        std::string list(ip ? vl::ABIFText(r.MFIPFAXRLYNUM) : vl::ABIFText(r.MFRLYNUM));
        // The count and the list come from the same text, so RlyNum always equals the length of
        // RlyDestList.
        e.set(RlyNum_Key, std::to_string(GetRlyNum(list)));
        e.setList(RlyDestList_Key, GetRlyList(list));
    }
    e.set(FCode_Key, std::string(ip ? vl::ABIFText(r.MFIPFAXFCODE) : vl::ABIFText(r.MFFCODE)));
    e.set(FCodePassword_Key,
          std::string(ip ? vl::ABIFText(r.MFIPFAXPCODE) : vl::ABIFText(r.MFPCODE)));
}

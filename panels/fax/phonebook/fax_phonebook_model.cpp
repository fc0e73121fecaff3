// Phone book model: templates, access, entries and records. The files, the
// book's check and the imports are in fax_phonebook_files.cpp,
// fax_phonebook_check.cpp and fax_phonebook_import.cpp.
#include "panels/fax/phonebook/fax_phonebook_model.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "panels/common/controls_text.h"
#include "panels/common/pde_text.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_phonebook_internal.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/bundle.h"
#include "platform/dates.h"
#include "platform/folders.h"
#include "platform/notification_center.h"
#include "platform/plist.h"
#include "platform/text_encoding.h"

namespace {

// Matches the number of keys initFax sets, so reserving it lets a full individual entry be built
// without the field vector growing again.
constexpr size_t kIndividualKeyCount = 23;

// Answers true for empty text; any byte of 0x80 or above, such as part of a UTF-8 sequence, makes
// it false.
bool IsASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Local time as twelve digits: year, month, day, hour and minute, with no seconds.
std::string TimeStampNow() {
    return vl::FormatLocalDate(vl::Now(), "%Y%m%d%H%M");
}

// For example 3 gives "G3". The letter is what delectFaxRecordsFromPB uses to tell a group Id from
// an individual's.
std::string GroupIdText(int n) {
    return "G" + std::to_string(n);
}

} // namespace

namespace vl::phonebook_detail {

// Empty text answers false here, whatever IsAllDigits says about it.
bool IsDigitsOnly(const std::string &text) {
    return !text.empty() && vl::IsAllDigits(text);
}

// ASCII texts, most of a book, skip the UTF-16 conversion.
bool IsBlank(const std::string &text) {
    // Empty text takes the ASCII branch and counts as blank. U+3000 is never ASCII, so any text
    // holding it goes to IsAllSpace.
    return IsASCII(text) ? text.find_first_not_of(' ') == std::string::npos : IsAllSpace(text);
}

// The hint is advanced in place and `used` is not updated. For example, used {G1, G2, G4} with
// hint 1 answers "G3" and leaves hint at 3. A second call with the same set answers "G3" again
// unless the caller adds it.
std::string NextGroupId(const std::unordered_set<std::string> &used, int &hint) {
    while (used.count(GroupIdText(hint)))
        ++hint;
    return GroupIdText(hint);
}

// Duplicate Ids collapse into one. A group with no Id adds the empty text.
std::unordered_set<std::string> GroupIds(const std::vector<Record> &groups) {
    std::unordered_set<std::string> ids;
    for (const Record &g : groups)
        ids.insert(g.text(Id_Key));
    return ids;
}

} // namespace vl::phonebook_detail

using namespace vl::phonebook_detail;

// ---- Templates and access -----------------------------------------------------------------------

Record FaxPhonebookModel::initFax() {
    // Keys in order, so that each lands at the end.
    Record r;
    r.reserve(kIndividualKeyCount);
    r.set(Address_Key, "");
    r.set(AddressType_Key, "0");
    r.set(CommMode_Key, "0");
    r.set(Company_Key, "");
    r.set(Email_Key, "");
    r.set(FCode_Key, "");
    r.set(FCodePassword_Key, "");
    r.set(Furigana_Key, "");
    r.set(Id_Key, "");
    r.set(LineType_Key, "0");
    r.set(MailBoxId_Key, "");
    r.set(MailBoxPassword_Key, "");
    r.set(Memo_Key, "");
    r.set(Name_Key, "");
    // Stored as text: the decimal digits of kPhonebook_Fax_Type.
    r.set(RecodeType_Key, std::to_string(kPhonebook_Fax_Type));
    // A list, not a text, so text(RlyDestList_Key) on this entry answers empty.
    r.setList(RlyDestList_Key, {});
    r.set(RlyID_Key, "");
    r.set(RlyNum_Key, "");
    r.set(Rlyprn_Key, "0");
    r.set(SIPFAXAddress_Key, "");
    r.set(SecureorRelay_Key, "0");
    r.set(Tel_Key, "");
    r.set(TimeStamp_Key, TimeStampNow());
    return r;
}

// These keys are not in sorted order, so slot inserts some of them mid-vector. No EntryList is
// set, so list(EntryList_Key) answers nullptr until one is added.
Record FaxPhonebookModel::initFaxGroup() {
    Record r;
    r.set(Id_Key, "");
    r.set(GroupName_Key, "");
    r.set(TimeStamp_Key, TimeStampNow());
    r.set(EntryNum_Key, "");
    r.set(Furigana_Key, "");
    return r;
}

// The vectors are members, so the pointer lasts as long as the model. Changing individuals through
// it bypasses m_PhoneBookIDs and m_idValues, which appendIndividual and the delete path keep in
// step.
std::vector<Record> *FaxPhonebookModel::getAddrsByType(int recordType) {
    return recordType == kFaxRecordIndividual ? &m_DFaxAddrs
           : recordType == kFaxRecordGroup    ? &m_DFaxGroups
                                              : nullptr;
}

int FaxPhonebookModel::getFaxCountByType(int recordType) const {
    return recordType == kFaxRecordIndividual ? static_cast<int>(m_DFaxAddrs.size())
           : recordType == kFaxRecordGroup    ? static_cast<int>(m_DFaxGroups.size())
                                              : 0;
}

// Linear search of individuals only; the first match wins. The pointer goes stale once m_DFaxAddrs
// grows or loses an entry.
const Record *FaxPhonebookModel::getMyFaxRecordByID(const std::string &id) const {
    for (const Record &r : m_DFaxAddrs)
        if (r.text(Id_Key) == id)
            return &r;
    return nullptr;
}

// `id` refers into `entry`, so both indexes are filled before the move. m_idValues is a multiset,
// so a duplicate Id is counted twice and each deletion removes one copy.
void FaxPhonebookModel::appendIndividual(Record entry) {
    const std::string &id = entry.text(Id_Key);
    m_PhoneBookIDs.push_back(id);
    m_idValues.insert(vl::LeadingNumber(id));
    m_DFaxAddrs.push_back(std::move(entry));
}

// Keeps the entry's own Id and does not save, unlike addFaxRecordsToPBByType. Other record types
// are ignored.
void FaxPhonebookModel::addAddrsFromPBByType(const Record &entry, int recordType) {
    if (recordType == kFaxRecordIndividual)
        appendIndividual(entry);
    else if (recordType == kFaxRecordGroup)
        m_DFaxGroups.push_back(entry);
}

// Normally one past the largest Id value: {1, 2, 7} gives "8". Past IDMaxValue, the loop walks the
// sorted values to find the first gap. With {1, 2, 2, 4}: 1 matches and gives 2, 2 matches and
// gives 3, the second 2 is skipped as smaller, 4 is larger and stops the loop, so the answer is
// "3". Values below 1 are skipped.
std::string FaxPhonebookModel::newIndividualId() const {
    int64_t candidate = m_idValues.empty() ? 1 : *m_idValues.rbegin() + 1;
    if (candidate > IDMaxValue) {
        // Reuse the smallest positive number not in use.
        candidate = 1;
        for (int64_t v : m_idValues) {
            if (v < candidate)
                continue;
            if (v > candidate)
                break;
            ++candidate;
        }
    }
    return std::to_string(candidate);
}

// Adds without saving. The group search always restarts at 1, so gaps are reused: groups G1 and G3
// give "G2".
std::string FaxPhonebookModel::addFaxRecordsToPBByType(Record entry, int recordType) {
    if (recordType == kFaxRecordIndividual) {
        std::string id = newIndividualId();
        entry.set(Id_Key, id);
        appendIndividual(std::move(entry));
        return id;
    }
    if (recordType == kFaxRecordGroup) {
        int hint = 1;
        std::string id = NextGroupId(GroupIds(m_DFaxGroups), hint);
        entry.set(Id_Key, id);
        m_DFaxGroups.push_back(std::move(entry));
        return id;
    }
    return {};
}

// Replaces the first record whose Id matches, then saves the whole book and answers the save's
// result. An unknown type or a missing Id answers false without saving.
bool FaxPhonebookModel::replaceFaxRecordsFromPBByID(const Record &entry, int recordType) {
    std::vector<Record> *list = getAddrsByType(recordType);
    if (!list)
        return false;
    const std::string &id = entry.text(Id_Key);
    auto it = std::find_if(list->begin(), list->end(),
                           [&](const Record &r) { return r.text(Id_Key) == id; });
    if (it == list->end())
        return false;
    *it = entry;
    return resaveFaxPhonebookData();
}

// Null or empty input answers true without saving. Groups are removed in a first pass, where any
// Id containing 'G' counts as a group. Individuals are handled in a second pass.
bool FaxPhonebookModel::delectFaxRecordsFromPB(const std::vector<Record> *entries) {
    if (!entries || entries->empty())
        return true;
    for (const Record &e : *entries) {
        const std::string &id = e.text(Id_Key);
        if (id.find('G') == std::string::npos)
            continue;
        auto it = std::find_if(m_DFaxGroups.begin(), m_DFaxGroups.end(),
                               [&](const Record &g) { return g.text(Id_Key) == id; });
        if (it != m_DFaxGroups.end())
            m_DFaxGroups.erase(it);
    }
    for (const Record &e : *entries) {
        // A copy, not a reference: it is still read after m_DFaxAddrs.erase, which moves the
        // records of that vector.
        const std::string id = e.text(Id_Key);
        if (id.find('G') != std::string::npos)
            continue;
        auto it = std::find_if(m_DFaxAddrs.begin(), m_DFaxAddrs.end(),
                               [&](const Record &r) { return r.text(Id_Key) == id; });
        // Both index removals drop a single occurrence each.
        if (it != m_DFaxAddrs.end()) {
            m_DFaxAddrs.erase(it);
            auto idIt = std::find(m_PhoneBookIDs.begin(), m_PhoneBookIDs.end(), id);
            if (idIt != m_PhoneBookIDs.end())
                m_PhoneBookIDs.erase(idIt);
            auto valueIt = m_idValues.find(vl::LeadingNumber(id));
            if (valueIt != m_idValues.end())
                m_idValues.erase(valueIt);
        }
        // The individual leaves every group it was a member of.
        for (Record &g : m_DFaxGroups) {
            const Record::List *members = g.list(EntryList_Key);
            if (!members)
                continue;
            // Only the first occurrence in each group is removed.
            auto m = std::find(members->begin(), members->end(), id);
            if (m == members->end())
                continue;
            // `members` points into g, which setList overwrites, so the rest is copied first.
            // EntryNum is set from rest.size() before rest is moved away.
            Record::List rest = *members;
            rest.erase(rest.begin() + (m - members->begin()));
            g.set(EntryNum_Key, std::to_string(rest.size()));
            g.setList(EntryList_Key, std::move(rest));
        }
    }
    return resaveFaxPhonebookData();
}

// Individuals clash when Name, Address and AddressType all match; groups clash on GroupName alone.
// An empty skipId compares against every entry. Comparison is exact, byte for byte.
bool FaxPhonebookModel::checkDuplicate(const Record &entry, int recordType,
                                       const std::string &skipId) const {
    if (recordType == kFaxRecordIndividual)
        return CheckDuplication(entry, skipId) != nullptr;
    if (recordType == kFaxRecordGroup) {
        const std::string &name = entry.text(GroupName_Key);
        return std::any_of(m_DFaxGroups.begin(), m_DFaxGroups.end(), [&](const Record &g) {
            return g.text(GroupName_Key) == name && (skipId.empty() || g.text(Id_Key) != skipId);
        });
    }
    return false;
}

const Record *FaxPhonebookModel::CheckDuplication(const Record &entry,
                                                  const std::string &skipId) const {
    for (const Record &r : m_DFaxAddrs)
        if ((skipId.empty() || r.text(Id_Key) != skipId) &&
            r.text(Name_Key) == entry.text(Name_Key) &&
            r.text(Address_Key) == entry.text(Address_Key) &&
            r.text(AddressType_Key) == entry.text(AddressType_Key))
            return &r;
    return nullptr;
}

// Only the first n entries are searched, with n clamped to the list size: n -3 searches none and
// answers false, and n 100 over 40 entries searches all 40. The address book file type always
// answers false.
bool FaxPhonebookModel::checkDuplicateID(int n, const std::string &id, int fileType,
                                         int recordType) const {
    const std::vector<Record> *list = nullptr;
    if (fileType == kFaxFilePhoneBook)
        list = recordType == kFaxRecordIndividual ? &m_DFaxAddrs
               : recordType == kFaxRecordGroup    ? &m_DFaxGroups
                                                  : nullptr;
    if (!list)
        return false;
    size_t count = std::min(static_cast<size_t>(std::max(n, 0)), list->size());
    return std::any_of(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(count),
                       [&](const Record &r) { return r.text(Id_Key) == id; });
}

bool FaxPhonebookModel::checkStrIsValidate(const std::string &text, const TextIniData &iniData,
                                           const TextEditFilterData &filterData) {
    // Width comes from GetStringLength, not the byte count. Both bounds are inclusive.
    size_t width = static_cast<size_t>(GetStringLength(text));
    if (width < iniData.minLength || width > iniData.maxLength)
        return false;
    // An ASCII byte is its own UTF-16 unit and its own Shift-JIS code: the common case needs
    // no conversion.
    if (!IsASCII(text))
        return validateInput(text, &filterData);
    // Empty text that passes the length bounds passes here too.
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return ISWordValid(static_cast<unsigned char>(c), filterData.characterFilter);
    });
}

// ---- Entries and records ------------------------------------------------------------------------

void FaxPhonebookModel::addMyFaxRecordsFrom(const ABIFDATA *ds) {
    // One buffer serves every record. A record that fails to read is skipped without notice.
    ABIF_MYFAX r;
    for (int32_t i = 0, n = ABIFData_GetCount_MyFax(ds); i < n; ++i) {
        if (ABIFData_GetAt_MyFax(ds, i, &r) != kABIF_NoErr)
            continue;
        // The relay count comes from the RlyNum text, clamped to the number of RlyDest slots. A
        // negative count reads none, and a larger one reads every slot.
        int64_t relays =
            std::clamp<int64_t>(vl::LeadingNumber(vl::ABIFText(r.RlyNum)), 0, std::size(r.RlyDest));
        Record::List dests;
        for (int64_t k = 0; k < relays; ++k)
            dests.emplace_back(vl::ABIFText(r.RlyDest[k]));
        std::string_view type = vl::ABIFText(r.AddressType);
        auto text = [](std::string_view t) { return std::string(t); };
        Record e; // keys in order
        e.reserve(kIndividualKeyCount);
        // Type "0" takes Address, type "4" takes SIPFAXAddress, and any other type gets no Address
        // key, so its entry holds 22 keys.
        if (type == "0")
            e.set(Address_Key, text(vl::ABIFText(r.Address)));
        else if (type == "4")
            e.set(Address_Key, text(vl::ABIFText(r.SIPFAXAddress)));
        e.set(AddressType_Key, text(type));
        e.set(CommMode_Key, text(vl::ABIFText(r.CommMode)));
        e.set(Company_Key, text(vl::ABIFText(r.Company)));
        e.set(Email_Key, text(vl::ABIFText(r.Email)));
        e.set(FCode_Key, text(vl::ABIFText(r.FCode)));
        e.set(FCodePassword_Key, text(vl::ABIFText(r.FCodePassword)));
        e.set(Furigana_Key, vl::WithoutCutCharacter(vl::ABIFText(r.Furigana)));
        e.set(Id_Key, text(vl::ABIFText(r.Id)));
        e.set(LineType_Key, text(vl::ABIFText(r.LineType)));
        e.set(MailBoxId_Key, text(vl::ABIFText(r.MailBoxId)));
        e.set(MailBoxPassword_Key, text(vl::ABIFText(r.MailBoxPassword)));
        e.set(Memo_Key, text(vl::ABIFText(r.Memo)));
        e.set(Name_Key, text(vl::ABIFText(r.Name)));
        e.set(RecodeType_Key, std::to_string(kPhonebook_Fax_Type));
        e.setList(RlyDestList_Key, std::move(dests));
        e.set(RlyID_Key, text(vl::ABIFText(r.RlyID)));
        // RlyNum keeps the file's text even when the list read above was clamped shorter.
        e.set(RlyNum_Key, text(vl::ABIFText(r.RlyNum)));
        e.set(Rlyprn_Key, text(vl::ABIFText(r.Rlyprn)));
        e.set(SIPFAXAddress_Key, text(vl::ABIFText(r.SIPFAXAddress)));
        e.set(SecureorRelay_Key, text(vl::ABIFText(r.SecureorRelay)));
        e.set(Tel_Key, text(vl::ABIFText(r.Tel)));
        e.set(TimeStamp_Key, text(vl::ABIFText(r.TimeStamp)));
        // Ids are kept as the file has them; appendIndividual indexes them for new Ids.
        appendIndividual(std::move(e));
    }
    ABIF_MYFAX_GROUP g;
    for (int32_t i = 0, n = ABIFData_GetCount_MyFaxGroup(ds); i < n; ++i) {
        if (ABIFData_GetAt_MyFaxGroup(ds, i, &g) != kABIF_NoErr)
            continue;
        Record e;
        // Clamped like the relays. EntryNum below keeps the file's text, so it can exceed the
        // list's length.
        int64_t members = std::clamp<int64_t>(vl::LeadingNumber(vl::ABIFText(g.EntryNum)), 0,
                                              std::size(g.Member));
        Record::List list;
        for (int64_t k = 0; k < members; ++k) {
            std::string_view m = vl::ABIFText(g.Member[k]);
            // An empty member slot is stored as "0".
            list.emplace_back(m.empty() ? "0" : m);
        }
        e.set(Id_Key, std::string(vl::ABIFText(g.Id)));
        e.set(GroupName_Key, std::string(vl::ABIFText(g.GroupName)));
        e.set(TimeStamp_Key, std::string(vl::ABIFText(g.TimeStamp)));
        e.set(EntryNum_Key, std::string(vl::ABIFText(g.EntryNum)));
        e.setList(EntryList_Key, std::move(list));
        e.set(Furigana_Key, vl::WithoutCutCharacter(vl::ABIFText(g.Furigana)));
        m_DFaxGroups.push_back(std::move(e));
    }
}

void FaxPhonebookModel::writeToABIF_MYFAX(const Record &e, ABIF_MYFAX &r) {
    // Zeroing first leaves every field and slot not written below empty, because r may be a reused
    // buffer.
    std::memset(&r, 0, sizeof r);
    const std::string &type = e.text(AddressType_Key);
    vl::ABIFSetText(r.AddressType, type);
    // The mirror of reading: the entry's Address goes to Address or SIPFAXAddress by type. The
    // entry's own SIPFAXAddress key is never written.
    if (type == "0")
        vl::ABIFSetText(r.Address, e.text(Address_Key));
    else if (type == "4")
        vl::ABIFSetText(r.SIPFAXAddress, e.text(Address_Key));
    vl::ABIFSetText(r.Id, e.text(Id_Key));
    vl::ABIFSetText(r.Name, e.text(Name_Key));
    vl::ABIFSetText(r.Company, e.text(Company_Key));
    vl::ABIFSetText(r.Memo, e.text(Memo_Key));
    vl::ABIFSetText(r.CommMode, e.text(CommMode_Key));
    vl::ABIFSetText(r.TimeStamp, e.text(TimeStamp_Key));
    vl::ABIFSetText(r.Furigana, e.text(Furigana_Key));
    vl::ABIFSetText(r.Tel, e.text(Tel_Key));
    vl::ABIFSetText(r.Email, e.text(Email_Key));
    vl::ABIFSetText(r.LineType, e.text(LineType_Key));
    vl::ABIFSetText(r.SecureorRelay, e.text(SecureorRelay_Key));
    vl::ABIFSetText(r.MailBoxId, e.text(MailBoxId_Key));
    vl::ABIFSetText(r.MailBoxPassword, e.text(MailBoxPassword_Key));
    vl::ABIFSetText(r.Rlyprn, e.text(Rlyprn_Key));
    vl::ABIFSetText(r.RlyID, e.text(RlyID_Key));
    vl::ABIFSetText(r.RlyNum, e.text(RlyNum_Key));
    // Relay destinations are written only when RlyNum is positive, capped at both the list's
    // length and the slot count.
    if (vl::LeadingNumber(e.text(RlyNum_Key)) > 0)
        if (const Record::List *dests = e.list(RlyDestList_Key))
            for (size_t k = 0; k < dests->size() && k < std::size(r.RlyDest); ++k)
                vl::ABIFSetText(r.RlyDest[k], (*dests)[k]);
    vl::ABIFSetText(r.FCode, e.text(FCode_Key));
    vl::ABIFSetText(r.FCodePassword, e.text(FCodePassword_Key));
}

void FaxPhonebookModel::writeToABIF_MYFAX_GROUP(const Record &e, ABIF_MYFAX_GROUP &g) {
    std::memset(&g, 0, sizeof g);
    vl::ABIFSetText(g.Id, e.text(Id_Key));
    vl::ABIFSetText(g.GroupName, e.text(GroupName_Key));
    vl::ABIFSetText(g.TimeStamp, e.text(TimeStamp_Key));
    vl::ABIFSetText(g.EntryNum, e.text(EntryNum_Key));
    // Members are written only when EntryNum is positive, capped like the relays.
    if (vl::LeadingNumber(e.text(EntryNum_Key)) > 0)
        if (const Record::List *members = e.list(EntryList_Key))
            for (size_t k = 0; k < members->size() && k < std::size(g.Member); ++k)
                vl::ABIFSetText(g.Member[k], (*members)[k]);
    vl::ABIFSetText(g.Furigana, e.text(Furigana_Key));
}

// Null answers false. The first failed add returns at once, leaving ds holding the records added
// so far. Individuals always go before groups.
bool FaxPhonebookModel::writeMyFaxRecordsTo(ABIFDATA *ds) const {
    if (!ds)
        return false;
    ABIF_MYFAX r;
    for (const Record &e : m_DFaxAddrs) {
        writeToABIF_MYFAX(e, r);
        if (ABIFData_Add_MyFax(ds, 1, &r) != kABIF_NoErr)
            return false;
    }
    ABIF_MYFAX_GROUP g;
    for (const Record &e : m_DFaxGroups) {
        writeToABIF_MYFAX_GROUP(e, g);
        if (ABIFData_Add_MyFaxGroup(ds, 1, &g) != kABIF_NoErr)
            return false;
    }
    return true;
}

// Phone book model.
//
// Sections: validation records; templates and access; entries and records; files and
// persistence; the phone book check; address-book import; CSV import; messages.
#include "panels/fax/fax_phonebook_model.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "panels/common/controls_text.h"
#include "panels/common/pde_text.h"
#include "panels/fax/abif_csv.h"
#include "panels/fax/abif_file.h"
#include "platform/bundle.h"
#include "platform/dates.h"
#include "platform/folders.h"
#include "platform/notification_center.h"
#include "platform/plist.h"
#include "platform/text_encoding.h"
#include "platform/ui_driver.h"

namespace {

// Key of the button label, localised by the file-local ShowCriticalAlert below.
constexpr const char *kOKButton = "OK Button Ctrl";
// The number of keys initFax sets; it only sizes the reserve calls.
constexpr size_t kIndividualKeyCount = 23;

// Unlike IsAllDigits alone, this rejects the empty string, so fields checked with it must hold at
// least one digit.
bool IsDigitsOnly(const std::string &text) {
    return !text.empty() && IsAllDigits(text);
}

// The cast matters where char is signed: the bytes of multi-byte UTF-8 are then negative and would
// pass a plain c < 0x80 test.
bool IsASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Empty, or only U+0020 and U+3000. ASCII texts, most of a book, skip the UTF-16 conversion.
bool IsBlank(const std::string &text) {
    // On the ASCII path only ' ' counts as blank, so a text holding a tab is not blank.
    return IsASCII(text) ? text.find_first_not_of(' ') == std::string::npos : IsAllSpace(text);
}

// The format yields 12 digits (4 for the year and 2 each for month, day, hour and minute), the
// length that IndividualFault and GroupFault demand.
std::string TimeStampNow() {
    return vl::FormatLocalDate(vl::Now(), "%Y%m%d%H%M");
}

// Name, address and address type: what makes two individuals the same.
std::string DuplicateKey(const Record &entry) {
    std::string key = entry.text(Name_Key);
    // The NUL separators keep field borders apart: name "ab" with address "c" and name "a" with
    // address "bc" give different keys. The fields are those CheckDuplication compares, so a set
    // of these keys finds the same duplicates.
    key += '\0';
    key += entry.text(Address_Key);
    key += '\0';
    key += entry.text(AddressType_Key);
    return key;
}

std::string GroupIdText(int n) {
    return "G" + std::to_string(n);
}

// The smallest group number that no group has.
std::string NextGroupId(const std::unordered_set<std::string> &used, int &hint) {
    // hint only moves up, so a caller may keep it across calls only while used grows. With used
    // {G1, G2, G4} and hint 1, the result is "G3" and hint stays 3.
    while (used.count(GroupIdText(hint)))
        ++hint;
    return GroupIdText(hint);
}

std::unordered_set<std::string> GroupIds(const std::vector<Record> &groups) {
    std::unordered_set<std::string> ids;
    for (const Record &g : groups)
        ids.insert(g.text(Id_Key));
    return ids;
}

} // namespace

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
    // Every individual carries the fax record type, as the ones read by addMyFaxRecordsFrom do.
    r.set(RecodeType_Key, std::to_string(kPhonebook_Fax_Type));
    r.setList(RlyDestList_Key, {});
    r.set(RlyID_Key, "");
    r.set(RlyNum_Key, "");
    r.set(Rlyprn_Key, "0");
    r.set(SIPFAXAddress_Key, "");
    r.set(SecureorRelay_Key, "0");
    r.set(Tel_Key, "");
    // New records get the current local time, which passes the 12-character check.
    r.set(TimeStamp_Key, TimeStampNow());
    return r;
}

// Has no EntryList_Key, and the empty EntryNum_Key fails GroupFault's count test, so a caller must
// fill in the count before the book is saved and checked.
Record FaxPhonebookModel::initFaxGroup() {
    Record r;
    r.set(Id_Key, "");
    r.set(GroupName_Key, "");
    r.set(TimeStamp_Key, TimeStampNow());
    r.set(EntryNum_Key, "");
    r.set(Furigana_Key, "");
    return r;
}

// Answers a pointer to the live vector, or nullptr for any other record type; callers change the
// model through it.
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

// A linear search by exact Id text. The pointer goes stale on any change to m_DFaxAddrs, including
// the reload that every save does.
const Record *FaxPhonebookModel::getMyFaxRecordByID(const std::string &id) const {
    for (const Record &r : m_DFaxAddrs)
        if (r.text(Id_Key) == id)
            return &r;
    return nullptr;
}

// Keeps three containers in step: the record list, the Id texts in the same order, and m_idValues,
// the numbers that newIndividualId takes the next Id from. Each path here that adds individuals
// goes through this method so the three agree.
void FaxPhonebookModel::appendIndividual(Record entry) {
    const std::string &id = entry.text(Id_Key);
    m_PhoneBookIDs.push_back(id);
    m_idValues.insert(LeadingNumber(id));
    m_DFaxAddrs.push_back(std::move(entry));
}

// Keeps the record's own Id, unlike addFaxRecordsToPBByType. Unknown types are ignored, and
// nothing is saved.
void FaxPhonebookModel::addAddrsFromPBByType(const Record &entry, int recordType) {
    if (recordType == kFaxRecordIndividual)
        appendIndividual(entry);
    else if (recordType == kFaxRecordGroup)
        m_DFaxGroups.push_back(entry);
}

// Normally one above the largest number in use: with {1, 2, 4} it is "5". Only past IDMaxValue
// does the walk below look for a gap.
std::string FaxPhonebookModel::newIndividualId() const {
    int64_t candidate = m_idValues.empty() ? 1 : *m_idValues.rbegin() + 1;
    if (candidate > IDMaxValue) {
        // Reuse the smallest positive number not in use.
        candidate = 1;
        // The walk needs m_idValues in ascending order. For {1, 2, 4} the candidate goes 1, 2, 3
        // and stops at 4, giving "3"; values below 1 are passed over.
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

// Any Id the entry carries is replaced. Individuals get newIndividualId; groups get the lowest
// free "G" number, searched from 1 on every call. The record is only added to memory; an unknown
// type adds nothing and answers an empty Id.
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

// Replaces the whole record that has the same Id text, then saves to the non-sandbox path, which
// reloads the model. Answers false for an unknown type, an Id not in the list, or a failed save.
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

bool FaxPhonebookModel::delectFaxRecordsFromPB(const std::vector<Record> *entries) {
    // A null or empty list answers true without saving.
    if (!entries || entries->empty())
        return true;
    // Entries whose Id contains 'G' are taken as groups and removed first; the second pass treats
    // all the others as individuals.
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
        const std::string id = e.text(Id_Key);
        if (id.find('G') != std::string::npos)
            continue;
        auto it = std::find_if(m_DFaxAddrs.begin(), m_DFaxAddrs.end(),
                               [&](const Record &r) { return r.text(Id_Key) == id; });
        if (it != m_DFaxAddrs.end()) {
            m_DFaxAddrs.erase(it);
            // The Id text and one matching number leave the Id indexes, so that number no longer
            // counts as used.
            auto idIt = std::find(m_PhoneBookIDs.begin(), m_PhoneBookIDs.end(), id);
            if (idIt != m_PhoneBookIDs.end())
                m_PhoneBookIDs.erase(idIt);
            auto valueIt = m_idValues.find(LeadingNumber(id));
            if (valueIt != m_idValues.end())
                m_idValues.erase(valueIt);
        }
        // The individual leaves every group it was a member of.
        for (Record &g : m_DFaxGroups) {
            const Record::List *members = g.list(EntryList_Key);
            if (!members)
                continue;
            // Only the first occurrence of the Id in each member list is removed, and EntryNum_Key
            // is rewritten to the new size so count and list agree. The group walk runs even when
            // the Id was not among the individuals.
            auto m = std::find(members->begin(), members->end(), id);
            if (m == members->end())
                continue;
            // list() gives read-only access, so the shortened list is built as a copy and stored
            // back.
            Record::List rest = *members;
            rest.erase(rest.begin() + (m - members->begin()));
            g.set(EntryNum_Key, std::to_string(rest.size()));
            g.setList(EntryList_Key, std::move(rest));
        }
    }
    // Saving reloads the book, so pointers into it taken before the call are stale afterwards.
    return resaveFaxPhonebookData();
}

// Individuals match on name, address and address type; groups match on group name alone; other
// types never match.
bool FaxPhonebookModel::checkDuplicate(const Record &entry, int recordType) const {
    if (recordType == kFaxRecordIndividual)
        return CheckDuplication(entry) != nullptr;
    if (recordType == kFaxRecordGroup) {
        const std::string &name = entry.text(GroupName_Key);
        return std::any_of(m_DFaxGroups.begin(), m_DFaxGroups.end(),
                           [&](const Record &g) { return g.text(GroupName_Key) == name; });
    }
    return false;
}

const Record *FaxPhonebookModel::CheckDuplication(const Record &entry) const {
    for (const Record &r : m_DFaxAddrs)
        if (r.text(Name_Key) == entry.text(Name_Key) &&
            r.text(Address_Key) == entry.text(Address_Key) &&
            r.text(AddressType_Key) == entry.text(AddressType_Key))
            return &r;
    return nullptr;
}

// Only the first n records of the chosen list are searched, so an Id can be tested against the
// records before position n. With n = 3, records 0 to 2 are compared; a negative n searches none,
// and an n past the end searches all. The address-book lists exist only after readGADFile
// succeeds; before that, and for unknown types, the answer is false.
bool FaxPhonebookModel::checkDuplicateID(int n, const std::string &id, int fileType,
                                         int recordType) const {
    const std::vector<Record> *list = nullptr;
    if (fileType == kFaxFilePhoneBook)
        list = recordType == kFaxRecordIndividual ? &m_DFaxAddrs
               : recordType == kFaxRecordGroup    ? &m_DFaxGroups
                                                  : nullptr;
    else if (fileType == kFaxFileAddressBook)
        list = recordType == kFaxRecordIndividual && m_GADFaxAddrs ? &*m_GADFaxAddrs
               : recordType == kFaxRecordGroup && m_GADFaxGroups   ? &*m_GADFaxGroups
                                                                   : nullptr;
    if (!list)
        return false;
    size_t count = std::min(static_cast<size_t>(std::max(n, 0)), list->size());
    return std::any_of(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(count),
                       [&](const Record &r) { return r.text(Id_Key) == id; });
}

// Length is tested first: GetStringLength must fall within minLength..maxLength inclusive, so with
// faxIniData an empty text fails because 0 < 1. Non-ASCII text then goes to validateInput with the
// whole filter.
bool FaxPhonebookModel::checkStrIsValidate(const std::string &text, const TextIniData &iniData,
                                           const TextEditFilterData &filterData) {
    size_t width = static_cast<size_t>(GetStringLength(text));
    if (width < iniData.minLength || width > iniData.maxLength)
        return false;
    // An ASCII byte is its own UTF-16 unit: the common case needs no conversion.
    if (!IsASCII(text))
        return validateInput(text, &filterData);
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return ISWordValid(static_cast<unsigned char>(c), filterData.characterFilter);
    });
}

// ---- Entries and records ------------------------------------------------------------------------

void FaxPhonebookModel::addMyFaxRecordsFrom(const ABIFDATA *ds) {
    // Appends, without clearing, every individual and then every group the data set holds; a
    // record the library cannot return is skipped. The relay count text is clamped to the RlyDest
    // slots, so a negative count reads none and a larger one reads every slot.
    ABIF_MYFAX r;
    for (int32_t i = 0, n = ABIFData_GetCount_MyFax(ds); i < n; ++i) {
        if (ABIFData_GetAt_MyFax(ds, i, &r) != kABIF_NoErr)
            continue;
        int64_t relays =
            std::clamp<int64_t>(LeadingNumber(ABIFText(r.RlyNum)), 0, std::size(r.RlyDest));
        Record::List dests;
        for (int64_t k = 0; k < relays; ++k)
            dests.emplace_back(ABIFText(r.RlyDest[k]));
        std::string_view type = ABIFText(r.AddressType);
        auto text = [](std::string_view t) { return std::string(t); };
        Record e; // keys in order
        e.reserve(kIndividualKeyCount);
        // The address comes from Address for type "0" and from SIPFAXAddress for type "4", the
        // same fields writeToABIF_MYFAX fills. Any other type leaves Address_Key unset.
        if (type == "0")
            e.set(Address_Key, text(ABIFText(r.Address)));
        else if (type == "4")
            e.set(Address_Key, text(ABIFText(r.SIPFAXAddress)));
        e.set(AddressType_Key, text(type));
        e.set(CommMode_Key, text(ABIFText(r.CommMode)));
        e.set(Company_Key, text(ABIFText(r.Company)));
        e.set(Email_Key, text(ABIFText(r.Email)));
        e.set(FCode_Key, text(ABIFText(r.FCode)));
        e.set(FCodePassword_Key, text(ABIFText(r.FCodePassword)));
        e.set(Furigana_Key, text(ABIFText(r.Furigana)));
        e.set(Id_Key, text(ABIFText(r.Id)));
        e.set(LineType_Key, text(ABIFText(r.LineType)));
        e.set(MailBoxId_Key, text(ABIFText(r.MailBoxId)));
        e.set(MailBoxPassword_Key, text(ABIFText(r.MailBoxPassword)));
        e.set(Memo_Key, text(ABIFText(r.Memo)));
        e.set(Name_Key, text(ABIFText(r.Name)));
        e.set(RecodeType_Key, std::to_string(kPhonebook_Fax_Type));
        e.setList(RlyDestList_Key, std::move(dests));
        e.set(RlyID_Key, text(ABIFText(r.RlyID)));
        e.set(RlyNum_Key, text(ABIFText(r.RlyNum)));
        e.set(Rlyprn_Key, text(ABIFText(r.Rlyprn)));
        e.set(SIPFAXAddress_Key, text(ABIFText(r.SIPFAXAddress)));
        e.set(SecureorRelay_Key, text(ABIFText(r.SecureorRelay)));
        e.set(Tel_Key, text(ABIFText(r.Tel)));
        e.set(TimeStamp_Key, text(ABIFText(r.TimeStamp)));
        appendIndividual(std::move(e));
    }
    ABIF_MYFAX_GROUP g;
    for (int32_t i = 0, n = ABIFData_GetCount_MyFaxGroup(ds); i < n; ++i) {
        if (ABIFData_GetAt_MyFaxGroup(ds, i, &g) != kABIF_NoErr)
            continue;
        Record e;
        // Members are clamped like relay destinations: only the first EntryNum slots are read, and
        // never more than the array's size.
        int64_t members =
            std::clamp<int64_t>(LeadingNumber(ABIFText(g.EntryNum)), 0, std::size(g.Member));
        Record::List list;
        for (int64_t k = 0; k < members; ++k) {
            std::string_view m = ABIFText(g.Member[k]);
            // An empty member slot within the count reads as "0".
            list.emplace_back(m.empty() ? "0" : m);
        }
        e.set(Id_Key, std::string(ABIFText(g.Id)));
        e.set(GroupName_Key, std::string(ABIFText(g.GroupName)));
        e.set(TimeStamp_Key, std::string(ABIFText(g.TimeStamp)));
        e.set(EntryNum_Key, std::string(ABIFText(g.EntryNum)));
        e.setList(EntryList_Key, std::move(list));
        e.set(Furigana_Key, std::string(ABIFText(g.Furigana)));
        m_DFaxGroups.push_back(std::move(e));
    }
}

// Zeroing first makes every field that is not written, such as relay slots past the list, read
// back as empty. SIPFAXAddress_Key itself is not written: for type "4" the SIP field receives
// Address_Key, which is where addMyFaxRecordsFrom reads it back from.
void FaxPhonebookModel::writeToABIF_MYFAX(const Record &e, ABIF_MYFAX &r) {
    std::memset(&r, 0, sizeof r);
    const std::string &type = e.text(AddressType_Key);
    ABIFSetText(r.AddressType, type);
    if (type == "0")
        ABIFSetText(r.Address, e.text(Address_Key));
    else if (type == "4")
        ABIFSetText(r.SIPFAXAddress, e.text(Address_Key));
    ABIFSetText(r.Id, e.text(Id_Key));
    ABIFSetText(r.Name, e.text(Name_Key));
    ABIFSetText(r.Company, e.text(Company_Key));
    ABIFSetText(r.Memo, e.text(Memo_Key));
    ABIFSetText(r.CommMode, e.text(CommMode_Key));
    ABIFSetText(r.TimeStamp, e.text(TimeStamp_Key));
    ABIFSetText(r.Furigana, e.text(Furigana_Key));
    ABIFSetText(r.Tel, e.text(Tel_Key));
    ABIFSetText(r.Email, e.text(Email_Key));
    ABIFSetText(r.LineType, e.text(LineType_Key));
    ABIFSetText(r.SecureorRelay, e.text(SecureorRelay_Key));
    ABIFSetText(r.MailBoxId, e.text(MailBoxId_Key));
    ABIFSetText(r.MailBoxPassword, e.text(MailBoxPassword_Key));
    ABIFSetText(r.Rlyprn, e.text(Rlyprn_Key));
    ABIFSetText(r.RlyID, e.text(RlyID_Key));
    ABIFSetText(r.RlyNum, e.text(RlyNum_Key));
    // Destinations are written only when the count's number is above 0, and no more than the list
    // holds or the slots allow. The count text is written as it is, so it may disagree with the
    // filled slots.
    if (LeadingNumber(e.text(RlyNum_Key)) > 0)
        if (const Record::List *dests = e.list(RlyDestList_Key))
            for (size_t k = 0; k < dests->size() && k < std::size(r.RlyDest); ++k)
                ABIFSetText(r.RlyDest[k], (*dests)[k]);
    ABIFSetText(r.FCode, e.text(FCode_Key));
    ABIFSetText(r.FCodePassword, e.text(FCodePassword_Key));
}

void FaxPhonebookModel::writeToABIF_MYFAX_GROUP(const Record &e, ABIF_MYFAX_GROUP &g) {
    std::memset(&g, 0, sizeof g);
    ABIFSetText(g.Id, e.text(Id_Key));
    ABIFSetText(g.GroupName, e.text(GroupName_Key));
    ABIFSetText(g.TimeStamp, e.text(TimeStamp_Key));
    ABIFSetText(g.EntryNum, e.text(EntryNum_Key));
    // Members follow the same rule as relay destinations, keyed on EntryNum_Key.
    if (LeadingNumber(e.text(EntryNum_Key)) > 0)
        if (const Record::List *members = e.list(EntryList_Key))
            for (size_t k = 0; k < members->size() && k < std::size(g.Member); ++k)
                ABIFSetText(g.Member[k], (*members)[k]);
    ABIFSetText(g.Furigana, e.text(Furigana_Key));
}

// Adds records one at a time, individuals before groups. The first failure stops it and leaves ds
// partly filled.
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

// ---- Files and persistence ----------------------------------------------------------------------

std::optional<std::string> FaxPhonebookModel::getFaxPBPreferencesFileDirectory() {
    std::string folder = vl::UserPreferencesFolder();
    // An empty folder path means there is none.
    if (folder.empty())
        return std::nullopt;
    return folder;
}

std::optional<std::string> FaxPhonebookModel::getMyFaxFileDirectory() {
    auto folder = AbifGAPFile_GetFileDirectory();
    if (!folder)
        return std::nullopt;
    // The trailing slash lets a file name be appended directly.
    return *folder + "/";
}

std::optional<std::string> FaxPhonebookModel::getMyFaxFileNameForSandbox() {
    auto folder = getMyFaxFileDirectory();
    if (!folder)
        return std::nullopt;
    return *folder + kDefaultPhonebookFileName;
}

// A pinned path overrides the preferences. Without a preferences file, one is created that points
// at the sandbox file name, and that name is answered. With one, the stored path is answered as it
// stands, whether or not that file exists.
std::optional<std::string> FaxPhonebookModel::getMyFaxFileNameFromConfig() const {
    if (m_pinnedPath)
        return m_pinnedPath;
    auto folder = getFaxPBPreferencesFileDirectory();
    if (!folder)
        return std::nullopt;
    std::string prefs = vl::JoinPath(*folder, kFaxPBPreferencesFileName);
    if (!vl::FileExists(prefs)) {
        auto path = getMyFaxFileNameForSandbox();
        if (!path || !vl::CreateFolder(*folder))
            return std::nullopt;
        vl::PlistValue dict = vl::PlistValue::dict();
        dict.set(kFaxPBCurrentPathKey, *path);
        if (!vl::WritePlistFile(dict, prefs))
            return std::nullopt;
        return path;
    }
    auto plist = vl::ReadPlistFile(prefs);
    if (!plist)
        return std::nullopt;
    return plist->stringFor(kFaxPBCurrentPathKey);
}

// Only an existing preferences file is rewritten, and with a new dictionary, so afterwards it
// holds just kFaxPBCurrentPathKey.
bool FaxPhonebookModel::setMyFaxFileNameToPreferenceFile(const std::string &path) const {
    auto folder = getFaxPBPreferencesFileDirectory();
    if (!folder)
        return false;
    std::string prefs = vl::JoinPath(*folder, kFaxPBPreferencesFileName);
    if (!vl::FileExists(prefs))
        return false;
    vl::PlistValue dict = vl::PlistValue::dict();
    dict.set(kFaxPBCurrentPathKey, path);
    return vl::WritePlistFile(dict, prefs);
}

// A pinned path wins in both modes. Sandbox mode without a pin gives the sandbox file; every other
// case goes through getMyFaxFileNameFromConfig, which answers the pin first.
std::optional<std::string> FaxPhonebookModel::currentPath(bool sandbox) const {
    return sandbox && !m_pinnedPath ? getMyFaxFileNameForSandbox() : getMyFaxFileNameFromConfig();
}

// The file type picks the reader: address-book files go to the GAD reader, phone book files to the
// GAP reader, and any other type fails as a bad path. The data set is answered only on success.
ABIFDataPtr FaxPhonebookModel::readMyFaxFileFromABIF(const std::string &path, int fileType) {
    ABIFDataPtr ds(ABIFData_Create());
    if (!ds)
        return nullptr;
    int32_t status = fileType == kFaxFileAddressBook ? AbifGADFile_Read(path.c_str(), ds.get(), 1)
                     : fileType == kFaxFilePhoneBook ? AbifGAPFile_Read(path.c_str(), ds.get(), 1)
                                                     : kABIF_BadPath;
    return status == kABIF_NoErr ? std::move(ds) : nullptr;
}

// The model is cleared only after the read succeeds, so a failed read leaves it as it was.
bool FaxPhonebookModel::reloadFrom(const std::string &path) {
    ABIFDataPtr ds = readMyFaxFileFromABIF(path, kFaxFilePhoneBook);
    if (!ds)
        return false;
    clearPhonebookData();
    addMyFaxRecordsFrom(ds.get());
    return true;
}

bool FaxPhonebookModel::readMyFaxFile(const std::string &path) {
    if (!reloadFrom(path))
        return false;
    (void)checkGAPIsValidate();
    return true;
}

// First the configured path is tried. Failing that, the sandbox file name is used; outside sandbox
// mode and without a pin, the preferences are pointed at it first. Only when that file does not
// exist is a book written, from whatever the model holds, through saveTo's own path lookup.
bool FaxPhonebookModel::initialAt(bool sandbox) {
    auto path = currentPath(sandbox);
    if (path && readMyFaxFile(*path))
        return true;
    auto fallback = getMyFaxFileNameForSandbox();
    if (!fallback)
        return false;
    if (!sandbox && !m_pinnedPath)
        setMyFaxFileNameToPreferenceFile(*fallback);
    if (readMyFaxFile(*fallback))
        return true;
    // An existing book that cannot be read is left alone rather than replaced by an empty one.
    if (vl::FileExists(*fallback))
        return false;
    return saveTo(sandbox);
}

bool FaxPhonebookModel::initialFaxPhoneBook() {
    return initialAt(false);
}
bool FaxPhonebookModel::initialFaxPhoneBookForSandbox() {
    return initialAt(true);
}

bool FaxPhonebookModel::saveTo(bool sandbox) {
    auto path = currentPath(sandbox);
    ABIFDataPtr ds(ABIFData_Create());
    if (!path || !ds || !writeMyFaxRecordsTo(ds.get()))
        return false;
    // A failed write returns before the reload, leaving the model unchanged.
    if (AbifGAPFile_Write(path->c_str(), ds.get(), 4096) != kABIF_NoErr)
        return false;
    // Reload from what was written, so Ids and texts are what the file holds.
    clearPhonebookData();
    addMyFaxRecordsFrom(ds.get());
    return true;
}

bool FaxPhonebookModel::saveMyFaxData() {
    return saveTo(false);
}
bool FaxPhonebookModel::saveMyFaxDataForSandbox() {
    return saveTo(true);
}
// The new book replaces the old file in one step, so there is no delete before the write.
bool FaxPhonebookModel::resaveFaxPhonebookData() {
    return saveTo(false);
}
bool FaxPhonebookModel::resaveFaxPhonebookDataForSandbox() {
    return saveTo(true);
}

bool FaxPhonebookModel::createEmptyFaxPhoneBook(const std::string &path) {
    return GADFileWrite(path, nullptr) == kABIF_NoErr;
}

// The non-sandbox book is reloaded from disk before the notice goes out, so observers read the
// file's contents; a failed reload is not reported. The model itself is the notice's object.
void FaxPhonebookModel::postFaxPhonebookChanged(const std::string &name) {
    initialFaxPhoneBook();
    vl::NotificationCenter::DefaultCenter().post(name, this);
}

// The sandbox counterpart of postFaxPhonebookChanged.
void FaxPhonebookModel::postFaxPhonebookChangedForSandbox(const std::string &name) {
    initialFaxPhoneBookForSandbox();
    vl::NotificationCenter::DefaultCenter().post(name, this);
}

// Clears the book and its two Id indexes together; the address-book lists from readGADFile are
// kept.
void FaxPhonebookModel::clearPhonebookData() {
    m_DFaxAddrs.clear();
    m_DFaxGroups.clear();
    m_PhoneBookIDs.clear();
    m_idValues.clear();
}

// ---- The phone book check -----------------------------------------------------------------------

namespace {

// Why an individual fails, or empty.
std::string IndividualFault(const Record &e) {
    // Checks run in a fixed order and the first failure's text is answered, so a record with
    // several faults reports only the earliest.
    const std::string &name = e.text(Name_Key);
    // The minimum of 0 allows an empty name, but not a name of spaces alone.
    if (!name.empty() && IsBlank(name))
        return "name is only spaces";
    if (!FaxPhonebookModel::checkStrIsValidate(name, nameIniData, nameutf8FltrData))
        return "name is not valid";
    const std::string &type = e.text(AddressType_Key);
    const std::string &address = e.text(Address_Key);
    if (!IsDigitsOnly(type))
        return "address type is not a number";
    // Type 0 is checked as a fax number of width 1 to 100, and type 4 as an IP fax address of
    // width 1 to 128; every other number fails just after.
    int64_t t = LeadingNumber(type);
    if (t == 0 && !FaxPhonebookModel::checkStrIsValidate(address, faxIniData, faxFltrData))
        return "fax number is empty or not valid";
    if (t == 4 && !FaxPhonebookModel::checkStrIsValidate(address, sipFaxIniData, faxFltrData))
        return "IP fax address is empty or not valid";
    if (t != 0 && t != 4)
        return "address type is neither 0 nor 4";
    if (!FaxPhonebookModel::checkStrIsValidate(e.text(Company_Key), companyIniData,
                                               companyutf8FltrData))
        return "company is not valid";
    if (!FaxPhonebookModel::checkStrIsValidate(e.text(Memo_Key), memoIniData, memoFltrData))
        return "memo is not valid";
    if (!FaxPhonebookModel::checkStrIsValidate(e.text(Tel_Key), telIniData, telFltrData))
        return "telephone is not valid";
    if (!FaxPhonebookModel::checkStrIsValidate(e.text(Email_Key), mailIniData, mailFltrData))
        return "e-mail is not valid";
    // Digits only and no more than max: for CommMode_Key, "2" passes while "3" and "" fail.
    auto digitsAtMost = [&](const char *key, int64_t max) {
        return IsDigitsOnly(e.text(key)) && LeadingNumber(e.text(key)) <= max;
    };
    if (!digitsAtMost(CommMode_Key, 2))
        return "communication mode is not 0 to 2";
    if (e.text(TimeStamp_Key).size() != 12)
        return "time stamp is not 12 characters";
    if (!digitsAtMost(LineType_Key, 1))
        return "line type is not 0 or 1";
    if (!digitsAtMost(SecureorRelay_Key, 2))
        return "secure/relay setting is not 0 to 2";
    // SecureorRelay_Key 1 requires a mailbox number, and 2 requires a relay station and a relay
    // count above 0; both are checked below.
    int64_t secureOrRelay = LeadingNumber(e.text(SecureorRelay_Key));

    const std::string &mailbox = e.text(MailBoxId_Key);
    if (!IsAllDigits(mailbox))
        return "mailbox number is not a number";
    // An empty mailbox is allowed unless secure send is chosen. A filled one must lie within
    // mailboxIDInputScale and have at most 3 characters.
    if (!mailbox.empty()) {
        int64_t v = LeadingNumber(mailbox);
        if (!FaxPhonebookModel::checkStrIsValidate(mailbox, mailboxIDIniData, mailboxIDFltrData) ||
            v < mailboxIDInputScale[0] || v > mailboxIDInputScale[1] || mailbox.size() >= 4)
            return "mailbox number is not 1 to 999";
    } else if (secureOrRelay == 1) {
        return "secure send without mailbox number";
    }
    const std::string &passcode = e.text(MailBoxPassword_Key);
    // The passcode is either empty or exactly 4 characters, and the filter admits only digits.
    if (!FaxPhonebookModel::checkStrIsValidate(passcode, mailboxPasscodeIniData,
                                               mailboxPasscodeFltrData) ||
        (passcode.size() != 0 && passcode.size() != 4))
        return "mailbox passcode is not 4 digits";
    if (!digitsAtMost(Rlyprn_Key, 1))
        return "relay print setting is not 0 or 1";

    const std::string &station = e.text(RlyID_Key);
    if (!IsAllDigits(station))
        return "relay station is not a number";
    // A relay station must lie within relayStationIDInputScale and have at most 2 characters;
    // empty is allowed only when relay send is not chosen.
    if (!station.empty()) {
        int64_t v = LeadingNumber(station);
        if (!FaxPhonebookModel::checkStrIsValidate(station, relayStationIDIniData,
                                                   relayStationIDFltrData) ||
            v < relayStationIDInputScale[0] || v > relayStationIDInputScale[1] ||
            station.size() >= 3)
            return "relay station is not 1 to 99";
    } else if (secureOrRelay == 2) {
        return "relay send without relay station";
    }
    const std::string &relayCount = e.text(RlyNum_Key);
    int64_t relays = LeadingNumber(relayCount);
    // The count may be at most 20, and must be above 0 for relay send.
    if (!IsAllDigits(relayCount) || relays > 20 || (relays == 0 && secureOrRelay == 2))
        return "relay destination count is not valid";
    // A destination list that is present must hold exactly the counted entries, each non-empty and
    // made only of digits, '#' and '*'. Count "2" with {"12", "3*"} passes; with {"12"} it fails.
    if (const Record::List *dests = e.list(RlyDestList_Key)) {
        if (static_cast<int64_t>(dests->size()) != relays)
            return "relay destination list does not match its count";
        for (const std::string &d : *dests)
            if (d.empty() || d.find_first_not_of("0123456789#*") != std::string::npos)
                return "relay destination is not valid";
    }
    if (!FaxPhonebookModel::checkStrIsValidate(e.text(FCode_Key), fCodeIniData, fCodeFltrData))
        return "F-code is not valid";
    if (!FaxPhonebookModel::checkStrIsValidate(e.text(FCodePassword_Key), passwordIniData,
                                               passwordFltrData))
        return "F-code password is not valid";
    return {};
}

std::string GroupFault(const Record &g) {
    // Unlike individual names, a group name may not be empty, because IsBlank treats the empty
    // text as blank.
    const std::string &name = g.text(GroupName_Key);
    if (IsBlank(name) ||
        !FaxPhonebookModel::checkStrIsValidate(name, groupNameEditIniData, groupNameEditFltrData))
        return "group name is empty or not valid";
    if (g.text(TimeStamp_Key).size() != 12)
        return "time stamp is not 12 characters";
    const std::string &count = g.text(EntryNum_Key);
    int64_t n = LeadingNumber(count);
    // An empty count fails, but "0" with no member list passes. A list, when present, must match
    // the count and hold only digits and '#'.
    if (count.empty() || n > kMaxPhonebookGroupMembers)
        return "member count is empty or above 50";
    if (const Record::List *members = g.list(EntryList_Key)) {
        if (static_cast<int64_t>(members->size()) != n)
            return "member list does not match its count";
        for (const std::string &m : *members)
            if (m.empty() || m.find_first_not_of("0123456789#") != std::string::npos)
                return "member Id is not valid";
    }
    return {};
}

bool IsGroupIdText(const std::string &id) {
    // True for "G12"; false for "G", "g1" or "G1a".
    return id.size() > 1 && id[0] == 'G' && IsAllDigits(id.substr(1));
}

} // namespace

// Walks the individuals and then the groups, and answers the first fault. The Fault holds whether
// it is an individual, its index, whether the exact Id text was repeated, and the reason. Exact
// repeats are tested first so they set duplicateIdText; Ids with different texts but the same
// LeadingNumber value are reported as plain faults.
std::optional<FaxPhonebookModel::Fault> FaxPhonebookModel::firstFault() const {
    std::unordered_set<int64_t> numbers(m_DFaxAddrs.size() * 2);
    // The views point into records that this const method never changes, so they stay valid for
    // the whole walk.
    std::unordered_set<std::string_view> texts(m_DFaxAddrs.size() * 2);
    for (size_t i = 0; i < m_DFaxAddrs.size(); ++i) {
        const Record &e = m_DFaxAddrs[i];
        const std::string &id = e.text(Id_Key);
        if (texts.count(id))
            return Fault{true, i, true, "Id " + id + " is used twice"};
        int64_t v = LeadingNumber(id);
        if (v == 0)
            return Fault{true, i, false, "Id is 0 or not a number"};
        if (numbers.count(v))
            return Fault{true, i, false, "Id " + id + " is used twice"};
        if (std::string why = IndividualFault(e); !why.empty())
            return Fault{true, i, false, why};
        numbers.insert(v);
        texts.insert(id);
    }
    numbers.clear();
    texts.clear();
    for (size_t i = 0; i < m_DFaxGroups.size(); ++i) {
        const Record &g = m_DFaxGroups[i];
        const std::string &id = g.text(Id_Key);
        if (texts.count(id))
            return Fault{false, i, true, "group Id " + id + " is used twice"};
        if (!IsGroupIdText(id))
            return Fault{false, i, false, "group Id is not G and a number"};
        // Group numbers are compared on the digits after the "G".
        int64_t v = LeadingNumber(id.substr(1));
        if (numbers.count(v))
            return Fault{false, i, false, "group Id " + id + " is used twice"};
        if (std::string why = GroupFault(g); !why.empty())
            return Fault{false, i, false, why};
        numbers.insert(v);
        texts.insert(id);
    }
    return std::nullopt;
}

std::string FaxPhonebookModel::describeFirstFault() const {
    auto fault = firstFault();
    if (!fault)
        return {};
    // The index is zero-based and the text one-based: a fault at group index 2 with Id "G5" reads
    // group 3 (Id "G5"): followed by the reason.
    const Record &r = fault->individual ? m_DFaxAddrs[fault->index] : m_DFaxGroups[fault->index];
    return std::string(fault->individual ? "individual" : "group") + " " +
           std::to_string(fault->index + 1) + " (Id \"" + r.text(Id_Key) + "\"): " + fault->reason;
}

// Any fault makes the answer false and changes only the model, never the file. A repeated Id text
// cuts the list at the repeat; every other fault empties the whole book.
bool FaxPhonebookModel::checkGAPIsValidate() {
    auto fault = firstFault();
    if (!fault)
        return true;
    if (fault->duplicateIdText) {
        // The repeated entry and all after it are dropped; for individuals the group walk then
        // fails at its first group, so only a book without groups keeps the entries before it.
        if (fault->individual) {
            for (size_t i = fault->index; i < m_DFaxAddrs.size(); ++i) {
                // The numbers of the dropped individuals leave m_idValues one by one, so the index
                // matches the shortened list.
                auto it = m_idValues.find(LeadingNumber(m_DFaxAddrs[i].text(Id_Key)));
                if (it != m_idValues.end())
                    m_idValues.erase(it);
            }
            m_DFaxAddrs.resize(fault->index);
            m_PhoneBookIDs.resize(fault->index);
            if (!m_DFaxGroups.empty())
                clearPhonebookData();
        } else {
            m_DFaxGroups.resize(fault->index);
        }
        return false;
    }
    clearPhonebookData();
    return false;
}

// ---- Address-book import ------------------------------------------------------------------------

void FaxPhonebookModel::addGADFaxRecordsFrom(const ABIFDATA *ds) {
    // Each read replaces earlier address-book lists with empty ones before filling them, which
    // also marks that an address book has been read. Individuals start from initFax, so fields the
    // address book lacks take its defaults.
    m_GADFaxAddrs.emplace();
    m_GADFaxGroups.emplace();
    ABIF_GAD r;
    for (int32_t i = 0, n = ABIFData_GetCount_GADFax(ds); i < n; ++i) {
        if (ABIFData_GetAt_GADFax(ds, i, &r) != kABIF_NoErr)
            continue;
        Record e = initFax();
        // Numeric Ids become text, the same form the member lists below use, so checkGADIsValidate
        // can match members against individual Ids.
        e.set(Id_Key, std::to_string(r.Id));
        // Texts are converted from the UniChar arrays, each bounded by its array's size.
        e.set(Name_Key, UTF8FromUniChar(r.Name, std::size(r.Name)));
        e.set(Address_Key, UTF8FromUniChar(r.Address, std::size(r.Address)));
        e.set(Company_Key, UTF8FromUniChar(r.Company, std::size(r.Company)));
        e.set(Memo_Key, UTF8FromUniChar(r.Memo, std::size(r.Memo)));
        e.set(CommMode_Key, std::to_string(r.CommMode));
        e.set(TimeStamp_Key,
              vl::FormatLocalDate(vl::Date{static_cast<double>(r.Time)}, "%Y%m%d%H%M"));
        e.set(Furigana_Key, UTF8FromUniChar(r.Furigana, std::size(r.Furigana)));
        m_GADFaxAddrs->push_back(std::move(e));
    }
    ABIF_GAD_GROUP g;
    for (int32_t i = 0, n = ABIFData_GetCount_GADFaxGroup(ds); i < n; ++i) {
        if (ABIFData_GetAt_GADFaxGroup(ds, i, &g) != kABIF_NoErr)
            continue;
        Record e = initFaxGroup();
        e.set(Id_Key, std::to_string(g.Id));
        e.set(GroupName_Key, UTF8FromUniChar(g.Name, std::size(g.Name)));
        e.set(TimeStamp_Key,
              vl::FormatLocalDate(vl::Date{static_cast<double>(g.Time)}, "%Y%m%d%H%M"));
        e.set(EntryNum_Key, std::to_string(g.MemberNum));
        // A group without members gets no EntryList_Key; checkGADIsValidate rejects such a group
        // through its count of 0.
        if (g.MemberNum > 0) {
            Record::List members;
            for (int k = 0; k < g.MemberNum; ++k)
                members.push_back(std::to_string(g.Member[k]));
            e.setList(EntryList_Key, std::move(members));
        }
        m_GADFaxGroups->push_back(std::move(e));
    }
}

// A failed read leaves the earlier address-book lists untouched.
bool FaxPhonebookModel::readGADFile(const std::string &path) {
    ABIFDataPtr ds = readMyFaxFileFromABIF(path, kFaxFileAddressBook);
    if (!ds)
        return false;
    addGADFaxRecordsFrom(ds.get());
    return true;
}

// Fails until readGADFile has succeeded. Individual Ids must be unique, names and fax numbers
// non-empty and within their limits, and CommMode_Key at most 2. Groups need a count from 1 to
// kMaxAddressBookGroupMembers, a unique group Id, a valid name, and a member list of exactly that
// size naming only individual Ids of this address book.
bool FaxPhonebookModel::checkGADIsValidate() const {
    if (!m_GADFaxAddrs || !m_GADFaxGroups)
        return false;
    std::unordered_set<std::string> ids;
    for (const Record &e : *m_GADFaxAddrs) {
        if (!ids.insert(e.text(Id_Key)).second)
            return false;
        const std::string &name = e.text(Name_Key);
        const std::string &fax = e.text(Address_Key);
        if (name.empty() || !checkStrIsValidate(name, nameIniData, nameFltrData))
            return false;
        if (fax.empty() || !checkStrIsValidate(fax, faxIniData, faxFltrData))
            return false;
        if (!checkStrIsValidate(e.text(Company_Key), companyIniData, companyFltrData))
            return false;
        if (!checkStrIsValidate(e.text(Memo_Key), memoIniData, memoFltrData))
            return false;
        if (LeadingNumber(e.text(CommMode_Key)) > 2)
            return false;
    }
    // Group Ids are kept apart from individual Ids, so a group may share a number with an
    // individual.
    std::unordered_set<std::string> groupIds;
    for (const Record &g : *m_GADFaxGroups) {
        int64_t n = LeadingNumber(g.text(EntryNum_Key));
        if (n == 0)
            return false;
        if (!groupIds.insert(g.text(Id_Key)).second)
            return false;
        const std::string &name = g.text(GroupName_Key);
        if (name.empty() || !checkStrIsValidate(name, groupNameEditIniData, groupNameEditFltrData))
            return false;
        if (n > kMaxAddressBookGroupMembers)
            return false;
        const Record::List *members = g.list(EntryList_Key);
        if (!members || static_cast<int64_t>(members->size()) != n)
            return false;
        for (const std::string &m : *members)
            if (!ids.count(m))
                return false;
    }
    return true;
}

namespace {

// Replaces %d, %i, %ld, %u and %@ in order by the arguments; without any, the arguments follow.
std::string FormatWith(const std::string &format, const std::vector<std::string> &args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        if (format[j] == 'l')
            ++j;
        if (j < format.size() && std::strchr("diu@", format[j]) && next < args.size()) {
            out += args[next++];
            i = j;
        } else {
            out += format[i];
        }
    }
    if (next == 0 && !args.empty()) {
        out += " (";
        for (size_t k = 0; k < args.size(); ++k)
            out += (k ? ", " : "") + args[k];
        out += ")";
    }
    return out;
}

std::string Localized(const vl::Bundle *bundle, const std::string &key) {
    return bundle ? bundle->localizedString(key, key) : key;
}

// Unlike the vl version, this takes no table or button list: it always shows one localised OK
// button from the default table and drops the answer.
void ShowCriticalAlert(const vl::Bundle *bundle, const std::string &titleKey,
                       const std::string &contentKey, const std::vector<std::string> &args = {}) {
    vl::Alert alert;
    alert.style = vl::AlertStyle::critical;
    alert.title = Localized(bundle, titleKey);
    alert.message = alert.title;
    alert.informativeText = FormatWith(Localized(bundle, contentKey), args);
    alert.buttons = {Localized(bundle, kOKButton)};
    vl::RunAlert(alert);
}

} // namespace

// Copies the loaded address book into the book in memory without saving, and answers whether any
// individual or group was added. Requires readGADFile to have succeeded. Each limit stops its loop
// with one alert; duplicates are skipped, with at most one duplicate alert per call.
bool FaxPhonebookModel::addGADToPhonebook(const vl::Bundle *bundle) {
    if (!m_GADFaxAddrs || !m_GADFaxGroups)
        return false;
    // The book's size before the import, used for the overflow count in the full-book alert.
    const int fileIndividuals = static_cast<int>(m_DFaxAddrs.size());
    bool added = false;
    bool duplicateShown = false;
    auto showDuplicate = [&] {
        if (duplicateShown)
            return;
        duplicateShown = true;
        ShowCriticalAlert(bundle, "Warning_Import_GAD_File_Duplicate_Record_Win_Title_ID",
                          "Warning_Import_GAD_File_Duplicate_Record_Win_Content_ID");
    };

    // Individuals, mapping their address-book Ids to new phone book Ids.
    std::unordered_map<std::string, std::string> newIds;
    std::unordered_set<std::string> existing;
    for (const Record &r : m_DFaxAddrs)
        existing.insert(DuplicateKey(r));
    // The address book's full size. When it already reaches kMaxPhonebookIndividuals, the first
    // pass alerts and no individual is imported.
    const int pending = static_cast<int>(m_GADFaxAddrs->size());
    for (const Record &e : *m_GADFaxAddrs) {
        if (pending >= kMaxPhonebookIndividuals) {
            ShowCriticalAlert(bundle, "Warning_Import_GAD_File_Exceeding_Win_Title_ID",
                              "Warning_Import_GAD_File_Fax_Exceeding_Win_Content_ID",
                              {std::to_string(kMaxPhonebookIndividuals)});
            break;
        }
        if (static_cast<int>(m_DFaxAddrs.size()) >= kMaxPhonebookIndividuals) {
            // The second number is how many would not fit: a book of 3 with 4 pending against a
            // limit of 5 gives 3 + 4 - 5 = 2.
            ShowCriticalAlert(
                bundle, "Warning_Add_Individual_Group_Win_Title_ID",
                "Warning_Add_Individual_Exceeding_Maximum_Num_Content_Title_ID",
                {std::to_string(kMaxPhonebookIndividuals),
                 std::to_string(pending + fileIndividuals - kMaxPhonebookIndividuals)});
            break;
        }
        // existing grows with each added key, so duplicates within the address book are caught as
        // well as those already in the book.
        if (!existing.insert(DuplicateKey(e)).second) {
            showDuplicate();
            continue;
        }
        // Maps the address book's Id text to the new phone book Id so group members can be
        // translated; skipped records get no mapping.
        newIds[e.text(Id_Key)] = addFaxRecordsToPBByType(e, kFaxRecordIndividual);
        added = true;
    }

    // Groups, with their members translated; members that were not added are dropped.
    std::unordered_set<std::string> groupNames, groupIds = GroupIds(m_DFaxGroups);
    for (const Record &g : m_DFaxGroups)
        groupNames.insert(g.text(GroupName_Key));
    // One hint serves every group added here, since groupIds grows with each new Id.
    int hint = 1;
    for (const Record &g : *m_GADFaxGroups) {
        // As with individuals, an address book whose group count reaches kMaxPhonebookGroups
        // imports no groups at all.
        if (m_GADFaxGroups->size() >= static_cast<size_t>(kMaxPhonebookGroups)) {
            ShowCriticalAlert(bundle, "Warning_Import_GAD_File_Exceeding_Win_Title_ID",
                              "Warning_Import_GAD_File_Group_Exceeding_Win_Content_ID",
                              {std::to_string(kMaxPhonebookGroups)});
            break;
        }
        if (m_DFaxGroups.size() >= static_cast<size_t>(kMaxPhonebookGroups)) {
            ShowCriticalAlert(bundle, "Warning_Add_Individual_Group_Win_Title_ID",
                              "Warning_Add_Group_Exceeding_Maximum_Num_Content_Title_ID",
                              {std::to_string(kMaxPhonebookGroups)});
            break;
        }
        // Names already in the book, or met earlier in this import, are skipped as duplicates.
        if (!groupNames.insert(g.text(GroupName_Key)).second) {
            showDuplicate();
            continue;
        }
        Record group = g;
        Record::List members;
        // Members whose individuals were not added, as duplicates or past a limit, have no mapping
        // and are dropped. The count follows the kept members, and a group left with none loses
        // its list key.
        if (const Record::List *old = g.list(EntryList_Key))
            for (const std::string &m : *old)
                if (auto it = newIds.find(m); it != newIds.end())
                    members.push_back(it->second);
        group.set(EntryNum_Key, std::to_string(members.size()));
        if (members.empty())
            group.erase(EntryList_Key);
        else
            group.setList(EntryList_Key, std::move(members));
        // Every imported group receives a new "G" Id; its other fields, such as the time stamp,
        // come from the address book.
        std::string id = NextGroupId(groupIds, hint);
        groupIds.insert(id);
        group.set(Id_Key, id);
        m_DFaxGroups.push_back(std::move(group));
        added = true;
    }
    return added;
}

// ---- CSV import ---------------------------------------------------------------------------------

int FaxPhonebookModel::GetCSVSecureRly(const std::string &secure, const std::string &relay) {
    // Secure send wins over relay: ("1", "2") gives 1, ("0", "2") gives 2, and anything else gives
    // 0.
    if (secure == "1")
        return 1; // GetCSVSecure
    if (relay == "2")
        return 2; // GetCSVRly
    return 0;
}

int FaxPhonebookModel::GetRlyNum(const std::string &relayText) {
    // Destinations are two characters each: "123456" gives 3, and "12345" gives 2, with the odd
    // character dropped as in GetRlyList.
    return static_cast<int>(relayText.size() / 2);
}

Record::List FaxPhonebookModel::GetRlyList(const std::string &relayText) {
    Record::List codes;
    // Splits the text into two-character codes: "123456" gives {"12", "34", "56"}.
    for (size_t i = 0; i + 1 < relayText.size(); i += 2)
        codes.push_back(relayText.substr(i, 2));
    return codes;
}

// Fills name, fax number, company and e-mail. A name or company that is not valid UTF-8 becomes
// empty, while fax number and e-mail are copied as they are. The format version is not used; other
// keys keep initFax's defaults.
void FaxPhonebookModel::FillinData(Record &e, const ABIF_VSABF &r, int /*dataFormatVersion*/) {
    auto utf8 = [](std::string_view text) {
        return IsValidUTF8(text) ? std::string(text) : std::string();
    };
    e.set(Name_Key, utf8(ABIFText(r.DisplayName)));
    e.set(Address_Key, std::string(ABIFText(r.FaxNumber)));
    e.set(Company_Key, utf8(ABIFText(r.Company)));
    e.set(Email_Key, std::string(ABIFText(r.EmailAddress)));
}

void FaxPhonebookModel::FillinData(Record &e, const ABIF_EWSCVS &r, int dataFormatVersion) {
    std::string_view name = ABIFText(r.MFCN);
    // Before format version 6 the name is converted with UTF8FromShiftJIS and is empty when the
    // conversion fails; from version 6 on it must already be valid UTF-8.
    if (dataFormatVersion < 6)
        e.set(Name_Key, UTF8FromShiftJIS(name).value_or(""));
    else
        e.set(Name_Key, IsValidUTF8(name) ? std::string(name) : "");
    std::string type(ABIFText(r.MFADDRT));
    e.set(AddressType_Key, type);
    // Type "4" takes every value from the IP-fax columns, and any other type from the fax columns.
    // Only the latter set LineType_Key, so IP entries keep the default "0".
    bool ip = type == "4";
    std::string secure, relay;
    if (!ip) {
        e.set(CommMode_Key, std::string(ABIFText(r.MFCMODE)));
        e.set(Address_Key, std::string(ABIFText(r.MFFAX)));
        e.set(LineType_Key, std::string(ABIFText(r.MFLINE)));
        secure = ABIFText(r.MFMBOX);
        relay = ABIFText(r.MFRLY);
    } else {
        e.set(CommMode_Key, std::string(ABIFText(r.MFIPFAXCMODE)));
        e.set(Address_Key, std::string(ABIFText(r.MFIPFAX)));
        secure = ABIFText(r.MFIPFAXMBOX);
        relay = ABIFText(r.MFIPFAXRLY);
    }
    int secureOrRelay = GetCSVSecureRly(secure, relay);
    e.set(SecureorRelay_Key, std::to_string(secureOrRelay));
    // Mailbox fields are read only for secure send and relay fields only for relay send, so the
    // unchosen setting's values stay at initFax's defaults.
    if (secureOrRelay == 1) {
        e.set(MailBoxId_Key, std::string(ip ? ABIFText(r.MFIPFAXMBOXID) : ABIFText(r.MFMBOXID)));
        e.set(MailBoxPassword_Key,
              std::string(ip ? ABIFText(r.MFIPFAXMBOXPS) : ABIFText(r.MFMBOXPS)));
    } else if (secureOrRelay == 2) {
        e.set(Rlyprn_Key, std::string(ip ? ABIFText(r.MFIPFAXRLYPRN) : ABIFText(r.MFRLYPRN)));
        e.set(RlyID_Key, std::string(ip ? ABIFText(r.MFIPFAXRLYID) : ABIFText(r.MFRLYID)));
        std::string list(ip ? ABIFText(r.MFIPFAXRLYNUM) : ABIFText(r.MFRLYNUM));
        // The count is derived from the destination text, so count and list always agree for relay
        // entries.
        e.set(RlyNum_Key, std::to_string(GetRlyNum(list)));
        e.setList(RlyDestList_Key, GetRlyList(list));
    }
    e.set(FCode_Key, std::string(ip ? ABIFText(r.MFIPFAXFCODE) : ABIFText(r.MFFCODE)));
    e.set(FCodePassword_Key, std::string(ip ? ABIFText(r.MFIPFAXPCODE) : ABIFText(r.MFPCODE)));
}

void FaxPhonebookModel::showErrorMessage(const std::string &key, const vl::Bundle *bundle) {
    ShowCriticalAlert(bundle, "Warning_Add_To_Phonebook_Win_Title_ID", key);
}

// Adds the CSV file's individuals to the book, saves, and keeps the result only if the saved book
// passes checkGAPIsValidate; otherwise the book file read before the import is restored.
bool FaxPhonebookModel::importRecorder(const std::string &path, const vl::Bundle *bundle,
                                       bool isSandbox) {
    // The book before the import, to restore it when the import leaves it invalid.
    auto bookPath = currentPath(isSandbox);
    // The snapshot comes from the file, not the model, so changes not yet saved are lost on
    // restore.
    ABIFDataPtr kept = bookPath ? readMyFaxFileFromABIF(*bookPath, kFaxFilePhoneBook) : nullptr;

    ABIFDataPtr ds(ABIFData_Create());
    int32_t dataFormat = 0, kind = 0;
    int32_t status =
        ds ? Abif_Import(nullptr, path.c_str(), kAbifImportMode_CSV, ds.get(), &dataFormat, &kind)
           : kABIF_NoDataSet;
    // Only the four known format errors get a message; any other failure returns false silently
    // and leaves the book untouched.
    if (status != kABIF_NoErr) {
        const char *key = status == kABIF_CSVBadHeader        ? "Warning_INVALID_DATAHEADER_CSV"
                          : status == kABIF_CSVBadDataFormat  ? "Warning_INVALID_DATAFORMAT_CSV"
                          : status == kABIF_CSVBadDataVersion ? "Warning_INVALID_DATAVERSION_CSV"
                          : status == kABIF_CSVBadRecord      ? "Warning_BAD_FORMAT_CSV"
                                                              : nullptr;
        if (key)
            showErrorMessage(key, bundle);
        return false;
    }

    bool messageShown = false;
    std::unordered_set<std::string> existing;
    for (const Record &r : m_DFaxAddrs)
        existing.insert(DuplicateKey(r));
    // Answers false only when the book is full, which ends the import. A duplicate of a book
    // record or of an earlier CSV row is skipped, and only the first alert of the import is shown.
    auto addOne = [&](Record entry) {
        if (!existing.count(DuplicateKey(entry))) {
            if (static_cast<int>(m_DFaxAddrs.size()) >= kMaxPhonebookIndividuals) {
                ShowCriticalAlert(bundle, "Warning_Add_Individual_Group_Win_Title_ID",
                                  "Warning_Add_Individual_Exceeding_Maximum_Num_Content_Title_ID",
                                  {std::to_string(kMaxPhonebookIndividuals),
                                   std::to_string(ABIFData_GetCount_MyFax(kept.get()) +
                                                  allRecordNumCSV - kMaxPhonebookIndividuals)});
                messageShown = true;
                return false;
            }
            existing.insert(DuplicateKey(entry));
            addFaxRecordsToPBByType(std::move(entry), kFaxRecordIndividual);
        } else if (!messageShown) {
            // The match found may be a row added earlier in this import, since those rows are
            // already in m_DFaxAddrs.
            const Record *dup = CheckDuplication(entry);
            ShowCriticalAlert(bundle, "Warning_Add_To_Phonebook_Win_Title_ID",
                              "Warning_Duplicated_PB_Content_ID_CSV",
                              {dup ? dup->text(Name_Key) : "", dup ? dup->text(Address_Key) : ""});
            messageShown = true;
        }
        return true;
    };
    // Any kind other than VSABF is read as the EWS format.
    if (kind == kAbifCSVKind_VSABF) {
        ABIF_VSABF r;
        for (int32_t i = 0, n = ABIFData_GetCount_VSABFCVS(ds.get()); i < n; ++i) {
            if (ABIFData_GetAt_VSABFCVS(ds.get(), i, &r) != kABIF_NoErr)
                continue;
            Record e = initFax();
            FillinData(e, r, dataFormat);
            if (!addOne(std::move(e)))
                break;
        }
    } else {
        ABIF_EWSCVS r;
        for (int32_t i = 0, n = ABIFData_GetCount_EWSCVS(ds.get()); i < n; ++i) {
            if (ABIFData_GetAt_EWSCVS(ds.get(), i, &r) != kABIF_NoErr)
                continue;
            Record e = initFax();
            FillinData(e, r, dataFormat);
            if (!addOne(std::move(e)))
                break;
        }
    }

    // Save (which reloads the book from what was written) and check; an import that leaves the
    // book invalid is undone.
    bool saved = bookPath && saveTo(isSandbox);
    if (saved && checkGAPIsValidate())
        return true;
    // The bad-format message appears only after a save, and only if no other alert came first.
    if (saved && !messageShown)
        showErrorMessage("Warning_BAD_FORMAT_CSV", bundle);
    // The restore rebuilds the model from the snapshot, or leaves it empty when there was none,
    // and writes it back only if the import's save reached the file.
    clearPhonebookData();
    if (kept)
        addMyFaxRecordsFrom(kept.get());
    if (saved)
        saveTo(isSandbox);
    return false;
}

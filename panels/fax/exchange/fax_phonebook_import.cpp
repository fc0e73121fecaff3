// Phone book model: address-book and CSV import.
#include "panels/fax/phonebook/fax_phonebook_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "panels/common/controls_text.h"
#include "panels/common/pde_alert.h"
#include "panels/common/pde_text.h"
#include "panels/fax/exchange/abif_csv.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_phonebook_internal.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/bundle.h"
#include "platform/dates.h"
#include "platform/folders.h"
#include "platform/notification_center.h"
#include "platform/plist.h"
#include "platform/text_encoding.h"
#include "platform/ui_driver.h"

using namespace vl::phonebook_detail;

namespace {

// Name, address and address type: what makes two individuals the same.
std::string DuplicateKey(const Record &entry) {
    std::string key = entry.text(Name_Key);
    key += '\0';
    key += entry.text(Address_Key);
    key += '\0';
    key += entry.text(AddressType_Key);
    return key;
}

// The message for a CSV file the reader refuses; nullptr when the reader has none for it.
const char *CSVRefusalKey(int32_t status) {
    switch (status) {
    case kABIF_CSVBadHeader:
        return "Warning_INVALID_DATAHEADER_CSV";
    case kABIF_CSVBadDataFormat:
        return "Warning_INVALID_DATAFORMAT_CSV";
    case kABIF_CSVBadDataVersion:
        return "Warning_INVALID_DATAVERSION_CSV";
    case kABIF_CSVBadRecord:
        return "Warning_BAD_FORMAT_CSV";
    default:
        return nullptr;
    }
}

// Reads a CSV file; a refused file is shown and answers null.
ABIFDataPtr ReadCSVFile(const std::string &path, const vl::Bundle *bundle, int32_t &dataFormat,
                        int32_t &kind) {
    ABIFDataPtr ds(ABIFData_Create());
    int32_t status =
        ds ? Abif_Import(nullptr, path.c_str(), kAbifImportMode_CSV, ds.get(), &dataFormat, &kind)
           : kABIF_NoDataSet;
    if (status == kABIF_NoErr)
        return ds;
    if (const char *key = CSVRefusalKey(status))
        FaxPhonebookModel::showErrorMessage(key, bundle);
    return nullptr;
}

// Adds the rows of a CSV file to the book one by one. A row that repeats an entry is skipped
// (the first one is shown); a full book ends the import, with a message.
class CSVRowAdder {
  public:
    CSVRowAdder(FaxPhonebookModel &model, const vl::Bundle *bundle)
        : m_model(model), m_bundle(bundle),
          m_countBefore(model.getFaxCountByType(kFaxRecordIndividual)) {
        for (const Record &r : *model.getAddrsByType(kFaxRecordIndividual))
            m_existing.insert(DuplicateKey(r));
    }

    // False when the book is full and the import stops.
    bool add(Record entry) {
        if (m_existing.count(DuplicateKey(entry))) {
            showDuplicate(entry);
            return true;
        }
        if (m_model.getFaxCountByType(kFaxRecordIndividual) >= kMaxPhonebookIndividuals) {
            ShowCriticalAlert(
                m_bundle, "Warning_Add_Individual_Group_Win_Title_ID",
                "Warning_Add_Individual_Exceeding_Maximum_Num_Content_Title_ID",
                {std::to_string(kMaxPhonebookIndividuals),
                 std::to_string(m_countBefore + allRecordNumCSV - kMaxPhonebookIndividuals)});
            m_messageShown = true;
            return false;
        }
        m_existing.insert(DuplicateKey(entry));
        m_model.addFaxRecordsToPBByType(std::move(entry), kFaxRecordIndividual);
        return true;
    }

    bool messageShown() const { return m_messageShown; }

  private:
    void showDuplicate(const Record &entry) {
        if (m_messageShown)
            return;
        const Record *dup = m_model.CheckDuplication(entry);
        ShowCriticalAlert(m_bundle, "Warning_Add_To_Phonebook_Win_Title_ID",
                          "Warning_Duplicated_PB_Content_ID_CSV",
                          {dup ? dup->text(Name_Key) : "", dup ? dup->text(Address_Key) : ""});
        m_messageShown = true;
    }

    FaxPhonebookModel &m_model;
    const vl::Bundle *m_bundle;
    int m_countBefore;
    std::unordered_set<std::string> m_existing;
    bool m_messageShown = false;
};

// Each row of one kind of CSV file, filled in as an individual, until the book is full.
template <typename Row>
void AddCSVRows(const ABIFDATA *ds, int32_t (*count)(const ABIFDATA *),
                int32_t (*at)(const ABIFDATA *, int32_t, Row *), int dataFormat,
                CSVRowAdder &adder) {
    Row r;
    for (int32_t i = 0, n = count(ds); i < n; ++i) {
        if (at(ds, i, &r) != kABIF_NoErr)
            continue;
        Record e = FaxPhonebookModel::initFax();
        FaxPhonebookModel::FillinData(e, r, dataFormat);
        if (!adder.add(std::move(e)))
            break;
    }
}

} // namespace

// ---- Address-book import ------------------------------------------------------------------------

void FaxPhonebookModel::addGADFaxRecordsFrom(const ABIFDATA *ds) {
    m_GADFaxAddrs.emplace();
    m_GADFaxGroups.emplace();
    ABIF_GAD r;
    for (int32_t i = 0, n = ABIFData_GetCount_GADFax(ds); i < n; ++i) {
        if (ABIFData_GetAt_GADFax(ds, i, &r) != kABIF_NoErr)
            continue;
        Record e = initFax();
        e.set(Id_Key, std::to_string(r.Id));
        e.set(Name_Key, vl::UTF8FromUniChar(r.Name, std::size(r.Name)));
        e.set(Address_Key, vl::UTF8FromUniChar(r.Address, std::size(r.Address)));
        e.set(Company_Key, vl::UTF8FromUniChar(r.Company, std::size(r.Company)));
        e.set(Memo_Key, vl::UTF8FromUniChar(r.Memo, std::size(r.Memo)));
        e.set(CommMode_Key, std::to_string(r.CommMode));
        e.set(TimeStamp_Key,
              vl::FormatLocalDate(vl::Date{static_cast<double>(r.Time)}, "%Y%m%d%H%M"));
        // The address-book file holds readings of up to 101 units; the book keeps 20 bytes,
        // cut here between characters so that the reading taken is the one saved.
        e.set(Furigana_Key,
              vl::FirstUTF8Characters(vl::UTF8FromUniChar(r.Furigana, std::size(r.Furigana)),
                                      SIZE_MAX, kMaxFuriganaBytes));
        m_GADFaxAddrs->push_back(std::move(e));
    }
    ABIF_GAD_GROUP g;
    for (int32_t i = 0, n = ABIFData_GetCount_GADFaxGroup(ds); i < n; ++i) {
        if (ABIFData_GetAt_GADFaxGroup(ds, i, &g) != kABIF_NoErr)
            continue;
        Record e = initFaxGroup();
        e.set(Id_Key, std::to_string(g.Id));
        e.set(GroupName_Key, vl::UTF8FromUniChar(g.Name, std::size(g.Name)));
        e.set(TimeStamp_Key,
              vl::FormatLocalDate(vl::Date{static_cast<double>(g.Time)}, "%Y%m%d%H%M"));
        e.set(EntryNum_Key, std::to_string(g.MemberNum));
        if (g.MemberNum > 0) {
            Record::List members;
            for (int k = 0; k < g.MemberNum; ++k)
                members.push_back(std::to_string(g.Member[k]));
            e.setList(EntryList_Key, std::move(members));
        }
        m_GADFaxGroups->push_back(std::move(e));
    }
}

bool FaxPhonebookModel::readGADFile(const std::string &path) {
    ABIFDataPtr ds = readMyFaxFileFromABIF(path, kFaxFileAddressBook);
    if (!ds)
        return false;
    addGADFaxRecordsFrom(ds.get());
    return true;
}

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
        if (vl::LeadingNumber(e.text(CommMode_Key)) > 2)
            return false;
    }
    std::unordered_set<std::string> groupIds;
    for (const Record &g : *m_GADFaxGroups) {
        int64_t n = vl::LeadingNumber(g.text(EntryNum_Key));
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

bool FaxPhonebookModel::addGADToPhonebook(const vl::Bundle *bundle) {
    if (!m_GADFaxAddrs || !m_GADFaxGroups)
        return false;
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
    const int pending = static_cast<int>(m_GADFaxAddrs->size());
    for (const Record &e : *m_GADFaxAddrs) {
        if (pending >= kMaxPhonebookIndividuals) {
            ShowCriticalAlert(bundle, "Warning_Import_GAD_File_Exceeding_Win_Title_ID",
                              "Warning_Import_GAD_File_Fax_Exceeding_Win_Content_ID",
                              {std::to_string(kMaxPhonebookIndividuals)});
            break;
        }
        if (static_cast<int>(m_DFaxAddrs.size()) >= kMaxPhonebookIndividuals) {
            ShowCriticalAlert(
                bundle, "Warning_Add_Individual_Group_Win_Title_ID",
                "Warning_Add_Individual_Exceeding_Maximum_Num_Content_Title_ID",
                {std::to_string(kMaxPhonebookIndividuals),
                 std::to_string(pending + fileIndividuals - kMaxPhonebookIndividuals)});
            break;
        }
        if (!existing.insert(DuplicateKey(e)).second) {
            showDuplicate();
            continue;
        }
        newIds[e.text(Id_Key)] = addFaxRecordsToPBByType(e, kFaxRecordIndividual);
        added = true;
    }

    // Groups, with their members translated; members that were not added are dropped.
    std::unordered_set<std::string> groupNames, groupIds = GroupIds(m_DFaxGroups);
    for (const Record &g : m_DFaxGroups)
        groupNames.insert(g.text(GroupName_Key));
    int hint = 1;
    for (const Record &g : *m_GADFaxGroups) {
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
        if (!groupNames.insert(g.text(GroupName_Key)).second) {
            showDuplicate();
            continue;
        }
        Record group = g;
        Record::List members;
        if (const Record::List *old = g.list(EntryList_Key))
            for (const std::string &m : *old)
                if (auto it = newIds.find(m); it != newIds.end())
                    members.push_back(it->second);
        group.set(EntryNum_Key, std::to_string(members.size()));
        if (members.empty())
            group.erase(EntryList_Key);
        else
            group.setList(EntryList_Key, std::move(members));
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
    if (secure == "1")
        return 1; // GetCSVSecure
    if (relay == "2")
        return 2; // GetCSVRly
    return 0;
}

int FaxPhonebookModel::GetRlyNum(const std::string &relayText) {
    return static_cast<int>(relayText.size() / 2);
}

Record::List FaxPhonebookModel::GetRlyList(const std::string &relayText) {
    Record::List codes;
    for (size_t i = 0; i + 1 < relayText.size(); i += 2)
        codes.push_back(relayText.substr(i, 2));
    return codes;
}

void FaxPhonebookModel::FillinData(Record &e, const ABIF_VSABF &r, int /*dataFormatVersion*/) {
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
    if (dataFormatVersion < 6)
        e.set(Name_Key, vl::UTF8FromShiftJIS(name).value_or(""));
    else
        e.set(Name_Key, vl::IsValidUTF8(name) ? std::string(name) : "");
    std::string type(vl::ABIFText(r.MFADDRT));
    e.set(AddressType_Key, type);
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
        e.set(RlyNum_Key, std::to_string(GetRlyNum(list)));
        e.setList(RlyDestList_Key, GetRlyList(list));
    }
    e.set(FCode_Key, std::string(ip ? vl::ABIFText(r.MFIPFAXFCODE) : vl::ABIFText(r.MFFCODE)));
    e.set(FCodePassword_Key,
          std::string(ip ? vl::ABIFText(r.MFIPFAXPCODE) : vl::ABIFText(r.MFPCODE)));
}

void FaxPhonebookModel::showErrorMessage(const std::string &key, const vl::Bundle *bundle) {
    ShowCriticalAlert(bundle, "Warning_Add_To_Phonebook_Win_Title_ID", key);
}

bool FaxPhonebookModel::importRecorder(const std::string &path, const vl::Bundle *bundle,
                                       bool isSandbox) {
    int32_t dataFormat = 0, kind = 0;
    ABIFDataPtr ds = ReadCSVFile(path, bundle, dataFormat, kind);
    if (!ds)
        return false;

    // The whole import is built and checked in memory and written once; a refused import
    // leaves the book as it was, in memory and on disk.
    const std::vector<Record> keptAddrs = m_DFaxAddrs, keptGroups = m_DFaxGroups;
    CSVRowAdder adder(*this, bundle);
    if (kind == kAbifCSVKind_VSABF)
        AddCSVRows(ds.get(), ABIFData_GetCount_VSABFCVS, ABIFData_GetAt_VSABFCVS, dataFormat,
                   adder);
    else
        AddCSVRows(ds.get(), ABIFData_GetCount_EWSCVS, ABIFData_GetAt_EWSCVS, dataFormat, adder);

    bool valid = describeFirstFault().empty();
    if (valid && saveTo(isSandbox))
        return true;
    if ((!valid || !m_saveRefusal.empty()) && !adder.messageShown())
        showErrorMessage("Warning_BAD_FORMAT_CSV", bundle);
    clearPhonebookData();
    for (const Record &e : keptAddrs)
        appendIndividual(e);
    m_DFaxGroups = keptGroups;
    return false;
}

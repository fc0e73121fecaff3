/*
 * Checks what the individual and group entry windows submit and commits accepted entries to a
 * FaxPhonebookModel. SaveIndividualEntry runs CheckIndividualFields, which may rewrite the number
 * and sets AddressType, then CheckCommSettings, then the duplicate and limit checks, before
 * changing the book's vectors in memory; SaveGroupEntry checks name, members, a unique name and
 * the group limit the same way. Both take a Snapshot of the two record vectors just before
 * changing them, and SaveOrRestore writes the book or, when the write fails, rebuilds the model
 * from that snapshot. A successful save then posts the change notification, which also reloads the
 * book from its file.
 */
#include "panels/fax/phonebook/fax_phonebook_entry_rules.h"

#include <algorithm>

#include "panels/common/controls_text.h"
#include "panels/common/pde_text.h"
#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_text.h"

namespace {

// Alert title for the book limits, shared by the individual and group limit refusals.
constexpr const char *kLimitTitle = "Warning_Add_Individual_Group_Win_Title_ID";
constexpr const char *kNotSavedKey = "Warning_Phonebook_Entry_Not_Saved_ID";
// clang-format off
constexpr const char *kIndividualsFullKey =
    "Warning_Add_Individual_Exceeding_Maximum_Num_Content_Title_ID";
// clang-format on

// The typed fields of the individual entry window, in the window's order.
struct FieldRule {
    const char *key;
    // A pointer, so the Address rule's limits can be replaced: CheckIndividualFields uses
    // sipFaxIniData instead for an IP fax address.
    const TextIniData *limits;
    const TextEditFilterData *filter;
    // Message key for a too-long text; its one argument is the field's maxLength.
    const char *tooLongKey;
};
// clang-format off
const FieldRule kIndividualFields[] = {
    // key          limits                 filter            too long
    {Name_Key,    &recipientNameIniData, &nameFltrData,    "Warning_Entry_Name_Too_Long_ID"},
    {Company_Key, &companyIniData,       &companyFltrData, "Warning_Entry_Company_Too_Long_ID"},
    {Address_Key, &faxIniData,           &faxFltrData,     "Warning_Entry_Number_Too_Long_ID"},
    {Tel_Key,     &telIniData,           &telFltrData,     "Warning_Entry_Tel_Too_Long_ID"},
    {Email_Key,   &mailIniData,          &mailFltrData,    "Warning_Entry_Email_Too_Long_ID"},
    {Memo_Key,    &memoIniData,          &memoFltrData,    "Warning_Entry_Memo_Too_Long_ID"},
};
// clang-format on

EntryRefusal Refusal(const char *title, const char *message, std::string field = {},
                     std::vector<std::string> args = {}) {
    // Arguments come in title, message, field, args order but are placed in EntryRefusal's order,
    // args before field; closesWindow starts false and detail empty.
    return {title, message, std::move(args), std::move(field), false, {}};
}

// A field checks itself as its text field does: empty passes; otherwise its
// width and its characters.
std::optional<EntryRefusal> CheckField(const std::string &text, const TextIniData &limits,
                                       const FieldRule &rule, const char *title) {
    // Empty always passes here, so a required field such as the number must be tested on its own
    // afterwards.
    if (text.empty())
        return std::nullopt;
    // Length comes from GetStringLength and is compared with the limits passed in, not
    // rule.limits.
    if (GetStringLength(text) > int(limits.maxLength))
        return Refusal(title, rule.tooLongKey, rule.key, {std::to_string(limits.maxLength)});
    // A character fault uses the filter's own message key.
    if (!validateInput(text, rule.filter))
        return Refusal(title, rule.filter->messageKey, rule.key);
    return std::nullopt;
}

struct Snapshot {
    // Both vectors are copied, so the snapshot keeps the book as it was while the live vectors
    // change.
    std::vector<Record> individuals, groups;
    explicit Snapshot(FaxPhonebookModel &book)
        : individuals(*book.getAddrsByType(kFaxRecordIndividual)),
          groups(*book.getAddrsByType(kFaxRecordGroup)) {}
};

} // namespace

std::optional<EntryRefusal> CheckIndividualFields(Record &entry, bool ipFax, bool editing) {
    const char *title = editing ? kEditIndividualTitleKey : kNewIndividualTitleKey;
    // typed is a copy, so replacing the field leaves it intact. Only a non-IP number with some
    // non-space text is turned into its dialled form, and that form is what the checks below see.
    if (const std::string typed = entry.text(Address_Key);
        !ipFax && !typed.empty() && !IsAllSpace(typed)) {
        entry.set(Address_Key, vl::DialledFaxNumber(typed));
        // Only grouping signs: no number at all.
        if (entry.text(Address_Key).empty())
            return Refusal(title, vl::kNotDiallableKey, Address_Key);
    }
    for (const FieldRule &rule : kIndividualFields) {
        // An IP fax address keeps faxFltrData for its characters but takes sipFaxIniData for its
        // length.
        const TextIniData &limits =
            rule.key == std::string(Address_Key) && ipFax ? sipFaxIniData : *rule.limits;
        if (auto refusal = CheckField(entry.text(rule.key), limits, rule, title))
            return refusal;
    }
    const std::string &number = entry.text(Address_Key);
    // Checked after the loop because CheckField lets an empty text pass.
    if (number.empty())
        return Refusal(title, "Warning_Add_Recipient_to_List_Win_Content_ID", Address_Key);
    // An all-space number gets the recipient alert title rather than the window's.
    if (IsAllSpace(number))
        return Refusal("Warning_Add_Recipient_to_List_Win_Title_ID",
                       "Warning_Add_All_Space_Recipient_to_List_Win_Content_ID", Address_Key);
    // Only fax numbers must be diallable; IP addresses skip this.
    if (!ipFax && !vl::IsDiallableFaxNumber(number))
        return Refusal(title, vl::kNotDiallableKey, Address_Key);
    // Set only when every check passed; these are the two types AddressFault accepts.
    entry.set(AddressType_Key, ipFax ? "4" : "0");
    return std::nullopt;
}

std::optional<EntryRefusal> CheckCommSettings(const Record &entry) {
    constexpr const char *title = "Warning_String_Title_ID";
    // True for non-empty digits of at most maxDigits characters whose value lies from range[0] to
    // range[1]; with maxDigits 3, "1000" fails on length.
    auto inRange = [](const std::string &text, const int range[2], size_t maxDigits) {
        return !text.empty() && text.size() <= maxDigits && vl::IsAllDigits(text) &&
               vl::LeadingNumber(text) >= range[0] && vl::LeadingNumber(text) <= range[1];
    };
    // Only settings 1 and 2 add checks; any other value goes straight to the F-code checks.
    const int64_t type = vl::LeadingNumber(entry.text(SecureorRelay_Key));
    if (type == 1) {
        if (!inRange(entry.text(MailBoxId_Key), mailboxIDInputScale, 3))
            return Refusal(title, "Warning_MAILBOX_ID_JP", MailBoxId_Key);
        const std::string &passcode = entry.text(MailBoxPassword_Key);
        // The passcode is optional; when given it must be four digits.
        if (!passcode.empty() && (passcode.size() != 4 || !vl::IsAllDigits(passcode)))
            return Refusal(title, "Warning_MAILBOX_Passcode_ID", MailBoxPassword_Key);
    }
    if (type == 2) {
        if (!inRange(entry.text(RlyID_Key), relayStationIDInputScale, 2))
            return Refusal(title, "Warning_RELAY_STATION_ID", RlyID_Key);
        const Record::List *destinations = entry.list(RlyDestList_Key);
        // A missing list and an empty one are refused alike; RlyNum is not read here.
        if (!destinations || destinations->empty())
            return Refusal(title, "Warning_DESTINATION_ID", RlyDestList_Key);
    }
    // The F-code and its password are checked whatever the setting.
    if (!FaxPhonebookModel::checkStrIsValidate(entry.text(FCode_Key), fCodeIniData, fCodeFltrData))
        return Refusal(title, "Warning_F_Code_Invalid_ID", FCode_Key);
    if (!FaxPhonebookModel::checkStrIsValidate(entry.text(FCodePassword_Key), passwordIniData,
                                               passwordFltrData))
        return Refusal(title, "Warning_F_Code_Password_Invalid_ID", FCodePassword_Key);
    return std::nullopt;
}

std::optional<EntryRefusal> SaveOrRestore(FaxPhonebookModel &book,
                                          const std::vector<Record> &beforeIndividuals,
                                          const std::vector<Record> &beforeGroups,
                                          const std::string &titleKey) {
    if (book.resaveFaxPhonebookData())
        return std::nullopt;
    // The refusal, carrying the book's saveRefusal text as detail, is built before the book is
    // cleared and refilled from the snapshot.
    EntryRefusal refusal{titleKey, kNotSavedKey, {}, {}, false, book.saveRefusal()};
    book.clearPhonebookData();
    // Records are re-added one by one through addAddrsFromPBByType, individuals before groups.
    for (const Record &r : beforeIndividuals)
        book.addAddrsFromPBByType(r, kFaxRecordIndividual);
    for (const Record &r : beforeGroups)
        book.addAddrsFromPBByType(r, kFaxRecordGroup);
    return refusal;
}

EntrySaveResult SaveIndividualEntry(FaxPhonebookModel &book, Record entry, bool ipFax,
                                    const Record *original) {
    // The entry arrives by value, so the checks may rewrite it without touching the caller's
    // record.
    const bool editing = original != nullptr;
    const char *title = editing ? kEditIndividualTitleKey : kNewIndividualTitleKey;
    if (auto refusal = CheckIndividualFields(entry, ipFax, editing))
        return {std::move(refusal)};
    if (auto refusal = CheckCommSettings(entry))
        return {std::move(refusal)};
    // Taken after the checks and before the book changes, for SaveOrRestore to fall back on.
    Snapshot before(book);
    std::string id;
    if (!editing) {
        if (book.checkDuplicate(entry, kFaxRecordIndividual))
            return {Refusal(title, "Warning_New_Individual_Entry_Duplicated_Individual_ID")};
        entry.set(RecodeType_Key, std::to_string(kPhonebook_Fax_Type));
        // Tested after the duplicate check; the refusal closes the window and carries the limit
        // and "1" as arguments.
        if (book.getFaxCountByType(kFaxRecordIndividual) >= kMaxPhonebookIndividuals) {
            EntryRefusal full = Refusal(kLimitTitle, kIndividualsFullKey, {},
                                        {std::to_string(kMaxPhonebookIndividuals), "1"});
            full.closesWindow = true;
            return {std::move(full)};
        }
        // The book assigns the new entry its Id.
        id = book.addFaxRecordsToPBByType(entry, kFaxRecordIndividual);
    } else {
        id = original->text(Id_Key);
        // The entry takes the original's Id before the comparison, so an edit that changed nothing
        // compares equal and is not written.
        entry.set(Id_Key, id);
        if (entry == *original)
            return {std::nullopt, id, false};
        // The duplicate check leaves out the entry's own Id.
        if (book.checkDuplicate(entry, kFaxRecordIndividual, id))
            return {Refusal(title, "Warning_New_Individual_Entry_Duplicated_Individual_ID")};
        std::vector<Record> &people = *book.getAddrsByType(kFaxRecordIndividual);
        auto it = std::find_if(people.begin(), people.end(),
                               [&](const Record &r) { return r.text(Id_Key) == id; });
        // The original's Id is no longer in the book: refused as not saved, with nothing changed.
        if (it == people.end())
            return {Refusal(title, kNotSavedKey, {}, {})};
        *it = entry;
    }
    if (auto refusal = SaveOrRestore(book, before.individuals, before.groups, title))
        return {std::move(refusal)};
    // Posting the change also reloads the book from its file through initialFaxPhoneBook.
    book.postFaxPhonebookChanged(DFaxPhonebookModelChangedNotification);
    return {std::nullopt, id, true};
}

std::optional<EntryRefusal> CheckGroupMemberCount(size_t current, size_t adding) {
    // With the 50 limit, 45 members plus 8 more gives 53 and the arguments "50" and "3", the
    // excess.
    size_t total = current + adding;
    if (total <= size_t(kMaxPhonebookGroupMembers))
        return std::nullopt;
    return Refusal("Warning_Add_Group_Member_to_List_Win_Title_ID",
                   "Warning_Add_Group_Member_Exceeding_Maximum_Num_Content_Title_ID", EntryList_Key,
                   {std::to_string(kMaxPhonebookGroupMembers),
                    std::to_string(total - size_t(kMaxPhonebookGroupMembers))});
}

EntrySaveResult SaveGroupEntry(FaxPhonebookModel &book, Record group, const Record *original) {
    const bool editing = original != nullptr;
    const char *title = editing ? kEditGroupTitleKey : kNewGroupTitleKey;
    // 1. The name checks itself; a blank name is no name (the book refuses it).
    const std::string &name = group.text(GroupName_Key);
    // An empty or all-space name is refused before its length and characters are checked.
    if (name.empty() || IsAllSpace(name))
        return {Refusal(title, "Warning_New_Group_Entry_Window_NULL_Group_Name_ID", GroupName_Key)};
    if (GetStringLength(name) > int(groupNameEditIniData.maxLength))
        return {Refusal(title, "Warning_Entry_Group_Name_Too_Long_ID", GroupName_Key,
                        {std::to_string(groupNameEditIniData.maxLength)})};
    if (!validateInput(name, &groupNameEditFltrData))
        return {Refusal(title, groupNameEditFltrData.messageKey, GroupName_Key)};
    // 2. Members.
    const Record::List *members = group.list(EntryList_Key);
    if (!members || members->empty())
        return {Refusal(title, "Warning_New_Group_Entry_Window_One_Member_At_Least_Group_Name_ID",
                        EntryList_Key)};
    // The whole list counts as added, so an edited group is measured by its full member list too.
    if (auto refusal = CheckGroupMemberCount(0, members->size()))
        return {std::move(refusal)};
    // EntryNum is taken from the list, so it always matches the count GroupFault compares.
    group.set(EntryNum_Key, std::to_string(members->size()));
    // 3. Another group of that name (an edited group is not its own duplicate).
    std::string ownId = editing ? original->text(Id_Key) : std::string();
    const std::vector<Record> &groups = *book.getAddrsByType(kFaxRecordGroup);
    // Names are compared as exact text; when editing, the group with the window's own Id is
    // skipped.
    if (std::any_of(groups.begin(), groups.end(), [&](const Record &g) {
            return g.text(GroupName_Key) == name && (!editing || g.text(Id_Key) != ownId);
        }))
        return {
            Refusal(title, "Warning_New_Group_Entry_Window_Double_Group_Name_ID", GroupName_Key)};
    Snapshot before(book);
    std::string id;
    if (!editing) {
        // 4. A new group.
        if (book.getFaxCountByType(kFaxRecordGroup) >= kMaxPhonebookGroups) {
            EntryRefusal full =
                Refusal(kLimitTitle, "Warning_Add_Group_Exceeding_Maximum_Num_Content_Title_ID", {},
                        {std::to_string(kMaxPhonebookGroups)});
            full.closesWindow = true;
            return {std::move(full)};
        }
        id = book.addFaxRecordsToPBByType(group, kFaxRecordGroup);
    } else {
        // 5. An edited group, when changed.
        id = ownId;
        group.set(Id_Key, id);
        // Compared after the Id is restored, as for individuals: an unchanged group returns with
        // written false.
        if (group == *original)
            return {std::nullopt, id, false};
        std::vector<Record> &all = *book.getAddrsByType(kFaxRecordGroup);
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const Record &g) { return g.text(Id_Key) == id; });
        // The edited group's Id is missing from the book, so nothing is changed.
        if (it == all.end())
            return {Refusal(title, kNotSavedKey)};
        *it = group;
    }
    if (auto refusal = SaveOrRestore(book, before.individuals, before.groups, title))
        return {std::move(refusal)};
    book.postFaxPhonebookChanged(DFaxPhonebookModelChangedNotification);
    return {std::nullopt, id, true};
}

std::string RefusalText(const vl::Bundle *bundle, const EntryRefusal &refusal,
                        const std::string &table) {
    // The message key is localised through LocalizedOrKey with the given table, then filled with
    // the refusal's arguments.
    return vl::FormatWith(vl::LocalizedOrKey(bundle, refusal.messageKey, table), refusal.args);
}

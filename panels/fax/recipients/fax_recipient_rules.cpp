// Recipient rules. Sections: refusals; what the queue offers; typed
// recipients; phone book entries; the list; requests.
#include "panels/fax/recipients/fax_recipient_rules.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "panels/common/pde_text.h"
#include "panels/fax/directory/directory_search.h"
#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/phonebook/fax_text.h"
#include "panels/fax/recipients/fax_recipient_request.h"
#include "platform/folders.h"
#include "platform/localization.h"
#include "platform/plist.h"

// Only '*' and the digits 0 to 9 pass, as bytes and as characters. Other input gets the range
// warning.
const TextEditFilterData speedDialFltrData = {
    .byteFilter = {2, {{'*', '*'}, {'0', '9'}}},
    .characterFilter = {2, {{'*', '*'}, {'0', '9'}}},
    .messageKey = "Warning_Add_Recipient_to_List_Win_Content_ID",
};
// A typed speed dial is 1 to 4 characters long.
const TextIniData speedDialIniData = {.minLength = 1, .maxLength = 4};

namespace {

constexpr const char *kAddTitle = "Warning_Add_Recipient_to_List_Win_Title_ID";
constexpr const char *kRangeKey = "Warning_Add_Recipient_to_List_Win_Content_ID";
constexpr const char *kTooManyKey = "Warning_Add_Recipient_Exceeding_Maximum_Num_Content_Title_ID";
constexpr const char *kOneOnlyKey =
    "Waring_Restriction_Of_Faxing_Muti_Address_Transmission_OneRecipient_ID";

using Kind = RecipientRefusal::Kind;

// Every refusal built here carries the Add to List title. Its kind is left at the type's default.
RecipientRefusal Refusal(const char *message, std::vector<std::string> args = {},
                         std::string field = {}) {
    return {.titleKey = kAddTitle,
            .messageKey = message,
            .args = std::move(args),
            .field = std::move(field)};
}

// The detail is already-worded text with no message key, so the refusal text functions return it
// as it is.
RecipientRefusal Unoffered(std::string detail) {
    return {.kind = Kind::notOffered, .detail = std::move(detail)};
}

bool IsSpeedDial(int category) {
    return category == kFaxCategorySpeedDial;
}

} // namespace

int MaxRecipients(const RecipientContext &context) {
    // Module 1 allows the smaller PPC list. Any other module allows the larger one.
    return context.faxModule == 1 ? MAX_RECIPIENT_NUMBER_FAX_PPC : MAX_RECIPIENT_NUMBER_FAX_MINI;
}

// ---- Refusals -----------------------------------------------------------------------------

std::string RecipientRefusalText(const vl::Bundle *bundle, const RecipientRefusal &refusal,
                                 const std::string &table) {
    // A refusal with no message key was worded when it was made.
    if (refusal.messageKey.empty())
        return refusal.detail;
    std::vector<std::string> args = refusal.args;
    if (refusal.argsAreKeys)
        for (std::string &arg : args)
            arg = arg.empty() ? arg : vl::LocalizedOrKey(bundle, arg, table);
    return vl::FormatWith(vl::LocalizedOrKey(bundle, refusal.messageKey, table), args);
}

std::string RecipientRefusalLine(const vl::Bundle *bundle, const RecipientRefusal &refusal,
                                 const std::string &table) {
    // A field refusal gets its own line that quotes the value, instead of the message key it also
    // carries.
    if (refusal.kind == Kind::fieldRefuses)
        return vl::Tr("the recipient window does not accept \"%1\" (a character it refuses, or "
                      "too long)",
                      {refusal.value});
    if (refusal.messageKey.empty())
        return refusal.detail;
    return vl::LocalizedOrKey(bundle, refusal.titleKey, table) + ": " +
           RecipientRefusalText(bundle, refusal, table);
}

int vl::RecipientCategory(const Record &r) {
    // A speed dial is known by its record type, whatever its address type says.
    if (vl::LeadingNumber(r.text(RecodeType_Key)) == kSpeedDial_Fax_Type)
        return kFaxCategorySpeedDial;
    // Address type 4 means IP fax, and any other value means fax. For example, "4" gives IP fax
    // and "0" or "" give fax.
    return vl::LeadingNumber(r.text(AddressType_Key)) == 4 ? kFaxCategoryIPFax : kFaxCategoryFax;
}

// ---- What the queue offers ----------------------------------------------------------------

RecipientChoices ChoicesFor(const RecipientContext &context) {
    RecipientChoices c;
    // Module 3 offers IP fax only, module 4 offers fax and IP fax, and every other module offers
    // fax only.
    c.category[kFaxCategoryFax] = context.faxModule != 3;
    c.category[kFaxCategoryIPFax] = context.faxModule == 3 || context.faxModule == 4;
    c.category[kFaxCategorySpeedDial] = context.restrictAddress != kRestrictFaxAndPhonebook;
    // The speed-dial restriction allows only speed dials and turns off phone book entries.
    if (context.restrictAddress == kRestrictSpeedDial) {
        c.onlyCategory = kFaxCategorySpeedDial;
        c.phonebook = false;
    }
    c.typing = context.restrictAddress != kRestrictPhonebook;
    return c;
}

std::optional<RecipientRefusal> CheckCategoryOffered(const RecipientContext &context,
                                                     int category) {
    RecipientChoices choices = ChoicesFor(context);
    // Checked before the category, so a phone-book-only queue gives every category the same
    // refusal.
    if (!choices.typing)
        return Unoffered(vl::Tr("this queue takes recipients from the phone book only"));
    // A category outside 0 to 2 falls through to the fax number wording. The range test comes
    // first, so the array is never indexed out of bounds.
    if (category < 0 || category > 2 || !choices.category[category] ||
        (choices.onlyCategory && *choices.onlyCategory != category)) {
        return Unoffered(category == kFaxCategorySpeedDial
                             ? vl::Tr("this queue does not accept speed-dial recipients")
                         : category == kFaxCategoryIPFax
                             ? vl::Tr("this queue does not accept IP fax recipients")
                             : vl::Tr("this queue does not accept fax number recipients"));
    }
    return std::nullopt;
}

std::optional<RecipientRefusal> CheckPhonebookOffered(const RecipientContext &context) {
    if (!ChoicesFor(context).phonebook)
        return Unoffered(vl::Tr("this queue does not take phone book entries"));
    return std::nullopt;
}

// ---- Typed recipients ---------------------------------------------------------------------

std::optional<RecipientRefusal> CheckFieldsTake(int category, const std::string &name,
                                                const std::string &number) {
    // A text is taken when the field's filter passes it and its GetStringLength width is within
    // max.
    auto takes = [](const std::string &text, const TextEditFilterData &filter, uint32_t max) {
        return validateInput(text, &filter) && uint32_t(GetStringLength(text)) <= max;
    };
    auto refused = [](const std::string &text, const char *field, const char *message) {
        RecipientRefusal r = Refusal(message, {}, field);
        r.kind = Kind::fieldRefuses;
        r.value = text;
        return r;
    };
    if (IsSpeedDial(category)) {
        // A speed dial checks only the number; the name is not looked at.
        if (!takes(number, speedDialFltrData, speedDialIniData.maxLength))
            return refused(number, Address_Key, speedDialFltrData.messageKey);
        return std::nullopt;
    }
    if (!takes(name, nameFltrData, recipientNameIniData.maxLength))
        return refused(name, Name_Key, nameFltrData.messageKey);
    // IP fax numbers use the SIP length limits, and fax numbers use the fax limits.
    const TextIniData &limits = category == kFaxCategoryIPFax ? sipFaxIniData : faxIniData;
    // The number is tested in its typed form, as the field would hold it, but the refusal quotes
    // the text as given.
    if (!takes(TypedNumber(category, number), faxFltrData, limits.maxLength))
        return refused(number, Address_Key, faxFltrData.messageKey);
    return std::nullopt;
}

std::string UpperCaseNumber(std::string number) {
    for (char &c : number)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return number;
}

std::string TypedNumber(int category, const std::string &number) {
    if (IsSpeedDial(category))
        return number;
    // IP fax numbers are only upper-cased. Fax numbers go through DialledFaxNumber, and speed
    // dials stay as given.
    return category == kFaxCategoryIPFax ? UpperCaseNumber(number) : vl::DialledFaxNumber(number);
}

std::optional<RecipientRefusal> CheckRecipientName(const std::string &name) {
    int width = GetStringLength(name);
    // A name that is too short and a name that is too long both get the too-long message, with the
    // maximum as its argument.
    if (width < int(recipientNameIniData.minLength) || width > int(recipientNameIniData.maxLength))
        return Refusal("Warning_Entry_Name_Too_Long_ID",
                       {std::to_string(recipientNameIniData.maxLength)}, Name_Key);
    if (!validateInput(name, &nameFltrData))
        return Refusal("Warning_Invalid_Input_Name_ID", {}, Name_Key);
    return std::nullopt;
}

namespace {

std::optional<RecipientRefusal> CheckFaxNumber(const std::string &typed, bool ipFax) {
    const TextIniData &limits = ipFax ? sipFaxIniData : faxIniData;
    // An all-space number is refused before conversion. An empty number passes here and is caught
    // by the length check.
    if (!typed.empty() && IsAllSpace(typed))
        return Refusal("Warning_Add_All_Space_Recipient_to_List_Win_Content_ID", {}, Address_Key);
    const std::string number = TypedNumber(ipFax ? kFaxCategoryIPFax : kFaxCategoryFax, typed);
    // Conversion that leaves nothing of a non-empty number means the number cannot be dialled.
    if (number.empty() && !typed.empty())
        return Refusal(vl::kNotDiallableKey, {}, Address_Key);
    int width = GetStringLength(number);
    if (width < int(limits.minLength) || width > int(limits.maxLength))
        return Refusal(kRangeKey, {}, Address_Key);
    if (!validateInput(number, &faxFltrData))
        return Refusal("Warning_Invalid_Input_Number_ID", {}, Address_Key);
    // Only fax numbers are checked for being diallable, not IP fax addresses.
    if (!ipFax && !vl::IsDiallableFaxNumber(number))
        return Refusal(vl::kNotDiallableKey, {}, Address_Key);
    return std::nullopt;
}

std::optional<RecipientRefusal> CheckSpeedDial(const RecipientContext &context,
                                               const std::string &number) {
    SpeedDialStyle style = SpeedDialStyleFor(context);
    size_t maxLength = style.fourDigit ? 4 : 3;
    // The four-digit style takes up to 4 characters and the other style 3. For example, "1234" is
    // refused by length under the three-digit style.
    if (number.empty() || number.size() > maxLength)
        return Refusal(kRangeKey, {}, Address_Key);
    const char *form = style.fourDigit
                           ? "^[0-9]{0,3}[*]{1}$|^[0-9]{0,2}[*]{2}$|^[0-9]{1,4}$"
                           : "^[0-9]{0,2}[*]{1}$|^[0-9]{0,1}[*]{2}$|^[0-9]{1,3}$|^[*]{3}$";
    // The form allows digits alone, or up to a few digits before one or two stars. The three-digit
    // style also allows "***".
    if (regexp(form, number.c_str()) != 0)
        return Refusal(style.fourDigit ? "Warning_Add_Recipient_to_List_Win_Mini_Content_ID"
                                       : "Warning_Add_Recipient_to_List_Win_PPC_Content_ID",
                       {}, Address_Key);
    std::string digits = number;
    // Stars count as zeros for the value: "12*" reads as 120.
    std::replace(digits.begin(), digits.end(), '*', '0');
    int64_t value = vl::LeadingNumber(digits);
    const char *zeros = style.fourDigit ? "^[0]{0,3}[*]{1,2}$" : "^[0]{0,2}[*]{1,2}$|^[*]{3}$";
    // A number made only of zeros and stars, such as "0*" reading as 0 or "***" reading as 0, is
    // raised by one so it lands in range as 1.
    if (regexp(zeros, number.c_str()) == 0)
        ++value;
    // The allowed range is 1 to the style's maximum, which is passed as both message arguments.
    if (value < 1 || value > style.maximum)
        return Refusal("Warning_Add_Recipient_to_List_Win_Range_Content_ID",
                       {std::to_string(style.maximum), std::to_string(style.maximum)}, Address_Key);
    return std::nullopt;
}

} // namespace

std::optional<RecipientRefusal> CheckRecipientNumber(const RecipientContext &context, int category,
                                                     const std::string &number) {
    if (IsSpeedDial(category))
        return CheckSpeedDial(context, number);
    return CheckFaxNumber(number, category == kFaxCategoryIPFax);
}

SpeedDialStyle SpeedDialStyleFor(const RecipientContext &context) {
    // The four-digit style, up to 2000, applies only when a module is stored and it is not module
    // 1.
    if (context.faxModuleStored && context.faxModule != 1)
        return {true, 2000};
    // Otherwise three digits are used, up to 999 with the expansion and 500 without.
    return {false, context.phonebookExpansion ? 999 : 500};
}

std::string SpeedDialAddress(const RecipientContext &context, const std::string &number) {
    size_t width = context.faxModule == 1 ? 3 : 4;
    // Left-padded with zeros to 3 digits for module 1 and 4 for the others: "12" becomes "0012". A
    // longer number is kept as it is.
    return number.size() >= width ? number : std::string(width - number.size(), '0') + number;
}

Record NewRecipient(const RecipientContext &context, int category, const std::string &name,
                    const std::string &number) {
    Record r;
    if (IsSpeedDial(category)) {
        // A speed dial gets no address type, matching how RecipientCategory and the duplicate rule
        // read it.
        r.set(RecodeType_Key, std::to_string(kSpeedDial_Fax_Type));
        r.set(Address_Key, SpeedDialAddress(context, number));
    } else {
        r.set(RecodeType_Key, std::to_string(kNormal_Fax_Type));
        // The address type is written as "4" or "0", the values RecipientCategory reads back.
        r.set(AddressType_Key, category == kFaxCategoryIPFax ? "4" : "0");
        r.set(Address_Key, number);
    }
    r.set(Name_Key, name);
    return r;
}

int AddressCount(const Record &record, bool expansionKit) {
    if (vl::RecipientCategory(record) != kFaxCategorySpeedDial)
        return 1;
    // A speed dial that matches no pattern still counts as one destination.
    return std::max(
        1, FaxPBRecipientModel::realRecipientCount(expansionKit, record.text(Address_Key)));
}

std::optional<RecipientRefusal> CheckRecipientLimits(const RecipientContext &context,
                                                     const FaxPBRecipientModel &list,
                                                     const Record &record, int replacing) {
    // Destinations are counted with the phone book expansion standing for the expansion kit.
    int adding = AddressCount(record, context.phonebookExpansion);
    int listed = 0;
    for (size_t i = 0; i < list.recipientCount(); ++i)
        if (int(i) != replacing)
            listed += AddressCount(*list.getRecipientAtIndex(i), context.phonebookExpansion);
    if (context.oneRecipient) {
        // With one recipient only, a speed dial standing for two or more destinations is refused
        // first. After that, anything already listed is refused.
        if (adding >= 2)
            return Refusal("Waring_Restriction_Of_Faxing_Muti_Address_Transmission_SpeedDial_ID");
        if (listed > 0)
            return Refusal(kOneOnlyKey);
    }
    // The arguments are the cap and how far it is passed: listed + adding - cap.
    if (listed + adding > kMaxRecipientAddresses)
        return Refusal(kTooManyKey, {std::to_string(kMaxRecipientAddresses),
                                     std::to_string(listed + adding - kMaxRecipientAddresses)});
    // A replacement does not add a record, so its own slot is not counted. With the list's maximum
    // left at 0, every add is refused, so the maximum must be set first.
    int count = int(list.recipientCount()) - (replacing >= 0 ? 1 : 0);
    int maximum = list.getMaxRecipientNum();
    if (count >= maximum)
        return Refusal(kTooManyKey, {std::to_string(maximum), std::to_string(count + 1 - maximum)});
    return std::nullopt;
}

TypedRecipientCheck CheckTypedRecipient(const RecipientContext &context,
                                        const FaxPBRecipientModel &list, int category,
                                        const std::string &name, const std::string &number) {
    // Checks run in the order name, number, then limits, and the first refusal wins.
    if (auto refusal = CheckRecipientName(name))
        return {std::move(refusal), {}};
    if (auto refusal = CheckRecipientNumber(context, category, number))
        return {std::move(refusal), {}};
    // The record is built from the typed form of the number. It is returned even when the limits
    // refuse it.
    Record record = NewRecipient(context, category, name, TypedNumber(category, number));
    return {CheckRecipientLimits(context, list, record, -1), record};
}

std::optional<RecipientRefusal> CheckNumberAgain(const std::string &number,
                                                 const std::string &again, int category) {
    // Both numbers are typed the same way before comparing, so "ab" and "AB" match for an IP fax.
    if (TypedNumber(category, again) == TypedNumber(category, number))
        return std::nullopt;
    return RecipientRefusal{.titleKey = "Title of Reentering Fax Address",
                            .messageKey = "Waring_Reenter_ID",
                            .field = Address_Key,
                            .value = again};
}

std::optional<RecipientRefusal> CheckDuplicate(const FaxPBRecipientModel &list,
                                               const Record &record, int skip) {
    if (list.findDuplicate(record, skip) < 0)
        return std::nullopt;
    RecipientRefusal r = Refusal("Warning_Duplicated_Recipient_to_List_Win_Content_ID",
                                 {record.text(Name_Key), record.text(Address_Key)});
    // A duplicate is put as a question, and the caller's answer decides whether it is added
    // anyway.
    r.kind = Kind::question;
    return r;
}

bool AddRecipient(FaxPBRecipientModel &list, const Record &record, const RefusalAnswer &answer) {
    // A true answer adds the duplicate anyway. A false answer leaves the list as it was.
    if (auto duplicate = CheckDuplicate(list, record); duplicate && !answer(*duplicate))
        return false;
    list.addRecipient(record);
    return true;
}

bool ReplaceRecipient(FaxPBRecipientModel &list, const Record &record, int index,
                      const RefusalAnswer &answer) {
    if (index < 0 || size_t(index) >= list.recipientCount())
        return false;
    // A declined duplicate still returns true with the list unchanged, so false means only an
    // index out of range.
    if (auto duplicate = CheckDuplicate(list, record, index); duplicate && !answer(*duplicate))
        return true;
    return list.replaceRecipientWithIndex(record, index);
}

// ---- Phone book entries -------------------------------------------------------------------

std::optional<BookEntry> FindBookEntry(FaxPhonebookModel &book, const std::string &idOrName) {
    // Individuals are searched before groups. An entry matches by Id, or by its name (the group
    // name for groups), and the first match wins. The pointer refers into the book's own records.
    for (bool group : {false, true})
        for (const Record &e : *book.getAddrsByType(group ? kFaxRecordGroup : kFaxRecordIndividual))
            if (e.text(Id_Key) == idOrName || e.text(group ? GroupName_Key : Name_Key) == idOrName)
                return BookEntry{&e, group};
    return std::nullopt;
}

namespace {

int MemberCount(const Record &group) {
    // Read from the group's stated count, clamped to between 1 and the group maximum. It is used
    // only for the numbers in limit messages.
    return int(std::clamp<int64_t>(vl::LeadingNumber(group.text(EntryNum_Key)), 1,
                                   kMaxPhonebookGroupMembers));
}

// One Add of the selection: where the picks started, for the numbers of the
// limit messages.
class Picking {
  public:
    Picking(const RecipientContext &context, FaxPBRecipientModel &picks, FaxPhonebookModel &book,
            const RefusalAnswer &answer)
        : context_(context), picks_(picks), book_(book), answer_(answer) {}

    void run(const std::vector<BookEntry> &entries) {
        // start_.picks is the size of the whole selection, with each group counting as its stated
        // members.
        for (const BookEntry &e : entries)
            if (e.entry)
                start_.picks += e.group ? MemberCount(*e.entry) : 1;
        start_.listed = int(picks_.recipientCount());
        start_.real = RealCount();
        // With one recipient only, the selection must be a single entry and the list must be
        // empty.
        if (context_.oneRecipient && (picks_.recipientCount() > 0 || entries.size() != 1)) {
            answer_(Refusal(kOneOnlyKey));
            return;
        }
        for (const BookEntry &e : entries) {
            if (!e.entry)
                continue;
            if (!e.group) {
                if (!addIndividual(*e.entry))
                    return;
                continue;
            }
            // A group is refused outright under the one-recipient rule.
            if (context_.oneRecipient) {
                answer_(Refusal("Waring_Restriction_Of_Faxing_Muti_Address_Transmission_Group_ID"));
                return;
            }
            // The member list may be shorter than its count says: walk the smaller.
            const Record::List *members = e.entry->list(EntryList_Key);
            size_t count =
                size_t(std::max<int64_t>(0, vl::LeadingNumber(e.entry->text(EntryNum_Key))));
            for (size_t i = 0; members && i < members->size() && i < count; ++i)
                if (const Record *member = individual((*members)[i]);
                    member && !addIndividual(*member))
                    return;
        }
    }

  private:
    int RealCount() const {
        // Counts the destinations of the picks as they stand now, including those added earlier in
        // this run.
        int count = 0;
        for (const Record &r : picks_.getRecipientArray())
            count += AddressCount(r, context_.phonebookExpansion);
        return count;
    }

    // NO when picking must stop (a refused pick that is only skipped answers YES).
    bool addIndividual(const Record &entry) {
        // A relay entry (value 2) is refused under the one-recipient rule, and picking stops.
        if (context_.oneRecipient && vl::LeadingNumber(entry.text(SecureorRelay_Key)) == 2) {
            answer_(
                Refusal("Waring_Restriction_Of_Faxing_Muti_Address_Transmission_RelaytSend_ID"));
            return false;
        }
        // The numbers tell how many of all the picks do not fit the list as it was.
        if (RealCount() + 1 > kMaxRecipientAddresses) {
            answer_(Refusal(kTooManyKey,
                            {std::to_string(kMaxRecipientAddresses),
                             std::to_string(start_.picks + start_.real - kMaxRecipientAddresses)}));
            return false;
        }
        int maximum = picks_.getMaxRecipientNum();
        if (int(picks_.recipientCount()) >= maximum) {
            answer_(Refusal(kTooManyKey, {std::to_string(maximum),
                                          std::to_string(start_.picks + start_.listed - maximum)}));
            return false;
        }
        int module = context_.faxModule;
        bool ipFax = vl::LeadingNumber(entry.text(AddressType_Key)) == 4;
        // An entry of a kind this module cannot send to is refused. Returning true lets the
        // remaining picks go on.
        if (ipFax && module != 3 && module != 4) {
            answer_(Refusal("Warning_Add_Recipient_SIP_Kit_Unsupport_Content_Title_ID"));
            return true;
        }
        if (!ipFax && module == 3) {
            answer_(Refusal("Warning_Add_Recipient_FAX_Kit_Unsupport_Content_Title_ID"));
            return true;
        }
        Record record = entry;
        // The copy loses its fax type and is marked as a phone book recipient.
        record.erase(FaxType_Key);
        record.set(RecodeType_Key, std::to_string(kPhonebook_Fax_Type));
        // A declined duplicate is only skipped; picking goes on.
        AddRecipient(picks_, record, answer_);
        return true;
    }

    // The first individual of that Id; the index is made on first use, as a
    // linear look-up per member is slow in a full book.
    const Record *individual(const std::string &id) {
        // Built once, on first use. emplace keeps the first record for an Id that repeats.
        if (byId_.empty())
            for (const Record &e : *book_.getAddrsByType(kFaxRecordIndividual))
                byId_.emplace(e.text(Id_Key), &e);
        auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second;
    }

    struct {
        int picks = 0;  // the picks, a group counting its members
        int listed = 0; // the picked list's records before them
        int real = 0;   // and the destinations those stand for
    } start_;
    const RecipientContext &context_;
    FaxPBRecipientModel &picks_;
    FaxPhonebookModel &book_;
    const RefusalAnswer &answer_;
    std::unordered_map<std::string_view, const Record *> byId_;
};

constexpr const char *kNotUsableTitle = "Warning_Specified_File_Not_Valiable_Win_Title_ID";
constexpr const char *kNotUsableKey = "Warning_Specified_File_Not_Valiable_Win_Content_ID";

} // namespace

void PickEntries(const RecipientContext &context, FaxPBRecipientModel &picks,
                 FaxPhonebookModel &book, const std::vector<BookEntry> &entries,
                 const RefusalAnswer &answer) {
    // A Picking holds references to its arguments, so it lives only for this one call.
    Picking(context, picks, book, answer).run(entries);
}

bool ReadCurrentBook(FaxPhonebookModel &book) {
    std::optional<std::string> path = book.getMyFaxFileNameFromConfig();
    bool valid = false;
    // Reading counts as success only when the file reads and is marked valid.
    if (path && book.readMyFaxFile(*path, &valid) && valid)
        return true;
    // On failure the book is emptied and the preference points at the sandbox fallback name. The
    // caller sees false and initialises the book itself.
    book.clearPhonebookData();
    if (std::optional<std::string> fallback = FaxPhonebookModel::getMyFaxFileNameForSandbox())
        book.setMyFaxFileNameToPreferenceFile(*fallback);
    return false;
}

std::optional<RecipientRefusal> OpenBook(FaxPhonebookModel &book, const std::string &path) {
    // The file is tried in a separate model so the current book is left alone. Only the preference
    // changes, and the caller reloads from it.
    FaxPhonebookModel candidate;
    bool valid = false;
    if (candidate.readMyFaxFile(path, &valid) && valid) {
        book.setMyFaxFileNameToPreferenceFile(path);
        return std::nullopt;
    }
    return RecipientRefusal{.titleKey = kNotUsableTitle, .messageKey = kNotUsableKey};
}

// ---- The list -------------------------------------------------------------------------------

std::optional<RecipientRefusal> CheckListForSending(const std::vector<Record> &list) {
    if (list.empty())
        return RecipientRefusal{.titleKey = "Warning_Fax_Job_Win_Title_ID",
                                .messageKey = "Warning_Fax_Job_Win_Content_ID"};
    // A single recipient never triggers the combined-sending question.
    if (list.size() < 2)
        return std::nullopt;
    int secure = 0, fcode = 0, password = 0;
    for (const Record &r : list) {
        // Counts secure-send recipients (value 1), and those with an F code or an F code password.
        secure += vl::LeadingNumber(r.text(SecureorRelay_Key)) == 1;
        fcode += !r.text(FCode_Key).empty();
        password += !r.text(FCodePassword_Key).empty();
    }
    if (secure + fcode + password == 0)
        return std::nullopt;
    // Each part is a message key when some recipient has it and empty otherwise. argsAreKeys makes
    // RecipientRefusalText localize the present parts.
    auto part = [](int count, const char *key) { return count ? std::string(key) : std::string(); };
    return RecipientRefusal{.kind = Kind::question,
                            .titleKey = "Warning_String_Title_ID",
                            .messageKey = "Warning_Content_ID",
                            .args = {part(secure, "Warning_Secure_Send_Content_ID"),
                                     part(fcode, "Warning_F_Code_Content_ID"),
                                     part(password, "Warning_Password_Content_ID")},
                            .argsAreKeys = true};
}

// ---- The office directory ---------------------------------------------------------------

namespace {

std::string FitRecipientName(const std::string &name) {
    std::string fitted = name;
    // Trims the name from its end until its width fits the name field's maximum.
    while (uint32_t(GetStringLength(fitted)) > recipientNameIniData.maxLength) {
        fitted.pop_back();
        while (!fitted.empty() && (static_cast<unsigned char>(fitted.back()) & 0xc0) == 0x80)
            fitted.pop_back();
        if (!fitted.empty() && static_cast<unsigned char>(fitted.back()) >= 0xc0)
            fitted.pop_back();
    }
    return fitted;
}

} // namespace

std::string RecipientNameFor(const vl::DirectoryPerson &person) {
    // The primary name is tried first, then the other names in order.
    std::vector<std::string> names{person.name};
    names.insert(names.end(), person.otherNames.begin(), person.otherNames.end());
    for (const std::string &name : names) {
        std::string fitted = FitRecipientName(name);
        // The first name that stays non-empty after fitting and passes the name filter is used.
        // Otherwise the name is empty.
        if (!fitted.empty() && validateInput(fitted, &nameFltrData))
            return fitted;
    }
    return {};
}

DirectoryRecipient FindDirectoryRecipient(const std::string &text) {
    std::string problems;
    std::vector<vl::DirectorySettings> directories = vl::ConfiguredDirectories(&problems);
    // No usable directory is reported as not offered, with any setup problems added.
    if (directories.empty())
        return {Unoffered(problems.empty()
                              ? vl::Tr("no office directory is set up")
                              : vl::Tr("no office directory is set up: %1", {problems})),
                {}};
    vl::DirectoryAnswer answer = vl::SearchDirectories(directories, text);
    // A search that failed and found no one gives the directory's own message. One that failed but
    // still found people carries on.
    if (answer.status != vl::DirectoryAnswer::Status::ok && answer.people.empty())
        return {Unoffered(answer.message), {}};
    if (answer.people.empty())
        return {Unoffered(vl::Tr("no one with a fax number in the office directory matches \"%1\"",
                                 {text})),
                {}};
    // Several matches are refused with each person listed. A truncated answer says "or more"
    // because the count is a lower bound.
    if (answer.people.size() > 1) {
        std::string list;
        for (const vl::DirectoryPerson &p : answer.people)
            list += "\n  " + vl::DirectoryPersonLine(p);
        std::vector<std::string> args{std::to_string(answer.people.size()), text};
        return {Unoffered((answer.truncated
                               ? vl::Tr("%1 or more fax numbers in the office directory match "
                                        "\"%2\": give more of the name or the number",
                                        args)
                               : vl::Tr("%1 fax numbers in the office directory match \"%2\": "
                                        "give more of the name or the number",
                                        args)) +
                          list),
                {}};
    }
    RequestedRecipient r;
    // The one person found becomes a typed fax recipient with their directory fax number.
    r.category = kFaxCategoryFax;
    r.name = RecipientNameFor(answer.people.front());
    r.number = answer.people.front().fax;
    return {std::nullopt, r};
}

// ---- Requests ------------------------------------------------------------------------------

std::optional<RecipientRequest> RecipientRequestFrom(const vl::PlistValue &item,
                                                     std::string *error) {
    auto fail = [error](std::string why) -> std::optional<RecipientRequest> {
        // The reason is stored only when the caller asked for it.
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    const vl::PlistValue *recipients = item.isDict() ? item.find(kRequestRecipientsKey) : nullptr;
    // The item must be a dictionary holding an array of recipients.
    if (!recipients || !recipients->isArray())
        return fail("the recipient request has no list of recipients");
    RecipientRequest request;
    // The phone book path is optional, and an empty text means none.
    request.phonebook = item.stringFor(kRequestPhonebookKey).value_or("");
    for (const vl::PlistValue &one : recipients->asArray()) {
        if (!one.isDict())
            return fail("a requested recipient is not a dictionary");
        RequestedRecipient r;
        // A directory search takes precedence over an entry, and an entry over a typed category. A
        // directory recipient keeps only its "Again".
        if ((r.directory = one.stringFor(kRequestDirectoryKey))) {
            r.again = one.stringFor(kRequestAgainKey);
            request.recipients.push_back(std::move(r));
            continue;
        }
        // An entry recipient ignores every other key.
        if ((r.entry = one.stringFor(kRequestEntryKey))) {
            request.recipients.push_back(std::move(r));
            continue;
        }
        const vl::PlistValue *category = one.find(kRequestCategoryKey);
        // A typed recipient needs an integer category from 0 to 2.
        if (!category || !category->isInteger() || category->asInteger() < 0 ||
            category->asInteger() > 2)
            return fail("a requested recipient has no category");
        r.category = int(category->asInteger());
        // A missing name or number becomes empty text, left for the later checks to refuse.
        r.name = one.stringFor(kRequestNameKey).value_or("");
        r.number = one.stringFor(kRequestNumberKey).value_or("");
        r.again = one.stringFor(kRequestAgainKey);
        request.recipients.push_back(std::move(r));
    }
    return request;
}

namespace {

// The recipient window's Add to List with what a person would have typed.
std::optional<RecipientRefusal> AddTyped(const RecipientContext &context, FaxPBRecipientModel &list,
                                         const RequestedRecipient &r) {
    // The steps follow Add to List in order: category offered, field filters, content checks,
    // re-entry, then the duplicate question.
    if (auto refusal = CheckCategoryOffered(context, r.category))
        return refusal;
    // A speed dial is typed without a name.
    const std::string name = IsSpeedDial(r.category) ? std::string() : r.name;
    if (auto refusal = CheckFieldsTake(r.category, name, r.number))
        return refusal;
    // The typed form is used for the re-entry comparison and for the messages.
    const std::string number = TypedNumber(r.category, r.number);
    TypedRecipientCheck checked = CheckTypedRecipient(context, list, r.category, name, r.number);
    if (checked.refusal)
        return checked.refusal;
    if (context.reEnter) {
        // A queue that asks for every number twice refuses a recipient without "Again" as a
        // missing re-entry.
        if (!r.again)
            return RecipientRefusal{.kind = Kind::reEntryMissing,
                                    .field = Address_Key,
                                    .value = number,
                                    .detail = vl::Tr("this queue asks for every fax number twice: "
                                                     "the number of \"%1\" was given once",
                                                     {number})};
        if (auto refusal = CheckNumberAgain(number, *r.again, r.category))
            return refusal;
    }
    std::optional<RecipientRefusal> refused;
    // The duplicate question is always answered no, so a duplicate comes back as the refusal and
    // nothing is added.
    AddRecipient(list, checked.record, [&refused](const RecipientRefusal &why) {
        refused = why;
        return false;
    });
    return refused;
}

} // namespace

RequestResult AddRequestedRecipients(const RecipientContext &context, FaxPBRecipientModel &list,
                                     const RecipientRequest &request) {
    // The book is loaded only when the first phone book entry is requested.
    std::optional<FaxPhonebookModel> book;
    RequestResult result;
    for (const RequestedRecipient &r : request.recipients) {
        if (r.directory) {
            DirectoryRecipient found = FindDirectoryRecipient(*r.directory);
            // The first refusal ends the request. Recipients added before it stay in the list.
            if ((result.refusal = found.refusal))
                return result;
            // The directory recipient takes the request's "Again" for the re-entry check.
            found.recipient.again = r.again;
            if ((result.refusal = AddTyped(context, list, found.recipient)))
                return result;
            continue;
        }
        if (!r.entry) {
            if ((result.refusal = AddTyped(context, list, r)))
                return result;
            continue;
        }
        if ((result.refusal = CheckPhonebookOffered(context)))
            return result;
        if (!book) {
            // As the selection window opens: the current book, then the one
            // named, as its Open does.
            book.emplace();
            // A current book that does not read leads to the book being initialised, as the
            // selection window does.
            if (!ReadCurrentBook(*book))
                book->initialFaxPhoneBook();
            if (!request.phonebook.empty()) {
                if ((result.refusal = OpenBook(*book, request.phonebook)))
                    return result;
                // A named book that opens has only been set in the preference, so the book is
                // initialised again to load it.
                book->initialFaxPhoneBook();
            }
            // The path recorded is the one the preference names after any Open.
            result.bookPath = book->getMyFaxFileNameFromConfig();
        }
        std::optional<BookEntry> entry = FindBookEntry(*book, *r.entry);
        if (!entry) {
            result.refusal = Unoffered(vl::Tr("no entry \"%1\" in the phone book", {*r.entry}));
            return result;
        }
        // The selection starts from the list; its OK makes the picks the list.
        FaxPBRecipientModel picks;
        // The picks start as a copy of the list with the same maximum, so the limits count what is
        // already listed.
        picks.getRecipientArray() = list.getRecipientArray();
        picks.setMaxRecipientNum(list.getMaxRecipientNum());
        PickEntries(context, picks, *book, {*entry}, [&result](const RecipientRefusal &why) {
            if (!result.refusal)
                result.refusal = why;
            return false;
        });
        if (result.refusal)
            return result;
        if (picks.recipientCount() > 0) {
            // The list becomes the picks. addRecipient posts a change for each record, while the
            // clearing itself posts none.
            list.removeAllRecipient();
            for (const Record &picked : picks.getRecipientArray())
                list.addRecipient(picked);
        }
    }
    return result;
}

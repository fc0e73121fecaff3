// Phone book model: the phone book check.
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

using namespace vl::phonebook_detail;

// ---- The phone book check -----------------------------------------------------------------------

namespace {

// The file ends every text with the byte 0x03; a text holding it would end early and break the
// record, so such a value is refused before anything is written.
std::string FieldEndFault(const Record &e) {
    // The lambda tests one text, so it serves a single value and each item of a list alike.
    auto holds = [](const std::string &t) { return t.find('\x03') != std::string::npos; };
    // Each value is either one text or a list of texts; the first key whose value holds the byte
    // names the fault.
    for (const auto &[key, value] : e.values()) {
        bool bad = false;
        if (const auto *list = std::get_if<Record::List>(&value))
            bad = std::any_of(list->begin(), list->end(), holds);
        else
            bad = holds(std::get<std::string>(value));
        if (bad)
            return key + " holds the byte 0x03, which the phone book file cannot hold";
    }
    // An empty string means no fault, here and in every check below.
    return {};
}

// The file keeps these settings in one character; "01" would not read back.
bool IsOneDigitAtMost(const std::string &text, char max) {
    // Exactly one character from '0' up to max: with max '2', "0" to "2" pass while "", "3" and
    // "01" fail.
    return text.size() == 1 && text[0] >= '0' && text[0] <= max;
}

// A text field checked against its input rules.
struct TextRule {
    const char *key;
    const TextIniData &ini;
    const TextEditFilterData &filter;
    const char *fault;
};

// N is deduced from the array, so a static table is walked whole and in its own order; the first
// rule whose text fails checkStrIsValidate gives its fault.
template <size_t N> std::string TextRulesFault(const Record &e, const TextRule (&rules)[N]) {
    for (const TextRule &rule : rules)
        if (!FaxPhonebookModel::checkStrIsValidate(e.text(rule.key), rule.ini, rule.filter))
            return rule.fault;
    return {};
}

// 0 none, 1 secure send (mailbox), 2 relay send.
int64_t SecureOrRelay(const Record &e) {
    return vl::LeadingNumber(e.text(SecureorRelay_Key));
}

std::string NameFault(const Record &e) {
    const std::string &name = e.text(Name_Key);
    // An empty name passes this test; only a non-empty name that IsBlank calls blank is refused
    // before the general check.
    if (!name.empty() && IsBlank(name))
        return "name is only spaces";
    if (!FaxPhonebookModel::checkStrIsValidate(name, nameIniData, nameutf8FltrData))
        return "name is not valid";
    return {};
}

// A reading is checked as a name is (UTF-8, no control characters) and must fit the file's
// field whole: a cut there would land inside a character.
std::string FuriganaFault(const Record &e) {
    const std::string &reading = e.text(Furigana_Key);
    if (reading.size() > kMaxFuriganaBytes)
        return "reading (Furigana) is longer than " + std::to_string(kMaxFuriganaBytes) + " bytes";
    if (!FaxPhonebookModel::checkStrIsValidate(reading, furiganaIniData, nameutf8FltrData))
        return "reading (Furigana) is not valid";
    return {};
}

std::string AddressFault(const Record &e) {
    const std::string &type = e.text(AddressType_Key);
    const std::string &address = e.text(Address_Key);
    // Exactly one digit character, so "04" and "" are refused here before any number is read.
    if (type.size() != 1 || !IsDigitsOnly(type))
        return "address type (AddressType) is not one digit";
    int64_t t = vl::LeadingNumber(type);
    // Type 0 is checked as a fax number and type 4 as an IP fax address, both with faxFltrData but
    // with different length limits.
    if (t == 0 && !FaxPhonebookModel::checkStrIsValidate(address, faxIniData, faxFltrData))
        return "fax number is empty or not valid";
    if (t == 4 && !FaxPhonebookModel::checkStrIsValidate(address, sipFaxIniData, faxFltrData))
        return "IP fax address is empty or not valid";
    // Any other digit, e.g. "3", passes both checks above and is refused here.
    if (t != 0 && t != 4)
        return "address type is neither 0 nor 4";
    return {};
}

std::string ContactFault(const Record &e) {
    // Built once; with a bad company and a bad memo only the company is reported, as the rules run
    // in this order.
    static const TextRule rules[] = {
        {Company_Key, companyIniData, companyutf8FltrData, "company is not valid"},
        {Memo_Key, memoIniData, memoFltrData, "memo is not valid"},
        {Tel_Key, telIniData, telFltrData, "telephone is not valid"},
        {Email_Key, mailIniData, mailFltrData, "e-mail is not valid"},
    };
    return TextRulesFault(e, rules);
}

std::string SettingsFault(const Record &e) {
    if (!IsOneDigitAtMost(e.text(CommMode_Key), '2'))
        return "communication mode (CommMode) is not one digit 0 to 2";
    if (e.text(TimeStamp_Key).size() != 12 || !vl::IsAllDigits(e.text(TimeStamp_Key)))
        return "time stamp is not 12 digits";
    if (!IsOneDigitAtMost(e.text(LineType_Key), '1'))
        return "line type (LineType) is not one digit 0 or 1";
    if (!IsOneDigitAtMost(e.text(SecureorRelay_Key), '2'))
        return "secure/relay setting (SecureorRelay) is not one digit 0 to 2";
    return {};
}

std::string MailboxFault(const Record &e) {
    const std::string &mailbox = e.text(MailBoxId_Key);
    // Text that is not all digits is refused first; the branches below then split on whether the
    // mailbox is empty.
    if (!vl::IsAllDigits(mailbox))
        return "mailbox number is not a number";
    if (!mailbox.empty()) {
        int64_t v = vl::LeadingNumber(mailbox);
        // LeadingNumber gives the value compared with mailboxIDInputScale; the length test refuses
        // four or more characters even when the value is in range, e.g. "0012".
        if (!FaxPhonebookModel::checkStrIsValidate(mailbox, mailboxIDIniData, mailboxIDFltrData) ||
            v < mailboxIDInputScale[0] || v > mailboxIDInputScale[1] || mailbox.size() >= 4)
            return "mailbox number is not 1 to 999";
    } else if (SecureOrRelay(e) == 1) {
        // An empty mailbox is refused only when SecureorRelay reads 1; otherwise it stands for no
        // mailbox.
        return "secure send without mailbox number";
    }
    const std::string &passcode = e.text(MailBoxPassword_Key);
    // The passcode must pass its field rules and be either empty or exactly four characters.
    if (!FaxPhonebookModel::checkStrIsValidate(passcode, mailboxPasscodeIniData,
                                               mailboxPasscodeFltrData) ||
        (passcode.size() != 0 && passcode.size() != 4))
        return "mailbox passcode is not 4 digits";
    return {};
}

std::string RelayFault(const Record &e) {
    if (!IsOneDigitAtMost(e.text(Rlyprn_Key), '1'))
        return "relay print setting (Rlyprn) is not one digit 0 or 1";
    const std::string &station = e.text(RlyID_Key);
    if (!vl::IsAllDigits(station))
        return "relay station is not a number";
    if (!station.empty()) {
        int64_t v = vl::LeadingNumber(station);
        // As with the mailbox: a value inside relayStationIDInputScale and at most two characters;
        // an empty station is refused only for relay send.
        if (!FaxPhonebookModel::checkStrIsValidate(station, relayStationIDIniData,
                                                   relayStationIDFltrData) ||
            v < relayStationIDInputScale[0] || v > relayStationIDInputScale[1] ||
            station.size() >= 3)
            return "relay station is not 1 to 99";
    } else if (SecureOrRelay(e) == 2) {
        return "relay send without relay station";
    }
    const std::string &relayCount = e.text(RlyNum_Key);
    int64_t relays = vl::LeadingNumber(relayCount);
    // Digits, at most 20, and at least one for relay send: RlyNum "0" with SecureorRelay "2" is
    // refused, "25" is refused for any setting.
    if (!vl::IsAllDigits(relayCount) || relays > 20 || (relays == 0 && SecureOrRelay(e) == 2))
        return "relay destination count is not valid";
    // The list is checked only when the record has one; a missing list is not compared with the
    // count.
    if (const Record::List *dests = e.list(RlyDestList_Key)) {
        // Count and list must agree: RlyNum "3" with two destinations is refused.
        if (static_cast<int64_t>(dests->size()) != relays)
            return "relay destination list does not match its count";
        for (const std::string &d : *dests)
            if (d.empty() || d.find_first_not_of("0123456789#*") != std::string::npos)
                return "relay destination is not valid";
            else if (d.size() > kMaxRelayDestinationLength)
                return "relay destination " + d + " is longer than " +
                       std::to_string(kMaxRelayDestinationLength) + " characters";
    }
    return {};
}

std::string FCodeFault(const Record &e) {
    static const TextRule rules[] = {
        {FCode_Key, fCodeIniData, fCodeFltrData, "F-code is not valid"},
        {FCodePassword_Key, passwordIniData, passwordFltrData, "F-code password is not valid"},
    };
    return TextRulesFault(e, rules);
}

// Why an individual fails, or empty: the first step that finds a fault answers.
std::string IndividualFault(const Record &e) {
    using Step = std::string (*)(const Record &);
    // FieldEndFault runs first, so a value holding the end byte is reported ahead of any other
    // fault in that entry.
    static constexpr Step steps[] = {FieldEndFault, NameFault,    FuriganaFault,
                                     AddressFault,  ContactFault, SettingsFault,
                                     MailboxFault,  RelayFault,   FCodeFault};
    for (Step step : steps)
        if (std::string why = step(e); !why.empty())
            return why;
    return {};
}

std::string GroupFault(const Record &g) {
    if (std::string why = FieldEndFault(g); !why.empty())
        return why;
    const std::string &name = g.text(GroupName_Key);
    if (IsBlank(name) ||
        !FaxPhonebookModel::checkStrIsValidate(name, groupNameEditIniData, groupNameEditFltrData))
        return "group name is empty or not valid";
    // The group's reading is kept under Furigana_Key too, so the individual check serves
    // unchanged.
    if (std::string why = FuriganaFault(g); !why.empty())
        return why;
    if (g.text(TimeStamp_Key).size() != 12 || !vl::IsAllDigits(g.text(TimeStamp_Key)))
        return "time stamp is not 12 digits";
    const std::string &count = g.text(EntryNum_Key);
    int64_t n = vl::LeadingNumber(count);
    // The count must be present and not above kMaxPhonebookGroupMembers; a count of zero is
    // accepted here.
    if (count.empty() || n > kMaxPhonebookGroupMembers)
        return "member count is empty or above 50";
    if (const Record::List *members = g.list(EntryList_Key)) {
        if (static_cast<int64_t>(members->size()) != n)
            return "member list does not match its count";
        // Member Ids may hold digits and '#' only, no '*'; only their characters are checked, not
        // whether such an individual exists.
        for (const std::string &m : *members)
            if (m.empty() || m.find_first_not_of("0123456789#") != std::string::npos)
                return "member Id is not valid";
    }
    return {};
}

bool IsGroupIdText(const std::string &id) {
    // A G followed by at least one character, all digits: "G12" passes, "G" and "12" fail.
    return id.size() > 1 && id[0] == 'G' && vl::IsAllDigits(id.substr(1));
}

} // namespace

std::optional<FaxPhonebookModel::Fault> FaxPhonebookModel::firstFault() const {
    // numbers catches Ids with the same value, texts catches the very same Id text; the sizes are
    // only bucket hints.
    std::unordered_set<int64_t> numbers(m_DFaxAddrs.size() * 2);
    // The views point into the records' own Id texts, which this const walk never changes.
    std::unordered_set<std::string_view> texts(m_DFaxAddrs.size() * 2);
    for (size_t i = 0; i < m_DFaxAddrs.size(); ++i) {
        const Record &e = m_DFaxAddrs[i];
        const std::string &id = e.text(Id_Key);
        // An exactly repeated Id text sets the third field, which checkGAPIsValidate reads as
        // duplicateIdText and answers by trimming rather than clearing.
        if (texts.count(id))
            return Fault{true, i, true, "Id " + id + " is used twice"};
        int64_t v = vl::LeadingNumber(id);
        if (v == 0 || !IsDigitsOnly(id))
            return Fault{true, i, false, "Id is 0 or not a number"};
        // Same value but different text, e.g. "7" and "07", is a duplicate without that flag, so
        // the whole book is cleared.
        if (numbers.count(v))
            return Fault{true, i, false, "Id " + id + " is used twice"};
        if (std::string why = IndividualFault(e); !why.empty())
            return Fault{true, i, false, why};
        // An Id is recorded only after its entry passes, since any failure has returned above.
        numbers.insert(v);
        texts.insert(id);
    }
    // Group Ids are compared only with each other, so an individual "5" and a group "G5" do not
    // clash.
    numbers.clear();
    texts.clear();
    for (size_t i = 0; i < m_DFaxGroups.size(); ++i) {
        const Record &g = m_DFaxGroups[i];
        const std::string &id = g.text(Id_Key);
        if (texts.count(id))
            return Fault{false, i, true, "group Id " + id + " is used twice"};
        if (!IsGroupIdText(id))
            return Fault{false, i, false, "group Id is not G and a number"};
        // The value after the G; "G01" and "G1" both give 1 and so are a duplicate without the
        // flag.
        int64_t v = vl::LeadingNumber(id.substr(1));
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
    // The index addresses whichever list the fault came from; the text numbers from 1, e.g. index
    // 2 gives "individual 3 (Id "12"): name is not valid".
    const Record &r = fault->individual ? m_DFaxAddrs[fault->index] : m_DFaxGroups[fault->index];
    return std::string(fault->individual ? "individual" : "group") + " " +
           std::to_string(fault->index + 1) + " (Id \"" + r.text(Id_Key) + "\"): " + fault->reason;
}

bool FaxPhonebookModel::checkGAPIsValidate() {
    auto fault = firstFault();
    if (!fault)
        return true;
    if (fault->duplicateIdText) {
        // The repeated entry and all after it are dropped; for individuals the group walk then
        // fails at its first group, so only a book without groups keeps the entries before it.
        if (fault->individual) {
            // Each dropped individual's numeric Id is removed from m_idValues, keyed by
            // LeadingNumber as in firstFault.
            for (size_t i = fault->index; i < m_DFaxAddrs.size(); ++i) {
                auto it = m_idValues.find(vl::LeadingNumber(m_DFaxAddrs[i].text(Id_Key)));
                if (it != m_idValues.end())
                    m_idValues.erase(it);
            }
            // m_PhoneBookIDs is cut to the same length, keeping it in step with m_DFaxAddrs.
            m_DFaxAddrs.resize(fault->index);
            m_PhoneBookIDs.resize(fault->index);
            if (!m_DFaxGroups.empty())
                clearPhonebookData();
        } else {
            // For a group only the groups are cut; individuals and m_idValues are kept.
            m_DFaxGroups.resize(fault->index);
        }
        // False even after a trim, so the caller learns the book was not read whole.
        return false;
    }
    // Any other fault drops the entire book.
    clearPhonebookData();
    return false;
}

std::string FaxPhonebookModel::describeEntryFault(const Record &entry, int recordType) {
    if (recordType == kFaxRecordIndividual)
        return IndividualFault(entry);
    return recordType == kFaxRecordGroup ? GroupFault(entry) : "not an entry";
}

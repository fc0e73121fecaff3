/*
 * Holds the ordered recipient records of a fax job and posts a notification through the platform's
 * notification center when records are appended or removed. A record is a speed dial when its
 * record type reads as the speed-dial type. Two records are duplicates when they share name and
 * address and are of one kind. For a speed dial, the number of real destinations is the first
 * matching row of a table of regular expressions, chosen by whether the expansion kit is present.
 */
#include "panels/fax/recipients/fax_pb_recipient_model.h"

#include "panels/common/pde_text.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/notification_center.h"

namespace {

bool IsSpeedDial(const Record &r) {
    // The record type text is read as a leading number, so "3abc" compares as 3.
    return vl::LeadingNumber(r.text(RecodeType_Key)) == kSpeedDial_Fax_Type;
}

bool AreDuplicates(const Record &a, const Record &b) {
    if (IsSpeedDial(a) != IsSpeedDial(b))
        return false;
    if (a.text(Name_Key) != b.text(Name_Key) || a.text(Address_Key) != b.text(Address_Key))
        return false;
    // Speed dials carry no address type, so two speed dials need only the same name and number.
    // Other records must also share the address type.
    return IsSpeedDial(a) || a.text(AddressType_Key) == b.text(AddressType_Key);
}

// Speed-dial patterns, first match wins.
struct SpeedDialPattern {
    // Each pattern is matched against a speed dial's address text. The two counts are the
    // destinations it stands for with and without the expansion kit.
    const char *pattern;
    int withKit;
    int withoutKit;
};
// clang-format off
// pattern                                   with kit, without
constexpr SpeedDialPattern kSpeedDialPatterns[] = {
    {"^[0-9]{1,4}$",                         1,   1},
    {"^[0]{0,3}[*]{1}$",                     9,   9},
    {"^[0]{0,2}[*]{2}$",                     99,  99},
    {"^[0]{0,2}[1-4]{1,3}[0-9]{0,2}[*]{1}$", 10,  10},
    {"^[0]{0,1}[1-4]{1,2}[0-9]{0,2}[*]{2}$", 100, 100},
    {"^[0]{0,1}[5]{1}[0]{1}[*]{1}$",         10,  1},
    {"^[0]{0,1}[5]{1}[*]{2}$",               100, 1},
    {"^[0]{0,2}[6-9]{1,3}[0-9]{0,2}[*]{1}$", 10,  10},
    {"^[0]{0,1}[6-9]{1,2}[0-9]{0,2}[*]{2}$", 100, 100},
    // Never reached: the patterns above take these texts first.
    {"^[2]{1}[0]{2}[*]{1}$",                 1,   1},
    {"^[2]{1}[0]{1}[*]{2}$",                 1,   1},
};
// clang-format on

} // namespace

// skip lets a replacement ignore the slot it is about to overwrite. The default -1 matches no
// index.
int FaxPBRecipientModel::findDuplicate(const Record &record, int skip) const {
    for (size_t i = 0; i < m_recipientData.size(); ++i)
        if (static_cast<int>(i) != skip && AreDuplicates(record, m_recipientData[i]))
            return static_cast<int>(i);
    return -1;
}

void FaxPBRecipientModel::addRecipient(const Record &record) {
    m_recipientData.push_back(record);
    // Posted after every append.
    postFaxPBRecipientChanged(DFaxPhonebookRecipientModelChangedNotification);
}

bool FaxPBRecipientModel::replaceRecipientWithIndex(const Record &record, int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_recipientData.size())
        return false;
    Record replacement = record;
    const Record &old = m_recipientData[static_cast<size_t>(index)];
    // The replaced slot keeps its own Id. An Id that the incoming record brings is dropped when
    // the old record had none.
    if (old.has(Id_Key))
        replacement.set(Id_Key, old.text(Id_Key));
    else
        replacement.erase(Id_Key);
    // No notification is posted here, unlike add and remove.
    m_recipientData[static_cast<size_t>(index)] = std::move(replacement);
    return true;
}

void FaxPBRecipientModel::removeRecipientAtIndexes(const std::set<size_t> &indexes) {
    // Erasing from the highest index down keeps the lower indexes valid. Indexes past the end are
    // skipped, and the change is posted even when nothing was removed.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it < m_recipientData.size())
            m_recipientData.erase(m_recipientData.begin() + static_cast<std::ptrdiff_t>(*it));
    postFaxPBRecipientChanged(DFaxPhonebookRecipientModelChangedNotification);
}

const Record *FaxPBRecipientModel::getRecipientAtIndex(size_t index) const {
    return index < m_recipientData.size() ? &m_recipientData[index] : nullptr;
}

std::vector<Record>
FaxPBRecipientModel::getRecipientAtIndexes(const std::set<size_t> &indexes) const {
    std::vector<Record> out;
    for (size_t i : indexes)
        if (i < m_recipientData.size())
            out.push_back(m_recipientData[i]);
    return out;
}

int FaxPBRecipientModel::getRealRecipientCount(bool expansionKit) const {
    int count = 0;
    for (const Record &r : m_recipientData)
        count += IsSpeedDial(r) ? realRecipientCount(expansionKit, r.text(Address_Key)) : 1;
    return count;
}

int FaxPBRecipientModel::realRecipientCount(bool expansionKit, const std::string &phoneNumberStr) {
    for (const SpeedDialPattern &p : kSpeedDialPatterns)
        if (regexp(p.pattern, phoneNumberStr.c_str()) == 0)
            return expansionKit ? p.withKit : p.withoutKit;
    return 0;
}

void FaxPBRecipientModel::postFaxPBRecipientChanged(const std::string &name) {
    // The model itself is sent as the notification's object.
    vl::NotificationCenter::DefaultCenter().post(name, this);
}

// Recipient records and phone book entries: dictionaries of texts and lists of texts.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

class Record {
  public:
    using List = std::vector<std::string>;
    using Value = std::variant<std::string, List>;

    // The text under key; empty when absent or a list.
    const std::string &text(std::string_view key) const;
    // The list under key; nullptr when absent or a text.
    const List *list(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }

    void set(std::string_view key, std::string text) { slot(key) = std::move(text); }
    void setList(std::string_view key, List list) { slot(key) = std::move(list); }
    void erase(std::string_view key);
    void reserve(size_t n) { values_.reserve(n); }

    // A key and its value; reads as a pair: for (const auto &[key, value] :
    // record.values()). The key text is held once for the whole process, so
    // a full phone book does not repeat it in each of its entries.
    struct Field {
        const std::string *key;
        Value value;
        bool operator==(const Field &other) const {
            return key == other.key && value == other.value;
        }
    };
    // Keys and values, in key order.
    const std::vector<Field> &values() const { return values_; }
    bool operator==(const Record &) const = default;

  private:
    // A few dozen short keys: a sorted vector keeps an entry in one allocation.
    const Value *find(std::string_view key) const;
    Value &slot(std::string_view key);

    std::vector<Field> values_;
};

template <size_t I> const auto &get(const Record::Field &f) {
    if constexpr (I == 0)
        return *f.key;
    else
        return f.value;
}
template <> struct std::tuple_size<Record::Field> : std::integral_constant<size_t, 2> {};
template <> struct std::tuple_element<0, Record::Field> { using type = const std::string; };
template <> struct std::tuple_element<1, Record::Field> { using type = const Record::Value; };

// Entry keys.
inline constexpr const char *Id_Key = "Id";
inline constexpr const char *Name_Key = "Name";
inline constexpr const char *Address_Key = "Address";
inline constexpr const char *Company_Key = "Company";
inline constexpr const char *Memo_Key = "Memo";
inline constexpr const char *CommMode_Key = "CommMode";
inline constexpr const char *TimeStamp_Key = "TimeStamp";
inline constexpr const char *Furigana_Key = "Furigana";
inline constexpr const char *AddressType_Key = "AddressType";
inline constexpr const char *SIPFAXAddress_Key = "SIPFAXAddress";
inline constexpr const char *Tel_Key = "Tel";
inline constexpr const char *Email_Key = "Email";
inline constexpr const char *LineType_Key = "LineType";
inline constexpr const char *SecureorRelay_Key = "SecureorRelay";
inline constexpr const char *MailBoxId_Key = "MailBoxId";
inline constexpr const char *MailBoxPassword_Key = "MailBoxPassword";
inline constexpr const char *Rlyprn_Key = "Rlyprn";
inline constexpr const char *RlyID_Key = "RlyID";
inline constexpr const char *RlyNum_Key = "RlyNum";
inline constexpr const char *RlyDestList_Key = "RlyDestList";
inline constexpr const char *FCode_Key = "FCode";
inline constexpr const char *FCodePassword_Key = "FCodePassword";
inline constexpr const char *RecodeType_Key = "RecodeType";
inline constexpr const char *GroupName_Key = "GroupName";
inline constexpr const char *EntryNum_Key = "EntryNum";
inline constexpr const char *EntryList_Key = "EntryList";
inline constexpr const char *FaxType_Key = "FaxType";

// Record types ("RecodeType").
inline constexpr int kNormal_Fax_Type = 0;
inline constexpr int kSpeedDial_Fax_Type = 1;
inline constexpr int kPhonebook_Fax_Type = 2;

// Notifications of the phone book and recipient models.
inline constexpr const char *DFaxPhonebookModelChangedNotification = "FaxPhonebookModelChanged";
inline constexpr const char *DFaxPhonebookRecipientModelChangedNotification =
    "FaxPhonebookRecipientModelChanged";
inline constexpr const char *DFaxPhonebookSelectedRecipientModelChangedNotification =
    "FaxPhonebookSelectedRecipientModelChanged";
inline constexpr const char *DFGroupEntryRecipientModelChangedNotification =
    "DFGroupEntryRecipientModelChanged";

#include "panels/fax/phonebook/fax_field_tables.h"

namespace {
// clang-format off
constexpr InputFilterData kNameChars = {6, {{0x20, 0x5a}, {0x5c, 0x5c}, {0x5e, 0x7e}, {0xa0, 0xdf},
                                            {0x8140, 0xf040}, {0xf9fc, 0xfcfc}},
                                         InputFilterData::Codes::shiftJIS};
constexpr InputFilterData kUTF8NameChars = {1, {{0x20, 0xffff}}};
constexpr InputFilterData kFaxChars = {3, {{0x20, 0x5a}, {0x5c, 0x5c}, {0x5e, 0x7e}}};
constexpr InputFilterData kMailChars = {1, {{0x21, 0x7e}}};
constexpr InputFilterData kDigits = {1, {{'0', '9'}}};
constexpr InputFilterData kCodeChars = {4, {{' ', ' '}, {'#', '#'}, {'*', '*'}, {'0', '9'}}};
// clang-format on
} // namespace

const TextIniData nameIniData = {.minLength = 0, .maxLength = 40};
const TextIniData recipientNameIniData = {.minLength = 0, .maxLength = 18};
const TextIniData faxIniData = {.minLength = 1, .maxLength = 100};
const TextIniData sipFaxIniData = {.minLength = 1, .maxLength = 128};
const TextIniData companyIniData = {.minLength = 0, .maxLength = 59};
const TextIniData memoIniData = {.minLength = 0, .maxLength = 254};
const TextIniData telIniData = {.minLength = 0, .maxLength = 46};
const TextIniData mailIniData = {.minLength = 0, .maxLength = 256};
const TextIniData mailboxIDIniData = {.minLength = 1, .maxLength = 3};
const TextIniData mailboxPasscodeIniData = {.minLength = 0, .maxLength = 4};
const TextIniData relayStationIDIniData = {.minLength = 0, .maxLength = 2};
const TextIniData fCodeIniData = {.minLength = 0, .maxLength = 20};
const TextIniData passwordIniData = {.minLength = 0, .maxLength = 20};
const TextIniData groupNameEditIniData = {.minLength = 1, .maxLength = 40};
const TextIniData furiganaIniData = {.minLength = 0, .maxLength = 20};

// Text fields now share the same character set and warning message as the name field.
const TextEditFilterData nameFltrData = {.characterFilter = kNameChars,
                                         .messageKey = "Warning_Invalid_Input_Name_ID"};
const TextEditFilterData nameutf8FltrData = {.characterFilter = kUTF8NameChars,
                                             .messageKey = "Warning_Invalid_Input_Name_ID"};
const TextEditFilterData faxFltrData = {.characterFilter = kFaxChars,
                                        .messageKey = "Warning_Invalid_Input_Number_ID",
                                        .deviceValue = DeviceValue::itemField};
const TextEditFilterData companyFltrData = {.characterFilter = kNameChars,
                                            .messageKey = "Warning_Invalid_Input_Company_ID"};
const TextEditFilterData companyutf8FltrData = {.characterFilter = kUTF8NameChars,
                                                .messageKey = "Warning_Invalid_Input_Company_ID"};
const TextEditFilterData memoFltrData = {.characterFilter = kNameChars,
                                         .messageKey = "Warning_Invalid_Input_Memo_ID"};
const TextEditFilterData telFltrData = {.characterFilter = kNameChars,
                                        .messageKey = "Warning_Invalid_Input_Tel_ID"};
const TextEditFilterData mailFltrData = {.characterFilter = kMailChars,
                                         .messageKey = "Warning_Invalid_Input_Email_ID"};
const TextEditFilterData mailboxIDFltrData = {.characterFilter = kDigits,
                                              .messageKey = "Warning_Invalid_Input_Digits_ID"};
// The mailbox passcode and relay station ID use the same digit set and warning message as the
// mailbox ID.
const TextEditFilterData mailboxPasscodeFltrData = {
    .characterFilter = kDigits, .messageKey = "Warning_Invalid_Input_Digits_ID"};
const TextEditFilterData relayStationIDFltrData = {.characterFilter = kDigits,
                                                   .messageKey = "Warning_Invalid_Input_Digits_ID"};
const TextEditFilterData fCodeFltrData = {.characterFilter = kCodeChars,
                                          .messageKey = "Warning_Invalid_Input_Code_ID"};
const TextEditFilterData passwordFltrData = {.characterFilter = kCodeChars,
                                             .messageKey = "Warning_Invalid_Input_Code_ID"};
const TextEditFilterData groupNameEditFltrData = {.characterFilter = kNameChars,
                                                  .messageKey = "Warning_Invalid_Input_Name_ID"};

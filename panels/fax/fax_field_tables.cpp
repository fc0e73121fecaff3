/*
 * Declares the length limits and character sets for the fax panel's text fields, as constant
 * tables that the phone book check reads. Each TextIniData gives the minimum and maximum width
 * that checkStrIsValidate accepts. Each TextEditFilterData wraps one of the file-local
 * InputFilterData sets, whose leading number counts the code ranges that follow it and must stay
 * in step with them. Several filters share one set, so changing a set changes every field that
 * uses it.
 */
#include "panels/fax/fax_field_tables.h"

namespace {
// clang-format off
constexpr InputFilterData kNameChars = {6, {{0x20, 0x5a}, {0x5c, 0x5c}, {0x5e, 0x7e}, {0xa0, 0xdf},
                                            {0x8140, 0xf040}, {0xf9fc, 0xfcfc}}};
// One range from 0x20 to 0xffff, used where names and companies are checked as UTF-8 text.
constexpr InputFilterData kUTF8NameChars = {1, {{0x20, 0xffff}}};
constexpr InputFilterData kFaxChars = {3, {{0x20, 0x5a}, {0x5c, 0x5c}, {0x5e, 0x7e}}};
constexpr InputFilterData kMailChars = {1, {{0x21, 0x7e}}};
constexpr InputFilterData kDigits = {1, {{'0', '9'}}};
// Besides digits, only space, '#' and '*' pass; the F-code and its password both use this set.
constexpr InputFilterData kCodeChars = {4, {{' ', ' '}, {'#', '#'}, {'*', '*'}, {'0', '9'}}};
// clang-format on
} // namespace

const TextIniData nameIniData = {.minLength = 0, .maxLength = 40};
// A minimum of 1 makes an empty fax number fail checkStrIsValidate, because its width test rejects
// 0 < 1.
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

const TextEditFilterData nameFltrData = {.characterFilter = kNameChars};
const TextEditFilterData nameutf8FltrData = {.characterFilter = kUTF8NameChars};
const TextEditFilterData faxFltrData = {.characterFilter = kFaxChars};
const TextEditFilterData companyFltrData = {.characterFilter = kNameChars};
const TextEditFilterData companyutf8FltrData = {.characterFilter = kUTF8NameChars};
const TextEditFilterData memoFltrData = {.characterFilter = kNameChars};
const TextEditFilterData telFltrData = {.characterFilter = kNameChars};
const TextEditFilterData mailFltrData = {.characterFilter = kMailChars};
const TextEditFilterData mailboxIDFltrData = {.characterFilter = kDigits};
const TextEditFilterData mailboxPasscodeFltrData = {.characterFilter = kDigits};
const TextEditFilterData relayStationIDFltrData = {.characterFilter = kDigits};
const TextEditFilterData fCodeFltrData = {.characterFilter = kCodeChars};
const TextEditFilterData passwordFltrData = {.characterFilter = kCodeChars};
const TextEditFilterData groupNameEditFltrData = {.characterFilter = kNameChars};

// CSV address-book import.
//
// Sections: CSV syntax; column lists and rule rows; EWS checks; VSABF checks;
// storing records; the import.
#include "panels/fax/exchange/abif_csv.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "panels/common/controls_text.h"
#include "panels/common/pde_text.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_secret.h"
#include "panels/fax/phonebook/fax_text.h"

// ---- CSV syntax ---------------------------------------------------------------------------------

bool CSVReader::ReadLine(std::vector<std::string> &fields) {
    // Reads one record starting at m_pos. Fields split on commas, and a field opened by '"' runs
    // until an unpaired quote, so it may hold commas and line breaks. Outside quotes, the record
    // ends at CR, LF or CRLF. The result is false only when no bytes remain, so text ending in a
    // newline gives no extra empty record.
    fields.clear();
    if (m_pos >= m_data.size())
        return false;
    std::string field;
    auto put = [&](char c) {
        // Characters beyond kCSVMaxFieldLength are dropped without an error; the cell is cut and
        // the rest of the line is still parsed.
        if (field.size() < kCSVMaxFieldLength)
            field.push_back(c);
    };
    bool atFieldStart = true;
    bool quoted = false;
    while (m_pos < m_data.size()) {
        char c = m_data[m_pos++];
        if (quoted) {
            if (c != '"') {
                put(c);
            } else if (m_pos < m_data.size() && m_data[m_pos] == '"') {
                put('"');
                ++m_pos;
            } else {
                quoted = false; // later characters up to the separator are appended
            }
            continue;
        }
        if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
            atFieldStart = true;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && m_pos < m_data.size() && m_data[m_pos] == '\n')
                ++m_pos;
            break;
        }
        // A quote opens quoting only as a field's first character. Elsewhere it is kept: ab"c
        // stays ab"c.
        if (c == '"' && atFieldStart) {
            quoted = true;
        } else {
            put(c);
        }
        atFieldStart = false;
    }
    // The last field is pushed even when empty, so "a," gives two fields and an empty line gives
    // one.
    fields.push_back(std::move(field));
    return true;
}

// Positions are 1-based. A missing name, position 0, or a position past this row's fields reads as
// empty, so a short row gives empty text rather than reading out of range.
std::string_view CSVRecord::Get(std::string_view name) const {
    if (!positions)
        return {};
    auto it = positions->find(name);
    if (it == positions->end() || it->second == 0 || it->second > fields.size())
        return {};
    return fields[it->second - 1];
}

// ---- Column lists and rule rows -----------------------------------------------------------------

namespace {

// Data format 3 version 3, in file order.
constexpr std::string_view kEWSColumnsFormat3[] = {
    "MFDN",           "MFADDRT",        "MFCN",          "MFIKEY",         "MFVDN",
    "MFLINE",         "MFFAX",          "MFRBC",         "MFCMODE",        "MFSRESO",
    "MFSHEET",        "MFSHEETC1",      "MFSHEETC2",     "MFPMAX",         "MFTMSND",
    "MFTMSNDH",       "MFTMSNDM",       "MFMBOX",        "MFMBOXPS",       "MFMBOXID",
    "MFRLY",          "MFRLYID",        "MFRLYPRN",      "MFRLYNUM",       "MFCHRGT1",
    "MFCHRGT2",       "MFCHRGT3",       "MFFCODE",       "MFPCODE",        "MFSG3FRBT",
    "MFMDMSPD",       "MFECMFRBT",      "MFEJBIGFRBT",   "MFRDTIMES",      "MFSNDLV",
    "MFRCVLV",        "MFIFAX",         "MFTIFF",        "MFIFAXCMODE",    "MFIFAXSRESO",
    "MFIFAXPMAX",     "MFIFAXTMSND",    "MFIFAXTMSNDH",  "MFIFAXTMSNDM",   "MFSN",
    "MFGN",           "MFMAIL",         "MFAUX1",        "MFAUX2",         "MFAUX3",
    "MFSVRT",         "MFSVRADDR",      "MFPORT1",       "MFPORT2",        "MFUSER",
    "MFPASSWD",       "MFVOLUME",       "MFPATH",        "MFUSETLS",       "MFIPFAX",
    "MFIPFAXCMODE",   "MFIPFAXSRESO",   "MFIPFAXSHEET",  "MFIPFAXSHEETC1", "MFIPFAXSHEETC2",
    "MFIPFAXPMAX",    "MFIPFAXTMSND",   "MFIPFAXTMSNDH", "MFIPFAXTMSNDM",  "MFIPFAXMBOX",
    "MFIPFAXMBOXPS",  "MFIPFAXMBOXID",  "MFIPFAXRLY",    "MFIPFAXRLYID",   "MFIPFAXRLYNUM",
    "MFIPFAXRLYPRN",  "MFIPFAXCHRGT1",  "MFIPFAXCHRGT2", "MFIPFAXCHRGT3",  "MFIPFAXFCODE",
    "MFIPFAXPCODE",   "MFIPFAXSG3FRBT", "MFIPFAXMDMSPD", "MFIPFAXECMFRBT", "MFIPFAXEJBIGFRBT",
    "MFIPFAXRDTIMES", "MFIPFAXSNDLV",   "MFIPFAXRCVLV",
};

// The lists built by MakeColumnList grow from this count, and the header and width checks compare
// against those lists.
static_assert(std::size(kEWSColumnsFormat3) == 88);

// Format 3 version 5 inserts "MFMTID" after "MFVDN"; formats 5 and 6 then add "MFENCSTR".
std::vector<std::string_view> MakeColumnList(bool withMTID, bool withENCSTR) {
    // Entry 0 is an empty placeholder so that 1-based positions line up. Format 3 version 3 gives
    // 89 entries. Version 5 gives 90, with MFMTID right after MFVDN. Formats 5 and 6 give 91,
    // ending in MFENCSTR.
    std::vector<std::string_view> names{""};
    for (std::string_view name : kEWSColumnsFormat3) {
        names.push_back(name);
        if (withMTID && name == "MFVDN")
            names.push_back("MFMTID");
    }
    if (withENCSTR)
        names.push_back("MFENCSTR");
    return names;
}

// One range, space to tilde: every printable ASCII character.
constexpr InputFilterData kSIPFaxChars = {1, {{0x20, 0x7e}}};
// Relay numbers allow '#', '*' and digits, in three ranges.
constexpr InputFilterData kRelayChars = {3, {{'#', '#'}, {'*', '*'}, {'0', '9'}}};
// The phone book's own fax number, digit and code characters.
constexpr const InputFilterData *kFaxChars = &faxFltrData.characterFilter;
constexpr const InputFilterData *kDigitChars = &mailboxIDFltrData.characterFilter;
constexpr const InputFilterData *kCodeChars = &fCodeFltrData.characterFilter;

#define RANGES(r) r
#define NO_RANGES nullptr
using K = CSVCheckKind;

// clang-format off
// column          max  min max   check kind                 allowed characters
constexpr csvFileInfo kEWSRules[] = {
    {"MFADDRT",       6,   -1, -1,  K::AdrType,                  NO_RANGES},
    {"MFDN",          -1,  -1, -1,  K::None,                     NO_RANGES},
    {"MFCN",          18,  -1, -1,  K::Name,                     NO_RANGES},
    {"MFADDRT",       6,   -1, -1,  K::AdrType,                  NO_RANGES},
    {"MFCMODE",       1,   0,  2,   K::CommMode,                 RANGES(kDigitChars)},
    {"MFFAX",         100, -1, -1,  K::PBNO,                     RANGES(kFaxChars)},
    {"MFLINE",        1,   0,  2,   K::LineType,                 RANGES(kDigitChars)},
    {"MFMBOX",        1,   0,  1,   K::SecureSetting,            RANGES(kDigitChars)},
    {"MFMBOXID",      3,   1,  999, K::SecureID,                 RANGES(kDigitChars)},
    {"MFMBOXPS",      4,   -1, -1,  K::MailBoxPassword,          RANGES(kDigitChars)},
    {"MFRLY",         1,   0,  1,   K::RlySetting,               RANGES(kDigitChars)},
    {"MFRLYPRN",      1,   0,  1,   K::RlyPrn,                   RANGES(kDigitChars)},
    {"MFRLYID",       2,   1,  99,  K::RlyID,                    RANGES(kDigitChars)},
    {"MFRLYNUM",      40,  -1, -1,  K::RelaySendRecipients,      RANGES(&kRelayChars)},
    {"MFFCODE",       20,  -1, -1,  K::FCode,                    RANGES(kCodeChars)},
    {"MFPCODE",       20,  -1, -1,  K::PCode,                    RANGES(kCodeChars)},
    {"MFIPFAX",       128, -1, -1,  K::SIPFax,                   RANGES(&kSIPFaxChars)},
    {"MFIPFAXCMODE",  1,   0,  1,   K::IPFAXCommMode,            RANGES(kDigitChars)},
    {"MFIPFAXMBOX",   1,   0,  1,   K::IPFAXSecureSetting,       RANGES(kDigitChars)},
    {"MFIPFAXMBOXPS", 4,   -1, -1,  K::IPFAXMailBoxPassword,     RANGES(kDigitChars)},
    {"MFIPFAXMBOXID", 3,   1,  999, K::IPFAXSecureID,            RANGES(kDigitChars)},
    {"MFIPFAXRLY",    1,   0,  1,   K::IPFAXRlySetting,          RANGES(kDigitChars)},
    {"MFIPFAXRLYID",  2,   1,  99,  K::IPFAXRlyID,               RANGES(kDigitChars)},
    {"MFIPFAXRLYNUM", 40,  -1, -1,  K::IPFAXRelaySendRecipients, RANGES(&kRelayChars)},
    {"MFIPFAXRLYPRN", 1,   0,  1,   K::IPFAXRlyPrn,              RANGES(kDigitChars)},
    {"MFIPFAXFCODE",  20,  -1, -1,  K::IPFAXFCode,               RANGES(kCodeChars)},
    {"MFIPFAXPCODE",  20,  -1, -1,  K::IPFAXPCode,               RANGES(kCodeChars)},
};
// clang-format on

} // namespace

// ---- EWS checks ---------------------------------------------------------------------------------

const std::vector<std::string_view> &CFieldDataCheckWithFileFormat::ColumnNames() const {
    // The base list holds only the placeholder, so its header check accepts only an empty list of
    // names.
    static const std::vector<std::string_view> none{""};
    return none;
}

const std::vector<std::string_view> &CFieldDataCheckWithFileFormat3::ColumnNames() const {
    // Built on the first call and then shared by every checker of this class.
    static const std::vector<std::string_view> names = MakeColumnList(false, false);
    return names;
}

const std::vector<std::string_view> &CFieldDataCheckWithFileFormat35::ColumnNames() const {
    static const std::vector<std::string_view> names = MakeColumnList(true, false);
    return names;
}

const std::vector<std::string_view> &CFieldDataCheckWithFileFormat5x::ColumnNames() const {
    static const std::vector<std::string_view> names = MakeColumnList(true, true);
    return names;
}

bool CFieldDataCheckWithFileFormat::CheckHeaderFormat(const std::vector<std::string> &names) const {
    // The expected list starts with the placeholder, so the names must equal entries 1 onward
    // exactly, in order and case. For format 3 version 3 that is 88 names.
    const auto &expected = ColumnNames();
    return names.size() + 1 == expected.size() &&
           std::equal(names.begin(), names.end(), expected.begin() + 1);
}

bool CFieldDataCheckWithFileFormat::CheckCountOfValue(size_t count) const {
    // A record must have exactly one field per column: 88 for format 3 version 3.
    return count + 1 == ColumnNames().size();
}

void CFieldDataCheckWithFileFormat::ResetMemberValue() {
    // Address type and the secure and relay flags are set by earlier columns of a record and read
    // by later ones. Clearing them before each record keeps one record's flags from applying to
    // the next.
    m_adrType = kCSVAddressUnset;
    m_secure = 0;
    m_relay = 0;
}

int32_t CFieldDataCheckWithFileFormat::CheckFieldDataWithDataFormat(const CSVRecord &record) {
    // Rows run in table order, and later checks read flags set by earlier rows. MFADDRT comes
    // first, MFMBOX comes before MFMBOXID and MFMBOXPS, and MFRLY comes before its three relay
    // columns. The first non-zero status stops the record and records the column.
    for (const csvFileInfo &row : kEWSRules)
        if (int32_t status = CheckField(row, record.Get(row.column))) {
            m_failedColumn = row.column;
            return status;
        }
    return kABIF_NoErr;
}

// Only the address type returns its own status, since it alone can ask for a skip. Every other
// kind maps a failed check to a bad record.
int32_t CFieldDataCheckWithFileFormat::CheckField(const csvFileInfo &row, std::string_view text) {
    bool ok = true;
    switch (row.kind) {
    case K::None:
        break;
    case K::AdrType:
        return CheckAdrType(text);
    case K::Name:
        ok = CheckDigitOfName(text);
        break;
    case K::CommMode:
        ok = CheckCommMode(row, text);
        break;
    case K::PBNO:
        ok = CheckPBNO(row, text);
        break;
    case K::LineType:
        ok = CheckLineType(row, text);
        break;
    case K::SecureSetting:
        ok = CheckSecureSetting(row, text);
        break;
    case K::SecureID:
        ok = CheckSecureID(row, text);
        break;
    case K::MailBoxPassword:
        ok = CheckMailBoxPassword(row, text);
        break;
    case K::RlySetting:
        ok = CheckRlySetting(row, text);
        break;
    case K::RlyPrn:
        ok = CheckRlyPrn(row, text);
        break;
    case K::RlyID:
        ok = CheckRlyID(row, text);
        break;
    case K::RelaySendRecipients:
        ok = CheckRelaySendRecipients(row, text);
        break;
    case K::FCode:
        ok = CheckFCode(row, text);
        break;
    case K::PCode:
        ok = CheckPCode(row, text);
        break;
    case K::SIPFax:
        ok = CheckSIPFax(row, text);
        break;
    case K::IPFAXCommMode:
        ok = CheckIPFAXCommMode(row, text);
        break;
    case K::IPFAXSecureSetting:
        ok = CheckIPFAXSecureSetting(row, text);
        break;
    case K::IPFAXSecureID:
        ok = CheckIPFAXSecureID(row, text);
        break;
    case K::IPFAXMailBoxPassword:
        ok = CheckIPFAXMailBoxPassword(row, text);
        break;
    case K::IPFAXRlySetting:
        ok = CheckIPFAXRlySetting(row, text);
        break;
    case K::IPFAXRlyPrn:
        ok = CheckIPFAXRlyPrn(row, text);
        break;
    case K::IPFAXRlyID:
        ok = CheckIPFAXRlyID(row, text);
        break;
    case K::IPFAXRelaySendRecipients:
        ok = CheckIPFAXRelaySendRecipients(row, text);
        break;
    case K::IPFAXFCode:
        ok = CheckIPFAXFCode(row, text);
        break;
    case K::IPFAXPCode:
        ok = CheckIPFAXPCode(row, text);
        break;
    }
    return ok ? kABIF_NoErr : kABIF_CSVBadRecord;
}

int32_t CFieldDataCheckWithFileFormat::CheckAdrType(std::string_view text) {
    if (text.size() > AddressTypeMaxLength())
        return kABIF_CSVBadRecord;
    // FAX and IPFAX records are imported. IFAX, MAIL and SERVER records are skipped without
    // failing the import. Anything else, an empty cell included, fails.
    if (text == "FAX")
        m_adrType = kCSVAddressFax;
    else if (text == "IPFAX")
        m_adrType = kCSVAddressIPFax;
    else if (text == "IFAX" || text == "MAIL" || text == "SERVER")
        return kABIF_CSVSkipRecord;
    else
        return kABIF_CSVBadRecord;
    return kABIF_NoErr;
}

int32_t CFieldDataCheckWithFileFormat1::CheckAdrType(std::string_view text) {
    // This checker accepts only FAX, so every other type fails instead of being skipped.
    if (text.size() > AddressTypeMaxLength() || text != "FAX")
        return kABIF_CSVBadRecord;
    m_adrType = kCSVAddressFax;
    return kABIF_NoErr;
}

int32_t CFieldDataCheckWithFileFormat6::CheckAdrType(std::string_view text) {
    if (text.size() > AddressTypeMaxLength())
        return kABIF_CSVBadRecord;
    // Like the base rule, except that INTERNETFAX is the skipped Internet fax name, so IFAX fails
    // here.
    if (text == "FAX")
        m_adrType = kCSVAddressFax;
    else if (text == "IPFAX")
        m_adrType = kCSVAddressIPFax;
    else if (text == "INTERNETFAX" || text == "MAIL" || text == "SERVER")
        return kABIF_CSVSkipRecord;
    else
        return kABIF_CSVBadRecord;
    return kABIF_NoErr;
}

namespace {

bool HasControlCharacter(std::string_view utf8) {
    // Only bytes below 0x20 count. Every byte of a multibyte UTF-8 character is 0x80 or above, so
    // such characters never match.
    return std::any_of(utf8.begin(), utf8.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A Shift-JIS name: byte length within the limit, decodes, no control characters.
bool CheckShiftJISName(std::string_view text, size_t maxBytes) {
    // The byte limit applies to the raw Shift-JIS text before decoding, so 18 bytes hold nine
    // double-byte characters.
    if (text.size() > maxBytes)
        return false;
    auto utf8 = vl::UTF8FromShiftJIS(text);
    return utf8 && !HasControlCharacter(*utf8);
}

} // namespace

bool CFieldDataCheckWithFileFormat::CheckDigitOfName(std::string_view text) {
    return CheckShiftJISName(text, 18);
}

// 18 characters, which the record keeps in 54 bytes: a longer name would be cut there inside a
// character, so it is refused.
bool CFieldDataCheckWithFileFormat6::CheckDigitOfName(std::string_view text) {
    // Format 6 names are read as UTF-8 rather than Shift-JIS, and must meet both the character and
    // the byte limit.
    return vl::IsValidUTF8(text) && vl::UTF8CharacterCount(text) <= kEwsNameCharacters &&
           text.size() <= kEwsNameBytes && !HasControlCharacter(text);
}

bool CFieldDataCheckWithFileFormat::CheckDigit(std::string_view text, size_t length, bool exact) {
    // With exact set, the length must match: a flag row of width 1 needs exactly one digit.
    // Otherwise any length up to the width passes.
    return exact ? text.size() == length : text.size() <= length;
}

bool CFieldDataCheckWithFileFormat::CheckMaxMin(std::string_view text, int minValue, int maxValue) {
    return CheckMin(text, minValue) && CheckMax(text, maxValue);
}

bool CFieldDataCheckWithFileFormat::CheckMax(std::string_view text, int maxValue) {
    // A negative bound means none, which is how -1 in the rule table turns a check off.
    return maxValue < 0 || vl::LeadingNumber(text) <= maxValue;
}

bool CFieldDataCheckWithFileFormat::CheckMin(std::string_view text, int minValue) {
    return minValue < 0 || vl::LeadingNumber(text) >= minValue;
}

bool CFieldDataCheckWithFileFormat::CheckCharacterCode(std::string_view text,
                                                       const InputFilterData *ranges) {
    // Each byte is checked alone against the ranges. An empty text passes, while any character
    // fails when the row has no ranges.
    for (char c : text)
        if (!ranges || !ISWordValid(static_cast<unsigned char>(c), *ranges))
            return false;
    return true;
}

bool CFieldDataCheckWithFileFormat::CheckIsNumber(std::string_view text) {
    return !text.empty() && vl::IsAllDigits(text);
}

bool CFieldDataCheckWithFileFormat::CheckRequiredNumber(const csvFileInfo &row,
                                                        std::string_view text, bool exactLength) {
    // The text must be non-empty, all digits, within the row's width, and within its minimum and
    // maximum. For MFMBOXID (width 3, 1 to 999), "1000" fails on width before its value is read.
    return !CheckIsEmpty(text) && CheckIsNumber(text) &&
           CheckDigit(text, static_cast<size_t>(row.maxLength), exactLength) &&
           CheckMaxMin(text, row.minValue, row.maxValue);
}

bool CFieldDataCheckWithFileFormat::CheckFlag(const csvFileInfo &row, std::string_view text,
                                              int &flag) {
    // The flag is stored only after the checks pass, so a failing cell leaves the 0 that
    // ResetMemberValue set.
    if (!CheckRequiredNumber(row, text, true))
        return false;
    flag = static_cast<int>(vl::LeadingNumber(text));
    return true;
}

// A text of at most the row's length in the row's characters.
bool CFieldDataCheckWithFileFormat::CheckText(const csvFileInfo &row, std::string_view text,
                                              bool required) {
    // required adds only the non-empty rule. An empty optional text passes the width and character
    // checks.
    return !(required && CheckIsEmpty(text)) &&
           CheckDigit(text, static_cast<size_t>(row.maxLength), false) &&
           CheckCharacterCode(text, row.ranges);
}

// A required base64 relay list: the decoded destinations as a text of the row.
bool CFieldDataCheckWithFileFormat::CheckRelayList(const csvFileInfo &row, std::string_view text) {
    // An empty cell fails here. The width and characters are checked on the decoded list, not on
    // the base64 cell.
    if (CheckIsEmpty(text))
        return false;
    auto list = Base64Decode(text);
    return list && CheckText(row, *list, false);
}

// An EWS-encoded code: empty allowed, else the decoded text of allowed characters.
bool CFieldDataCheckWithFileFormat::CheckDecodedCode(const csvFileInfo &row, std::string_view text,
                                                     bool exactLength) {
    // An empty cell passes before any decoding. Otherwise the text must decode, then meet the
    // width (exact for mailbox passwords) and the row's characters.
    if (CheckIsEmpty(text))
        return true;
    auto plain = EwsDecode(text);
    return plain && CheckDigit(*plain, static_cast<size_t>(row.maxLength), exactLength) &&
           CheckCharacterCode(*plain, row.ranges);
}

// Fax columns.
bool CFieldDataCheckWithFileFormat::CheckCommMode(const csvFileInfo &row, std::string_view text) {
    // Each fax check passes outright unless IsFax() holds, so an IP fax record is not held to the
    // fax columns; the IP fax checks below mirror this.
    return !IsFax() || CheckRequiredNumber(row, text, true);
}

bool CFieldDataCheckWithFileFormat::CheckPBNO(const csvFileInfo &row, std::string_view text) {
    return !IsFax() || CheckText(row, text, true);
}

bool CFieldDataCheckWithFileFormat::CheckLineType(const csvFileInfo &row, std::string_view text) {
    // The line type must be 0 or 2: "1" is refused even though the range allows 0 to 2.
    return !IsFax() || (CheckRequiredNumber(row, text, true) && text != "1");
}

bool CFieldDataCheckWithFileFormat::CheckSecureSetting(const csvFileInfo &row,
                                                       std::string_view text) {
    return !IsFax() || CheckFlag(row, text, m_secure);
}

bool CFieldDataCheckWithFileFormat::CheckSecureID(const csvFileInfo &row, std::string_view text) {
    // The mailbox ID is checked only when MFMBOX set m_secure to 1; otherwise any text passes.
    return !IsFax() || m_secure != 1 || CheckRequiredNumber(row, text, false);
}

bool CFieldDataCheckWithFileFormat::CheckMailBoxPassword(const csvFileInfo &row,
                                                         std::string_view text) {
    return !IsFax() || m_secure != 1 || CheckDecodedCode(row, text, true);
}

bool CFieldDataCheckWithFileFormat::CheckRlySetting(const csvFileInfo &row, std::string_view text) {
    return !IsFax() || CheckFlag(row, text, m_relay);
}

bool CFieldDataCheckWithFileFormat::CheckRlyPrn(const csvFileInfo &row, std::string_view text) {
    // The relay columns are checked only when MFRLY set m_relay to 1.
    return !IsFax() || m_relay != 1 || CheckRequiredNumber(row, text, true);
}

bool CFieldDataCheckWithFileFormat::CheckRlyID(const csvFileInfo &row, std::string_view text) {
    return !IsFax() || m_relay != 1 || CheckRequiredNumber(row, text, false);
}

bool CFieldDataCheckWithFileFormat::CheckRelaySendRecipients(const csvFileInfo &row,
                                                             std::string_view text) {
    return !IsFax() || m_relay != 1 || CheckRelayList(row, text);
}

bool CFieldDataCheckWithFileFormat::CheckFCode(const csvFileInfo &row, std::string_view text) {
    // The F-code is checked as stored, while the P-code below is decoded first.
    return !IsFax() || CheckText(row, text, false);
}

bool CFieldDataCheckWithFileFormat::CheckPCode(const csvFileInfo &row, std::string_view text) {
    return !IsFax() || CheckDecodedCode(row, text, false);
}

// IP fax columns: the same rules, for IP fax records.
bool CFieldDataCheckWithFileFormat::CheckSIPFax(const csvFileInfo &row, std::string_view text) {
    // An IP fax record needs an address of up to 128 printable ASCII bytes.
    return !IsIPFax() || CheckText(row, text, true);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXCommMode(const csvFileInfo &row,
                                                       std::string_view text) {
    return !IsIPFax() || CheckRequiredNumber(row, text, true);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXSecureSetting(const csvFileInfo &row,
                                                            std::string_view text) {
    // Sets the same m_secure as the fax column. Since each check returns early for the other type,
    // only one of the two ever sets it for a record.
    return !IsIPFax() || CheckFlag(row, text, m_secure);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXSecureID(const csvFileInfo &row,
                                                       std::string_view text) {
    return !IsIPFax() || m_secure != 1 || CheckRequiredNumber(row, text, false);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXMailBoxPassword(const csvFileInfo &row,
                                                              std::string_view text) {
    return !IsIPFax() || m_secure != 1 || CheckDecodedCode(row, text, true);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXRlySetting(const csvFileInfo &row,
                                                         std::string_view text) {
    return !IsIPFax() || CheckFlag(row, text, m_relay);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXRlyPrn(const csvFileInfo &row,
                                                     std::string_view text) {
    return !IsIPFax() || m_relay != 1 || CheckRequiredNumber(row, text, true);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXRlyID(const csvFileInfo &row, std::string_view text) {
    return !IsIPFax() || m_relay != 1 || CheckRequiredNumber(row, text, false);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXRelaySendRecipients(const csvFileInfo &row,
                                                                  std::string_view text) {
    return !IsIPFax() || m_relay != 1 || CheckRelayList(row, text);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXFCode(const csvFileInfo &row, std::string_view text) {
    return !IsIPFax() || CheckText(row, text, false);
}

bool CFieldDataCheckWithFileFormat::CheckIPFAXPCode(const csvFileInfo &row, std::string_view text) {
    return !IsIPFax() || CheckDecodedCode(row, text, false);
}

// ---- VSABF checks -------------------------------------------------------------------------------

const std::vector<std::string_view> &CFieldDataCheckWithVSABFFileFormat::ColumnNames() {
    // The placeholder comes first, as in the EWS lists, followed by 23 columns.
    static const std::vector<std::string_view> names{"",
                                                     "VtlAddressBookId",
                                                     "DisplayName",
                                                     "FirstName",
                                                     "LastName",
                                                     "Company",
                                                     "VtlAllFavoritesOrder",
                                                     "MemberOf",
                                                     "IsDL",
                                                     "VtlApplicableWorkflows",
                                                     "FaxNumber",
                                                     "VtlIsFaxFavorite",
                                                     "E-mailAddress",
                                                     "VtlIsEmailFavorite",
                                                     "ScanNickName",
                                                     "VtlIsScanFavorite",
                                                     "ScanTransferProtocol",
                                                     "ScanServerAddress",
                                                     "ScanServerPort",
                                                     "ScanDocumentPath",
                                                     "ScanLoginName",
                                                     "ScanLoginPassword",
                                                     "ScanSMBShare",
                                                     "ScanHTTPScript"};
    return names;
}

bool CFieldDataCheckWithVSABFFileFormat::CheckHeaderFormat(
    const std::vector<std::string> &names) const {
    const auto &expected = ColumnNames();
    return names.size() + 1 == expected.size() &&
           std::equal(names.begin(), names.end(), expected.begin() + 1);
}

std::string CFieldDataCheckWithVSABFFileFormat::ChooseDisplayName(const CSVRecord &record) const {
    // The first non-empty of these columns names the entry, so a row with only LastName and
    // FaxNumber is named by LastName. An empty result makes the import skip the row.
    for (const char *column : {"DisplayName", "FirstName", "LastName", "Company", "E-mailAddress",
                               "FaxNumber", "ScanServerAddress"}) {
        std::string_view text = record.Get(column);
        if (!text.empty())
            return std::string(text);
    }
    return {};
}

namespace {

// Fax number and e-mail address: required, at most 128 bytes and 100 characters, fax characters.
bool CheckVSABFAddress(std::string_view text) {
    // Checks the byte length, then UTF-8 validity and character count, then each byte against the
    // phone book's fax characters.
    return !text.empty() && text.size() <= 128 && vl::IsValidUTF8(text) &&
           vl::UTF8CharacterCount(text) <= 100 && std::all_of(text.begin(), text.end(), [](char c) {
               return ISWordValid(static_cast<unsigned char>(c), *kFaxChars);
           });
}

} // namespace

bool CFieldDataCheckWithVSABFFileFormat::CheckRecord(const CSVRecord &record,
                                                     std::string_view displayName) const {
    // Every part must pass. The fax number and e-mail address are both required, so a row lacking
    // either is dropped, and the chosen display name is held to 128 bytes.
    return CheckShiftJISName(displayName, 128) && CheckShiftJISName(record.Get("FirstName"), 32) &&
           CheckShiftJISName(record.Get("LastName"), 32) &&
           CheckVSABFAddress(record.Get("FaxNumber")) &&
           CheckShiftJISName(record.Get("Company"), 64) &&
           CheckVSABFAddress(record.Get("E-mailAddress")) &&
           CheckShiftJISName(record.Get("ScanServerAddress"), 64);
}

// ---- Storing records ----------------------------------------------------------------------------

namespace {

// 0 when the extended expression matches the whole text.
int regexp2(const char *pattern, std::string_view text) {
    // The view is copied into a string because regexp takes NUL-terminated text.
    return regexp(pattern, std::string(text).c_str());
}

std::string StoredAddressType(std::string_view text) {
    // Address types are stored as codes: FAX is 0, IFAX or INTERNETFAX is 1, MAIL is 2, SERVER is
    // 3, and anything else is 4.
    if (text == "FAX")
        return "0";
    if (text == "IFAX" || text == "INTERNETFAX")
        return "1";
    if (text == "MAIL")
        return "2";
    if (text == "SERVER")
        return "3";
    return "4";
}

const char *StoredCommMode(std::string_view text) {
    // Swaps 1 and 2 and stores anything else as 0: "1" becomes "2", "2" becomes "1", and "0" stays
    // "0".
    return text == "1" ? "2" : text == "2" ? "1" : "0";
}

std::string Decoded(std::optional<std::string> text) {
    // A failed decode is stored as empty text.
    return text ? std::move(*text) : std::string();
}

} // namespace

// Cuts the columns to their widths, converting the coded ones.
void GetRecordForUI(const CSVRecord &r, ABIF_EWSCVS &out) {
    // Zeroed first, so fields not set below read as empty. Columns not copied, such as the
    // resolution and timing columns, are dropped.
    std::memset(&out, 0, sizeof out);
    vl::ABIFSetText(out.MFDN, r.Get("MFDN"));
    vl::ABIFSetText(out.MFCN, r.Get("MFCN"));
    vl::ABIFSetText(out.MFADDRT, StoredAddressType(r.Get("MFADDRT")));
    vl::ABIFSetText(out.MFCMODE, StoredCommMode(r.Get("MFCMODE")));
    vl::ABIFSetText(out.MFFAX, r.Get("MFFAX"));
    // Line type 2 is stored as 1, and anything else as 0.
    vl::ABIFSetText(out.MFLINE, r.Get("MFLINE") == "2" ? "1" : "0");
    vl::ABIFSetText(out.MFMBOX, r.Get("MFMBOX") == "1" ? "1" : "0");
    vl::ABIFSetText(out.MFMBOXID, r.Get("MFMBOXID"));
    // Mailbox passwords and P-codes are stored decoded, and relay lists base64-decoded.
    vl::ABIFSetText(out.MFMBOXPS, Decoded(EwsDecode(r.Get("MFMBOXPS"))));
    // A relay flag of 1 is stored as 2, and anything else as 0.
    vl::ABIFSetText(out.MFRLY, r.Get("MFRLY") == "1" ? "2" : "0");
    vl::ABIFSetText(out.MFRLYPRN, r.Get("MFRLYPRN"));
    vl::ABIFSetText(out.MFRLYID, r.Get("MFRLYID"));
    vl::ABIFSetText(out.MFRLYNUM, Decoded(Base64Decode(r.Get("MFRLYNUM"))));
    vl::ABIFSetText(out.MFFCODE, r.Get("MFFCODE"));
    vl::ABIFSetText(out.MFPCODE, Decoded(EwsDecode(r.Get("MFPCODE"))));
    vl::ABIFSetText(out.MFIPFAX, r.Get("MFIPFAX"));
    vl::ABIFSetText(out.MFIPFAXCMODE, StoredCommMode(r.Get("MFIPFAXCMODE")));
    vl::ABIFSetText(out.MFIPFAXMBOX, r.Get("MFIPFAXMBOX") == "1" ? "1" : "0");
    vl::ABIFSetText(out.MFIPFAXMBOXPS, Decoded(EwsDecode(r.Get("MFIPFAXMBOXPS"))));
    vl::ABIFSetText(out.MFIPFAXMBOXID, r.Get("MFIPFAXMBOXID"));
    vl::ABIFSetText(out.MFIPFAXRLY, r.Get("MFIPFAXRLY") == "1" ? "2" : "0");
    vl::ABIFSetText(out.MFIPFAXRLYID, r.Get("MFIPFAXRLYID"));
    vl::ABIFSetText(out.MFIPFAXRLYNUM, Decoded(Base64Decode(r.Get("MFIPFAXRLYNUM"))));
    vl::ABIFSetText(out.MFIPFAXRLYPRN, r.Get("MFIPFAXRLYPRN"));
    vl::ABIFSetText(out.MFIPFAXFCODE, r.Get("MFIPFAXFCODE"));
    vl::ABIFSetText(out.MFIPFAXPCODE, Decoded(EwsDecode(r.Get("MFIPFAXPCODE"))));
}

void GetRecordForUI(const CSVRecord &r, std::string_view displayName, ABIF_VSABF &out) {
    std::memset(&out, 0, sizeof out);
    vl::ABIFSetText(out.VtlAddressBookId, r.Get("VtlAddressBookId"));
    // The display name comes from ChooseDisplayName, not from the DisplayName column, so a
    // fallback column's text is stored here.
    vl::ABIFSetText(out.DisplayName, displayName);
    vl::ABIFSetText(out.FirstName, r.Get("FirstName"));
    vl::ABIFSetText(out.LastName, r.Get("LastName"));
    vl::ABIFSetText(out.IsDL, r.Get("IsDL"));
    vl::ABIFSetText(out.FaxNumber, r.Get("FaxNumber"));
    vl::ABIFSetText(out.Company, r.Get("Company"));
    vl::ABIFSetText(out.EmailAddress, r.Get("E-mailAddress"));
    vl::ABIFSetText(out.ScanServerAddress, r.Get("ScanServerAddress"));
}

// ---- The import ---------------------------------------------------------------------------------

namespace {

std::map<std::string, size_t, std::less<>> PositionsOf(const std::vector<std::string> &names) {
    std::map<std::string, size_t, std::less<>> positions;
    // Positions are 1-based to match CSVRecord::Get. For a repeated name, emplace keeps the first
    // position.
    for (size_t i = 0; i < names.size(); ++i)
        positions.emplace(names[i], i + 1);
    return positions;
}

bool CheckIsLastLine(const std::vector<std::string> &fields) {
    // A line holding only "*" ends the EWS records; nothing after it is read.
    return fields.size() == 1 && fields[0] == "*";
}

// Format 3 version 5: an empty or valid hexadecimal job Id, neither all zeros nor all F.
bool CheckMTID(std::string_view id) {
    // More than 8 characters fails and an empty Id passes. Otherwise only hex digits pass,
    // excluding all zeros: "0000" is refused. Only the eight-character all-F form is refused, so
    // "FFFF" passes.
    if (id.size() > 8)
        return false;
    if (id.empty())
        return true;
    if (regexp2("^[A-Fa-f0-9]{1,8}$", id) != 0)
        return false;
    if (id.find_first_not_of('0') == std::string_view::npos)
        return false;
    return !(id.size() == 8 && regexp2("^[Ff]{8}$", id) == 0);
}

// Formats 5 and 6: "MFENCSTR" is the base64 of the fax (or IP fax) number and F-code.
bool CheckENCSTR(const CSVRecord &r) {
    // Number and F-code are joined with a tab, and a side counts as present when either part is
    // non-empty. MFFAX "0312" with an empty MFFCODE gives "0312\t", whose base64 must equal
    // MFENCSTR.
    std::string a = std::string(r.Get("MFFAX")) + "\t" + std::string(r.Get("MFFCODE"));
    std::string b = std::string(r.Get("MFIPFAX")) + "\t" + std::string(r.Get("MFIPFAXFCODE"));
    std::string_view enc = r.Get("MFENCSTR");
    bool hasA = a.size() > 1, hasB = b.size() > 1;
    // An empty MFENCSTR passes unless both sides are present. A non-empty one with neither side
    // present fails, and with both present each side must encode to it.
    if (enc.empty())
        return !(hasA && hasB);
    if (!hasA && !hasB)
        return false;
    return (!hasA || Base64Encode(a) == enc) && (!hasB || Base64Encode(b) == enc);
}

int32_t ImportVSABF(CSVReader &reader, ABIFDATA *ds, int32_t *kind, int32_t &records) {
    records = 0;
    // Rewinds so the header line that Abif_Import already read is read again here.
    reader.Rewind();
    CFieldDataCheckWithVSABFFileFormat checker;
    std::vector<std::string> names;
    reader.ReadLine(names);
    if (!checker.CheckHeaderFormat(names))
        return kABIF_CSVBadDataFormat;
    if (kind)
        *kind = kAbifCSVKind_VSABF;
    auto positions = PositionsOf(names);

    CSVRecord record{{}, &positions};
    // records counts accepted rows, and reading goes on while it is at most 2500.
    while (records <= 2500 && reader.ReadLine(record.fields)) {
        std::string displayName = checker.ChooseDisplayName(record);
        // Rows with no name, distribution lists (IsDL "1"), rows of the wrong width and rows
        // failing the checks are skipped quietly rather than failing the import.
        if (displayName.empty())
            continue;
        if (record.Get("IsDL") == "1" || !checker.CheckCountOfValue(record.Count()))
            continue;
        if (!checker.CheckRecord(record, displayName))
            continue;
        ABIF_VSABF stored;
        GetRecordForUI(record, displayName, stored);
        ++records;
        // Rows are added only while the data set is below kABIF_MaxVSABF; later ones are counted
        // but not stored. A failed add ends the import with a bad-record status, and rows already
        // added stay.
        if (ABIFData_GetCount_VSABFCVS(ds) < kABIF_MaxVSABF &&
            ABIFData_Add_VSABFCVS(ds, 1, &stored) != kABIF_NoErr)
            return kABIF_CSVBadRecord;
    }
    return kABIF_NoErr;
}

} // namespace

bool StartsLikeFormula(std::string_view cell) {
    // A cell starting with '=', '+', '-', '@', tab or CR is one a spreadsheet may read as a
    // formula.
    return !cell.empty() && std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos;
}

bool IsPlainNumberCell(std::string_view cell) {
    if (!StartsLikeFormula(cell))
        return true;
    // Phone-like cells starting with '+' or '-' pass when every character is a digit, space,
    // bracket, '-', '.', '#', '*' or '+'. "+81 3 1234" passes, while "=1+1" and "-A1" do not.
    return (cell[0] == '+' || cell[0] == '-') &&
           cell.find_first_not_of("0123456789 ()-.#*+") == std::string_view::npos;
}

namespace {

// An apostrophe the writer adds: before a formula start or before another apostrophe.
bool QuotePrefixed(std::string_view cell) {
    // An apostrophe counts as added only before a formula start or before another apostrophe:
    // "'=x" and "''x" lose one, while "'abc" keeps it.
    return cell.size() > 1 && cell[0] == '\'' &&
           (StartsLikeFormula(cell.substr(1)) || cell[1] == '\'');
}

} // namespace

std::string EwsTextCell(std::string_view text) {
    // The apostrophe is also added when the text already looks prefixed, so EwsTextFromCell gives
    // back the same text: "'=x" becomes "''=x" and then "'=x" again.
    bool quote = StartsLikeFormula(text) || QuotePrefixed(text);
    return (quote ? "'" : "") + std::string(text);
}

std::string_view EwsTextFromCell(std::string_view cell) {
    return QuotePrefixed(cell) ? cell.substr(1) : cell;
}

int32_t Abif_Import(const void * /*unused*/, const char *path, int mode, ABIFDATA *ds,
                    int32_t *dataFormat, int32_t *kind, int32_t *records, std::string *fault) {
    int32_t ignored = 0;
    // records may be null; the reference then points at a local, so the counting below need not
    // check for null.
    int32_t &taken = records ? *records : ignored;
    taken = 0;
    if (fault)
        fault->clear();
    // Any mode other than CSV imports nothing and reports success.
    if (mode != kAbifImportMode_CSV)
        return kABIF_NoErr;
    if (!path)
        return kABIF_BadPath;
    if (!ds)
        return kABIF_NoDataSet;
    std::string bytes;
    // An empty or non-UTF-8 path, or a file that cannot be read whole, is reported as a bad path.
    if (!*path || !vl::IsValidUTF8(path) || ABIFReadWholeFile(path, bytes) != kABIF_NoErr)
        return kABIF_BadPath;
    if (dataFormat)
        *dataFormat = 0;
    if (kind)
        *kind = kAbifCSVKind_EWS;

    CSVReader reader(bytes);
    std::vector<std::string> header;
    reader.ReadLine(header);
    // The first header cell decides the kind: a cell starting with "VtlAddress" means VSABF, and
    // anything else is read as EWS.
    if (!header.empty() && header[0].starts_with("VtlAddress"))
        return ImportVSABF(reader, ds, kind, taken);

    // EWS header: marker, (unused), data format, data version[, unused[, unused]].
    size_t fieldCount = header.size() < 4 ? 0 : header.size();
    // Only headers of five or six cells pass; fewer than four become 0 and fail here too.
    if (fieldCount != 5 && fieldCount != 6)
        return kABIF_CSVBadHeader;
    // Each cell is cut to a fixed width before it is read.
    std::string_view marker = std::string_view(header[0]).substr(0, 10);
    int64_t format = vl::LeadingNumber(std::string_view(header[2]).substr(0, 128));
    int64_t version = vl::LeadingNumber(std::string_view(header[3]).substr(0, 59));
    if (format != 3 && format != 5 && format != 6)
        return kABIF_CSVBadDataFormat;
    if (version != 2 && version != 3 && version != 5)
        return kABIF_CSVBadDataVersion;
    // Without the marker there is no column-name line to check the records by.
    bool hasMarker =
        (marker.size() > 0 && marker[0] == '*') || (marker.size() > 4 && marker[4] == '*');
    if (!hasMarker)
        return kABIF_CSVBadDataFormat;
    if (dataFormat)
        *dataFormat = static_cast<int32_t>(format);

    std::unique_ptr<CFieldDataCheckWithFileFormat> columns;
    // Format 3 versions 3 and 5 each have their own column list. Formats 5 and 6 share one list
    // for every version accepted above.
    if (format == 3 && version == 3)
        columns = std::make_unique<CFieldDataCheckWithFileFormat3>(version);
    else if (format == 3 && version == 5)
        columns = std::make_unique<CFieldDataCheckWithFileFormat35>(version);
    else if (format == 3)
        return kABIF_CSVBadDataVersion; // version 2 has no column list
    else
        columns = std::make_unique<CFieldDataCheckWithFileFormat5x>(version);
    std::vector<std::string> names;
    reader.ReadLine(names);
    if (!columns->CheckHeaderFormat(names))
        return kABIF_CSVBadDataFormat;
    auto positions = PositionsOf(names);

    // The column checker only checks the header and record widths. This second checker runs the
    // field rules, with format 6's own name and address-type rules for format 6.
    std::unique_ptr<CFieldDataCheckWithFileFormat> checker;
    if (format == 6)
        checker = std::make_unique<CFieldDataCheckWithFileFormat6>(version);
    else
        checker = std::make_unique<CFieldDataCheckWithFileFormat2>(version);

    int recordNumber = 0; // of the data records, 1 for the first
    CSVRecord record{{}, &positions};
    // MFCN's position is looked up once for the whole loop.
    auto name = positions.find("MFCN");
    // Reading stops at the "*" line or the end of data. Unlike VSABF, a bad record here ends the
    // whole import, and records added before it stay in the data set.
    while (reader.ReadLine(record.fields) && !CheckIsLastLine(record.fields)) {
        // A name written as text for spreadsheets loses its apostrophe before any check.
        if (name != positions.end() && name->second >= 1 && name->second <= record.fields.size()) {
            std::string &cell = record.fields[name->second - 1];
            cell = std::string(EwsTextFromCell(cell));
        }
        // These checks come before the width check, so in a short row the missing columns read as
        // empty.
        if (format == 3 && version == 5 && !CheckMTID(record.Get("MFMTID")))
            return kABIF_CSVBadDataFormat;
        if (format != 3 && !CheckENCSTR(record))
            return kABIF_CSVBadDataFormat;
        if (!columns->CheckCountOfValue(record.Count()))
            return kABIF_CSVBadRecord;
        checker->ResetMemberValue();
        int32_t status = checker->CheckFieldDataWithDataFormat(record);
        // The count includes skipped records, so the fault names the data line: a failure on the
        // third data record gives "record 3, column MFFAX".
        ++recordNumber;
        if (status == kABIF_CSVSkipRecord)
            continue;
        if (status != kABIF_NoErr) {
            if (fault)
                *fault = "record " + std::to_string(recordNumber) + ", column " +
                         std::string(checker->FailedColumn());
            return status;
        }
        ABIF_EWSCVS stored;
        GetRecordForUI(record, stored);
        ++taken;
        // Records beyond kABIF_MaxEWSCVS are counted in taken but not stored, and the add's status
        // is ignored.
        if (ABIFData_GetCount_EWSCVS(ds) < kABIF_MaxEWSCVS)
            (void)ABIFData_Add_EWSCVS(ds, 1, &stored);
    }
    return kABIF_NoErr;
}

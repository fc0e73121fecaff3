// Import of address books exported as CSV: the device's EWS CSV (data formats 3, 5 and 6)
// and the 23-column VSABF CSV.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "panels/common/declaration_tables.h"
#include "panels/fax/phonebook/abif_data.h"
#include "panels/fax/phonebook/fax_text.h"

enum : int32_t {
    kAbifImportMode_CSV = 2,
    kAbifCSVKind_EWS = 0,
    kAbifCSVKind_VSABF = 1,
};

// Reads a CSV address book into the data set; `dataFormat` receives the EWS data format
// (0 for VSABF), `kind` 1 for a VSABF CSV and 0 for an EWS CSV, `records` how many records
// passed, also those beyond what the data set holds, `fault` where a refused record failed
// ("record 3, column MFCN"). Modes other than 2 read nothing.
[[nodiscard]] int32_t Abif_Import(const void *unused, const char *path, int mode, ABIFDATA *ds,
                                  int32_t *dataFormat, int32_t *kind, int32_t *records = nullptr,
                                  std::string *fault = nullptr);

// ---- CSV syntax ---------------------------------------------------------------------------------

// Reads records of a CSV text: "," separates, LF, CR or CR LF ends a record; quoted fields
// with doubled quotes; at most 1024 bytes a field.
class CSVReader {
  public:
    explicit CSVReader(std::string_view data) : m_data(data) {}
    // One record's fields; false at the end of the data.
    bool ReadLine(std::vector<std::string> &fields);
    void Rewind() { m_pos = 0; }

  private:
    std::string_view m_data;
    size_t m_pos = 0;
};

inline constexpr size_t kCSVMaxFieldLength = 1024;

// A record: texts by 1-based position, and positions by column name (shared by the records).
struct CSVRecord {
    std::vector<std::string> fields;
    const std::map<std::string, size_t, std::less<>> *positions = nullptr;

    std::string_view Get(std::string_view name) const;
    size_t Count() const { return fields.size(); }
};

// ---- Cells a spreadsheet would run -------------------------------------------------------------

// The EWS name column: 18 characters, stored in 54 bytes.
inline constexpr size_t kEwsNameCharacters = 18;
inline constexpr size_t kEwsNameBytes = 54;

// A cell a spreadsheet reads as a formula begins with "=", "+", "-", "@", a tab or a CR.
bool StartsLikeFormula(std::string_view cell);
// A number the device reads as it stands: no formula start, or a sign followed by nothing but
// digits, spaces and "()-.#*+" (a spreadsheet takes "+81 3 1234" as a number, and a formula of
// those characters calls nothing).
bool IsPlainNumberCell(std::string_view cell);
// Text cells: one apostrophe before a formula start (and before an apostrophe that precedes one,
// or another apostrophe), which spreadsheets show as text and the import takes away again.
std::string EwsTextCell(std::string_view text);
std::string_view EwsTextFromCell(std::string_view cell);

// ---- Field checks -------------------------------------------------------------------------------

enum class CSVCheckKind {
    None,
    AdrType,
    Name,
    CommMode,
    PBNO,
    LineType,
    SecureSetting,
    SecureID,
    MailBoxPassword,
    RlySetting,
    RlyPrn,
    RlyID,
    RelaySendRecipients,
    FCode,
    PCode,
    SIPFax,
    IPFAXCommMode,
    IPFAXSecureSetting,
    IPFAXSecureID,
    IPFAXMailBoxPassword,
    IPFAXRlySetting,
    IPFAXRlyPrn,
    IPFAXRlyID,
    IPFAXRelaySendRecipients,
    IPFAXFCode,
    IPFAXPCode,
};

// One rule row: maximum length, value range (-1 = none), check kind, allowed characters.
struct csvFileInfo {
    const char *column;
    int maxLength;
    int minValue;
    int maxValue;
    CSVCheckKind kind;
    const InputFilterData *ranges;
};

enum : int { kCSVAddressFax = 0, kCSVAddressIPFax = 4, kCSVAddressUnset = -1 };

// Rules and per-record state of the EWS CSV checks.
class CFieldDataCheckWithFileFormat {
  public:
    explicit CFieldDataCheckWithFileFormat(int dataVersion = 0) : m_dataVersion(dataVersion) {}
    virtual ~CFieldDataCheckWithFileFormat() = default;

    virtual const std::vector<std::string_view> &ColumnNames() const; // position 0 is ""
    virtual bool CheckHeaderFormat(const std::vector<std::string> &names) const;
    virtual bool CheckCountOfValue(size_t count) const;
    virtual void ResetMemberValue();

    // Whole-record check in the check order; 0, 0x20000104 (skip) or 0x20000103.
    int32_t CheckFieldDataWithDataFormat(const CSVRecord &record);
    // One rule row on one text.
    int32_t CheckField(const csvFileInfo &row, std::string_view text);

    virtual int32_t CheckAdrType(std::string_view text);
    virtual bool CheckDigitOfName(std::string_view text);
    virtual bool CheckDigit(std::string_view text, size_t length, bool exact);
    bool CheckMaxMin(std::string_view text, int minValue, int maxValue);
    bool CheckMax(std::string_view text, int maxValue);
    bool CheckMin(std::string_view text, int minValue);
    bool CheckCharacterCode(std::string_view text, const InputFilterData *ranges);
    bool CheckIsEmpty(std::string_view text) { return text.empty(); }
    bool CheckIsNumber(std::string_view text);

    virtual bool CheckCommMode(const csvFileInfo &row, std::string_view text);
    virtual bool CheckLineType(const csvFileInfo &row, std::string_view text);
    virtual bool CheckPBNO(const csvFileInfo &row, std::string_view text);
    virtual bool CheckSecureSetting(const csvFileInfo &row, std::string_view text);
    virtual bool CheckRlySetting(const csvFileInfo &row, std::string_view text);
    virtual bool CheckRlyPrn(const csvFileInfo &row, std::string_view text);
    virtual bool CheckSecureID(const csvFileInfo &row, std::string_view text);
    virtual bool CheckRlyID(const csvFileInfo &row, std::string_view text);
    virtual bool CheckSIPFax(const csvFileInfo &row, std::string_view text);
    virtual bool CheckFCode(const csvFileInfo &row, std::string_view text);
    virtual bool CheckPCode(const csvFileInfo &row, std::string_view text);
    virtual bool CheckMailBoxPassword(const csvFileInfo &row, std::string_view text);
    virtual bool CheckRelaySendRecipients(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXCommMode(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXSecureSetting(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXSecureID(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXRlySetting(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXRlyID(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXRlyPrn(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXRelaySendRecipients(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXFCode(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXPCode(const csvFileInfo &row, std::string_view text);
    virtual bool CheckIPFAXMailBoxPassword(const csvFileInfo &row, std::string_view text);

    int AddressType() const { return m_adrType; }
    // The column whose rule refused the last record checked.
    std::string_view FailedColumn() const { return m_failedColumn; }

  protected:
    virtual size_t AddressTypeMaxLength() const { return 6; }
    // A required single digit within the row's range.
    bool CheckRequiredNumber(const csvFileInfo &row, std::string_view text, bool exactLength);
    bool CheckFlag(const csvFileInfo &row, std::string_view text, int &flag);
    bool CheckDecodedCode(const csvFileInfo &row, std::string_view text, bool exactLength);
    bool CheckText(const csvFileInfo &row, std::string_view text, bool required);
    bool CheckRelayList(const csvFileInfo &row, std::string_view text);
    bool IsFax() const { return m_adrType == kCSVAddressFax; }
    bool IsIPFax() const { return m_adrType == kCSVAddressIPFax; }

    int m_adrType = kCSVAddressUnset;
    int m_secure = 0;
    int m_relay = 0;
    int m_dataVersion;
    std::string_view m_failedColumn;
};

// Fax-only data.
class CFieldDataCheckWithFileFormat1 : public CFieldDataCheckWithFileFormat {
  public:
    using CFieldDataCheckWithFileFormat::CFieldDataCheckWithFileFormat;
    int32_t CheckAdrType(std::string_view text) override;
};

// Record checks of data formats 3 and 5.
class CFieldDataCheckWithFileFormat2 : public CFieldDataCheckWithFileFormat {
  public:
    using CFieldDataCheckWithFileFormat::CFieldDataCheckWithFileFormat;
};

// Column names of data format 3 version 3.
class CFieldDataCheckWithFileFormat3 : public CFieldDataCheckWithFileFormat {
  public:
    using CFieldDataCheckWithFileFormat::CFieldDataCheckWithFileFormat;
    const std::vector<std::string_view> &ColumnNames() const override;
};

// Column names of data format 3 version 5.
class CFieldDataCheckWithFileFormat35 : public CFieldDataCheckWithFileFormat {
  public:
    using CFieldDataCheckWithFileFormat::CFieldDataCheckWithFileFormat;
    const std::vector<std::string_view> &ColumnNames() const override;
};

// Column names of data formats 5 and 6.
class CFieldDataCheckWithFileFormat5x : public CFieldDataCheckWithFileFormat {
  public:
    using CFieldDataCheckWithFileFormat::CFieldDataCheckWithFileFormat;
    const std::vector<std::string_view> &ColumnNames() const override;
};

// Record checks of data format 6: "INTERNETFAX", names in UTF-8.
class CFieldDataCheckWithFileFormat6 : public CFieldDataCheckWithFileFormat2 {
  public:
    using CFieldDataCheckWithFileFormat2::CFieldDataCheckWithFileFormat2;
    int32_t CheckAdrType(std::string_view text) override;
    bool CheckDigitOfName(std::string_view text) override;

  protected:
    size_t AddressTypeMaxLength() const override { return 11; }
};

// The VSABF CSV layout.
class CFieldDataCheckWithVSABFFileFormat {
  public:
    static const std::vector<std::string_view> &ColumnNames();
    bool CheckHeaderFormat(const std::vector<std::string> &names) const;
    bool CheckCountOfValue(size_t count) const { return count == ColumnNames().size() - 1; }
    // The first non-empty name column, or empty when the record has none.
    std::string ChooseDisplayName(const CSVRecord &record) const;
    // "DisplayName" (given) and then the record columns.
    bool CheckRecord(const CSVRecord &record, std::string_view displayName) const;
};

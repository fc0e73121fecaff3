// The command table engine: every line of the device job header is a row of
// a static table holding a format with placeholders, the values that fill
// them and the conditions on ticket values under which the row is written.
//
// Rows are bound to their values at compile time: a value is the address of
// a field of the ticket records, so a row always shows this job's values.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// ---- Placeholders ----------------------------------------------------------

struct CtrlSymEntry {
    const char *symbol;
    int kind; // 0 int, 1 byte, 2 text
};
inline constexpr CtrlSymEntry ctrlSymTalbe[] = {{"%d", 0}, {"%c", 1}, {"%s", 2}};

inline constexpr char CTRLSym_DOUBLE = 0x22;
inline constexpr char CTRLSym_LF = 0x0A;
inline constexpr char CTRLSym_CR = 0x0D;
inline constexpr char CTRLSym_PERCENTAGE = 0x25;
inline constexpr char CTRLSym_ESC = 0x1B;

namespace vl {
// A built row fits 229 bytes; a longer one is refused whole (never cut, so
// no value reaches the device altered and no line is left unterminated).
inline constexpr size_t kCommandRowMax = 229;
inline constexpr size_t kFormatMax = 239;
} // namespace vl

// ---- Values and conditions -------------------------------------------------

struct CmdParaTable {
    int count = 0;
    std::array<const void *, 5> items{};
    constexpr CmdParaTable() = default;
    constexpr CmdParaTable(std::initializer_list<const void *> values) {
        for (const void *v : values) {
            if (count == static_cast<int>(items.size()))
                throw "too many values for one row";
            items[count++] = v;
        }
    }
};

namespace vl {
using CompareFunc = int (*)(const void *value, const void *reference);
}
int IntCampareFunc(const void *value, const void *reference);
int IntNoEqualCampareFunc(const void *value, const void *reference);
int StrEqualCampareFunc(const void *value, const void *reference);
int StrNoNULLCampareFunc(const void *value, const void *reference);
int StrIsNULLCampareFunc(const void *value, const void *reference);

inline constexpr char OptionNULLStr[] = "";

struct ComparationItem {
    const void *value;
    const void *reference;
    vl::CompareFunc compare;
};

struct ComparationTable {
    int count = 0;
    std::array<ComparationItem, 6> items{};
    constexpr ComparationTable() = default;
    constexpr ComparationTable(std::initializer_list<ComparationItem> conditions) {
        for (const ComparationItem &c : conditions) {
            if (count == static_cast<int>(items.size()))
                throw "too many conditions for one row";
            items[count++] = c;
        }
    }
};

namespace vl {

// Condition helpers, so that a row reads like "printType = 2, userName non-empty".
constexpr ComparationItem Is(const int &field, const int &constant) {
    return {&field, &constant, IntCampareFunc};
}
constexpr ComparationItem IsNot(const int &field, const int &constant) {
    return {&field, &constant, IntNoEqualCampareFunc};
}
constexpr ComparationItem NonEmpty(const char *field) {
    return {field, OptionNULLStr, StrNoNULLCampareFunc};
}
constexpr ComparationItem Empty(const char *field) {
    return {field, OptionNULLStr, StrIsNULLCampareFunc};
}

} // namespace vl

struct FmtTableEntry {
    const char *format;
    CmdParaTable parameters;
    ComparationTable condition;
};

namespace vl {

// Checked at compile time for every table: no format outgrows the work
// buffer or has more placeholders than values.
consteval bool RowsAreWellFormed(std::span<const FmtTableEntry> table) {
    for (const FmtTableEntry &row : table) {
        size_t length = 0, placeholders = 0;
        for (const char *p = row.format; *p; p++, length++)
            if (p[0] == '%' && (p[1] == 'd' || p[1] == 'c' || p[1] == 's'))
                placeholders++;
        if (length > kFormatMax || static_cast<int>(placeholders) > row.parameters.count)
            return false;
    }
    return true;
}

} // namespace vl

// ---- Engine ----------------------------------------------------------------

int ConditionCompare(const ComparationTable &condition);
const char *GetNextCtrlSym(const char *text);
size_t getCtrlSym(const char *placeholder, const void *value, std::string &out);
// Builds one row into out. A placeholder whose value renders empty makes the
// row yield nothing (out empty, true). A row longer than kCommandRowMax, or
// one whose text value would leave its place (RowBreaksOut), is refused (out
// empty, false).
bool BuildPrintComand(const char *format, const CmdParaTable &parameters, std::string &out);
// n in decimal, right-aligned so that the terminator is the buffer's last
// byte; returns the first digit. 0 gives the empty text.
char *itoa(int n, char *buffer, size_t size);
namespace vl {
// Whether a text value of the row would leave its place (ticket/device_values.h):
// inside the row's quotes a quote or a control character, outside them a
// space too (it would end the value's token).
bool RowBreaksOut(const char *format, const CmdParaTable &parameters);
// Checked before anything is written: whether a value of a header row this
// job writes, or a recipient item, would leave its place. True, with an
// ERROR line naming the first such row (never its value), when the job must
// be refused.
bool HeaderValuesBreakOut();
} // namespace vl

void OutputVPJLCommandFromArray(std::span<const FmtTableEntry> table);
// The whole header: special page, head line, the attribute rows, language line.
void OutputVPJLCommand();
void OutputVPJLCommandFromFilter();
namespace vl {
// The PJL end of job, written after the page data.
void OutputVPJLTrailer();
} // namespace vl
// Per-run set-up of the tables.
void InializeDescriptionTable();

// Tables of the attribute rows and their writers.
extern const std::span<const FmtTableEntry> PrintTypeFmtTable;
extern const std::span<const FmtTableEntry> JBAFmtTableAdmin;
extern const std::span<const FmtTableEntry> JBAFmtTableCommon;
extern const std::span<const FmtTableEntry> FeaturesFmtTable;
extern const std::span<const FmtTableEntry> DFaxSettingFmtTable;

void PrintTypeOutputVPJLCommandFromFilter();
void JBAOutputVPJLCommandFromFilter();
void FeaturesOutputVPJLCommandFromFilter();
void SpecialPageInializeDescriptionTable();
// The job's user (argument 2): only a file of this user is taken as the special page.
void SpecialPageSetJobUser(const char *user);
// Sends the special-page command file ahead of everything else.
void InjectVPIFCommandSP();
// The fax rows, the recipient lines and the closing IEXT line.
void InjectVPIFCommandFaxSetting();
// True (1) when the ticket names no recipient.
int ShouldCancelJobAndShowError();

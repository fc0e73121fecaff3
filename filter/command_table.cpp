/*
 * Turns the static format tables into the device job header. A row is written only when every item
 * of its condition holds (ConditionCompare). BuildPrintComand then fills its placeholders in order
 * with the row's values, rendered by getCtrlSym. RowBreaksOut tracks whether each text value sits
 * inside the row's quotes and refuses the row when a value would leave its place.
 * HeaderValuesBreakOut runs that same test over every attribute table and the recipient items
 * before anything is written. OutputVPJLCommand then writes the header's sections in a fixed
 * order.
 */
#include "filter/command_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "filter/job.h"
#include "filter/ticket.h"
#include "ticket/device_values.h"

// ---- Compare functions -----------------------------------------------------

int IntCampareFunc(const void *value, const void *reference) {
    // Every compare function returns nonzero when its item holds; ConditionCompare takes zero as
    // failure.
    return *static_cast<const int *>(value) == *static_cast<const int *>(reference);
}

int IntNoEqualCampareFunc(const void *value, const void *reference) {
    return *static_cast<const int *>(value) != *static_cast<const int *>(reference);
}

int StrEqualCampareFunc(const void *value, const void *reference) {
    // A null on either side counts as no match and never reaches strcmp.
    return value && reference &&
           std::strcmp(static_cast<const char *>(value), static_cast<const char *>(reference)) == 0;
}

int StrNoNULLCampareFunc(const void *value, const void *) {
    // Null and the empty text both fail here, so the negation in StrIsNULLCampareFunc counts a
    // null field as empty.
    return value && *static_cast<const char *>(value) != '\0';
}

int StrIsNULLCampareFunc(const void *value, const void *) {
    return !StrNoNULLCampareFunc(value, nullptr);
}

// ---- Engine ----------------------------------------------------------------

int ConditionCompare(const ComparationTable &condition) {
    // Stops at the first item that fails; a condition with count 0 gives 1, so a row with no
    // conditions is always written.
    for (int i = 0; i < condition.count; i++) {
        const ComparationItem &item = condition.items[i];
        if (!item.compare(item.value, item.reference))
            return 0;
    }
    return 1;
}

const char *GetNextCtrlSym(const char *text) {
    // A '%' not followed by d, c or s is passed over and the search goes on from the next byte: in
    // "%%d" the first '%' is skipped and the match is the second.
    for (const char *p = std::strchr(text, '%'); p; p = std::strchr(p + 1, '%'))
        for (const CtrlSymEntry &sym : ctrlSymTalbe)
            if (std::strncmp(p, sym.symbol, 2) == 0)
                return p;
    return nullptr;
}

char *itoa(int n, char *buffer, size_t size) {
    // Digits are written backwards from the last byte; the value is widened to long long so
    // negating the lowest int cannot overflow. Example: n = -42, size 12 gives '2', '4', then '-',
    // returning "-42"; n = 0 skips the loop and gives "".
    char *p = buffer + size - 1;
    *p = '\0';
    long long rest = n < 0 ? -static_cast<long long>(n) : n;
    while (rest > 0 && p > buffer) {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    if (n < 0 && p > buffer)
        *--p = '-';
    return p;
}

// Only the first two bytes of the placeholder are compared; a null value renders empty and returns
// 0.
size_t getCtrlSym(const char *placeholder, const void *value, std::string &out) {
    out.clear();
    if (!value)
        return 0;
    for (const CtrlSymEntry &sym : ctrlSymTalbe) {
        if (std::strncmp(placeholder, sym.symbol, 2) != 0)
            continue;
        switch (sym.kind) {
        case 0: {
            char digits[12];
            out = itoa(*static_cast<const int *>(value), digits, sizeof digits);
            break;
        }
        case 1:
            // A zero byte renders nothing, which makes BuildPrintComand drop the row.
            if (char c = *static_cast<const char *>(value))
                out.assign(1, c);
            break;
        case 2:
            out = static_cast<const char *>(value);
            break;
        }
        // The first matching symbol ends the search.
        break;
    }
    return out.size();
}

bool vl::RowBreaksOut(const char *format, const CmdParaTable &parameters) {
    std::string rendered;
    bool quoted = false;
    const char *text = format;
    // The n-th placeholder takes items[n]; placeholders beyond count get a null value.
    for (int n = 0;; n++) {
        const char *sym = GetNextCtrlSym(text);
        if (!sym)
            return false;
        // Flips quoted when the text between the previous placeholder and this one holds an odd
        // number of quotes; in X="%s" the one quote before %s marks the value as quoted.
        quoted ^= std::count(text, sym, '"') % 2 == 1;
        const void *value = n < parameters.count ? parameters.items[n] : nullptr;
        // Only %s values are tested; %d and %c values are never checked here.
        if (sym[1] == 's' && getCtrlSym(sym, value, rendered) > 0 &&
            (BreaksOut(rendered) || (!quoted && rendered.find(' ') != std::string::npos)))
            return true;
        text = sym + 2;
    }
}

bool BuildPrintComand(const char *format, const CmdParaTable &parameters, std::string &out) {
    out.clear();
    if (vl::RowBreaksOut(format, parameters))
        return false; // a quote or line end in a value would start device commands of its own
    std::string rendered;
    const char *text = format;
    for (int n = 0;; n++) {
        const char *sym = GetNextCtrlSym(text);
        if (!sym) {
            out += text;
            break;
        }
        const void *value = n < parameters.count ? parameters.items[n] : nullptr;
        // Any placeholder whose value renders empty drops the whole row, so unset attributes leave
        // no line.
        if (getCtrlSym(sym, value, rendered) == 0) {
            out.clear(); // an empty value drops the row
            return true;
        }
        out.append(text, sym);
        out += rendered;
        text = sym + 2;
    }
    // The length is checked only after the whole row is rendered, so an over-long row is refused
    // rather than cut.
    if (out.size() > vl::kCommandRowMax) {
        out.clear();
        return false;
    }
    return true;
}

bool vl::HeaderValuesBreakOut() {
    // The conditions are evaluated just as in output, so only rows this job would write are
    // tested.
    for (std::span<const FmtTableEntry> table :
         {PrintTypeFmtTable, JBAFmtTableAdmin, JBAFmtTableCommon, FeaturesFmtTable,
          DFaxSettingFmtTable})
        for (const FmtTableEntry &entry : table)
            if (ConditionCompare(entry.condition) && RowBreaksOut(entry.format, entry.parameters)) {
                LogMessage("ERROR",
                           "A value of the job attribute %.*s holds a quote or a control "
                           "character. Nothing was sent.",
                           static_cast<int>(std::strcspn(entry.format, "\r\n")), entry.format);
                return true;
            }
    // Recipients are numbered from 1 in the message.
    for (size_t i = 0; i < dFaxSetting.size(); i++)
        if (BreaksOut(dFaxSetting[i])) {
            LogMessage("ERROR",
                       "Fax recipient %zu holds a quote or a control character. Nothing was "
                       "sent.",
                       i + 1);
            return true;
        }
    return false;
}

void OutputVPJLCommandFromArray(std::span<const FmtTableEntry> table) {
    std::string row;
    for (const FmtTableEntry &entry : table) {
        if (!ConditionCompare(entry.condition))
            continue;
        // Refused or dropped, the row is left empty, so only an empty string is passed on.
        if (!BuildPrintComand(entry.format, entry.parameters, row))
            // The format names the attribute without showing the (maybe secret) value.
            LogMessage("ERROR", "Job attribute left out (too long or not printable): %.*s",
                       static_cast<int>(std::strcspn(entry.format, "\r\n")), entry.format);
        VLfputs(row.c_str(), stdout);
    }
}

// ---- Fixed rows ------------------------------------------------------------

namespace {
// clang-format off
// format                                          values
constexpr FmtTableEntry prtFmtTableVPJLHead[] = {
    {"%c%c-12345X@PJL JOB MODE=DIRECTFAX%c%c",      {&CTRLSym_ESC, &CTRLSym_PERCENTAGE, &CTRLSym_CR, &CTRLSym_LF}, {}},
};
constexpr FmtTableEntry prtFmtTableEnterPS[] = {
    {"@PJL ENTER LANGUAGE=PDF\n",                    {},  {}},
};
constexpr FmtTableEntry prtFmtTableVPJLTrailer[] = {
    {"%c%c-12345X@PJL EOJ\n",                        {&CTRLSym_ESC, &CTRLSym_PERCENTAGE, &CTRLSym_CR, &CTRLSym_LF}, {}},
};
// clang-format on
static_assert(vl::RowsAreWellFormed(prtFmtTableVPJLHead) &&
              vl::RowsAreWellFormed(prtFmtTableEnterPS) &&
              vl::RowsAreWellFormed(prtFmtTableVPJLTrailer));
} // namespace

void InializeDescriptionTable() {
    // Values and conditions are bound when the tables are compiled; what is
    // left per run is the special-page path.
    SpecialPageInializeDescriptionTable();
}

void OutputVPJLCommandFromFilter() {
    PrintTypeOutputVPJLCommandFromFilter();
    JBAOutputVPJLCommandFromFilter();
    FeaturesOutputVPJLCommandFromFilter();
    InjectVPIFCommandFaxSetting();
}

// The special page comes before the PJL head line, and the language switch comes after the
// attribute rows; the trailer is written separately, after the page data.
void OutputVPJLCommand() {
    InjectVPIFCommandSP();
    OutputVPJLCommandFromArray(prtFmtTableVPJLHead);
    OutputVPJLCommandFromFilter();
    OutputVPJLCommandFromArray(prtFmtTableEnterPS);
}

void vl::OutputVPJLTrailer() {
    OutputVPJLCommandFromArray(prtFmtTableVPJLTrailer);
}

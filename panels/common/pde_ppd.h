// PPD helpers of the panels over libcups. All accept a missing PPD, option or
// keyword and then answer "not found".
#pragma once

#include <cups/ppd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

// The vendor prefix of the driver's PPD keywords and the PPD's Manufacturer.
extern const char *const KVendorPPDPrefix; // "VL"
extern const char *const KVendorPPDValue;  // "VL"

// The first attribute, in file order, whose name begins with name (compared
// over name's length). attrSpec is ignored.
ppd_attr_t *ppdFindAttr_ALT(ppd_file_t *ppd, const char *name, const char *attrSpec);

bool CheckPPDKeyIsExist(ppd_file_t *ppd, const char *keyword);

// The encoding of the texts the PPD object hands out. libcups turns option
// and choice texts into UTF-8 while loading and says so in lang_encoding;
// that is the value read here ("ISOLatin1", "WindowsANSI", "JIS83-RKSJ",
// "UTF-8"/"UTF8"; anything else or no PPD: Mac Roman).
void GetCFStringEncodingFromPPD(ppd_file_t *ppd, vl::TextEncoding *encoding);
// A text of the PPD object (option or choice translation) as UTF-8; empty
// when it does not convert.
namespace vl {
std::string PPDTextToUTF8(ppd_file_t *ppd, const char *text);
}

// The option's default choice keyword; false when the option is missing.
bool GetUIDefaultFromPPD(ppd_file_t *ppd, const char *keyword, std::string *out);
// The option's translation text as UTF-8, in the person's language when the
// PPD has it; false when the option is missing.
bool GetUITitleFromPPD(ppd_file_t *ppd, const char *keyword, std::string *out);
// Index of the first of texts[0..count) equal to the option's default
// choice; -1 when none is, or the option is missing.
int GetValueFromPPD(ppd_file_t *ppd, const char *keyword, const char *const *texts, int count);
// Index in option (or, without option, in the keyword's option) of the
// choice marked for keyword, else of the option's default choice; -1 when
// neither exists.
int GetIndexOfMarkedOptionWithKey(ppd_option_t *option, ppd_file_t *ppd, const char *keyword);
// One Choice per choice of the option, in PPD order, each made from its
// ppd_choice_t* (PDEChoice: ArrayFromPPDOption<PDEChoice>(option)). Empty
// without option.
template <class Choice> std::vector<Choice> ArrayFromPPDOption(ppd_option_t *option) {
    std::vector<Choice> choices;
    for (int i = 0; option && i < option->num_choices; ++i)
        choices.emplace_back(&option->choices[i]);
    return choices;
}
// The digits of the option's default choice (first 255 bytes) as a number
// (saturating); -1 when the option is missing.
int GetPWMiniIntValueFromPPD(ppd_file_t *ppd, const char *keyword);
// The digits among the first three bytes of the attribute's value (found by
// ppdFindAttr_ALT) as a number; 0 when the attribute is missing.
int GetMBMaxNumberFromPPD(ppd_file_t *ppd, const char *attrName);

// Copies the keyword's bytes into out, without a terminator (the caller
// clears out first); at most outSize - 1 bytes so the cleared buffer stays
// terminated. When the keyword begins with the vendor prefix in any case and
// the PPD's Manufacturer is the vendor value, the prefix is written as
// KVendorPPDPrefix. false when the keyword did not fit (or is missing).
bool FixPPDKeywordAccordingToType(ppd_file_t *ppd, const char *keyword, char *out, size_t outSize);

// The string table of a panel or control: "Localizable" followed by the
// value of the PPD attribute "VLLocalizableFileIndex" (if any).
std::string GetLocalizableTableName(ppd_file_t *ppd);

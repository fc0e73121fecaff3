/*
 * Reads option defaults, marked choices, titles and numbers from a libcups PPD, and rewrites
 * vendor-prefixed keywords. The lookups share FindOption and ChoiceIndex, which turn a null PPD,
 * keyword or choice into nullptr or -1. Each public helper then answers its not-found value.
 */
#include "panels/common/pde_ppd.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <strings.h>

#include "platform/pde.h"

const char *const KVendorPPDPrefix = "VL";
const char *const KVendorPPDValue = "VL";

namespace {

ppd_option_t *FindOption(ppd_file_t *ppd, const char *keyword) {
    return ppd && keyword ? ppdFindOption(ppd, keyword) : nullptr;
}

// Exact, case-sensitive comparison of choice keywords; -1 for no match or null input.
int ChoiceIndex(const ppd_option_t *option, const char *choice) {
    if (!option || !choice)
        return -1;
    for (int i = 0; i < option->num_choices; ++i)
        if (std::strcmp(option->choices[i].choice, choice) == 0)
            return i;
    return -1;
}

// The decimal value of the digits of text[0..limit), saturating at INT_MAX.
int DigitsValue(const char *text, size_t limit) {
    long long v = 0;
    // Non-digit bytes are skipped rather than ending the scan, so "12a3" gives 123. Only the
    // terminator or limit stops it.
    for (size_t i = 0; i < limit && text[i]; ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i])) && v < INT_MAX)
            v = v * 10 + (text[i] - '0');
    return v > INT_MAX ? INT_MAX : int(v);
}

} // namespace

ppd_attr_t *ppdFindAttr_ALT(ppd_file_t *ppd, const char *name, const char * /*attrSpec*/) {
    if (!ppd || !name)
        return nullptr;
    const size_t n = std::strlen(name);
    // Prefix match: looking up "Foo" returns an attribute named "FooBar" if it comes first.
    for (int i = 0; i < ppd->num_attrs; ++i)
        if (std::strncmp(ppd->attrs[i]->name, name, n) == 0)
            return ppd->attrs[i];
    return nullptr;
}

bool CheckPPDKeyIsExist(ppd_file_t *ppd, const char *keyword) {
    return FindOption(ppd, keyword) != nullptr;
}

void GetCFStringEncodingFromPPD(ppd_file_t *ppd, vl::TextEncoding *encoding) {
    if (!encoding)
        return;
    // A missing PPD or lang_encoding, and any name not listed, fall back to Mac Roman.
    const char *e = ppd ? ppd->lang_encoding : nullptr;
    using vl::TextEncoding;
    *encoding = !e                                                    ? TextEncoding::macRoman
                : !std::strcmp(e, "ISOLatin1")                        ? TextEncoding::isoLatin1
                : !std::strcmp(e, "WindowsANSI")                      ? TextEncoding::windowsLatin1
                : !std::strcmp(e, "JIS83-RKSJ")                       ? TextEncoding::macJapanese
                : !std::strcmp(e, "UTF-8") || !std::strcmp(e, "UTF8") ? TextEncoding::utf8
                                                                      : TextEncoding::macRoman;
}

std::string vl::PPDTextToUTF8(ppd_file_t *ppd, const char *text) {
    if (!text)
        return {};
    vl::TextEncoding e;
    GetCFStringEncodingFromPPD(ppd, &e);
    // A failed conversion yields an empty string, the same as a null text.
    return vl::ConvertToUTF8(text, e).value_or(std::string());
}

bool GetUIDefaultFromPPD(ppd_file_t *ppd, const char *keyword, std::string *out) {
    ppd_option_t *option = FindOption(ppd, keyword);
    if (!option || !out)
        return false;
    *out = option->defchoice;
    return true;
}

bool GetUITitleFromPPD(ppd_file_t *ppd, const char *keyword, std::string *out) {
    ppd_option_t *option = FindOption(ppd, keyword);
    if (!option || !out)
        return false;
    *out = vl::PPDTranslation(ppd, keyword).value_or(vl::PPDTextToUTF8(ppd, option->text));
    return true;
}

int GetValueFromPPD(ppd_file_t *ppd, const char *keyword, const char *const *texts, int count) {
    ppd_option_t *option = FindOption(ppd, keyword);
    if (!option || !texts)
        return -1;
    for (int i = 0; i < count; ++i)
        if (texts[i] && std::strcmp(texts[i], option->defchoice) == 0)
            return i;
    return -1;
}

int GetIndexOfMarkedOptionWithKey(ppd_option_t *option, ppd_file_t *ppd, const char *keyword) {
    if (!option)
        option = FindOption(ppd, keyword);
    if (!option)
        return -1;
    // The marked choice counts only if it also exists in option, which may be a different option
    // than the keyword's. Otherwise the default choice's index is used.
    if (ppd && keyword)
        if (ppd_choice_t *marked = ppdFindMarkedChoice(ppd, keyword))
            if (int i = ChoiceIndex(option, marked->choice); i >= 0)
                return i;
    return ChoiceIndex(option, option->defchoice);
}

int GetPWMiniIntValueFromPPD(ppd_file_t *ppd, const char *keyword) {
    ppd_option_t *option = FindOption(ppd, keyword);
    // A default choice of "300dpi" gives 300.
    return option ? DigitsValue(option->defchoice, 255) : -1;
}

int GetMBMaxNumberFromPPD(ppd_file_t *ppd, const char *attrName) {
    ppd_attr_t *attr = ppdFindAttr_ALT(ppd, attrName, nullptr);
    // Only three bytes are read, so "1024" gives 102; a missing attribute or value gives 0.
    return attr && attr->value ? DigitsValue(attr->value, 3) : 0;
}

bool FixPPDKeywordAccordingToType(ppd_file_t *ppd, const char *keyword, char *out, size_t outSize) {
    if (!keyword || !out || outSize == 0)
        return false;
    // n leaves room for a terminator. With outSize 4 and a five-byte keyword, three bytes are
    // copied and false is returned.
    const size_t len = std::strlen(keyword), n = std::min(len, outSize - 1);
    std::memcpy(out, keyword, n);
    const size_t prefix = std::strlen(KVendorPPDPrefix);
    ppd_attr_t *maker = ppd ? ppdFindAttr(ppd, "Manufacturer", nullptr) : nullptr;
    // n >= prefix keeps the overwrite inside the copied bytes. A case-insensitive prefix match,
    // when Manufacturer equals KVendorPPDValue, is rewritten in KVendorPPDPrefix's exact case.
    if (n >= prefix && strncasecmp(keyword, KVendorPPDPrefix, prefix) == 0 && maker &&
        maker->value && std::strcmp(maker->value, KVendorPPDValue) == 0)
        std::memcpy(out, KVendorPPDPrefix, prefix);
    return n == len;
}

std::string GetLocalizableTableName(ppd_file_t *ppd) {
    ppd_attr_t *index = ppd ? ppdFindAttr(ppd, "VLLocalizableFileIndex", nullptr) : nullptr;
    // Without the attribute or its value the name is just "Localizable".
    return std::string("Localizable") + (index && index->value ? index->value : "");
}

/*
 * Reads a job's ticket from its CUPS option string into global records and buffers, and checks the
 * names it takes. JobOptions parses the option text, and OpenSealedOptions can replace sealed
 * values with their opened text. GetTicketFromPDE runs each key table in turn. Each table entry
 * pairs a key with a destination field, its size and a reader that stores either an integer (-1
 * when the key is absent) or text converted from UTF-8 to SHIFT_JISX0213. Recipient items are read
 * after the fax table sets their count. The standard phone options are used only when the ticket
 * gives no recipient, and in that case dialog defaults fill every field the ticket left unsaid.
 * The validation routines check user and document names against byte ranges, and cut document
 * names to a length budget that depends on the product type.
 */
#include "filter/ticket.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

#include "filter/command_table.h"
#include "filter/job.h"
#include "platform/sealed_value.h"
#include "ticket/device_values.h"

using vl::BreaksOut;
using vl::ByteRange;
using vl::CodeRange;
using vl::faxPhoneProblem;
using vl::JobOptions;
using vl::kMaxRecipientItems;
using vl::kRecipientItemSize;
using vl::LeadingInt;

// Records filled by the key tables below. Integer fields named there hold -1 when their key is
// absent, and text fields are empty.
vl::VpjlOptionPrintType vpjlOptionPrintType;
vl::VpjlOptionJBA vpjlOptionJBA;
vl::VpjlOptionFeatures vpjlOptionFeatures;
vl::VpjlOptionDFaxSetting vpjlOptionDFaxSetting;
// Text of the special page key, converted like other ticket text.
char psOptionSpecialPage[256];
// Recipient items, one string each, taken from the ticket or built from the phone option;
// ReadRecipientItems empties it at each call.
std::vector<std::string> dFaxSetting;
// Why the phone or faxPrefix option could not be used; empty when it could be used or was not
// given. ReadStandardFaxOptions clears it at each call.
std::string vl::faxPhoneProblem;

// Name buffers that the validation routines at the end of this file check and cut.
char StdUserName[256];
char StdJBAUserName[33];
char StdDocumentName[256];
char PTStdDocumentName[256];
// Holds N followed by a page count of up to two digits, or 1, as written by
// GetNumberUpTicketString.
char StdNUpInfo[10];

namespace {

// Each macro expands a record field into the destination, size and reader of a table entry. INT
// stores an integer through GetTicketInteger; TEXT fills the array through the text converter,
// using the array's whole size as the limit.
#define INT(record, field) &record.field, sizeof record.field, GetTicketInteger
#define TEXT(record, field) record.field, sizeof record.field, GetTicketStringConvertedToPrtLang

// Short names for the global records so the tables fit their columns; writing through them changes
// the globals.
auto &PT = vpjlOptionPrintType;
auto &JBA = vpjlOptionJBA;
auto &FT = vpjlOptionFeatures;
auto &DF = vpjlOptionDFaxSetting;

// clang-format off
// key                                                       destination
const TicketDataEntry PrintTypeticketData[] = {
    {vl::ticket::PrintTypeTicketKey,                               INT(PT, printType)},
    {vl::ticket::PrintTypeUserNameTicketKey,                       TEXT(PT, userName)},
    {vl::ticket::PrintTypePasswordTicketKey,                       TEXT(PT, password)},
    {vl::ticket::DocumentNameTypeTicketKey,                        INT(PT, documentNameType)},
    {vl::ticket::DocumentNameTicketKey,                            TEXT(PT, documentName)},
    {vl::ticket::DelayPrintTicketKey,                              TEXT(PT, delayPrintTime)},
    {vl::ticket::PrintTypeMBNTicketKey,                            TEXT(PT, mailboxNumber)},
    {vl::ticket::PrintTypeMBNPasswordTicketKey,                    TEXT(PT, mailboxPassword)},
};

// number-up is read twice: once into StdNUpInfo as a page count, and once into the JBA record as
// given.
const TicketDataEntry JBAticketDataCommon[] = {
    {vl::ticket::JBAMacHostNameStringTicket,                       TEXT(JBA, hostName)},
    {vl::ticket::JBAIPAddressStringTicket,                         TEXT(JBA, ipAddress)},
    {"number-up",                                            StdNUpInfo, sizeof StdNUpInfo, GetNumberUpTicketString},
    {vl::ticket::JBAManageTypeListTicketKey,                       INT(JBA, manageType)},
    {vl::ticket::JBAUserSettingRadioBtnTicket,                     INT(JBA, userSetting)},
    {vl::ticket::JBAUserIDListCtrlTicket,                          INT(JBA, userIDType)},
    {vl::ticket::JBAUserIDTextEditTicket,                          TEXT(JBA, userID)},
    {vl::ticket::JBAUserPasswordTextEditTicket,                    TEXT(JBA, userPassword)},
    {vl::ticket::JBADomainNameTextEditTicket,                      TEXT(JBA, domainName)},
    {vl::ticket::JBAInputDomainNameTextEditTicket,                 TEXT(JBA, inputDomainName)},
    {vl::ticket::JBAAccountIDTextEditTicket,                       TEXT(JBA, accountID)},
    {vl::ticket::JBAStorageIDTextEditTicket,                       TEXT(JBA, storageID)},
    {vl::ticket::JBAStoragePasswordTextEditTicket,                 TEXT(JBA, storagePassword)},
    {vl::ticket::JBAUserInputRadioBtnTicket,                       INT(JBA, userInput)},
    {vl::ticket::JBAInputAuthRadioBtnTicketKey,                    INT(JBA, inputAuth)},
    {vl::ticket::JBAInputStrgRadioBtnTicketKey,                    INT(JBA, inputStorage)},
    {vl::ticket::JBAInputStorageIDTextEditTicket,                  TEXT(JBA, inputStorageID)},
    {vl::ticket::JBAInputStoragePasswordTextEditTicket,            TEXT(JBA, inputStoragePassword)},
    {vl::ticket::JBAInputUserIDTextEditTicket,                     TEXT(JBA, inputUserID)},
    {vl::ticket::JBAInputUserPasswordTextEditTicket,               TEXT(JBA, inputUserPassword)},
    {vl::ticket::JBAInputAccountIDTextEditTicket,                  TEXT(JBA, inputAccountID)},
    {"number-up",                                            TEXT(JBA, numberUp)},
    {"com.apple.print.PrintSettings.PMLayoutDirection..n.",  TEXT(JBA, layoutDirection)},
    {"com.apple.print.PrintSettings.PMLayoutRows..n.",       TEXT(JBA, layoutRows)},
    {"com.apple.print.PrintSettings.PMLayoutColumns..n.",    TEXT(JBA, layoutColumns)},
};

const TicketDataEntry JBAticketDataAdmin[] = {
    {vl::ticket::JBAAdminUserSettingRadioBtnTicket,                INT(JBA, adminUserSetting)},
    {vl::ticket::JBAAdminUserIDListCtrlTicket,                     INT(JBA, adminUserIDType)},
    {vl::ticket::JBAAdminUserIDTextEditTicket,                     TEXT(JBA, adminUserID)},
    {vl::ticket::JBAAdminDomainNameTextEditTicket,                 TEXT(JBA, adminDomainName)},
    {vl::ticket::JBAAdminUserPasswordTextEditTicket,               TEXT(JBA, adminUserPassword)},
    {vl::ticket::JBAAdminAccountIDTextEditTicket,                  TEXT(JBA, adminAccountID)},
    {vl::ticket::JBAAdminStorageIDTextEditTicket,                  TEXT(JBA, adminStorageID)},
    {vl::ticket::JBAAdminStoragePasswordTextEditTicket,            TEXT(JBA, adminStoragePassword)},
    {vl::ticket::JBAAdminUserInputRadioBtnTicket,                  INT(JBA, adminUserInput)},
};

const TicketDataEntry FeaturesticketData[] = {
    {vl::ticket::TabMarginSwitchTicket,                            INT(FT, tabMargin)},
    {vl::ticket::TrimmerSwitchTicket,                              INT(FT, trimmer)},
    {vl::ticket::BookletMarginSwitchTicket,                        INT(FT, bookletMargin)},
    {vl::ticket::TabMarginMMShiftTicket,                           TEXT(FT, tabMarginShift)},
    {vl::ticket::TrimmerMMCuttingSizeTicket,                       TEXT(FT, trimmerCuttingSize)},
    {vl::ticket::NumInSequenceSwitchTicket,                        INT(FT, numInSequence)},
    {vl::ticket::NumInSequenceLArrowTicket,                        TEXT(FT, numInSequenceValue)},
    {vl::ticket::OffsetStackingListTicket,                         INT(FT, offsetStacking)},
    {vl::ticket::OffsetStackingPagesLArrowTicket,                  TEXT(FT, offsetStackingPages)},
    {vl::ticket::OffsetStackingUnitsLArrowTicket,                  TEXT(FT, offsetStackingUnits)},
    {vl::ticket::SeparatorPageListTicket,                          INT(FT, separatorPageList)},
    {vl::ticket::SeparatorPageTicket,                              TEXT(FT, separatorPages)},
    {vl::ticket::AutoFitSwitchTicket,                              INT(FT, autoFit)},
    {vl::ticket::BookletMarginMMShiftTicket,                       TEXT(FT, bookletMarginShift)},
    {vl::ticket::EjectOptionsListTicket,                           INT(FT, ejectOptions)},
};

const TicketDataEntry SpecialPageTicketData[] = {
    {vl::ticket::VPIFCommandFileNameTicket,                        psOptionSpecialPage, sizeof psOptionSpecialPage, GetTicketStringConvertedToPrtLang},
};

// recipientCount here decides how many recipient items ReadRecipientItems reads, so this table
// must be read before it.
const TicketDataEntry DFaxSettingTicketData[] = {
    {vl::ticket::DeviceOptionFaxModuleTypePopupListTicket,         INT(DF, faxModuleType)},
    {vl::ticket::DeviceOptionOutsideExtensionKitPopupListTicket,   INT(DF, outsideExtension)},
    {vl::ticket::DFaxSendHeaderTicket,                             INT(DF, sendHeader)},
    {vl::ticket::DFFaxResolutionPopupListTicket,                   INT(DF, faxResolution)},
    {vl::ticket::DFTransmissionReportPopupListTicket,              INT(DF, transmissionReport)},
    {vl::ticket::DFDelaySendDummyKeyTicket,                        TEXT(DF, delaySendDummy)},
    {vl::ticket::DFDelaySendKeyTicket,                             TEXT(DF, delaySend)},
    {vl::ticket::DFRecipientListCountTicket,                       INT(DF, recipientCount)},
    {vl::ticket::DFRecipientPaperSizeTicket,                       TEXT(DF, paperSize)},
};
// clang-format on

#undef INT
#undef TEXT

// Reads a ticket text into a field: slash-decimal decoded, then converted.
void ReadText(const char *value, char *dst, size_t size) {
    // The field is emptied first, so an absent key leaves it empty rather than holding its
    // previous text.
    std::memset(dst, 0, size);
    if (value)
        ConvertUTF8ToEncoding(numstrtochar(value), dst, size);
}

// Reads the recipient items numbered from 0, as many as the ticket's recipient count. A count of
// 0, or the -1 stored for an absent key, leaves dFaxSetting empty.
void ReadRecipientItems(const JobOptions &jobArgs) {
    dFaxSetting.clear();
    int count = vpjlOptionDFaxSetting.recipientCount;
    if (count <= 0)
        return;
    // A count above kMaxRecipientItems is cut to that many, with a warning in the log.
    if (count > kMaxRecipientItems) {
        LogMessage("WARNING", "%d fax recipients; only the first %d are sent.", count,
                   kMaxRecipientItems);
        count = kMaxRecipientItems;
    }
    dFaxSetting.reserve(static_cast<size_t>(count));
    char item[kRecipientItemSize];
    for (int i = 0; i < count; i++) {
        // Each key is the item key with its index appended: the item key followed by 0, then by 1,
        // and so on.
        std::string key = vl::ticket::DFRecipientListItemKeyTicket + std::to_string(i);
        // A missing item becomes an empty string. Text longer than kRecipientItemSize bytes after
        // conversion keeps only the prefix that fits.
        ReadText(jobArgs.get(key.c_str()), item, sizeof item);
        dFaxSetting.emplace_back(item);
    }
}

// Why a number from the standard fax options cannot be dialled, or nullptr.
// The recipient window's rules for a dialled number (1 to 100 characters,
// printable ASCII, nothing that would leave its field of the recipient item),
// and no "'", which marks a speed dial.
const char *FaxNumberProblem(std::string_view number, size_t minLength) {
    // minLength is 1 for the number and 0 for the prefix, so only the number must be non-empty.
    if (number.size() < minLength)
        return "is empty";
    if (number.size() > 100)
        return "is longer than 100 characters";
    if (vl::ItemBreaksOut(number))
        return "has a character a fax number cannot have";
    // Refusing bytes outside 0x20–0x7E also refuses every non-ASCII byte, so a number written in
    // any other script fails here.
    for (unsigned char c : number)
        if (c < 0x20 || c > 0x7e || c == '\'')
            return "has a character a fax number cannot have";
    return nullptr;
}

// Zero-fills the whole field and copies at most size - 1 bytes, so the result is always
// terminated; size must be at least 1.
void CopyField(char *dst, size_t size, std::string_view text) {
    std::memset(dst, 0, size);
    std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

// A PPD option's choice for this job: the job's own when it names one, else
// the queue's default (the job's text when the PPD has no such option);
// number is its place among the option's choices from 1, 0 without one.
struct JobChoice {
    std::string name;
    int number = 0;
};
// Worked example: for VLFaxResolution with choices Normal Fine SuperFine UltraFine, asking Fine
// gives number 2. Asking an unknown name, or nothing, gives the default Normal with number 1. With
// no PPD, Fine comes back with number 0.
JobChoice ChoiceOf(ppd_file_t *ppd, const char *option, const char *asked) {
    JobChoice choice{asked ? asked : ""};
    ppd_option_t *o = ppd ? ppdFindOption(ppd, option) : nullptr;
    if (!o)
        return choice;
    // An empty request goes straight to the default choice.
    ppd_choice_t *c = choice.name.empty() ? nullptr : ppdFindChoice(o, choice.name.c_str());
    if (!c)
        c = ppdFindChoice(o, o->defchoice);
    // When even the default choice is not found, the name is the default's text and the number
    // stays 0.
    choice.name = c ? c->choice : o->defchoice;
    // The pointer difference within the choices array is the index from 0, so adding 1 gives the
    // place from 1.
    choice.number = c ? static_cast<int>(c - o->choices) + 1 : 0;
    return choice;
}

// The device's paper name for the job's page size, as the fax panel writes it.
void ReadJobPaperSize(ppd_file_t *ppd, const JobOptions &jobArgs) {
    // (No cupsMarkOptions: it leaks what it adds for finishings.)
    const char *asked = jobArgs.get("PageSize");
    // PageSize wins over media. A name the PPD does not know falls back to the PPD's default
    // choice.
    std::string size = ChoiceOf(ppd, "PageSize", asked ? asked : jobArgs.get("media")).name;
    static const std::pair<const char *, const char *> kNames[] = {
        {"Tabloid", "LEDGER"}, {"Legal", "LEGAL"}, {"Letter", "LETTER"},
        {"B5", "JISB5"},       {"B4", "JISB4"},
    };
    // Names outside the table pass through unchanged, so A4 stays A4.
    for (const auto &[from, to] : kNames)
        if (size == from)
            size = to;
    // A name that would leave its field, or that contains a space, leaves paperSize empty.
    if (!BreaksOut(size) && size.find(' ') == std::string::npos)
        ReadText(size.c_str(), vpjlOptionDFaxSetting.paperSize,
                 sizeof vpjlOptionDFaxSetting.paperSize);
}

// What the fax dialog writes with its default settings, for what a job with
// the standard fax options leaves unsaid, so that its header is the dialog's
// with that one recipient: the device options, fax settings and accounting
// panels' defaults, and the queue's PPD choices (or the job's own).
void FillDialogDefaults(const JobOptions &jobArgs) {
    // The queue's PPD comes from the PPD environment variable. Without it, each choice is the
    // job's own text or the fixed fallback below.
    const char *path = getenv("PPD");
    ppd_file_t *ppd = path ? ppdOpenFile(path) : nullptr;
    // Sets a field only while it still holds -1, the value GetTicketInteger stores for an absent
    // key, so values from the ticket always win.
    auto unsaid = [](int &field, int value) {
        if (field == -1)
            field = value;
    };
    vl::VpjlOptionDFaxSetting &DF = vpjlOptionDFaxSetting;
    int module = ChoiceOf(ppd, "VLFaxModule", jobArgs.get("VLFaxModule")).number;
    // When no module choice is found, the number 2 is used, the same number ChoiceOf gives the
    // second choice.
    unsaid(DF.faxModuleType, module ? module : 2);
    unsaid(DF.outsideExtension, 2); // not installed
    int resolution = ChoiceOf(ppd, "VLFaxResolution", jobArgs.get("VLFaxResolution")).number;
    // When no resolution choice is found, 1 is used, the first choice; a job asking for Fine gets
    // 2.
    unsaid(DF.faxResolution, resolution ? resolution : 1);
    unsaid(DF.transmissionReport, 2); // on error
    unsaid(DF.sendHeader, 1);
    if (DF.delaySendDummy[0] == '\0') // the job confirmation's hidden time picker
        CopyField(DF.delaySendDummy, sizeof DF.delaySendDummy, "00:00");
    // The paper size is taken from the job only when the ticket left it empty.
    if (DF.paperSize[0] == '\0')
        ReadJobPaperSize(ppd, jobArgs);
    // Accounting, where the queue offers it: the job's user by login name.
    if (ppd && ppdFindAttr(ppd, "VLXAccountingSettings", nullptr) &&
        vpjlOptionJBA.manageType == -1) {
        vpjlOptionJBA.manageType = 2;
        vpjlOptionJBA.userSetting = 1;
        vpjlOptionJBA.userIDType = 1;
    }
    if (ppd)
        ppdClose(ppd);
}

// The standard fax options: a job with "phone" (and "faxPrefix", dialled
// first) and no recipient in the ticket goes to that one number, taken as the
// recipient window takes a typed one: as dialled, and diallable.
void ReadStandardFaxOptions(const JobOptions &jobArgs) {
    // Cleared first, so a message from an earlier call never outlives this one.
    faxPhoneProblem.clear();
    const char *phone = jobArgs.get("phone");
    // Recipients from the ticket take precedence: the phone option is ignored when the ticket
    // already counts one or more.
    if (!phone || vpjlOptionDFaxSetting.recipientCount > 0)
        return;
    const char *faxPrefix = jobArgs.get("faxPrefix");
    // An absent prefix is read as empty text; both go through DialledFaxNumber before they are
    // checked.
    const std::string number = vl::DialledFaxNumber(phone);
    const std::string prefix = vl::DialledFaxNumber(faxPrefix ? faxPrefix : "");
    const char *digits =
        "has a letter or no digit (a fax number is dialled as digits, \"*\" and \"#\")";
    // The number is checked before the prefix, and only the first problem found is reported. On
    // any problem dFaxSetting stays empty, as ReadRecipientItems left it.
    if (const char *why = FaxNumberProblem(number, 1)) {
        faxPhoneProblem = std::string("The fax number in the phone option ") + why + ".";
        return;
    }
    if (!vl::IsDiallableFaxNumber(number)) {
        faxPhoneProblem = std::string("The fax number in the phone option ") + digits + ".";
        return;
    }
    const char *why = FaxNumberProblem(prefix, 0);
    // An empty prefix is allowed; a non-empty one must be diallable, like the number.
    if (!why && !prefix.empty() && !vl::IsDiallableFaxNumber(prefix))
        why = digits;
    if (why) {
        faxPhoneProblem = std::string("The dialling prefix in the faxPrefix option ") + why + ".";
        return;
    }
    // The prefix and number are joined into one item's number: prefix 0 and number 123 give
    // FAEN=0123, followed by the fixed fields.
    dFaxSetting = {"FAEN=" + prefix + number + "{20}{30}{}comment"};
    vpjlOptionDFaxSetting.recipientCount = 1;
    // Defaults are filled only on this path, after recipientCount is set. A job with recipients in
    // its ticket keeps its unsaid integer fields at -1.
    FillDialogDefaults(jobArgs);
}

// Bytes of the Shift_JIS character starting with this byte.
size_t SjisCharLength(unsigned char lead) {
    // Lead bytes 0x81–0x9F and 0xE0–0xFC start a two-byte character; every other byte stands
    // alone.
    return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
}

} // namespace

// ---- Readers ---------------------------------------------------------------

int vl::LeadingInt(const char *text) {
    // strtol reads the leading decimal digits, so 12abc gives 12 and text without digits gives 0.
    // Values beyond the range of int are clamped to INT_MIN or INT_MAX.
    long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// An absent key stores -1, which FillDialogDefaults reads as unsaid.
void GetTicketInteger(const char *key, int numOptions, cups_option_t *options, void *dst, size_t) {
    const char *value = cupsGetOption(key, numOptions, options);
    *static_cast<int *>(dst) = value ? LeadingInt(value) : -1;
}

// An absent key leaves the field empty; a present one goes through ReadText.
void GetTicketStringConvertedToPrtLang(const char *key, int numOptions, cups_option_t *options,
                                       void *dst, size_t size) {
    ReadText(cupsGetOption(key, numOptions, options), static_cast<char *>(dst), size);
}

// A number-up value of 4 yields N4. Without number-up, rows times columns is used: 2 rows and 3
// columns give N6, and a product of 1, or of more than 99, gives 1.
void GetNumberUpTicketString(const char *, int numOptions, cups_option_t *options, void *dst,
                             size_t size) {
    std::string text;
    if (const char *numberUp = cupsGetOption("number-up", numOptions, options)) {
        text = std::string("N").append(numberUp);
    } else {
        // A missing rows or columns value counts as one.
        const char *rows =
            cupsGetOption("com.apple.print.PrintSettings.PMLayoutRows..n.", numOptions, options);
        const char *columns =
            cupsGetOption("com.apple.print.PrintSettings.PMLayoutColumns..n.", numOptions, options);
        // The product is taken in long long so that two clamped ints cannot overflow. A negative
        // count falls outside 2–99 and gives 1.
        long long pages = static_cast<long long>(rows ? LeadingInt(rows) : 1) *
                          (columns ? LeadingInt(columns) : 1);
        // The layout never exceeds 16 pages a sheet; anything outside two digits is no layout.
        text = pages >= 2 && pages <= 99 ? std::string("N").append(std::to_string(pages)) : "1";
    }
    ReadText(text.c_str(), static_cast<char *>(dst), size);
}

vl::JobOptions::JobOptions(const char *jobArgs) {
    // A null option string parses as empty text, leaving no options.
    num_ = cupsParseOptions(jobArgs ? jobArgs : "", 0, &options_);
}

// Opens a value only when both its key and its value are marked as sealed. Returns true when every
// sealed value opened or none was present, and returns false, after logging, at the first one that
// cannot be opened.
bool vl::OpenSealedOptions(JobOptions &jobArgs) {
    std::vector<std::pair<std::string, std::string>> sealed;
    for (int i = 0; i < jobArgs.count(); i++) {
        const cups_option_t &option = jobArgs.options()[i];
        if (ticket::IsSealedKey(option.name) && IsSealedValue(option.value))
            sealed.emplace_back(option.name, option.value);
    }
    // With nothing sealed, the private key is never read, so jobs without sealed values do not
    // need it.
    if (sealed.empty())
        return true;
    std::string why;
    std::optional<std::string> key = ReadSealPrivateKey(&why);
    if (!key) {
        LogMessage("ERROR", "The job's sealed values cannot be opened: %s. Nothing was sent.",
                   why.c_str());
        return false;
    }
    // All sealed values are collected before any is replaced, so each set runs after the scan of
    // the options array. A failure part way leaves the values before it already replaced.
    for (const auto &[name, value] : sealed) {
        std::optional<std::string> clear = OpenSealedValue(*key, value);
        if (!clear) {
            LogMessage("ERROR",
                       "The sealed value of %s does not open with this machine's key (sealed "
                       "for another machine, or altered). Nothing was sent.",
                       name.c_str() + ticket::kKeyPrefix.size());
            return false;
        }
        jobArgs.set(name.c_str(), *clear);
    }
    return true;
}

// Calls each entry's reader with that entry's key, destination and size against the same parsed
// options, in table order.
void GetTicketFromArray(const JobOptions &jobArgs, const TicketDataEntry *table, size_t count) {
    for (size_t i = 0; i < count; i++)
        table[i].reader(table[i].key, jobArgs.count(), jobArgs.options(), table[i].destination,
                        table[i].size);
}

// Takes the table's length from its array type, so adding an entry to a table needs no count to be
// updated.
template <size_t N>
static void ReadTable(const JobOptions &jobArgs, const TicketDataEntry (&t)[N]) {
    GetTicketFromArray(jobArgs, t, N);
}

// Order matters: the fax table must set recipientCount before ReadRecipientItems runs, and
// ReadRecipientItems must run before ReadStandardFaxOptions, which reads that count. Always
// returns 1.
int GetTicketFromPDE(const JobOptions &jobArgs) {
    ReadTable(jobArgs, PrintTypeticketData);
    ReadTable(jobArgs, JBAticketDataCommon);
    ReadTable(jobArgs, JBAticketDataAdmin);
    ReadTable(jobArgs, FeaturesticketData);
    ReadTable(jobArgs, SpecialPageTicketData);
    ReadTable(jobArgs, DFaxSettingTicketData);
    ReadRecipientItems(jobArgs);
    ReadStandardFaxOptions(jobArgs);
    return 1;
}

// ---- Conversions -----------------------------------------------------------

size_t ConvertUTF8ToEncoding(std::string_view src, char *dst, size_t size) {
    // The whole destination is zeroed first, so every early return leaves an empty, terminated
    // field; a size of 0 writes nothing.
    std::memset(dst, 0, size);
    if (size == 0)
        return 0;
    iconv_t cd = iconv_open("SHIFT_JISX0213", "UTF-8");
    // When the converter cannot be opened, the result is 0 with the field left empty.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    char *in = const_cast<char *>(src.data());
    size_t inLeft = src.size();
    char *out = dst;
    size_t outLeft = size - 1; // room for the terminator
    // Converts as much as fits. On failure, errno tells E2BIG, meaning no room was left, apart
    // from other errors such as an invalid input sequence.
    bool whole = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
    int error = whole ? 0 : errno;
    // The encoder may hold back a kana that could combine with the next
    // character; it only comes out here, and may not fit any more.
    if ((error == 0 || error == E2BIG) &&
        iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
        whole = false;
        error = errno;
    }
    iconv_close(cd);
    // Running out of room keeps the prefix already converted; any other failure clears the field.
    if (!whole && error != E2BIG) {
        std::memset(dst, 0, size); // not convertible: nothing of it is kept
        return 0;
    }
    // Terminates after the last byte written: with size 8 and 3 bytes of room left, 4 bytes were
    // written, so dst[4] is set to the terminator.
    dst[size - 1 - outLeft] = '\0';
    // Returns the length only for a whole conversion; a cut conversion returns 0 even though its
    // prefix stays in dst.
    return whole ? size - 1 - outLeft : 0;
}

// Text starting with / is a list of decimal byte values separated by /, so /65/66 gives the two
// bytes 65 and 66. Any other text comes back unchanged.
std::string numstrtochar(std::string_view text) {
    if (text.empty() || text[0] != '/')
        return std::string(text);
    std::string bytes;
    size_t pos = 1;
    while (true) {
        size_t end = text.find('/', pos);
        std::string number(text.substr(pos, end == std::string_view::npos ? end : end - pos));
        long value = std::strtol(number.c_str(), nullptr, 10);
        // Any value outside 1–255, including a part with no digits, ends the output there and
        // keeps the bytes before it.
        if (value <= 0 || value > 255)
            break; // byte 0 ends the text
        bytes.push_back(static_cast<char>(value));
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return bytes;
}

// ---- Validation ------------------------------------------------------------

namespace {
// Two-byte codes are formed as first byte × 256 + second byte; each pair gives an inclusive low
// and high bound.
constexpr CodeRange kNameDoubleRanges[] = {
    {0x8140, 0x9F7E}, {0x8180, 0x9FFC}, {0xE040, 0xFC7E}, {0xE080, 0xFCFC}};
constexpr CodeRange kProduct02DoubleRanges[] = {
    {0x0020, 0x007E}, {0x8160, 0x8160}, {0xFF61, 0xFF9F}};
} // namespace

// clang-format off
//                                                          single-byte ranges                   double-byte ranges
const ValidateDataScale userNameValidateDataScale             = {2, {{0x20, 0x7E}, {0xA1, 0xDF}}, 4, kNameDoubleRanges};
// Each scale gives its count of single-byte ranges, the ranges, its count of two-byte ranges and
// the two-byte table. These three scales are identical; product 2's scale differs only in its
// two-byte table.
const ValidateDataScale docuNameValidateDataScale             = {2, {{0x20, 0x7E}, {0xA1, 0xDF}}, 4, kNameDoubleRanges};
const ValidateDataScale docuNameValidateDataScaleForProduct03 = {2, {{0x20, 0x7E}, {0xA1, 0xDF}}, 4, kNameDoubleRanges};
const ValidateDataScale docuNameValidateDataScaleForProduct02 = {2, {{0x20, 0x7E}, {0xA1, 0xDF}}, 3, kProduct02DoubleRanges};
// clang-format on

int ValidateDada(std::string_view text, const ValidateDataScale &scale) {
    // Returns 1 when every character of text fits the scale, and 0 at the first character that
    // does not; empty text gives 1.
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A pair is tried first while two bytes remain: 0x88 0x9F makes code 0x889F, inside
        // 0x8140–0x9F7E, so both bytes are taken. Otherwise only the first byte is checked on its
        // own, and a last lone byte is always checked on its own.
        if (scale.doubleCount > 0 && i + 1 < text.size()) {
            unsigned code = c * 256u + static_cast<unsigned char>(text[i + 1]);
            bool inDouble =
                std::any_of(scale.doubles, scale.doubles + scale.doubleCount,
                            [code](CodeRange r) { return code >= r.low && code <= r.high; });
            if (inDouble) {
                i += 2;
                continue;
            }
        }
        // With no single-byte ranges, any byte that does not start an accepted pair fails.
        if (scale.singleCount == 0)
            return 0;
        bool inSingle = std::any_of(scale.single, scale.single + scale.singleCount,
                                    [c](ByteRange r) { return c >= r.low && c <= r.high; });
        if (!inSingle)
            return 0;
        i++;
    }
    return 1;
}

// Returns 1 when text is empty or holds only spaces and the two-byte pair below, which is read as
// one unit; any other byte gives 0.
int IsAllSpace(std::string_view text) {
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == ' ')
            continue;
        if (text.substr(i, 2) == "\x81\x40") {
            i++;
            continue;
        }
        return 0;
    }
    return 1;
}

// Replaces the user name with defaultUserName when it is empty, fails userNameValidateDataScale,
// or is all spaces.
void InvalidateStdUserName() {
    // Forces a terminator at the buffer's last byte, so the view below cannot run past the buffer.
    StdUserName[255] = '\0';
    std::string_view name(StdUserName);
    if (name.empty() || !ValidateDada(name, userNameValidateDataScale) || IsAllSpace(name))
        CopyField(StdUserName, sizeof StdUserName, defaultUserName);
}

// Cuts StdDocumentName in place to the product's byte budget at a character boundary, copies it to
// PTStdDocumentName, and empties that copy when it fails the product's scale. Without the product
// key, PTStdDocumentName is emptied and StdDocumentName is left unchanged.
void InvalidateStdDocumentNameForProductType(const JobOptions &jobArgs) {
    std::memset(PTStdDocumentName, 0, sizeof PTStdDocumentName);
    const char *productValue = jobArgs.get(vl::ticket::PrintTypeProductTypeTicketKey);
    if (!productValue)
        return;
    int productType = LeadingInt(productValue);
    // Product 2 allows 12 bytes and product 3 allows 64. Any other value, including unreadable
    // text that reads as 0, allows 24.
    size_t budget = productType == 2 ? 12 : productType == 3 ? 64 : 24;

    // Cut the name at a character boundary: a wide character crossing the
    // budget is left out whole.
    size_t length = std::strlen(StdDocumentName);
    if (length > budget) {
        size_t total = 0;
        // Walks whole characters until their bytes reach the budget. With a budget of 12, eleven
        // single bytes then a two-byte character reach 13, so the cut is at 11 and the wide
        // character is dropped.
        for (size_t i = 0; i < length && total < budget;) {
            size_t width = SjisCharLength(static_cast<unsigned char>(StdDocumentName[i]));
            total += width;
            i += width;
        }
        // total ends at the budget or one past it, since no character is wider than two bytes.
        size_t cut = total == budget ? budget : budget - 1;
        std::memset(StdDocumentName + cut, 0, sizeof StdDocumentName - cut);
    }
    // substr keeps the copy within the budget even when the name was short enough to skip the cut.
    CopyField(PTStdDocumentName, sizeof PTStdDocumentName,
              std::string_view(StdDocumentName).substr(0, budget));

    const ValidateDataScale &scale = productType == 2   ? docuNameValidateDataScaleForProduct02
                                     : productType == 3 ? docuNameValidateDataScaleForProduct03
                                                        : docuNameValidateDataScale;
    // A name with any character outside the scale leaves PTStdDocumentName empty rather than
    // partly kept.
    if (!ValidateDada(PTStdDocumentName, scale))
        std::memset(PTStdDocumentName, 0, sizeof PTStdDocumentName);
}

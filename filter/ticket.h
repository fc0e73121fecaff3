// The job ticket: the print-settings values the dialog panels stored, handed
// to the filter as CUPS job options (argument 5), read into fixed records.
//
// Text fields hold Shift_JIS (JIS X 0213 variant), always terminated; integer
// fields hold -1 when their key is absent. The records are process-wide: one
// process serves one job, and the command rows point straight at the fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <cups/cups.h>

#include "ticket/ticket_keys.h"

// ---- Records -------------------------------------------------------------

namespace vl {

struct VpjlOptionPrintType {
    int printType;
    char userName[25];
    char password[17];
    int documentNameType;
    char documentName[65];
    char delayPrintTime[17];
    char mailboxNumber[5];
    char mailboxPassword[30];
};

struct VpjlOptionJBA {
    // common
    char hostName[33];
    char ipAddress[46];
    int manageType;
    int userSetting;
    int userIDType;
    char userID[33];
    char userPassword[255];
    char domainName[65];
    char inputDomainName[65];
    char accountID[33];
    char storageID[25];
    char storagePassword[17];
    int userInput;
    int inputAuth;
    int inputStorage;
    char inputStorageID[25];
    char inputStoragePassword[17];
    char inputUserID[33];
    char inputUserPassword[255];
    char inputAccountID[33];
    char numberUp[10];        // read again; no row uses it
    char layoutDirection[10]; // no row uses it
    char layoutRows[10];      // no row uses it
    char layoutColumns[10];   // no row uses it
    // administrator mode
    int adminUserSetting;
    int adminUserIDType;
    char adminUserID[33];
    char adminDomainName[65];
    char adminUserPassword[255];
    char adminAccountID[33];
    char adminStorageID[25];
    char adminStoragePassword[17];
    int adminUserInput;
};

struct VpjlOptionFeatures {
    int tabMargin;
    int trimmer;
    int bookletMargin;
    char tabMarginShift[5];
    char trimmerCuttingSize[5];
    int numInSequence;
    char numInSequenceValue[5];
    int offsetStacking;
    char offsetStackingPages[6];
    char offsetStackingUnits[6];
    int separatorPageList;
    char separatorPages[100];
    int autoFit;
    char bookletMarginShift[5];
    int ejectOptions;
};

struct VpjlOptionDFaxSetting {
    int faxModuleType;
    int outsideExtension;
    int sendHeader;
    int faxResolution;
    int transmissionReport;
    char delaySendDummy[6];
    char delaySend[18];
    int recipientCount;
    char paperSize[10];
};

} // namespace vl

extern vl::VpjlOptionPrintType vpjlOptionPrintType;
extern vl::VpjlOptionJBA vpjlOptionJBA;
extern vl::VpjlOptionFeatures vpjlOptionFeatures;
extern vl::VpjlOptionDFaxSetting vpjlOptionDFaxSetting;
extern char psOptionSpecialPage[256];

// Recipient items (attribute bodies), in item order. Never more than
// kMaxRecipientItems: the device takes at most that many addresses a job.
extern std::vector<std::string> dFaxSetting;
namespace vl {
inline constexpr int kMaxRecipientItems = 600;
inline constexpr size_t kRecipientItemSize = 513;
// Why the job's standard fax options ("phone", "faxPrefix") were refused;
// empty when they were taken, absent, or the ticket has its own recipients.
extern std::string faxPhoneProblem;
} // namespace vl

// Job names: the job's user (argument 2) and title (argument 3).
extern char StdUserName[256];
extern char StdJBAUserName[33]; // first 32 bytes of StdUserName before validation
extern char StdDocumentName[256];
extern char PTStdDocumentName[256]; // document name cut for the product type
extern char StdNUpInfo[10];
inline constexpr char defaultUserName[] = "UnknownUser";

// ---- Reading table -------------------------------------------------------

namespace vl {
using TicketReader = void (*)(const char *key, int numOptions, cups_option_t *options, void *dst,
                              size_t size);
}

struct TicketDataEntry {
    const char *key;
    void *destination;
    size_t size; // text: buffer size including the terminator
    vl::TicketReader reader;
};

void GetTicketInteger(const char *key, int numOptions, cups_option_t *options, void *dst,
                      size_t size);
void GetTicketStringConvertedToPrtLang(const char *key, int numOptions, cups_option_t *options,
                                       void *dst, size_t size);
void GetNumberUpTicketString(const char *key, int numOptions, cups_option_t *options, void *dst,
                             size_t size);

namespace vl {

// Parsed job options (argument 5); owns the CUPS option list.
class JobOptions {
  public:
    explicit JobOptions(const char *jobArgs);
    ~JobOptions() { cupsFreeOptions(num_, options_); }
    JobOptions(const JobOptions &) = delete;
    JobOptions &operator=(const JobOptions &) = delete;
    int count() const { return num_; }
    cups_option_t *options() const { return options_; }
    const char *get(const char *key) const { return cupsGetOption(key, num_, options_); }
    void set(const char *key, const std::string &value) {
        num_ = cupsAddOption(key, value.c_str(), num_, &options_);
    }

  private:
    int num_ = 0;
    cups_option_t *options_ = nullptr;
};

} // namespace vl

namespace vl {
// Opens the job's sealed values (platform/sealed_value.h) in place with the
// machine's private key; values in the ticket's own form stay as they are.
// False, with an ERROR line, when one cannot be opened: the job is refused.
bool OpenSealedOptions(JobOptions &jobArgs);
} // namespace vl

void GetTicketFromArray(const vl::JobOptions &jobArgs, const TicketDataEntry *table, size_t count);

// Reads every table in order and the recipient items; without recipients,
// the standard fax options. Always succeeds.
int GetTicketFromPDE(const vl::JobOptions &jobArgs);

// ---- Conversions ---------------------------------------------------------

// UTF-8 to Shift_JIS (JIS X 0213) into dst (size bytes, always terminated).
// Returns the converted length, or 0 when the text did not convert whole: an
// invalid text leaves dst empty, a text too long for dst leaves the whole
// characters that fitted.
size_t ConvertUTF8ToEncoding(std::string_view src, char *dst, size_t size);

// Undoes the slash-decimal escape: "/80/65/83/83" is "PASS". A text that does
// not begin with "/" is returned unchanged; a number above 255 ends the text.
std::string numstrtochar(std::string_view text);

namespace vl {
// The C library's leading-number rule ("12ab" is 12, "ab" is 0), clamped to
// the int range instead of overflowing.
int LeadingInt(const char *text);
} // namespace vl

// ---- Validation ----------------------------------------------------------

namespace vl {
struct ByteRange {
    unsigned char low, high;
};
struct CodeRange {
    unsigned short low, high;
};
} // namespace vl
struct ValidateDataScale {
    int singleCount;
    vl::ByteRange single[10];
    int doubleCount;
    const vl::CodeRange *doubles;
};

extern const ValidateDataScale userNameValidateDataScale;
extern const ValidateDataScale docuNameValidateDataScale;
extern const ValidateDataScale docuNameValidateDataScaleForProduct02;
extern const ValidateDataScale docuNameValidateDataScaleForProduct03;

int ValidateDada(std::string_view text, const ValidateDataScale &scale);
int IsAllSpace(std::string_view text);
void InvalidateStdUserName();
void InvalidateStdDocumentNameForProductType(const vl::JobOptions &jobArgs);

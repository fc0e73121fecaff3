// What the recipient list of one fax job accepts: typed names and numbers
// (the recipient window's Add to List and the recipient information window's
// OK), phone book entries (the phone book selection's Add), and the list at
// OK. The queue's restrictions and the device options come in as plain data
// (RecipientContext); every refusal comes back as a RecipientRefusal with the
// windows' message keys. Nothing here shows a window: the windows show a
// refusal as their alert, and a print that asks for its recipients without
// the window (vlfax send, fax_recipient_request.h) is stopped with its text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panels/common/controls_text.h"
#include "panels/fax/phonebook/fax_record.h"
#include "panels/fax/recipients/fax_pb_recipient_model.h"

class FaxPhonebookModel;

namespace vl {
class Bundle;
class PlistValue;
struct DirectoryPerson;
} // namespace vl

// Fax categories: list value 0 fax, 1 speed dial, 2 IP fax.
enum : int { kFaxCategoryFax = 0, kFaxCategorySpeedDial = 1, kFaxCategoryIPFax = 2 };
// Address restriction of "VLResAddress".
enum : int {
    kRestrictNone = 0,
    kRestrictFaxAndPhonebook = 1,
    kRestrictSpeedDial = 2,
    kRestrictPhonebook = 3
};
// Destinations one job reaches at most (a speed-dial pattern stands for several).
inline constexpr int kMaxRecipientAddresses = 600;

// The speed-dial field: digits and '*', up to 4 characters.
extern const TextEditFilterData speedDialFltrData;
extern const TextIniData speedDialIniData;

// The queue and the device the list is made for.
struct RecipientContext {
    int restrictAddress = -1;        // "VLResAddress" (kRestrict...; -1: the PPD has none)
    bool oneRecipient = false;       // "VLResMulAd" On: one destination a job
    bool reEnter = false;            // "VLReEnter" On: every typed number is given twice
    int faxModule = 2;               // the device's fax module type, 1 to 4
    bool faxModuleStored = false;    // the device options name a module
    bool phonebookExpansion = false; // the phone book expansion kit
};

// The records a list holds at most: the module's limit.
int MaxRecipients(const RecipientContext &context);

// Why a recipient, or the list, is refused: alert title and message keys,
// the values of the message's format, and the record key of the field at
// fault (empty: the recipient as a whole).
struct RecipientRefusal {
    enum class Kind {
        message,        // a critical alert
        question,       // a warning a person may overrule with OK (a duplicate, the list's OK)
        fieldRefuses,   // the field takes no such text (a character, or too long): a window
                        // never lets it be typed
        notOffered,     // the queue takes no such recipient: a window has that control disabled
        reEntryMissing, // the queue asks for the number twice and it came once
    };
    Kind kind = Kind::message;
    std::string titleKey;
    std::string messageKey; // empty for the kinds only a request meets (then `detail`)
    std::vector<std::string> args;
    bool argsAreKeys = false; // the values are message keys themselves
    std::string field;
    std::string value;  // the text refused (fieldRefuses, reEntryMissing)
    std::string detail; // English, for a refusal without a message key
};

// A refusal met while recipients are added: the answer matters for a
// question only, where true takes the recipient anyway.
using RefusalAnswer = std::function<bool(const RecipientRefusal &)>;

// The refusal's message as a window shows it: localised and filled in.
std::string RecipientRefusalText(const vl::Bundle *bundle, const RecipientRefusal &refusal,
                                 const std::string &table = {});
// As a command line prints it: "title: message", or the detail; a text a
// field refuses as the window's field would.
std::string RecipientRefusalLine(const vl::Bundle *bundle, const RecipientRefusal &refusal,
                                 const std::string &table = {});

namespace vl {
// The fax category (kFaxCategory...) of a recipient record.
int RecipientCategory(const Record &record);
} // namespace vl

// ---- What the queue offers ----------------------------------------------------------------

struct RecipientChoices {
    bool typing = true;                    // names and numbers may be typed
    bool phonebook = true;                 // phone book entries may be picked
    bool category[3] = {true, true, true}; // the categories of the list, by kFaxCategory...
    std::optional<int> onlyCategory;       // the one category the queue takes, when it is fixed
};
RecipientChoices ChoicesFor(const RecipientContext &context);
std::optional<RecipientRefusal> CheckCategoryOffered(const RecipientContext &context, int category);
std::optional<RecipientRefusal> CheckPhonebookOffered(const RecipientContext &context);

// ---- Typed recipients ----------------------------------------------------------------------

// What the name and number fields take as they are typed (kind fieldRefuses):
// their characters and length.
std::optional<RecipientRefusal> CheckFieldsTake(int category, const std::string &name,
                                                const std::string &number);
// The number field writes letters in upper case.
std::string UpperCaseNumber(std::string number);
// A typed number as the list keeps it: a fax number as dialled (vl::DialledFaxNumber), an IP
// fax address in upper case, a speed-dial number as typed.
std::string TypedNumber(int category, const std::string &number);

std::optional<RecipientRefusal> CheckRecipientName(const std::string &name);
// A fax number or IP fax address, or a speed-dial number in the device's style.
std::optional<RecipientRefusal> CheckRecipientNumber(const RecipientContext &context, int category,
                                                     const std::string &number);

// Speed-dial style and range, from the device options.
struct SpeedDialStyle {
    bool fourDigit = false;
    int maximum = 500;
};
SpeedDialStyle SpeedDialStyleFor(const RecipientContext &context);
// The stored form of a speed-dial number (zero padded).
std::string SpeedDialAddress(const RecipientContext &context, const std::string &number);
// The record Add to List makes.
Record NewRecipient(const RecipientContext &context, int category, const std::string &name,
                    const std::string &number);

// The destinations a record stands for: a speed-dial pattern at least one.
int AddressCount(const Record &record, bool expansionKit);
// The one-recipient rule and the limits for `record` joining the list, in
// place of the record at `replacing` (-1: none).
std::optional<RecipientRefusal> CheckRecipientLimits(const RecipientContext &context,
                                                     const FaxPBRecipientModel &list,
                                                     const Record &record, int replacing);

// Add to List before the number's re-entry: the name, the number and the
// limits. The record to add when they pass.
struct TypedRecipientCheck {
    std::optional<RecipientRefusal> refusal;
    Record record;
};
TypedRecipientCheck CheckTypedRecipient(const RecipientContext &context,
                                        const FaxPBRecipientModel &list, int category,
                                        const std::string &name, const std::string &number);

// The number typed a second time must be the number (both as the list keeps them).
std::optional<RecipientRefusal> CheckNumberAgain(const std::string &number,
                                                 const std::string &again,
                                                 int category = kFaxCategoryFax);

// A record equal to one of the list (skipping `skip`) is a question.
std::optional<RecipientRefusal> CheckDuplicate(const FaxPBRecipientModel &list,
                                               const Record &record, int skip = -1);
// Appends the record unless it duplicates one and the answer does not take
// it anyway; answers whether it was added.
bool AddRecipient(FaxPBRecipientModel &list, const Record &record, const RefusalAnswer &answer);
// Replaces the record at the index the same way; false for an index outside
// the list (a duplicate not taken leaves the list as it was and answers true).
bool ReplaceRecipient(FaxPBRecipientModel &list, const Record &record, int index,
                      const RefusalAnswer &answer);

// ---- Phone book entries ------------------------------------------------------------------

struct BookEntry {
    const Record *entry = nullptr;
    bool group = false;
};
// The entry whose Id or name is the text, in the selection window's order
// (individuals, then groups).
std::optional<BookEntry> FindBookEntry(FaxPhonebookModel &book, const std::string &idOrName);
// The selection's Add: the entries in order, a group standing for its
// members, added to `picks` (the list as the selection holds it). A refusal
// that ends picking stops there; one that only skips an entry goes on.
void PickEntries(const RecipientContext &context, FaxPBRecipientModel &picks,
                 FaxPhonebookModel &book, const std::vector<BookEntry> &entries,
                 const RefusalAnswer &answer);
// The current phone book as the selection shows it; when it cannot be read or
// fails its check, the default book is made current instead. Answers whether
// the current book was read as it was.
bool ReadCurrentBook(FaxPhonebookModel &book);
// Open in the selection window: a readable, valid book becomes the current one.
std::optional<RecipientRefusal> OpenBook(FaxPhonebookModel &book, const std::string &path);

// ---- The list ------------------------------------------------------------------------------

// OK of the recipient window: at least one recipient; several with secure
// send, an F-code or a password are a question.
std::optional<RecipientRefusal> CheckListForSending(const std::vector<Record> &list);

// ---- Recipients asked for without the window ----------------------------------------------

struct RequestedRecipient {
    int category = kFaxCategoryFax;
    std::string name, number;
    std::optional<std::string> again;     // the number given a second time
    std::optional<std::string> entry;     // a phone book entry's Id or name instead
    std::optional<std::string> directory; // or a text the office directory finds one person by
};
struct RecipientRequest {
    std::string phonebook; // a phone book file to open first (empty: the current book)
    std::vector<RequestedRecipient> recipients;
};
// The request a print session carries (fax_recipient_request.h); nullopt
// when it carries none or it is not well formed (*error says why).
std::optional<RecipientRequest> RecipientRequestFrom(const vl::PlistValue &item,
                                                     std::string *error);
// Adds the recipients in order through the same rules as the windows, a
// phone book entry as one pick of the selection window; the first refusal
// ends it. bookPath: the phone book the picks came from, when there were any.
struct RequestResult {
    std::optional<RecipientRefusal> refusal;
    std::optional<std::string> bookPath;
};
RequestResult AddRequestedRecipients(const RecipientContext &context, FaxPBRecipientModel &list,
                                     const RecipientRequest &request);

// ---- The office directory ---------------------------------------------------------------

// A directory person's name as the recipient name field takes it: the first
// of the person's names (cut to the field's width, whole characters kept)
// whose characters the field takes; empty when none (the number alone).
std::string RecipientNameFor(const vl::DirectoryPerson &person);
// The one person the text finds in the configured office directories, as a
// typed fax recipient; a refusal (its detail in English) when none is set
// up, the directory fails, or no one or several people match (listed).
struct DirectoryRecipient {
    std::optional<RecipientRefusal> refusal;
    RequestedRecipient recipient;
};
DirectoryRecipient FindDirectoryRecipient(const std::string &text);

// What the OK of the individual and group entry windows accepts, and how it
// saves. The windows and vlphonebook both call these functions, so a tool
// refuses exactly what a person is refused, with the same message keys.
//
// A save writes the whole book in one step (temporary file and rename); when
// the write fails the book in memory is put back as it was, so the file and
// the model both keep the previous book.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panels/fax/phonebook/fax_phonebook_model.h"

namespace vl {
class Bundle;
}

// Window titles (also alert titles of the entry rules).
inline constexpr const char *kNewIndividualTitleKey =
    "Fax Phonebook New Individual Entry Window Title String";
inline constexpr const char *kEditIndividualTitleKey =
    "Fax Phonebook Edit Individual Entry Window Title String";
inline constexpr const char *kNewGroupTitleKey =
    "Fax Phonebook New Group Entry Window Title String";
inline constexpr const char *kEditGroupTitleKey =
    "Fax Phonebook Edit Group Entry Window Title String";

// Why an entry is refused: alert title and message keys, the values of the
// message's format, and the entry key of the field at fault (empty: the whole
// entry). closesWindow: the window ends after the message (the book limits);
// otherwise it stays open for a correction.
struct EntryRefusal {
    std::string titleKey;
    std::string messageKey;
    std::vector<std::string> args;
    std::string field;
    bool closesWindow = false;
    std::string detail; // why a write was refused, in English (tools print it)
};

struct EntrySaveResult {
    std::optional<EntryRefusal> refusal;
    std::string id;       // the saved entry's Id
    bool written = false; // false also for an edit that changed nothing
};

// The typed fields of an individual entry: name, company, number (Address),
// telephone, e-mail and memo, each with its length and characters; then an
// empty or blank number. ipFax: the category. Sets "AddressType" (4 or 0)
// when the fields pass.
std::optional<EntryRefusal> CheckIndividualFields(Record &entry, bool ipFax, bool editing);

// How an entry or a recipient is reached (the communication settings
// window's OK): a mailbox for secure send, a relay station with destinations
// for relay send, F-code and password characters. Title
// "Warning_String_Title_ID".
std::optional<EntryRefusal> CheckCommSettings(const Record &entry);

// The whole OK of the individual entry window: the fields, the communication
// settings, the duplicate
// check (original: the entry being edited, nullptr for a new one), the 9999
// limit, then the entry saved with a new Id or in place of the original.
EntrySaveResult SaveIndividualEntry(FaxPhonebookModel &book, Record entry, bool ipFax,
                                    const Record *original);

// Members beyond the 50 a group holds: the refusal when `adding` more would
// not fit beside `current`.
std::optional<EntryRefusal> CheckGroupMemberCount(size_t current, size_t adding);

// The whole OK of the group entry window: the name, at least one member, a
// name no other group has, the 50 and 5000 limits, then the group saved with
// a new "G" Id or in place of the original. "EntryList" holds the members'
// Ids; "EntryNum" is set from it.
EntrySaveResult SaveGroupEntry(FaxPhonebookModel &book, Record group, const Record *original);

// Writes the book after a change made in memory; on failure the book goes
// back to `before` and the refusal (title titleKey) says why.
std::optional<EntryRefusal> SaveOrRestore(FaxPhonebookModel &book,
                                          const std::vector<Record> &beforeIndividuals,
                                          const std::vector<Record> &beforeGroups,
                                          const std::string &titleKey);

// The refusal's message as shown: localised and filled in.
std::string RefusalText(const vl::Bundle *bundle, const EntryRefusal &refusal,
                        const std::string &table = {});

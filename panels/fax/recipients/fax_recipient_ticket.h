// The recipients, paper size and delayed-send time of a fax job in the print
// settings ticket: the text forms the job filter reads back.
#pragma once

#include <cups/ppd.h>

#include <optional>
#include <string>
#include <vector>

#include "panels/fax/phonebook/fax_record.h"
#include "platform/dates.h"
#include "ticket/ticket_keys.h"

namespace vl {
class PrintSettings;
}

using vl::ticket::DFDelaySendDummyKeyTicket;
using vl::ticket::DFDelaySendKeyTicket;
using vl::ticket::DFRecipientListCountTicket;
using vl::ticket::DFRecipientListItemKeyTicket;
using vl::ticket::DFRecipientPaperSizeTicket;

// What an item needs beyond its record: the line prefixes and the ISDN kit.
struct RecipientItemContext {
    std::string outlineNumber; // dialled before an outside-line number
    std::string inlineNumber;  // dialled before an internal-line number
    bool isdnG4Kit = false;
};

// The item of one record, before the slash-decimal escape. nullopt when a
// field does not fit its buffer (an identifier over 4 characters, a field
// over 511 bytes, a secret that does not encode within 255 characters): the
// recipient is never cut.
std::optional<std::string> MakeRecipientItem(const Record &record,
                                             const RecipientItemContext &context);

// The ticket's paper size name of a PageSize keyword ("Letter" -> "LETTER",
// others unchanged).
std::string RecipientPaperSizeName(const std::string &pageSizeKeyword);
// The marked PageSize keyword of the PPD, else its default; empty without.
std::string MarkedPageSize(ppd_file_t *ppd);

// "YYYY:MM:DD:HH:MM": today when the picked time is not earlier than now to
// the minute, else tomorrow (by the local calendar).
std::string DelaySendDateText(int hour, int minute, vl::Date now);

enum class RecipientTicketStatus { ok, itemTooLong, settingsRefused };

// Writes the count, paper size and items of a non-empty list (escaped, in
// list order) and removes item keys of an earlier job above the count; for a
// single recipient from the phone book, its company for the cover page
// (vl::cover::kToCompany, taken out otherwise). An empty list writes nothing
// and removes them all. On itemTooLong nothing is
// written and *failedIndex names the record.
RecipientTicketStatus WriteRecipientListToTicket(vl::PrintSettings &settings,
                                                 const std::vector<Record> &records,
                                                 const std::string &pageSizeKeyword,
                                                 const RecipientItemContext &context,
                                                 size_t *failedIndex = nullptr);

// What the person sent: the driver's small journal of its faxes, joined with
// the scheduler's view of the person's jobs ("vlfax history", the
// notifications). The journal keeps recipients' names and numbers, the
// title and the fax settings; never a password of any kind.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/history_window.h"
#include "host/fax_jobs.h"

namespace vl {

inline constexpr size_t kJournalLimit = 1000;

struct SentFax {
    std::string queue, title;
    int job = 0;
    long time = 0; // seconds since the epoch
    std::vector<FaxRecipient> recipients;
    std::vector<std::pair<std::string, std::string>> settings; // TicketFaxSettings
    // How it ended, once known (end.state 0: not yet): its IPP state, the
    // reason it failed, when, the pages handed on.
    FaxJob end;
};

// $XDG_DATA_HOME/vlfax/sent-faxes.plist (mode 0600).
std::string FaxJournalPath();
std::vector<SentFax> ReadFaxJournal(const std::string &path = FaxJournalPath());
// Adds the fax (the oldest go beyond kJournalLimit), written atomically and
// under a lock, since the agent and vlfax send may write at once.
bool AddToFaxJournal(const SentFax &fax, std::string *error,
                     const std::string &path = FaxJournalPath());
// Keeps how these jobs ended, so the history still tells once the scheduler
// has forgotten them: each one's record gets its end (the latest learnt);
// a job the journal does not know (plain lp) is added with what the
// scheduler told. Jobs not ended are passed over.
bool RecordFaxEnds(const std::vector<FaxJob> &jobs, std::string *error,
                   const std::string &path = FaxJournalPath());
// The journal's record of a job the host submitted with these options.
SentFax SentFaxOf(const std::string &queue, int job, const std::string &title,
                  const std::vector<std::pair<std::string, std::string>> &options);

struct HistoryEntry {
    SentFax fax; // from the journal where it knows the job
    FaxJob job;  // from the scheduler (job.state 0: it no longer lists it)
};

// The person's fax jobs, newest first: every job of theirs on a fax queue of
// this driver or in the journal (a job the scheduler has forgotten keeps the
// journal's record).
std::vector<HistoryEntry> FaxHistory(const std::string &user, std::string *error);
// "Fax to Tanaka and 2 others", "Fax to 0312345678", "Fax “Report”".
std::string FaxDescription(const HistoryEntry &entry);
std::string HistoryStateWords(const HistoryEntry &entry);
std::vector<HistoryRow> HistoryRows(const std::vector<HistoryEntry> &entries);
void WriteHistoryJson(const std::vector<HistoryEntry> &entries, std::ostream &out);

// Send again: the fax dialog's request for that document, on the fax's
// queue, starting with its recipients (names and numbers) and fax settings.
FaxDialogRequest SendAgainRequest(const SentFax &fax, const std::string &file);

// "vlfax history [--json]": the window, or the entries as JSON.
int RunFaxHistory(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
const char *FaxHistoryUsage();

} // namespace vl

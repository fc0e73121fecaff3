/*
 * Keeps the person's fax history: a journal of sent faxes stored as a plist array, merged with the
 * print system's own list of the person's jobs and shown as a window, plain text or JSON. Every
 * write goes through ChangeFaxJournal, which takes an exclusive lock on a side file, reads the
 * journal, lets a callback change the list, and writes it back only when the callback reports a
 * change. AddToFaxJournal appends a record built by SentFaxOf, and RecordFaxEnds stores how jobs
 * ended, so the history still knows after the scheduler forgets them. FaxHistory joins both
 * sources by queue and job number, and HistoryRows, FaxDescription and WriteHistoryJson turn the
 * result into words.
 */
#include "vlfax/fax_history.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <ostream>

#include "frontend/qt/fax_dialog.h"
#include "host/scheduler_queue.h"
#include "panels/fax/recipients/fax_recipient_request.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/plist.h"
#include "vlfax/send_dialog.h"

namespace vl {

namespace {

// Printed after an unknown option, and returned by FaxHistoryUsage.
const char *const kUsage = "  --json              the history as JSON, for scripts\n";

// The end dict is written only when fax.end.state is nonzero, and its reason holds FailureReason's
// words rather than the scheduler's raw message.
PlistValue ToPlist(const SentFax &fax) {
    PlistValue d = PlistValue::dict();
    d.set("queue", fax.queue);
    d.set("job", PlistValue(std::int64_t(fax.job)));
    d.set("time", PlistValue(std::int64_t(fax.time)));
    d.set("title", fax.title);
    PlistValue recipients = PlistValue::array();
    for (const FaxRecipient &r : fax.recipients) {
        PlistValue one = PlistValue::dict();
        one.set("name", r.name);
        one.set("number", r.number);
        recipients.asArray().push_back(std::move(one));
    }
    d.set("recipients", std::move(recipients));
    PlistValue settings = PlistValue::dict();
    for (const auto &[key, value] : fax.settings)
        settings.set(key, value);
    d.set("settings", std::move(settings));
    if (fax.end.state) {
        PlistValue end = PlistValue::dict();
        end.set("state", PlistValue(std::int64_t(fax.end.state)));
        end.set("reason", FailureReason(fax.end));
        end.set("time", PlistValue(std::int64_t(fax.end.ended)));
        end.set("pages", PlistValue(std::int64_t(fax.end.pages)));
        d.set("end", std::move(end));
    }
    return d;
}

// Missing keys leave the SentFax defaults, recipients or settings of the wrong plist type are
// skipped, and only string settings are kept.
SentFax FromPlist(const PlistValue &d) {
    SentFax fax;
    fax.queue = d.stringFor("queue").value_or("");
    fax.title = d.stringFor("title").value_or("");
    if (const PlistValue *v = d.find("job"))
        fax.job = int(v->asInteger());
    if (const PlistValue *v = d.find("time"))
        fax.time = long(v->asInteger());
    if (const PlistValue *list = d.find("recipients"); list && list->isArray())
        for (const PlistValue &r : list->asArray())
            fax.recipients.push_back(
                {r.stringFor("name").value_or(""), r.stringFor("number").value_or("")});
    if (const PlistValue *settings = d.find("settings"); settings && settings->isDict())
        for (const auto &[key, value] : settings->asDict())
            if (value.isString())
                fax.settings.emplace_back(key, value.asString());
    if (const PlistValue *end = d.find("end"); end && end->isDict()) {
        auto number = [&](const char *key) {
            const PlistValue *v = end->find(key);
            return v && v->isInteger() ? long(v->asInteger()) : 0L;
        };
        // Only the ended states: the record is of how it ended.
        int state = int(number("state"));
        // With the CUPS job states this admits stopped, canceled, aborted and completed; a
        // pending, held or processing state leaves fax.end at its default, so a record never
        // claims an end it was not given.
        if (state >= IPP_JSTATE_STOPPED && state <= IPP_JSTATE_COMPLETED) {
            fax.end = {.id = fax.job,
                       .queue = fax.queue,
                       .title = fax.title,
                       .state = state,
                       .message = end->stringFor("reason").value_or(""),
                       .ended = number("time"),
                       .pages = int(number("pages"))};
            // The end's creation time is taken from the record's send time.
            fax.end.created = fax.time;
        }
    }
    return fax;
}

std::string JsonText(const std::string &s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Zero means no time is known and gives an empty string; any other value is shown in local time,
// to the minute.
std::string LocalTime(long t) {
    if (!t)
        return {};
    time_t at = t;
    struct tm local {};
    localtime_r(&at, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
    return buf;
}

} // namespace

// One row per entry, in the entries' order, so a row index is also an index into entries, which
// RunFaxHistory's send-again callback relies on. The title keeps only what follows the last slash:
// "/tmp/report.pdf" shows as "report.pdf", and a title without a slash stays whole because npos +
// 1 is 0. Send again is offered only when a queue and at least one recipient are known.
std::vector<HistoryRow> HistoryRows(const std::vector<HistoryEntry> &entries) {
    std::vector<HistoryRow> rows;
    for (const HistoryEntry &e : entries) {
        std::string who;
        for (const FaxRecipient &r : e.fax.recipients)
            who += (who.empty() ? "" : ", ") +
                   (r.name.empty() ? r.number : r.name + " <" + r.number + ">");
        rows.push_back({.time = LocalTime(e.fax.time ? e.fax.time : e.job.created),
                        .queue = e.fax.queue,
                        .job = std::to_string(e.fax.job),
                        .recipients = who,
                        .pages = e.job.pages ? std::to_string(e.job.pages) : "",
                        .title = e.fax.title.substr(e.fax.title.rfind('/') + 1),
                        .state = HistoryStateWords(e),
                        .failed = e.job.state && StateOf(e.job) == FaxJobState::failed,
                        .canSendAgain = !e.fax.queue.empty() && !e.fax.recipients.empty()});
    }
    return rows;
}

std::string FaxJournalPath() {
    return UserLibraryFolder() + "/vlfax/sent-faxes.plist";
}

std::vector<SentFax> ReadFaxJournal(const std::string &path) {
    std::vector<SentFax> faxes;
    std::optional<PlistValue> journal = ReadPlistFile(path);
    if (journal && journal->isArray())
        for (const PlistValue &d : journal->asArray())
            if (d.isDict())
                faxes.push_back(FromPlist(d));
    return faxes;
}

namespace {

// Changes the journal under its lock (the agent and vlfax send may write at
// once) and writes it atomically when `change` says it changed anything;
// the oldest go beyond kJournalLimit.
bool ChangeFaxJournal(const std::string &path, std::string *error,
                      const std::function<bool(std::vector<SentFax> &)> &change) {
    // The journal's folder must exist before the lock file can be created inside it.
    std::string folder = path.substr(0, path.rfind('/'));
    if (!CreateFolder(folder)) {
        *error = "cannot make " + folder;
        return false;
    }
    // The lock is a separate file, so the journal itself can be replaced atomically while the lock
    // is held; flock waits until any other holder closes its descriptor.
    int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            close(lock);
        *error = "cannot lock " + path;
        return false;
    }
    // Reading only after the lock is held stops two writers from starting with the same old list,
    // where one would lose the other's record.
    std::vector<SentFax> faxes = ReadFaxJournal(path);
    bool ok = true;
    // When change answers false, nothing is written and the call still succeeds.
    if (change(faxes)) {
        if (faxes.size() > kJournalLimit)
            faxes.erase(faxes.begin(), faxes.end() - kJournalLimit);
        PlistValue journal = PlistValue::array();
        for (const SentFax &f : faxes)
            journal.asArray().push_back(ToPlist(f));
        ok = WriteFileAtomically(path, WritePlistString(journal), 0600);
        if (!ok)
            *error = "cannot write " + path;
    }
    // Closing the descriptor releases the flock.
    close(lock);
    return ok;
}

} // namespace

bool AddToFaxJournal(const SentFax &fax, std::string *error, const std::string &path) {
    return ChangeFaxJournal(path, error, [&](std::vector<SentFax> &faxes) {
        faxes.push_back(fax);
        return true;
    });
}

// Each job that has ended for good has its end stored on the matching record. A job the journal
// never had gets a new record, with its phone number as the only recipient and no name. When no
// end is new, nothing is written.
bool RecordFaxEnds(const std::vector<FaxJob> &jobs, std::string *error, const std::string &path) {
    return ChangeFaxJournal(path, error, [&](std::vector<SentFax> &faxes) {
        bool changed = false;
        for (const FaxJob &job : jobs) {
            // A pending job on a stopped queue has not ended for good.
            if (job.state < IPP_JSTATE_STOPPED || !HasEnded(StateOf(job)))
                continue;
            // Records are matched on queue and job number together, since a job number alone can
            // repeat across queues.
            auto it = std::find_if(faxes.begin(), faxes.end(), [&](const SentFax &f) {
                return f.queue == job.queue && f.job == job.id;
            });
            // upper_bound on the send time puts the new record after any records with the same
            // time, so the list stays in time order for the trim in ChangeFaxJournal.
            if (it == faxes.end()) {
                SentFax fax{
                    .queue = job.queue, .title = job.title, .job = job.id, .time = job.created};
                if (!job.phone.empty())
                    fax.recipients.push_back({"", job.phone});
                // Kept in time order, so the limit drops the oldest.
                it = faxes.insert(
                    std::upper_bound(faxes.begin(), faxes.end(), fax.time,
                                     [](long t, const SentFax &f) { return t < f.time; }),
                    fax);
            }
            // The latest learnt wins: a stopped job may yet be restarted.
            if (it->end.state == job.state && it->end.ended == job.ended)
                continue;
            // Reached only when the state or the end time differs from what is stored, so a
            // repeated call with the same jobs changes nothing.
            it->end = job;
            // The words, not the scheduler's codes, are what is kept.
            it->end.message = FailureReason(job);
            changed = true;
        }
        return changed;
    });
}

// Stamps the record with the current time and takes its recipients and fax settings from the
// submitted options.
SentFax SentFaxOf(const std::string &queue, int job, const std::string &title,
                  const std::vector<std::pair<std::string, std::string>> &options) {
    return {.queue = queue,
            .title = title,
            .job = job,
            .time = long(std::time(nullptr)),
            .recipients = TicketRecipients(options),
            .settings = TicketFaxSettings(options)};
}

// A job the scheduler lists for the user is kept when the journal knows it or it is on a fax
// queue; an unknown one gets a record made from the job itself. Each matched record is erased from
// known, so what remains afterwards are journal records the scheduler no longer lists.
std::vector<HistoryEntry> FaxHistory(const std::string &user, std::string *error) {
    std::vector<SentFax> journal = ReadFaxJournal();
    std::map<std::pair<std::string, int>, const SentFax *> known;
    for (const SentFax &fax : journal)
        known[{fax.queue, fax.job}] = &fax;
    std::vector<std::string> faxQueues = FaxQueues();
    std::vector<HistoryEntry> entries;
    for (const FaxJob &job : JobsOf(user, /*ended=*/true, error)) {
        auto it = known.find({job.queue, job.id});
        // This decides whether a job with no journal record still belongs in the fax history.
        bool ours = std::find(faxQueues.begin(), faxQueues.end(), job.queue) != faxQueues.end();
        if (it == known.end() && !ours)
            continue;
        HistoryEntry entry{.fax = it != known.end() ? *it->second : SentFax{}, .job = job};
        if (it == known.end()) {
            entry.fax.queue = job.queue;
            entry.fax.job = job.id;
            entry.fax.title = job.title;
            entry.fax.time = job.created;
            if (!job.phone.empty())
                entry.fax.recipients.push_back({"", job.phone});
        }
        if (it != known.end())
            known.erase(it);
        entries.push_back(std::move(entry));
    }
    // The scheduler's word on how they ended, for when it forgets them.
    std::vector<FaxJob> ended;
    // Only jobs at stopped or later whose recorded end differs are written back, so looking at the
    // same history twice writes nothing the second time.
    for (const HistoryEntry &e : entries)
        if (e.job.state >= IPP_JSTATE_STOPPED &&
            (e.fax.end.state != e.job.state || e.fax.end.ended != e.job.ended))
            ended.push_back(e.job);
    // A failed write is only logged, and the history is still returned.
    if (std::string why; !ended.empty() && !RecordFaxEnds(ended, &why))
        Log("the fax journal was not written: " + why);
    // These records use their stored end as the job; when no end was stored, its state is 0 and
    // HistoryStateWords says the print system no longer lists the job.
    for (const auto &[key, fax] : known)
        entries.push_back({.fax = *fax, .job = fax->end});
    // Newest first, by send time or else creation time; when times are equal, the higher job
    // number comes first.
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry &a, const HistoryEntry &b) {
        long ta = a.fax.time ? a.fax.time : a.job.created,
             tb = b.fax.time ? b.fax.time : b.job.created;
        return ta != tb ? ta > tb : a.fax.job > b.fax.job;
    });
    return entries;
}

// For three recipients whose first has a name, this gives "Fax to <name> and 2 others"; a
// recipient without a name shows its number, and with no recipients the quoted title is used.
std::string FaxDescription(const HistoryEntry &entry) {
    const auto &rs = entry.fax.recipients;
    if (rs.empty())
        return "Fax \u201c" + entry.fax.title + "\u201d";
    const FaxRecipient &first = rs.front();
    std::string who = first.name.empty() ? first.number : first.name;
    if (rs.size() == 2)
        who += " and 1 other";
    else if (rs.size() > 2)
        who += " and " + std::to_string(rs.size() - 1) + " others";
    return "Fax to " + who;
}

std::string HistoryStateWords(const HistoryEntry &entry) {
    return entry.job.state ? StateWords(entry.job) : "no longer listed by the print system";
}

// Each entry is written by hand as one JSON object, with every string passed through JsonText. An
// entry whose job state is 0 gets "unknown" as its state.
void WriteHistoryJson(const std::vector<HistoryEntry> &entries, std::ostream &out) {
    static const char *const kStates[] = {"waiting-for-recipients", "waiting", "sending",
                                          "handed-to-the-printer",  "failed",  "cancelled"};
    out << "[";
    const char *sep = "\n";
    for (const HistoryEntry &e : entries) {
        out << sep
            << "  {\"time\": " << JsonText(LocalTime(e.fax.time ? e.fax.time : e.job.created))
            << ", \"queue\": " << JsonText(e.fax.queue) << ", \"job\": " << e.fax.job
            << ", \"title\": " << JsonText(e.fax.title) << ", \"pages\": " << e.job.pages
            << ", \"recipients\": [";
        const char *rsep = "";
        for (const FaxRecipient &r : e.fax.recipients) {
            out << rsep << "{\"name\": " << JsonText(r.name)
                << ", \"number\": " << JsonText(r.number) << "}";
            rsep = ", ";
        }
        out << "], \"state\": " << JsonText(e.job.state ? kStates[int(StateOf(e.job))] : "unknown")
            << ", \"reason\": " << JsonText(FailureReason(e.job))
            << ", \"description\": " << JsonText(FaxDescription(e) + ": " + HistoryStateWords(e))
            << "}";
        sep = ",\n";
    }
    // No entries give "[]"; otherwise the closing bracket goes on a line of its own.
    out << (entries.empty() ? "]\n" : "\n]\n");
}

FaxDialogRequest SendAgainRequest(const SentFax &fax, const std::string &file) {
    PlistValue recipients = PlistValue::array();
    for (const FaxRecipient &r : fax.recipients) {
        PlistValue one = PlistValue::dict();
        // The journal keeps no category: an address is an IP fax.
        bool address = r.number.find_first_of("@.:") != std::string::npos;
        // Category 2 for a number containing '@', '.' or ':', and 0 for anything else.
        one.set(kRequestCategoryKey, PlistValue(std::int64_t(address ? 2 : 0)));
        one.set(kRequestNameKey, r.name);
        one.set(kRequestNumberKey, r.number);
        // Given twice when it was sent: a queue asking for it again has it.
        one.set(kRequestAgainKey, r.number);
        recipients.asArray().push_back(std::move(one));
    }
    PlistValue item = PlistValue::dict();
    item.set(kRequestRecipientsKey, std::move(recipients));
    // The saved settings become the ticket, and the recipients reach the dialog as the session
    // item of kRecipientStartItem.
    return {.file = file,
            .queue = fax.queue,
            .ticket = fax.settings,
            .sessionItems = {{kRecipientStartItem, std::move(item)}},
            .countPages = CountPages};
}

// Exits with 2 on any argument other than --json. A scheduler error only warns, because the
// journal's faxes can still be listed.
int RunFaxHistory(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    bool json = false;
    for (const std::string &a : args) {
        if (a != "--json") {
            err << "vlfax history: unknown option " << a << "\n" << kUsage;
            return 2;
        }
        json = true;
    }
    std::string error;
    std::vector<HistoryEntry> entries = FaxHistory(cupsUser(), &error);
    if (!error.empty())
        err << "vlfax history: the print system did not answer (" << error
            << "): only the faxes this computer sent are listed\n";
    if (json) {
        WriteHistoryJson(entries, out);
        return 0;
    }
    // With a display, the history opens in a window, and send again runs the fax dialog for the
    // chosen row's record.
    if (HasDisplay()) {
        std::unique_ptr<QApplication> app = MakeApplication();
        HistoryWindow window(HistoryRows(entries));
        window.setSendAgain([&](int row, const std::string &file) {
            RunFaxDialog(SendAgainRequest(entries[size_t(row)].fax, file), out, err);
        });
        window.exec();
        return 0;
    }
    // Without a display, one plain line per entry: time, queue-job, description and state.
    for (const HistoryEntry &e : entries)
        out << LocalTime(e.fax.time ? e.fax.time : e.job.created) << "  " << e.fax.queue << "-"
            << e.fax.job << "  " << FaxDescription(e) << "  " << HistoryStateWords(e) << "\n";
    return 0;
}

const char *FaxHistoryUsage() {
    return kUsage;
}

} // namespace vl

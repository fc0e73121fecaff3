/*
 * Asks the local CUPS scheduler over IPP about one user's jobs, turns their attributes into FaxJob
 * values and words a person reads, reads recipients and fax settings out of a ticket's options,
 * and keeps a job-event subscription. JobsOf and JobOf build a request with JobsRequest, check the
 * answer with Refused and parse it with ReadJobs. StateOf, FailureReason and StateWords then
 * interpret a FaxJob, and WaitForJobEnd polls JobOf, adding the queue's state through QueueState
 * for pending jobs. JobEvents carries its subscription id, lease, renewal time and next sequence
 * number between subscribe, renewIfDue and wait, and its destructor cancels the subscription still
 * held.
 */
#include "host/fax_jobs.h"

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string_view>
#include <thread>

#include "platform/base64.h"
#include "ticket/ticket_keys.h"

namespace vl {

namespace {

// Every job query asks for exactly these attributes, so ReadJobs can only fill fields from this
// list; "phone" is read into FaxJob::phone.
const char *const kJobAttributes[] = {"job-id",
                                      "job-state",
                                      "job-printer-uri",
                                      "job-name",
                                      "job-hold-until",
                                      "job-originating-user-name",
                                      "job-printer-state-message",
                                      "job-state-message",
                                      "job-state-reasons",
                                      "time-at-creation",
                                      "time-at-completed",
                                      "job-impressions-completed",
                                      "job-media-sheets-completed",
                                      "phone"};

// Builds a request in the user's name asking for kJobAttributes; the caller adds the target
// (printer-uri or job-uri) before sending it with cupsDoRequest, which frees the request.
ipp_t *JobsRequest(ipp_op_t op, const std::string &user) {
    ipp_t *request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 user.c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(kJobAttributes)), nullptr, kJobAttributes);
    return request;
}

// The jobs of a response, only the user's own (a scheduler that shows more
// still never has another user's job reported).
std::vector<FaxJob> ReadJobs(ipp_t *response, const std::string &user) {
    // Attributes arrive as one flat list in which each job's group ends at a separator or another
    // group; flush keeps the job gathered so far only when it has a positive id, belongs to user
    // and names a queue, then starts a fresh one, so the operation group's leading flush drops an
    // empty job.
    std::vector<FaxJob> jobs;
    FaxJob job;
    auto flush = [&] {
        if (job.id > 0 && job.user == user && !job.queue.empty())
            jobs.push_back(job);
        job = FaxJob{};
    };
    // The two messages stay apart until the group ends, so a printer-state-message wins over a
    // job-state-message whatever order they come in.
    std::string printerMessage, stateMessage;
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char *name = ippGetName(a);
        // Any attribute outside a job group, or a nameless separator, closes the job being
        // gathered.
        if (ippGetGroupTag(a) != IPP_TAG_JOB || !name) {
            job.message = !printerMessage.empty() ? printerMessage : stateMessage;
            printerMessage.clear();
            stateMessage.clear();
            flush();
            continue;
        }
        std::string_view n = name;
        // ippGetString gives null for non-string values such as integers, so value is empty for
        // those and the integer branches read ippGetInteger instead.
        const char *text = ippGetString(a, 0, nullptr);
        std::string value = text ? text : "";
        if (n == "job-id")
            job.id = ippGetInteger(a, 0);
        else if (n == "job-state")
            job.state = ippGetInteger(a, 0);
        else if (n == "job-hold-until")
            job.heldIndefinitely = value == "indefinite";
        else if (n == "job-name")
            job.title = value;
        else if (n == "job-originating-user-name")
            job.user = value;
        else if (n == "job-printer-state-message")
            printerMessage = value;
        else if (n == "job-state-message")
            stateMessage = value;
        else if (n == "phone")
            job.phone = value;
        else if (n == "time-at-creation" && ippGetValueTag(a) == IPP_TAG_INTEGER)
            job.created = ippGetInteger(a, 0);
        else if (n == "time-at-completed" && ippGetValueTag(a) == IPP_TAG_INTEGER)
            job.ended = ippGetInteger(a, 0);
        else if ((n == "job-impressions-completed" || n == "job-media-sheets-completed") &&
                 ippGetValueTag(a) == IPP_TAG_INTEGER)
            job.pages = std::max(job.pages, ippGetInteger(a, 0));
        else if (n == "job-state-reasons") {
            // All reasons are joined with commas, e.g. "job-stopped" and "printer-stopped" give
            // "job-stopped,printer-stopped", which FailureReason then searches by substring.
            for (int i = 0; i < ippGetCount(a); ++i)
                if (const char *r = ippGetString(a, i, nullptr))
                    job.reasons += (job.reasons.empty() ? "" : ",") + std::string(r);
        } else if (n == "job-printer-uri") {
            size_t at = value.rfind("/printers/");
            if (at != std::string::npos)
                job.queue = value.substr(at + 10);
        }
    }
    // The last job has no separator after it, so its message is settled and it is flushed here.
    job.message = !printerMessage.empty() ? printerMessage : stateMessage;
    flush();
    return jobs;
}

// A null response or any status above IPP_STATUS_OK_CONFLICTING counts as refused and copies the
// scheduler's last error text into *error; the successful statuses return false without touching
// *error.
bool Refused(ipp_t *response, std::string *error) {
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
        return false;
    if (error)
        *error = cupsLastErrorString();
    return true;
}

// The scheduler's words, unless they only say to look in its log.
bool Telling(const std::string &message) {
    // rfind at position 0 only tests for a prefix: an empty message, one naming error_log, or one
    // beginning with "Waits for fax recipients" is not shown.
    return !message.empty() && message.find("error_log") == std::string::npos &&
           message.rfind("Waits for fax recipients", 0) != 0;
}

// Fills queueStopped and queueMessage from the job's queue; a failed request or an absent
// attribute leaves those fields as they were, so queueStopped stays false.
void QueueState(FaxJob &job) {
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 ("ipp://localhost/printers/" + job.queue).c_str());
    const char *const wanted[] = {"printer-state", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  wanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        job.queueStopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        job.queueMessage = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
    ippDelete(response);
}

} // namespace

// Held jobs split on job-hold-until being "indefinite". Pending and unknown (0) states fall to
// default, where queueStopped, which only QueueState sets, turns a pending job on a stopped queue
// into a failure.
FaxJobState StateOf(const FaxJob &job) {
    switch (job.state) {
    case IPP_JSTATE_HELD:
        return job.heldIndefinitely ? FaxJobState::waitingForRecipients : FaxJobState::waiting;
    case IPP_JSTATE_PROCESSING:
        return FaxJobState::sending;
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_ABORTED:
        return FaxJobState::failed;
    case IPP_JSTATE_CANCELED:
        return FaxJobState::cancelled;
    case IPP_JSTATE_COMPLETED:
        return FaxJobState::handedToPrinter;
    default:
        return job.queueStopped ? FaxJobState::failed : FaxJobState::waiting;
    }
}

// Only the three end states count; waiting, waiting for recipients and sending do not.
bool HasEnded(FaxJobState state) {
    return state == FaxJobState::handedToPrinter || state == FaxJobState::failed ||
           state == FaxJobState::cancelled;
}

std::string FailureReason(const FaxJob &job) {
    // Checks in order: a pending job can only be failed here because its queue stopped, then the
    // scheduler's message if Telling accepts it, then the first table entry found in the reasons,
    // so the table's order decides when several match.
    if (StateOf(job) != FaxJobState::failed)
        return {};
    if (job.state == IPP_JSTATE_PENDING)
        return "the printer queue " + job.queue + " is stopped" +
               (Telling(job.queueMessage) ? ": " + job.queueMessage : "");
    if (Telling(job.message))
        return job.message;
    struct Said {
        const char *reason, *words;
    };
    static const Said kSaid[] = {
        {"printer-stopped", "the printer queue stopped"},
        {"job-canceled-at-device", "the printer cancelled it"},
        {"document-format-error", "the document could not be read"},
        {"document-unprintable-error", "the document could not be turned into pages"},
        {"aborted-by-system", "the print system gave it up"},
        {"job-stopped", "the print system stopped it"},
    };
    // Matching is by substring of the comma-joined list, so an entry also matches inside a longer
    // reason that contains it.
    for (const Said &s : kSaid)
        if (job.reasons.find(s.reason) != std::string::npos)
            return s.words;
    return "the print system gave no reason";
}

std::string StateWords(const FaxJob &job) {
    switch (StateOf(job)) {
    case FaxJobState::waitingForRecipients:
        return "waiting for recipients";
    case FaxJobState::waiting:
        return "waiting";
    case FaxJobState::sending:
        return "sending";
    case FaxJobState::handedToPrinter:
        return "handed to the printer";
    case FaxJobState::failed:
        return "failed: " + FailureReason(job);
    case FaxJobState::cancelled:
        return "cancelled";
    }
    // Reached only for a value outside the enum's six names.
    return {};
}

// Asks for the user's jobs on every queue ("my-jobs" with the requesting user): all kept jobs, or
// only those not completed; a refused request leaves the list empty with *error set.
std::vector<FaxJob> JobsOf(const std::string &user, bool ended, std::string *error) {
    ipp_t *request = JobsRequest(IPP_OP_GET_JOBS, user);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 ended ? "all" : "not-completed");
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::vector<FaxJob> jobs;
    if (!Refused(response, error))
        jobs = ReadJobs(response, user);
    ippDelete(response);
    // Sorted by descending id, so the highest job id comes first.
    std::sort(jobs.begin(), jobs.end(),
              [](const FaxJob &a, const FaxJob &b) { return a.id > b.id; });
    return jobs;
}

// Asks for one job by its job-uri; ReadJobs drops it unless it is the user's own, so another
// user's job looks the same as an absent one.
std::optional<FaxJob> JobOf(int id, const std::string &user, std::string *error) {
    ipp_t *request = JobsRequest(IPP_OP_GET_JOB_ATTRIBUTES, user);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ("ipp://localhost/jobs/" + std::to_string(id)).c_str());
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::vector<FaxJob> jobs;
    if (!Refused(response, error))
        jobs = ReadJobs(response, user);
    ippDelete(response);
    if (jobs.empty()) {
        // A refusal has already put the scheduler's reason in *error; only an empty *error gets
        // this text.
        if (error && error->empty())
            *error = "the print system shows no job " + std::to_string(id) + " of " + user;
        return std::nullopt;
    }
    return jobs.front();
}

std::optional<FaxJob> WaitForJobEnd(int id, const std::string &user, int seconds,
                                    std::string *error, const volatile sig_atomic_t *stop) {
    // steady_clock measures the limit, so a change of the wall clock neither shortens nor
    // stretches the wait.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        std::optional<FaxJob> job = JobOf(id, user, error);
        if (!job)
            return job;
        // Only a pending job needs its queue's state, since StateOf reads queueStopped in that
        // case alone.
        if (job->state == IPP_JSTATE_PENDING)
            QueueState(*job);
        // The deadline is checked after a fresh look, so a timeout still returns the job as last
        // seen; seconds of 0 or less never time out.
        if (HasEnded(StateOf(*job)) || (seconds > 0 && std::chrono::steady_clock::now() >= until))
            return job;
        // Ten sleeps of 100 ms make the one-second period while checking *stop each tick, so a
        // signal is acted on within about 100 ms.
        for (int tick = 0; tick < 10 && !(stop && *stop); ++tick)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (stop && *stop)
            return job;
    }
}

// ---- What a ticket says --------------------------------------------------------------------

std::vector<FaxRecipient>
TicketRecipients(const std::vector<std::pair<std::string, std::string>> &options) {
    // Each item is kept with the number after the ticket key so they can be put in that order; a
    // name that is the key alone or has a non-digit after it is skipped.
    std::vector<std::pair<int, FaxRecipient>> found;
    const std::string_view key = ticket::DFRecipientListItemKeyTicket;
    for (const auto &[name, value] : options) {
        if (!name.starts_with(key) || name.size() == key.size() ||
            name.find_first_not_of("0123456789", key.size()) != std::string::npos)
            continue;
        // "FAEN=NUMBER{field}{field}...": the number, and the name in the
        // field that starts with 7 (base64). Other fields hold passwords.
        FaxRecipient r;
        // For "A=123{7…}{9…}" eq is 1 and open 5, so from is 2 and the number is the three
        // characters "123"; with no '=' before the first '{' the number starts at 0, and with no
        // '{' it runs to the end.
        size_t eq = value.find('='), open = value.find('{');
        size_t from = eq == std::string::npos || eq > open ? 0 : eq + 1;
        r.number = value.substr(from, open == std::string::npos ? open : open - from);
        // Each "{…}" field is visited; an unterminated or empty field, or one not starting with
        // '7', is skipped, and when several start with '7' the last one's name is kept.
        for (size_t at = open; at != std::string::npos; at = value.find('{', at + 1)) {
            size_t close = value.find('}', at);
            if (close == std::string::npos || close == at + 1 || value[at + 1] != '7')
                continue;
            std::string decoded;
            // Each character adds 6 bits and a byte is emitted once 8 are pending: four characters
            // give bytes at the 2nd, 3rd and 4th (count 6, 12→4, 10→2, 8→0); a character
            // Base64Value rates negative ends the field.
            unsigned bits = 0;
            int count = 0;
            for (size_t i = at + 2; i < close; ++i) {
                int v = Base64Value(value[i]);
                if (v < 0)
                    break;
                bits = (bits << 6) | unsigned(v);
                if ((count += 6) >= 8) {
                    count -= 8;
                    decoded += char((bits >> count) & 0xff);
                }
            }
            r.name = decoded;
        }
        // The index is compared as a number, so items 10 and 2 come out as 2 then 10.
        found.push_back({std::stoi(name.substr(key.size())), r});
    }
    std::sort(found.begin(), found.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<FaxRecipient> recipients;
    for (auto &[index, r] : found)
        recipients.push_back(std::move(r));
    return recipients;
}

std::vector<std::pair<std::string, std::string>>
TicketFaxSettings(const std::vector<std::pair<std::string, std::string>> &options) {
    // Keeps only the four named options, in the order and with any duplicates they have in
    // options.
    std::vector<std::pair<std::string, std::string>> settings;
    for (const auto &option : options)
        // The resolution is also the queue's PPD choice the panel marks.
        if (option.first == "VLFaxResolution" ||
            option.first == ticket::DFFaxResolutionPopupListTicket ||
            option.first == ticket::DFTransmissionReportPopupListTicket ||
            option.first == ticket::DFaxSendHeaderTicket)
            settings.push_back(option);
    return settings;
}

// ---- Job events ----------------------------------------------------------------------------

namespace {

// Short enough that an agent gone without cancelling does not keep the
// scheduler's notifier for long; renewed every quarter hour.
constexpr int kLeaseSeconds = 20 * 60;

// Wall-clock seconds: renewAt_ and askAt_ are kept on this scale, while wait's overall limit uses
// steady_clock.
long Now() {
    return long(std::time(nullptr));
}

ipp_t *SubscriptionRequest(ipp_op_t op, const std::string &user) {
    ipp_t *request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 user.c_str());
    return request;
}

} // namespace

// Cancels the subscription still held; the answer is deleted unread, so a failure here goes
// unreported.
JobEvents::~JobEvents() {
    if (!id_)
        return;
    ipp_t *request = SubscriptionRequest(IPP_OP_CANCEL_SUBSCRIPTION, user_);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id_);
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
}

bool JobEvents::subscribe(std::string *error, Delivery delivery) {
    if (id_) {
        // A new subscription replaces the one held.
        ipp_t *request = SubscriptionRequest(IPP_OP_CANCEL_SUBSCRIPTION, user_);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id_);
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
        id_ = 0;
    }
    ipp_t *request = SubscriptionRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, user_);
    static const char *const kEvents[] = {"job-created", "job-state-changed", "job-completed"};
    // With dbus the scheduler pushes events through its D-Bus notifier; otherwise it keeps them
    // for the ippget pulls that wait makes.
    if (delivery == Delivery::dbus)
        ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr,
                     "dbus://");
    else
        ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr,
                     "ippget");
    ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                  int(std::size(kEvents)), nullptr, kEvents);
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  kLeaseSeconds);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t *id = ippFindAttribute(response, "notify-subscription-id", IPP_TAG_INTEGER);
    bool ok = !Refused(response, error) && id;
    if (ok) {
        id_ = ippGetInteger(id, 0);
        ipp_attribute_t *lease =
            ippFindAttribute(response, "notify-lease-duration", IPP_TAG_INTEGER);
        // The scheduler may grant another lease than asked; its answer is kept, falling back to
        // the 20 minutes asked for.
        lease_ = lease ? ippGetInteger(lease, 0) : kLeaseSeconds;
        // Renewed with a quarter of the lease left; a lease of 0 never ends.
        renewAt_ = lease_ > 0 ? Now() + lease_ * 3 / 4 : 0;
        // For a granted lease of 1200 seconds renewAt_ lies 900 seconds ahead. A new
        // subscription's events are numbered from 1, and askAt_ of 0 lets the first wait ask at
        // once.
        sequence_ = 1;
        askAt_ = 0;
    } else if (error && error->empty()) {
        *error = "no subscription id in the answer";
    }
    ippDelete(response);
    return ok;
}

bool JobEvents::renewIfDue(std::string *error) {
    if (!id_) {
        if (error)
            *error = "not subscribed";
        return false;
    }
    // No request is made before renewAt_ arrives, nor ever when renewAt_ is 0 (a lease that never
    // ends).
    if (!renewAt_ || Now() < renewAt_)
        return true;
    ipp_t *request = SubscriptionRequest(IPP_OP_RENEW_SUBSCRIPTION, user_);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id_);
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  kLeaseSeconds);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    bool ok = !Refused(response, error);
    ippDelete(response);
    // A refused renewal means the subscription is gone; clearing id_ makes later calls report "not
    // subscribed".
    if (!ok)
        id_ = 0;
    // The next renewal uses the lease first granted, not this answer's, and is scheduled even
    // after a failure.
    renewAt_ = Now() + lease_ * 3 / 4;
    return ok;
}

int JobEvents::secondsToRenewal() const {
    // An hour when nothing needs renewing; otherwise the seconds left, clamped so an overdue
    // renewal gives 0 and a far one at most 3600.
    if (!id_ || !renewAt_)
        return 3600;
    return int(std::clamp(renewAt_ - Now(), 0L, 3600L));
}

JobEvents::Wait JobEvents::wait(int seconds, std::vector<int> *jobs, std::string *error,
                                const volatile sig_atomic_t *stop) {
    if (!id_) {
        if (error)
            *error = "not subscribed";
        return Wait::failed;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Runs in 100 ms steps until *stop, the deadline, a failure or an answer with events, renewing
    // the lease on the way so a long wait keeps its subscription.
    while (!(stop && *stop) && std::chrono::steady_clock::now() < until) {
        if (!renewIfDue(error))
            return Wait::failed;
        long now = Now();
        if (now >= askAt_) {
            ipp_t *request = SubscriptionRequest(IPP_OP_GET_NOTIFICATIONS, user_);
            ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids",
                          id_);
            // Only events numbered sequence_ or above are asked for, so those already reported do
            // not come again.
            ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers",
                          sequence_);
            // notify-wait asks the scheduler to hold the request until events come.
            ippAddBoolean(request, IPP_TAG_OPERATION, "notify-wait", 1);
            auto asked = std::chrono::steady_clock::now();
            ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
            if (Refused(response, error)) {
                ippDelete(response);
                id_ = 0;
                return Wait::failed;
            }
            // A scheduler that held the request until events came (or its
            // wait ended) may be asked again at once.
            bool held = std::chrono::steady_clock::now() - asked > std::chrono::seconds(1);
            // Without notify-get-interval in the answer the next ask waits 60 seconds, capped by
            // longestGap_.
            int interval = 60;
            bool any = false;
            // Each event carries its own notify-job-id, so one job can appear several times in
            // *jobs.
            for (ipp_attribute_t *a = ippFirstAttribute(response); a;
                 a = ippNextAttribute(response)) {
                const char *name = ippGetName(a);
                if (!name || ippGetValueTag(a) != IPP_TAG_INTEGER)
                    continue;
                std::string_view n = name;
                if (n == "notify-get-interval")
                    interval = std::max(1, ippGetInteger(a, 0));
                else if (n == "notify-sequence-number") {
                    // The next request starts after the highest number seen: events 5, 6 and 7
                    // leave sequence_ at 8.
                    sequence_ = std::max(sequence_, ippGetInteger(a, 0) + 1);
                    any = true;
                } else if (n == "notify-job-id" && jobs)
                    jobs->push_back(ippGetInteger(a, 0));
            }
            ippDelete(response);
            // An answer given at once with interval 60 and longestGap_ 10 is asked again 10
            // seconds later; after a held answer the next pass asks at once.
            askAt_ = Now() + (held ? 0 : std::min(interval, longestGap_));
            // Only an answer carrying at least one sequence number ends the wait; otherwise the
            // loop goes on until the deadline.
            if (any)
                return Wait::events;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Reached on the deadline or *stop without events.
    return Wait::quiet;
}

} // namespace vl

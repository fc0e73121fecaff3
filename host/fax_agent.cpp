/*
 * Watches the scheduler for jobs held indefinitely on this driver's fax queues, asks a dialog what
 * each should become, then sets the job's options and releases it, cancels it, or leaves it held
 * with a status note. heldJobs lists the candidates through Get-Jobs, filtered by owner, state,
 * hold and queue. handle passes one job to dialog_ and acts on the answer. pollOnce runs handle
 * over a listing, remembering in leftHeld_ the jobs left held and in notFaxQueues_ the queues the
 * dialog refused. RunFaxAgent reads the command line and repeats pollOnce until told to stop.
 */
#include "host/fax_agent.h"

#include <cups/cups.h>

#include <algorithm>
#include <ostream>
#include <thread>

#include "host/print_host.h"
#include "panels/fax/panels/direct_fax_panel.h"

namespace vl {

namespace {

const char *const kUsage =
    "  --printer QUEUE     watch only this queue (repeatable); default: every fax "
    "queue\n"
    "  --interval SECONDS  how often to look for held jobs (default 2)\n"
    "  --once              look once, then end\n";

std::string JobUri(int id) {
    return "ipp://localhost/jobs/" + std::to_string(id);
}

// Sends the request (consumed); false and the scheduler's reason when refused.
bool Send(ipp_t *request, const char *resource, std::string *error) {
    // The response is dropped unread; only the last status decides. Every status up to
    // IPP_STATUS_OK_CONFLICTING is a successful-ok one, so "ignored or substituted" still counts
    // as sent.
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, resource));
    if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
        return true;
    if (error)
        *error = cupsLastErrorString();
    return false;
}

// Each job operation names the job by URI and acts as the agent's user; the caller may add
// attributes before Send consumes it.
ipp_t *JobRequest(ipp_op_t op, const HeldJob &job, const std::string &user) {
    ipp_t *request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 JobUri(job.id).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 user.c_str());
    return request;
}

// The driver's PPD names the model "Vantorel ..., direct fax ..."; CUPS
// gives that name as the queue's make and model.
bool IsOurFaxModel(const char *makeAndModel) {
    // A null name becomes "" and fails both tests. rfind at position 0 is a prefix test: "Vantorel
    // X, direct fax" passes, "Other Vantorel direct fax" does not.
    std::string m = makeAndModel ? makeAndModel : "";
    return m.rfind("Vantorel ", 0) == 0 && m.find("direct fax") != std::string::npos;
}

} // namespace

std::vector<std::string> FaxQueues() {
    std::vector<std::string> queues;
    cups_dest_t *dests = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // Only entries without an instance are kept, so each queue is listed once.
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance &&
            IsOurFaxModel(
                cupsGetOption("printer-make-and-model", dests[i].num_options, dests[i].options)))
            queues.emplace_back(dests[i].name);
    cupsFreeDests(count, dests);
    return queues;
}

JobAnswer AskWithPanels(UIDriver &driver, const HeldJob &job) {
    ScopedUIDriver use(driver);
    PrintHost host;
    JobAnswer answer;
    // When the queue cannot be opened, the kind is left as JobAnswer makes it and the reason is in
    // answer.error.
    if (!host.open({.queue = job.queue}, &answer.error))
        return answer;
    // A queue without the direct-fax panel is answered notFaxQueue, which handle records so later
    // listings drop that queue's jobs.
    if (!host.panelOfKind(kDirectFaxKind)) {
        answer.kind = JobAnswer::Kind::notFaxQueue;
        return answer;
    }
    // A failed print that a panel stopped is the person cancelling; any other failure keeps the
    // kind unchanged and only sets the error, and the job stays held.
    if (host.print(&answer.error)) {
        answer.kind = JobAnswer::Kind::send;
        answer.options = host.jobOptions();
    } else if (host.stoppedByPanel()) {
        answer.kind = JobAnswer::Kind::cancel;
    }
    return answer;
}

// An empty user means the current CUPS user, who then owns every request the agent sends.
FaxAgent::FaxAgent(JobDialog dialog, std::string user)
    : dialog_(std::move(dialog)), user_(user.empty() ? cupsUser() : std::move(user)) {}

// The dialog keeps a reference to driver, so the driver has to outlive the agent.
FaxAgent::FaxAgent(UIDriver &driver, std::string user)
    : FaxAgent([&driver](const HeldJob &job) { return AskWithPanels(driver, job); },
               std::move(user)) {}

std::vector<HeldJob> FaxAgent::heldJobs(std::string *error) const {
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 user_.c_str());
    // my-jobs with which-jobs "not-completed" asks for this user's unfinished jobs; the requested
    // attributes are just those read in the loop below.
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "not-completed");
    static const char *const kWanted[] = {"job-id",          "job-state",
                                          "job-printer-uri", "job-name",
                                          "job-hold-until",  "job-originating-user-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(kWanted)), nullptr, kWanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::vector<HeldJob> jobs;
    // A failed listing returns no jobs with the reason in error; pollOnce and RunFaxAgent both
    // rely on the error being non-empty then.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        if (error)
            *error = cupsLastErrorString();
        ippDelete(response);
        return jobs;
    }
    // A job's attributes arrive one after another; Seen gathers one job until its group ends, then
    // flush keeps or drops it and clears Seen for the next.
    struct Seen {
        HeldJob job;
        bool held = false, indefinite = false;
    } seen;
    auto flush = [&] {
        // No --printer queues means every queue is watched here; the fax-queue filter after the
        // loop narrows that.
        bool watched = queues_.empty() ||
                       std::find(queues_.begin(), queues_.end(), seen.job.queue) != queues_.end();
        // The owner is checked here too: a scheduler that ignores my-jobs
        // still never gets another user's job touched.
        if (seen.job.id > 0 && seen.held && seen.indefinite && seen.job.user == user_ &&
            !seen.job.queue.empty() && watched && !notFaxQueues_.count(seen.job.queue))
            jobs.push_back(seen.job);
        seen = Seen{};
    };
    // Job groups are split by an attribute with no name, and any attribute outside the job group
    // also ends the current job, so each is flushed once.
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char *name = ippGetName(a);
        if (ippGetGroupTag(a) != IPP_TAG_JOB || !name) {
            flush();
            continue;
        }
        std::string_view n = name;
        const char *text = ippGetString(a, 0, nullptr);
        if (n == "job-id")
            seen.job.id = ippGetInteger(a, 0);
        else if (n == "job-state")
            seen.held = ippGetInteger(a, 0) == IPP_JSTATE_HELD;
        else if (n == "job-hold-until" && text)
            seen.indefinite = std::string_view(text) == "indefinite";
        else if (n == "job-name" && text)
            seen.job.title = text;
        else if (n == "job-originating-user-name" && text)
            seen.job.user = text;
        else if (n == "job-printer-uri" && text) {
            std::string_view uri = text;
            size_t at = uri.rfind("/printers/");
            if (at != std::string_view::npos)
                seen.job.queue = std::string(uri.substr(at + 10));
        }
    }
    // The last job has no separator after it, so it is flushed here.
    flush();
    ippDelete(response);
    // Only our fax queues: a job held on another queue is none of ours.
    if (queues_.empty() && !jobs.empty()) {
        std::vector<std::string> fax = FaxQueues();
        std::erase_if(jobs, [&](const HeldJob &job) {
            return std::find(fax.begin(), fax.end(), job.queue) == fax.end();
        });
    }
    return jobs;
}

FaxAgent::Outcome FaxAgent::handle(const HeldJob &job, std::string *error) {
    // Checked again here because handle can be given a job that did not come from heldJobs.
    if (job.user != user_) {
        if (error)
            *error = "the job belongs to another user";
        return Outcome::leftHeld;
    }
    JobAnswer answer = dialog_(job);
    switch (answer.kind) {
    case JobAnswer::Kind::send:
        return setTicketAndRelease(job, answer.options, error) ? Outcome::sent : Outcome::leftHeld;
    case JobAnswer::Kind::cancel:
        return cancel(job, error) ? Outcome::cancelled : Outcome::leftHeld;
    case JobAnswer::Kind::notFaxQueue:
        // Remembered so that heldJobs drops this queue's jobs from then on and pollOnce adds no
        // status note.
        notFaxQueues_.insert(job.queue);
        if (error)
            *error = job.queue + " is not a fax queue of this driver";
        return Outcome::leftHeld;
    case JobAnswer::Kind::leave:
        break;
    }
    // Reached by leave; the dialog's own reason is used when it gave one.
    if (error)
        *error = answer.error.empty() ? "the fax windows did not answer" : answer.error;
    return Outcome::leftHeld;
}

bool FaxAgent::setTicketAndRelease(const HeldJob &job,
                                   const std::vector<std::pair<std::string, std::string>> &options,
                                   std::string *error) const {
    cups_option_t *list = nullptr;
    int count = 0;
    for (const auto &[name, value] : options)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
    ipp_t *request = JobRequest(IPP_OP_SET_JOB_ATTRIBUTES, job, user_);
    // The options become job attributes of the request, and the option list is freed before the
    // request is sent.
    cupsEncodeOptions2(request, count, list, IPP_TAG_JOB);
    cupsFreeOptions(count, list);
    // The ticket first: a job whose ticket was refused stays held.
    if (!Send(request, "/jobs", error))
        return false;
    // A separate request: if only the release fails, the job keeps its new ticket but stays held
    // and is reported as left held.
    request = JobRequest(IPP_OP_SET_JOB_ATTRIBUTES, job, user_);
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "no-hold");
    return Send(request, "/jobs", error);
}

bool FaxAgent::cancel(const HeldJob &job, std::string *error) const {
    return Send(JobRequest(IPP_OP_CANCEL_JOB, job, user_), "/jobs", error);
}

void FaxAgent::noteWaiting(const HeldJob &job, const std::string &why) const {
    // Shown by "lpstat -l -o" as the job's status; a refusal changes nothing.
    ipp_t *request = JobRequest(IPP_OP_SET_JOB_ATTRIBUTES, job, user_);
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_TEXT, "job-printer-state-message", nullptr,
                 ("Waits for fax recipients: " + why).c_str());
    // Passing no error string: a refused note is not reported.
    Send(request, "/jobs", nullptr);
}

int FaxAgent::pollOnce(std::ostream &log) {
    std::string error;
    int handled = 0;
    std::vector<HeldJob> jobs = heldJobs(&error);
    if (!error.empty())
        log << "cannot ask the scheduler for jobs: " << error << "\n";
    for (const HeldJob &job : jobs) {
        // A job left held once is skipped on later polls, so the person is not asked about it
        // again.
        if (leftHeld_.count({job.queue, job.id}))
            continue;
        std::string why;
        std::string name = job.queue + "-" + std::to_string(job.id);
        switch (handle(job, &why)) {
        case Outcome::sent:
            log << name << ": sent\n";
            ++handled;
            break;
        case Outcome::cancelled:
            log << name << ": cancelled\n";
            ++handled;
            break;
        case Outcome::leftHeld:
            leftHeld_.insert({job.queue, job.id});
            log << name << ": left held: " << why << "\n";
            // No status note on a queue found not to be a fax queue of this driver.
            if (!notFaxQueues_.count(job.queue))
                noteWaiting(job, why);
            break;
        }
    }
    // Counts sent and cancelled jobs only, not those left held.
    return handled;
}

const char *FaxAgentUsage() {
    return kUsage;
}

int RunFaxAgent(const std::vector<std::string> &args, const JobDialog &dialog, std::ostream &out,
                std::ostream &err, const volatile sig_atomic_t *stop) {
    std::vector<std::string> queues;
    int interval = 2;
    bool once = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--once") {
            once = true;
        } else if ((a == "--printer" || a == "--interval") && i + 1 < args.size()) {
            const std::string &v = args[++i];
            if (a == "--printer") {
                queues.push_back(v);
            } else if (v.empty() || v.size() > 4 || !std::all_of(v.begin(), v.end(), ::isdigit) ||
                       (interval = std::stoi(v)) < 1) {
                err << "vlfax agent: --interval takes 1 to 9999 seconds\n" << kUsage;
                return 2;
            }
        } else {
            // A flag that lacks its value also ends here, e.g. a trailing "--printer".
            err << "vlfax agent: unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    FaxAgent agent(dialog);
    agent.setQueues(queues);
    if (once) {
        std::string error;
        // The jobs are listed first only to turn a scheduler failure into exit status 1; pollOnce
        // then lists them again.
        agent.heldJobs(&error);
        if (!error.empty()) {
            err << "vlfax agent: cannot ask the scheduler for jobs: " << error << "\n";
            return 1;
        }
        agent.pollOnce(out);
        return 0;
    }
    // A null stop means run until the process ends. The wait is cut into 100 ms ticks (an interval
    // of 2 gives 20), so a stop is noticed within about a tenth of a second.
    while (!stop || !*stop) {
        agent.pollOnce(out);
        out.flush();
        for (int tick = 0; tick < interval * 10 && !(stop && *stop); ++tick)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

} // namespace vl

/*
 * Talks to the local CUPS scheduler about the fax driver's queues and their jobs, and sets a queue
 * up as a fax queue. FaxQueues finds the queues by their make and model, and HeldJobsOf lists one
 * user's jobs held indefinitely. SetTicketAndRelease, CancelJob and NoteJobWaiting each act on one
 * such job through JobRequest and Send, and JobStateLine reports its state. SetUpFaxQueue reads
 * the queue's state and cupsd.conf first and splices the policy in with WithFaxPolicy. It then
 * disables, changes, reconfigures and re-enables the queue, putting back what it changed when a
 * step fails.
 */
#include "host/scheduler_queue.h"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace vl {

namespace {

std::string JobUri(int id) {
    return "ipp://localhost/jobs/" + std::to_string(id);
}

// Sends the request (consumed); false and the scheduler's reason when refused.
bool Send(ipp_t *request, const char *resource, std::string *error) {
    // cupsDoRequest frees the request in every case, so callers never delete it. Only the status
    // is needed, read afterwards through cupsLastError.
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, resource));
    // Every successful status counts, including those for ignored or conflicting attributes.
    if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
        return true;
    if (error)
        *error = cupsLastErrorString();
    return false;
}

// The caller hands the request to Send, which frees it. requesting-user-name says whose job this
// is for the policy's owner checks.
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
    // A null make and model (the destination has no such option) counts as not this driver's.
    std::string m = makeAndModel ? makeAndModel : "";
    // Both the model prefix at the start and the phrase anywhere after it must be present.
    return m.rfind("Vantorel ", 0) == 0 && m.find("direct fax") != std::string::npos;
}

// The scheduler's configuration through IPP; empty on failure.
bool GetServerConfig(std::string *text, std::string *error) {
    // cupsGetFd writes into a descriptor, so the file goes through a mkstemp temporary file, read
    // back by its path and unlinked on both outcomes.
    char path[] = "/tmp/vlfax-cupsd.conf.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        *error = "cannot make a temporary file";
        return false;
    }
    http_status_t status = cupsGetFd(CUPS_HTTP_DEFAULT, "/admin/conf/cupsd.conf", fd);
    close(fd);
    bool ok = status == HTTP_STATUS_OK;
    if (ok) {
        FILE *f = fopen(path, "r");
        char block[4096];
        size_t n;
        while (f && (n = fread(block, 1, sizeof block, f)) > 0)
            text->append(block, n);
        if (f)
            fclose(f);
    } else {
        *error = std::string("cannot read the scheduler's configuration: ") + httpStatus(status);
    }
    unlink(path);
    return ok;
}

bool PutServerConfig(const std::string &text, std::string *error) {
    char path[] = "/tmp/vlfax-cupsd.conf.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        *error = "cannot make a temporary file";
        return false;
    }
    // A short write leaves status HTTP_STATUS_ERROR, so nothing is uploaded; lseek rewinds so
    // cupsPutFd sends the file from its first byte.
    bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    lseek(fd, 0, SEEK_SET);
    http_status_t status =
        written ? cupsPutFd(CUPS_HTTP_DEFAULT, "/admin/conf/cupsd.conf", fd) : HTTP_STATUS_ERROR;
    close(fd);
    unlink(path);
    // The scheduler took the file when it answers 200 or 201.
    if (status == HTTP_STATUS_CREATED || status == HTTP_STATUS_OK)
        return true;
    *error = std::string("cannot change the scheduler's configuration: ") + httpStatus(status);
    return false;
}

// The scheduler restarts after a new configuration: wait until it answers.
void WaitForScheduler() {
    // Up to 100 tries, 100 ms apart, each connect waiting up to 1000 ms; after that the caller
    // goes on whether or not the scheduler answered.
    for (int i = 0; i < 100; ++i) {
        ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
        http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 1000, nullptr);
        if (http) {
            ippDelete(cupsDoRequest(http, request, "/"));
            httpClose(http);
            // Any success, and not-found (no default destination), show the scheduler is
            // answering.
            if (cupsLastError() <= IPP_STATUS_ERROR_NOT_FOUND)
                return;
        } else {
            ippDelete(request);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The queue's description with the note, once.
std::string DescriptionWithNote(const std::string &queue) {
    std::string info;
    if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr)) {
        if (const char *v = cupsGetOption("printer-info", dest->num_options, dest->options))
            info = v;
        cupsFreeDests(1, dest);
    }
    // A note already there returns the text unchanged, so a repeated set-up never adds it twice.
    // Example for "fax": empty or "fax" gives "fax: jobs wait here for their fax recipients";
    // "Office" gives "Office (jobs wait here for their fax recipients)".
    if (info.find(kWaitNote) != std::string::npos)
        return info;
    return info.empty() || info == queue ? queue + ": " + kWaitNote : info + " (" + kWaitNote + ")";
}

} // namespace

// ---- Fax queues and their held jobs ---------------------------------------------------

std::vector<std::string> FaxQueues() {
    std::vector<std::string> queues;
    cups_dest_t *dests = nullptr;
    // Entries with an instance name are instances of a queue and are skipped, so only the queues
    // themselves are listed.
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance &&
            IsOurFaxModel(
                cupsGetOption("printer-make-and-model", dests[i].num_options, dests[i].options)))
            queues.emplace_back(dests[i].name);
    cupsFreeDests(count, dests);
    return queues;
}

std::vector<HeldJob> HeldJobsOf(const std::string &user, std::string *error) {
    // Get-Jobs on the scheduler as a whole (the root printer-uri) for this user's unfinished jobs,
    // asking only for the attributes parsed below.
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 user.c_str());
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
    // No response or an error status gives an empty list with the reason. A user with no such job
    // also gets an empty list, and only a failure writes *error.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        if (error)
            *error = cupsLastErrorString();
        ippDelete(response);
        return jobs;
    }
    // The job being read: a response holds each job's attributes as one group, ended by a
    // separator or by the end of the response.
    struct Seen {
        HeldJob job;
        bool held = false, indefinite = false;
    } seen;
    auto flush = [&] {
        // The owner is checked here too: a scheduler that ignores my-jobs
        // still never gets another user's job touched.
        if (seen.job.id > 0 && seen.held && seen.indefinite && seen.job.user == user &&
            !seen.job.queue.empty())
            jobs.push_back(seen.job);
        seen = Seen{};
    };
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char *name = ippGetName(a);
        // A separator (an attribute with no name) or an attribute outside the job group ends the
        // job being read. The operation attributes before the first job flush an empty Seen, which
        // flush drops because its id is 0.
        if (ippGetGroupTag(a) != IPP_TAG_JOB || !name) {
            flush();
            continue;
        }
        std::string_view n = name;
        // Null for values that are not text, such as job-id and job-state, which are read with
        // ippGetInteger instead.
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
    // The last job has no separator after it.
    flush();
    ippDelete(response);
    return jobs;
}

bool SetTicketAndRelease(const HeldJob &job,
                         const std::vector<std::pair<std::string, std::string>> &options,
                         const std::string &user, std::string *error) {
    cups_option_t *list = nullptr;
    int count = 0;
    // cupsAddOption replaces an earlier value of the same name, so the last pair with a given name
    // wins.
    for (const auto &[name, value] : options)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
    ipp_t *request = JobRequest(IPP_OP_SET_JOB_ATTRIBUTES, job, user);
    // The name=value strings become typed IPP attributes, all written into the job group.
    cupsEncodeOptions2(request, count, list, IPP_TAG_JOB);
    cupsFreeOptions(count, list);
    // The ticket first: a job whose ticket was refused stays held.
    if (!Send(request, "/jobs", error))
        return false;
    // The release is a second request. When the ticket is taken but the release is refused, the
    // job stays held with its new ticket.
    request = JobRequest(IPP_OP_SET_JOB_ATTRIBUTES, job, user);
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "no-hold");
    return Send(request, "/jobs", error);
}

bool CancelJob(const HeldJob &job, const std::string &user, std::string *error) {
    return Send(JobRequest(IPP_OP_CANCEL_JOB, job, user), "/jobs", error);
}

void NoteJobWaiting(const HeldJob &job, const std::string &user, const std::string &why) {
    // Shown by "lpstat -l -o" as the job's status; a refusal changes nothing.
    ipp_t *request = JobRequest(IPP_OP_SET_JOB_ATTRIBUTES, job, user);
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_TEXT, "job-printer-state-message", nullptr,
                 ("Waits for fax recipients: " + why).c_str());
    // A null error pointer: the reason for a refusal is dropped.
    Send(request, "/jobs", nullptr);
}

std::string JobStateLine(const std::string &queue, int job) {
    cups_job_t *jobs = nullptr;
    // Only the calling user's jobs, in every state including finished ones, so a job just released
    // or cancelled is still found.
    int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 1, CUPS_WHICHJOBS_ALL);
    std::string line;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == job) {
            static const char *const kStates[] = {"pending",  "held",    "processing", "stopped",
                                                  "canceled", "aborted", "completed"};
            // Job states run from pending (3) to completed (9), so s indexes kStates directly.
            // Example: queue "fax", job 12 in state held (4) gives s = 1 and "fax-12 held". A job
            // that is not found gives an empty line.
            int s = jobs[i].state - IPP_JSTATE_PENDING;
            line = queue + "-" + std::to_string(job) + " " +
                   (s >= 0 && s < 7 ? kStates[s] : "unknown");
        }
    cupsFreeJobs(count, jobs);
    return line;
}

// ---- Setting a queue up ------------------------------------------------------------------

bool IsQueueName(const std::string &name) {
    // Up to 127 bytes, and no leading '-', which lpadmin would read as an option: "fax-1" passes,
    // "-fax" fails.
    if (name.empty() || name.size() > 127 || name[0] == '-')
        return false;
    // Control bytes and space, DEL and every non-ASCII byte, and the five quoting and path
    // characters each reject the name.
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7f || c == '/' || c == '\\' || c == '#' || c == '\'' || c == '"')
            return false;
    return true;
}

// JobPrivateValues all hides every job value from all but the owner and system users. Queue
// administration needs an authenticated system user, and Limit All lets through the operations no
// other limit names.
std::string FaxPolicyBlock() {
    // Every job operation, reading a job's attributes included, asks who is
    // calling (AuthType Default): on the local socket libcups answers with
    // the peer's own identity and no password, so a claimed user name is no
    // longer taken at its word.
    return std::string("<Policy ") + kFaxPolicyName +
           ">\n"
           "  JobPrivateAccess default\n"
           "  JobPrivateValues all\n"
           "  SubscriptionPrivateAccess default\n"
           "  SubscriptionPrivateValues default\n"
           "  <Limit Create-Job Print-Job Print-URI Validate-Job Get-Jobs>\n"
           "    AuthType Default\n"
           "    Require valid-user\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs "
           "Set-Job-Attributes Get-Job-Attributes Create-Job-Subscription Renew-Subscription "
           "Cancel-Subscription Get-Notifications Reprocess-Job Cancel-Current-Job "
           "Suspend-Current-Job Resume-Job Cancel-Job Cancel-My-Jobs Close-Job CUPS-Move-Job "
           "CUPS-Get-Document CUPS-Authenticate-Job>\n"
           "    AuthType Default\n"
           "    Require user @OWNER @SYSTEM\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class "
           "CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices>\n"
           "    AuthType Default\n"
           "    Require user @SYSTEM\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit Pause-Printer Resume-Printer Enable-Printer Disable-Printer "
           "Pause-Printer-After-Current-Job Hold-New-Jobs Release-Held-New-Jobs Deactivate-Printer "
           "Activate-Printer Restart-Printer Shutdown-Printer Startup-Printer Promote-Job "
           "Schedule-Job-After Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs>\n"
           "    AuthType Default\n"
           "    Require user @SYSTEM\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit All>\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "</Policy>\n";
}

int RunProgram(const std::vector<std::string> &argv) {
    std::vector<char *> list;
    for (const std::string &a : argv)
        list.push_back(const_cast<char *>(a.c_str()));
    list.push_back(nullptr);
    pid_t pid;
    // posix_spawnp looks argv[0] up in PATH; the pointers into argv's strings stay valid until the
    // child has been waited for.
    if (posix_spawnp(&pid, list[0], nullptr, nullptr, list.data(), environ) != 0)
        return -1;
    int status = 0;
    // Retried when a signal interrupts the wait; a child ended by a signal, like a failed wait,
    // answers -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::string Lower(std::string text) {
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A cupsd.conf line as a directive: its text without the leading blanks,
// lower-cased; empty for blank lines and comments.
std::string Directive(std::string_view line) {
    // Example: "  <Policy vlfax-fax>\r\n" gives "<policy vlfax-fax>". A blank line and "  # note"
    // both give an empty string, which never matches a directive.
    size_t at = line.find_first_not_of(" \t\r");
    if (at == std::string_view::npos || line[at] == '#')
        return {};
    std::string d = Lower(std::string(line.substr(at)));
    // Trailing blanks and the line end are dropped, so lines compare alike whatever line ending
    // the file uses.
    while (!d.empty() && std::isspace(static_cast<unsigned char>(d.back())))
        d.pop_back();
    return d;
}

// The queue as it was before the set-up, to put it back.
struct QueueState {
    // exists means the scheduler answered with a printer-state; enabled means that state is not
    // stopped; accepting means printer-is-accepting-jobs came back true.
    bool exists = false, enabled = false, accepting = false;
    std::string device, info, holdDefault, errorPolicy, opPolicy;
};

QueueState ReadQueueState(const std::string &queue) {
    QueueState state;
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const kWanted[] = {
        "printer-state",          "printer-is-accepting-jobs", "device-uri",       "printer-info",
        "job-hold-until-default", "printer-error-policy",      "printer-op-policy"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(kWanted)), nullptr, kWanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // A missing attribute, or a value with no text, reads as an empty string.
    auto text = [&](const char *name) {
        ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO);
        const char *v = a ? ippGetString(a, 0, nullptr) : nullptr;
        return std::string(v ? v : "");
    };
    // On any failure every field keeps its default, so the queue counts as absent.
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        ipp_attribute_t *st = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
        ipp_attribute_t *acc =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        state.exists = st != nullptr;
        state.enabled = st && ippGetInteger(st, 0) != IPP_PSTATE_STOPPED;
        state.accepting = acc && ippGetBoolean(acc, 0);
        state.device = text("device-uri");
        state.info = text("printer-info");
        state.holdDefault = text("job-hold-until-default");
        state.errorPolicy = text("printer-error-policy");
        state.opPolicy = text("printer-op-policy");
    }
    ippDelete(response);
    return state;
}

} // namespace

bool WithFaxPolicy(const std::string &config, std::string *result, std::string *error) {
    // Directive lower-cases each line, so the opening line matches whatever its case: "<Policy
    // VLFAX-FAX>" matches too.
    const std::string open = std::string("<policy ") + Lower(kFaxPolicyName) + ">";
    size_t begin = std::string::npos, end = std::string::npos;
    // Line by line: begin is the start of the first matching opening line, and end is just past
    // the first line after it that starts with "</policy", its line end included.
    for (size_t at = 0; at < config.size();) {
        size_t next = config.find('\n', at);
        next = next == std::string::npos ? config.size() : next + 1;
        std::string d = Directive(std::string_view(config).substr(at, next - at));
        if (begin == std::string::npos && d == open)
            begin = at;
        else if (begin != std::string::npos && d.rfind("</policy", 0) == 0) {
            end = next;
            break;
        }
        at = next;
    }
    // An unterminated block returns before *result is written, so the caller has nothing to
    // upload.
    if (begin != std::string::npos && end == std::string::npos) {
        *error = std::string("cupsd.conf has a <Policy ") + kFaxPolicyName +
                 "> without its </Policy>: nothing was changed";
        return false;
    }
    // Absent: the block is appended, after a line end when the file lacks a final one.
    if (begin == std::string::npos) {
        *result = config;
        if (!result->empty() && result->back() != '\n')
            *result += '\n';
        *result += FaxPolicyBlock();
    } else {
        // An older form of the block is replaced: queues set up before get
        // the current rules.
        *result = config.substr(0, begin) + FaxPolicyBlock() + config.substr(end);
    }
    // When the block in place already equals FaxPolicyBlock(), *result equals config, which lets
    // SetUpFaxQueue skip the upload and the restart.
    return true;
}

bool SetUpFaxQueue(const std::string &queue, const std::string &device, const std::string &ppd,
                   std::string *error) {
    // Read before anything changes: fail restores from it, and with no existing queue only a
    // device and its PPD can create one.
    const QueueState before = ReadQueueState(queue);
    if (!before.exists && device.empty()) {
        *error = "there is no queue " + queue + ": give --device and --ppd to create it";
        return false;
    }
    std::string config, wanted;
    // The configuration is fetched and the policy spliced in before the queue is touched, so a
    // cupsd.conf that cannot be read or spliced stops the set-up with nothing changed.
    if (!GetServerConfig(&config, error) || !WithFaxPolicy(config, &wanted, error))
        return false;
    // The old PPD, to put back if a new one was given and a later step fails.
    std::string oldPpd;
    // cupsGetPPD2 answers the path of a temporary copy of the queue's PPD, or null when there is
    // none. The copy is fetched only when a new PPD will replace the old one.
    if (before.exists && !ppd.empty())
        if (const char *file = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str()))
            oldPpd = file;
    // Unlinks the temporary PPD copy on every return, success or failure. It holds a reference to
    // oldPpd, which is declared first and so outlives it.
    struct RemoveOldPpd {
        const std::string &path;
        ~RemoveOldPpd() {
            if (!path.empty())
                unlink(path.c_str());
        }
    } removeOldPpd{oldPpd};

    // Counts as success only when the program ran and exited with 0.
    auto run = [](std::vector<std::string> argv) { return RunProgram(argv) == 0; };
    auto lpadmin = [&](std::vector<std::string> more) {
        std::vector<std::string> argv = {"lpadmin", "-p", queue};
        argv.insert(argv.end(), more.begin(), more.end());
        return run(argv);
    };
    // What fail must undo: the queue (disabled, changed or created) and cupsd.conf.
    bool queueTouched = false, configChanged = false;
    // Puts back what was changed, in reverse order, and says what happened.
    auto fail = [&](const std::string &step) {
        std::string back;
        auto note = [&](bool ok, const std::string &what) {
            back += (back.empty() ? "" : "; ") +
                    (ok ? what + " put back" : "could not put back " + what);
        };
        // A queue this call created is deleted with lpadmin -x rather than restored.
        if (queueTouched && !before.exists) {
            bool ok = run({"lpadmin", "-x", queue});
            back += (back.empty() ? "" : "; ") +
                    std::string(ok ? "the new queue " + queue + " removed"
                                   : "could not remove the new queue " + queue);
        } else if (queueTouched) {
            // The saved hold default, error policy, op policy and description go back in one
            // lpadmin call.
            std::vector<std::string> restore = {
                "-o", "job-hold-until-default=" + before.holdDefault,
                "-o", "printer-error-policy=" + before.errorPolicy,
                "-o", "printer-op-policy=" + before.opPolicy,
                "-D", before.info};
            // The device goes back only when a new one was given and the old one is known; the PPD
            // goes back only when a copy of the old one was fetched.
            if (!device.empty() && !before.device.empty())
                restore.insert(restore.end(), {"-v", before.device});
            if (!oldPpd.empty())
                restore.insert(restore.end(), {"-P", oldPpd});
            // The queue is enabled and made to accept jobs again only if it did so before, so a
            // queue that was stopped stays stopped.
            bool ok = lpadmin(restore) && (!before.enabled || run({"cupsenable", queue})) &&
                      (!before.accepting || run({"cupsaccept", queue}));
            note(ok, "the queue " + queue + "'s settings");
        }
        // The original text goes back and the scheduler's restart is waited for; that upload's own
        // error text is dropped, and only its outcome is noted.
        if (configChanged) {
            std::string ignored;
            bool ok = PutServerConfig(config, &ignored);
            if (ok)
                WaitForScheduler();
            note(ok, "cupsd.conf");
        }
        *error = step + (back.empty() ? "" : ": " + back);
        // Example: "cannot enable fax: the queue fax's settings put back; cupsd.conf put back".
        return false;
    };

    // The queue is made or changed while disabled, so no job reaches it
    // before it holds jobs and keeps them private.
    if (before.exists) {
        // Set before the calls, so a failed disable still gets the queue's settings restored.
        queueTouched = true;
        if (!run({"cupsdisable", queue}) || !run({"cupsreject", queue}))
            return fail("cannot disable " + queue);
    }
    if (!device.empty()) {
        queueTouched = true;
        // No -E here: enabling waits for the last step, after the hold and the policy are in
        // place.
        if (!lpadmin({"-v", device, "-P", ppd}))
            return fail("lpadmin could not " + std::string(before.exists ? "change" : "create") +
                        " " + queue);
    }
    // When the text is unchanged because the current block is already there, the upload and the
    // scheduler restart are skipped.
    if (wanted != config) {
        configChanged = true;
        if (!PutServerConfig(wanted, error))
            return fail(*error);
        // The next lpadmin names the policy, so it must find the scheduler answering with the new
        // file loaded.
        WaitForScheduler();
    }
    // Jobs are held indefinitely by default, a failing job is aborted instead of the queue being
    // stopped, the queue runs under the fax policy, and its description carries the note.
    if (!lpadmin({"-o", "job-hold-until-default=indefinite", "-o", "printer-error-policy=abort-job",
                  "-o", std::string("printer-op-policy=") + kFaxPolicyName, "-D",
                  DescriptionWithNote(queue)}))
        return fail("lpadmin could not set the hold, the error policy and the policy " +
                    std::string(kFaxPolicyName) + " on " + queue);
    // Enabled and accepting last, whatever its state before, once every rule is in place.
    if (!run({"cupsenable", queue}) || !run({"cupsaccept", queue}))
        return fail("cannot enable " + queue);
    return true;
}

} // namespace vl

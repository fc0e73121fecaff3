/*
 * Watches the current user's held jobs on fax queues, asks the person about each one through a
 * dialog, and then releases the job with sealed options, cancels it, or leaves it held.
 * RunFaxAgent parses the options and picks how it learns of jobs: signals pushed on the system
 * bus, events pulled from CUPS, or plain listing. Each path then calls pollOnce or onSignals,
 * which reach handleAndLog, handle and finally the JobDialog. The FaxAgent's sets keep state
 * between rounds: jobs left held are not asked about again, queues found not to be fax queues are
 * skipped, and ended jobs are reported once through the notifier. RunFaxAgentWithDialog adds a
 * per-user lock file and a Qt application before running the same loop.
 */
#include "vlfax/agent.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

#include "frontend/qt/desktop_notification.h"
#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/qt_driver.h"
#include "host/fax_jobs.h"
#include "host/print_host.h"
#include "panels/fax/panels/direct_fax_panel.h"
#include "platform/folders.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "vlfax/fax_history.h"

namespace vl {

namespace {

// Marked with TrLater and translated only when printed, through Tr(kUsage).
const char *const kUsage =
    TrLater("  --printer QUEUE     watch only this queue (repeatable); default: every fax "
            "queue\n"
            "  --interval SECONDS  where the print system pushes no job events on the system\n"
            "                      bus, the longest wait between asking it for them\n"
            "                      (default 2); five times that between looks for held\n"
            "                      jobs where it gives none\n"
            "  --once              look once, then end\n");

// Points at the caller's stop flag once StopAgentOnSignals has run; while it is null the handler
// sets nothing.
volatile sig_atomic_t *g_stop = nullptr;
// Set while a dialog asks the person: its modal loop never looks at g_stop.
volatile sig_atomic_t g_asking = 0;

void OnStopSignal(int) {
    // The dialog's job is left as it is, held for the next agent.
    if (g_asking)
        _exit(0);
    if (g_stop)
        *g_stop = 1;
}

} // namespace

// sa_flags stays zero, so SA_RESTART is not set, and a blocking call interrupted by SIGTERM or
// SIGINT returns with EINTR, letting the wait loops see the flag. The previous handlers are not
// kept.
void StopAgentOnSignals(volatile sig_atomic_t *stop) {
    g_stop = stop;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::string AgentLockPath() {
    // The person's own folders only: in a shared one (/tmp) another user
    // could make the file first and keep the agent from starting.
    auto absolute = [](const char *name) {
        const char *v = std::getenv(name);
        return std::string(v && *v == '/' ? v : "");
    };
    // Tried in order: XDG_RUNTIME_DIR, then XDG_STATE_HOME, then HOME/.local/state. Only the last
    // two are created when missing.
    if (std::string runtime = absolute("XDG_RUNTIME_DIR"); !runtime.empty())
        return runtime + "/vlfax-agent.lock";
    std::string state = absolute("XDG_STATE_HOME");
    if (state.empty()) {
        std::string home = HomeFolder();
        if (home.empty())
            return {};
        state = home + "/.local/state";
    }
    // An empty string means that no folder is usable, which the caller reports as an error.
    return CreateFolder(state) ? state + "/vlfax-agent.lock" : std::string();
}

// ScopedUIDriver makes the driver current for the scope. If the queue cannot be opened, or print
// succeeds but sealing fails, the answer keeps its default kind and carries the error. A queue
// without a direct fax panel is reported as notFaxQueue. A print stopped by a panel becomes
// cancel.
JobAnswer AskWithPanels(UIDriver &driver, const HeldJob &job) {
    ScopedUIDriver use(driver);
    PrintHost host;
    JobAnswer answer;
    if (!host.open({.queue = job.queue}, &answer.error))
        return answer;
    if (!host.panelOfKind(kDirectFaxKind)) {
        answer.kind = JobAnswer::Kind::notFaxQueue;
        return answer;
    }
    if (host.print(&answer.error)) {
        if (auto options = host.sealedJobOptions(&answer.error)) {
            answer.kind = JobAnswer::Kind::send;
            answer.options = std::move(*options);
            answer.ticket = host.jobOptions();
        }
    } else if (host.stoppedByPanel()) {
        answer.kind = JobAnswer::Kind::cancel;
    }
    return answer;
}

// An empty user falls back to the CUPS library's current user name, and every job query below is
// made for that user.
FaxAgent::FaxAgent(JobDialog dialog, std::string user)
    : dialog_(std::move(dialog)), user_(user.empty() ? cupsUser() : std::move(user)) {}

// The driver is captured by reference, so it must outlive the agent.
FaxAgent::FaxAgent(UIDriver &driver, std::string user)
    : FaxAgent([&driver](const HeldJob &job) { return AskWithPanels(driver, job); },
               std::move(user)) {}

std::vector<HeldJob> FaxAgent::heldJobs(std::string *error) const {
    std::vector<HeldJob> jobs = HeldJobsOf(user_, error);
    // Drops queues already found not to be fax queues and, when --printer gave a list, every queue
    // outside it.
    std::erase_if(jobs, [&](const HeldJob &job) {
        return notFaxQueues_.count(job.queue) ||
               (!queues_.empty() &&
                std::find(queues_.begin(), queues_.end(), job.queue) == queues_.end());
    });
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
    if (job.user != user_) {
        if (error)
            *error = Tr("the job belongs to another user");
        return Outcome::leftHeld;
    }
    // The dialog blocks until the person answers.
    JobAnswer answer = dialog_(job);
    switch (answer.kind) {
    case JobAnswer::Kind::send:
        if (!SetTicketAndRelease(job, answer.options, user_, error))
            return Outcome::leftHeld;
        // A journal failure is only logged; the job has already been released, so it still counts
        // as sent.
        if (std::string why;
            !AddToFaxJournal(SentFaxOf(job.queue, job.id, job.title, answer.ticket), &why))
            Log("the fax journal was not written: " + why);
        return Outcome::sent;
    case JobAnswer::Kind::cancel:
        return CancelJob(job, user_, error) ? Outcome::cancelled : Outcome::leftHeld;
    case JobAnswer::Kind::notFaxQueue:
        // Remembered, so heldJobs, isWatched and handleAndLog skip this queue from then on.
        notFaxQueues_.insert(job.queue);
        if (error)
            *error = Tr("%1 is not a fax queue of this driver", {job.queue});
        return Outcome::leftHeld;
    case JobAnswer::Kind::leave:
        break;
    }
    // leave, and kinds that fall through here, report the dialog's own reason when it gave one.
    if (error)
        *error = answer.error.empty() ? Tr("the fax windows did not answer") : answer.error;
    return Outcome::leftHeld;
}

FaxAgent::Outcome FaxAgent::handleAndLog(const HeldJob &job, std::ostream &log) {
    std::string why;
    std::string name = job.queue + "-" + std::to_string(job.id);
    log << name << ": asking\n";
    // Flushed before the dialog opens, so the log shows which job is waiting while the window is
    // up.
    log.flush();
    Outcome outcome = handle(job, &why);
    switch (outcome) {
    case Outcome::sent:
        log << name << ": sent\n";
        break;
    case Outcome::cancelled:
        log << name << ": cancelled\n";
        break;
    case Outcome::leftHeld:
        // Recorded by queue and id, so neither pollOnce nor onSignals asks about this job again
        // during this process's life.
        leftHeld_.insert({job.queue, job.id});
        log << name << ": left held: " << why << "\n";
        if (!notFaxQueues_.count(job.queue))
            NoteJobWaiting(job, user_, why);
        break;
    }
    return outcome;
}

int FaxAgent::pollOnce(std::ostream &log, const std::vector<int> &eventJobs) {
    std::string error;
    int handled = 0;
    std::vector<HeldJob> jobs = heldJobs(&error);
    // The error is logged, and the loop still goes through whatever jobs came back, possibly none.
    if (!error.empty())
        log << "cannot ask the scheduler for jobs: " << error << "\n";
    for (const HeldJob &job : jobs)
        if (!leftHeld_.count({job.queue, job.id}))
            handled += handleAndLog(job, log) != Outcome::leftHeld;
    if (notify_)
        tellEnded(eventJobs, log);
    return handled;
}

// With an explicit queue list, or for a queue known not to be a fax queue, the check goes to the
// const overload. Otherwise the results are cached: an unknown queue refreshes faxQueues_ once, so
// a newly made fax queue is found on its first signal; a queue still missing, such as "Office",
// goes into otherQueues_, and later signals for it are skipped without asking again.
bool FaxAgent::isWatched(const std::string &queue) {
    if (!queues_.empty() || notFaxQueues_.count(queue))
        return isWatched(queue, queues_);
    if (otherQueues_.count(queue))
        return false;
    if (std::find(faxQueues_.begin(), faxQueues_.end(), queue) == faxQueues_.end()) {
        faxQueues_ = FaxQueues();
        if (std::find(faxQueues_.begin(), faxQueues_.end(), queue) == faxQueues_.end()) {
            otherQueues_.insert(queue);
            return false;
        }
    }
    return true;
}

int FaxAgent::onSignals(const std::vector<SchedulerSignal> &pushed, std::ostream &log) {
    // Every subscriber's notifier sends its own copy of a signal: a job is
    // asked about when its state changed, not for each copy.
    std::set<int> changed;
    for (const SchedulerSignal &s : pushed) {
        if (!isWatched(s.queue))
            continue;
        // signalled_ maps a job to its last seen state; try_emplace leaves an existing entry
        // untouched, so a repeated copy with the same state is skipped.
        auto [at, added] = signalled_.try_emplace(s.job, s.state);
        if (!added && at->second == s.state)
            continue;
        at->second = s.state;
        // Held (to be asked about) or at an end (to be told of); the states
        // between need nothing.
        if (s.state == IPP_JSTATE_HELD || s.state >= IPP_JSTATE_STOPPED)
            changed.insert(s.job);
    }
    // Caps memory; after the clear, the next copy for any job counts as a change again.
    if (signalled_.size() > 10000)
        signalled_.clear();
    int handled = 0;
    for (int id : changed) {
        std::string error;
        // The scheduler shows the person only their own jobs: another's
        // job answers nothing here.
        std::optional<FaxJob> job = JobOf(id, user_, &error);
        if (!job || !isWatched(job->queue))
            continue;
        // Only jobs held indefinitely are asked about; a job held until a set time is not.
        if (job->state == IPP_JSTATE_HELD && job->heldIndefinitely &&
            !leftHeld_.count({job->queue, job->id}))
            handled +=
                handleAndLog(
                    {.id = job->id, .queue = job->queue, .title = job->title, .user = job->user},
                    log) != Outcome::leftHeld;
        else if (HasEnded(StateOf(*job)) && notify_)
            tell(*job, log);
    }
    return handled;
}

bool FaxAgent::isWatched(const std::string &queue,
                         const std::vector<std::string> &faxQueues) const {
    // An explicit queue list takes precedence over the fax queues passed in.
    const std::vector<std::string> &watched = queues_.empty() ? faxQueues : queues_;
    return !notFaxQueues_.count(queue) &&
           std::find(watched.begin(), watched.end(), queue) != watched.end();
}

void FaxAgent::tellEnded(const std::vector<int> &eventJobs, std::ostream &log) {
    std::string error;
    std::vector<FaxJob> jobs = JobsOf(user_, /*ended=*/false, &error);
    // On a listing error, open_ is kept, so the jobs seen open before remain candidates at the
    // next call.
    if (!error.empty())
        return;
    std::vector<std::string> faxQueues = queues_.empty() ? FaxQueues() : queues_;
    // The jobs seen not ended before and those the events named: any of
    // them no longer going on has ended (a stopped one stays listed).
    std::set<int> candidates = open_, open;
    candidates.insert(eventJobs.begin(), eventJobs.end());
    for (const FaxJob &job : jobs)
        if (isWatched(job.queue, faxQueues) && !HasEnded(StateOf(job)))
            open.insert(job.id);
    open_ = open;
    std::vector<int> ended;
    for (int id : candidates)
        if (!open.count(id) && !told_.count(id))
            ended.push_back(id);
    if (ended.empty())
        return;
    for (int id : ended)
        if (std::optional<FaxJob> job = JobOf(id, user_, &error);
            job && HasEnded(StateOf(*job)) && isWatched(job->queue, faxQueues))
            tell(*job, log);
}

void FaxAgent::tell(const FaxJob &job, std::ostream &log) {
    // The id is inserted first, so a second call for the same job returns at once.
    if (!told_.insert(job.id).second)
        return;
    // The journal keeps how it ended, for when the scheduler forgets it.
    if (std::string why; !RecordFaxEnds({job}, &why))
        Log("the fax journal was not written: " + why);
    HistoryEntry entry{.job = job};
    entry.fax.title = job.title;
    if (!job.phone.empty())
        entry.fax.recipients.push_back({"", job.phone});
    // A journal record with the same queue and id replaces the fallback entry built from the job;
    // the last match wins.
    for (const SentFax &fax : ReadFaxJournal())
        if (fax.queue == job.queue && fax.job == job.id)
            entry.fax = fax;
    std::string what = FaxDescription(entry);
    std::string summary;
    switch (StateOf(job)) {
    case FaxJobState::handedToPrinter:
        summary = what + " handed to the printer";
        break;
    case FaxJobState::cancelled:
        summary = what + " cancelled";
        break;
    default:
        summary = what + " not sent: " + FailureReason(job);
    }
    log << job.queue << "-" << job.id << ": " << summary << "\n";
    // Only the part after the last '/': "/home/a/report.pdf" gives "report.pdf"; for "memo", rfind
    // returns npos, npos + 1 wraps to 0, and the whole title is used.
    notify_(summary, job.title.substr(job.title.rfind('/') + 1));
}

const char *FaxAgentUsage() {
    return kUsage;
}

int RunFaxAgent(const std::vector<std::string> &args, const JobDialog &dialog, std::ostream &out,
                std::ostream &err, const volatile sig_atomic_t *stop, const FaxNotifier &notify) {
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
                err << "vlfax agent: " << Tr("--interval takes 1 to 9999 seconds") << "\n"
                    << Tr(kUsage);
                return 2;
            }
        } else {
            err << "vlfax agent: " << Tr("unknown option %1", {a}) << "\n" << Tr(kUsage);
            return 2;
        }
    }
    FaxAgent agent(dialog);
    agent.setQueues(queues);
    agent.setNotifier(notify);
    if (once) {
        std::string error;
        // Called only to detect a scheduler error; the list is thrown away, and pollOnce asks for
        // it again.
        agent.heldJobs(&error);
        if (!error.empty()) {
            err << "vlfax agent: " << Tr("cannot ask the scheduler for jobs: %1", {error}) << "\n";
            return 1;
        }
        agent.pollOnce(out);
        return 0;
    }
    // The scheduler's job events wake the agent: pushed on the system bus,
    // else pulled; where it gives none, the agent lists the jobs.
    JobEvents events(agent.user());
    SchedulerSignals bus;
    std::string why;
    events.setLongestGap(interval);
    // With the default interval of 2, held jobs are listed every 10 seconds.
    const int listing = interval * 5;
    enum class Mode { pushed, pulled, listing } mode = Mode::pushed;
    // Reports the reason left in why by the failed pushed attempt; if pulled events also fail,
    // plain listing is used.
    auto fallBack = [&] {
        std::string pullWhy;
        mode = events.subscribe(&pullWhy) ? Mode::pulled : Mode::listing;
        out << "vlfax agent: no job events on the system bus (" << why << "): "
            << (mode == Mode::pulled
                    ? "asking the print system for them at most every " + std::to_string(interval) +
                          " seconds"
                    : "it gives none either (" + pullWhy + "): looking for held jobs every " +
                          std::to_string(listing) + " seconds")
            << "\n";
    };
    // Pushed mode needs both the bus listener and a D-Bus delivery subscription.
    if (bus.listen(&why) && events.subscribe(&why, JobEvents::Delivery::dbus))
        out << "vlfax agent: waiting for job events on the system bus\n";
    else
        fallBack();
    // Picks up jobs that were already held before the agent started.
    agent.pollOnce(out);
    // A null stop flag means the loop runs until the process is killed.
    while (!stop || !*stop) {
        out.flush();
        switch (mode) {
        case Mode::pushed: {
            // Idle, only the lease is renewed.
            std::vector<SchedulerSignal> got = bus.wait(events.secondsToRenewal() + 1, stop);
            // A queue made a fax queue since is seen after the lease's renewal.
            if (events.secondsToRenewal() == 0)
                agent.forgetQueues();
            // When the lease cannot be renewed, the agent subscribes again or falls back, then
            // polls, because events may have been missed in between.
            if (!events.renewIfDue(&why)) {
                if (events.subscribe(&why, JobEvents::Delivery::dbus))
                    out << "vlfax agent: job events ended, subscribed again\n";
                else
                    fallBack();
                agent.pollOnce(out);
            }
            // Signals already received are still handled, whichever mode follows.
            agent.onSignals(got, out);
            break;
        }
        case Mode::pulled: {
            std::vector<int> jobs;
            // A quiet wait means nothing happened, so no poll is made.
            JobEvents::Wait wait = events.wait(3600, &jobs, &why, stop);
            if (wait == JobEvents::Wait::failed) {
                bool again = events.subscribe(&why);
                out << "vlfax agent: job events ended"
                    << (again ? ", subscribed again"
                              : " (" + why + "): looking for held jobs every " +
                                    std::to_string(listing) + " seconds")
                    << "\n";
                if (!again)
                    mode = Mode::listing;
            }
            if (wait != JobEvents::Wait::quiet)
                agent.pollOnce(out, jobs);
            break;
        }
        case Mode::listing:
            // Sleeps in 100 ms ticks, listing * 10 of them, so a stop is noticed within a tenth of
            // a second.
            for (int tick = 0; tick < listing * 10 && !(stop && *stop); ++tick)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            agent.pollOnce(out);
            break;
        }
    }
    return 0;
}

// ---- The agent with the fax dialog ----------------------------------------------------------

JobAnswer AskInFaxDialog(QtDriver &driver, const HeldJob &job) {
    JobAnswer answer;
    // Sets g_asking while the modal dialog runs, so a stop signal exits at once; the destructor
    // clears it on every return path, early ones included.
    struct Asking {
        Asking() { g_asking = 1; }
        ~Asking() { g_asking = 0; }
    };
    {
        Asking asking;
        ScopedUIDriver use(driver);
        FaxDialog dialog(driver);
        std::string title =
            job.title.empty() ? job.queue + "-" + std::to_string(job.id) : job.title;
        if (!dialog.open({.queue = job.queue, .title = title, .heldJob = job.id}, &answer.error))
            return answer;
        if (!dialog.host()->panelOfKind(kDirectFaxKind)) {
            answer.kind = JobAnswer::Kind::notFaxQueue;
            return answer;
        }
        if (dialog.run()) {
            answer.kind = JobAnswer::Kind::send;
            answer.options = dialog.sentOptions();
            answer.ticket = dialog.ticket();
        } else if (dialog.cancelHeldJob()) {
            answer.kind = JobAnswer::Kind::cancel;
        } else {
            // handle reports this text as the reason the job was left held.
            answer.error = "left waiting in its queue";
        }
    }
    // Runs after the inner block, once the dialog has been destroyed.
    DeleteClosedWindows();
    return answer;
}

int RunFaxAgentWithDialog(const std::vector<std::string> &args, std::ostream &out,
                          std::ostream &err, const volatile sig_atomic_t *stop) {
    if (!HasDisplay()) {
        err << "vlfax agent: "
            << Tr("no display: the fax windows need the desktop session; held jobs stay held")
            << "\n";
        return 1;
    }
    // One agent per person: a second would ask about the same jobs. The lock
    // goes with the process.
    std::string lock = AgentLockPath();
    if (lock.empty()) {
        err << "vlfax agent: "
            << Tr("no folder of this user's for its lock (XDG_RUNTIME_DIR, XDG_STATE_HOME or "
                  "HOME)")
            << "\n";
        return 1;
    }
    // O_NOFOLLOW refuses a symbolic link at the path, and O_CLOEXEC keeps the descriptor, and with
    // it the lock, out of child processes.
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st;
    // Anything other than a regular file owned by this user is refused, and reported as EPERM.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid())) {
        close(fd);
        fd = -1;
        errno = EPERM;
    }
    if (fd < 0) {
        err << "vlfax agent: " << Tr("cannot open %1: %2", {lock, std::strerror(errno)}) << "\n";
        return 1;
    }
    // LOCK_NB returns at once if another agent holds the lock; that case exits with 0, because an
    // agent is already serving this user.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        out << "vlfax agent: " << Tr("already running for this user") << "\n";
        return 0;
    }
    // Closing the descriptor when RunFaxAgent returns releases the flock.
    struct Unlock {
        int fd;
        ~Unlock() { close(fd); }
    } unlock{fd};
    // The agent lives without windows between jobs.
    std::unique_ptr<QApplication> app = MakeApplication(/*quitOnLastWindowClosed=*/false);
    QtDriver driver;
    // Each held job opens the Qt fax dialog, and endings are shown as desktop notifications.
    return RunFaxAgent(
        args, [&driver](const HeldJob &job) { return AskInFaxDialog(driver, job); }, out, err, stop,
        ShowDesktopNotification);
}

} // namespace vl

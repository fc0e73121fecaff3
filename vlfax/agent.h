// "vlfax agent": printing to the fax queue from any application.
//
// The fax queue holds every job until its recipients are set
// (job-hold-until-default=indefinite, see host/scheduler_queue.h). The agent, one per
// desktop session, finds the person's own held jobs on the fax queues, asks
// about each (the front end's fax dialog with the fax panels), then
// sets the ticket on the job (Set-Job-Attributes, the options "vlfax send"
// would submit) and releases it; when the person cancels, it cancels the job.
// Jobs of other users are never asked for: Get-Jobs with my-jobs, and the
// owner checked again on each job; the scheduler's policy does the rest.
#pragma once

#include <csignal>
#include <functional>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontend/qt/scheduler_signals.h"
#include "host/fax_jobs.h"
#include "host/scheduler_queue.h"
#include "platform/ui_driver.h"

namespace vl {

class QtDriver;

// What the person answered for a held job.
struct JobAnswer {
    enum class Kind { send, cancel, leave, notFaxQueue } kind = Kind::leave;
    std::vector<std::pair<std::string, std::string>> options; // send: the job's ticket
    std::vector<std::pair<std::string, std::string>> ticket;  // the same unsealed, for the journal
    std::string error;                                        // leave: why
};

// Tells the person how a fax job ended: summary, body.
using FaxNotifier = std::function<void(const std::string &, const std::string &)>;

// Asks the person about a held job: the fax dialog of a desktop front end,
// or the panels' print flow alone (AskWithPanels).
using JobDialog = std::function<JobAnswer(const HeldJob &)>;

// The print flow of the job's queue with that driver answering its windows,
// no dialog around it.
JobAnswer AskWithPanels(UIDriver &driver, const HeldJob &job);

// The fax dialog on the job's queue, titled with its document name: Send
// answers the options, Cancel cancels. Needs a QApplication.
JobAnswer AskInFaxDialog(QtDriver &driver, const HeldJob &job);

class FaxAgent {
  public:
    enum class Outcome { sent, cancelled, leftHeld };

    // dialog asks the person; user: whose jobs, by default the session's user.
    explicit FaxAgent(JobDialog dialog, std::string user = {});
    // The print flow with driver answering the panels' windows (borrowed).
    explicit FaxAgent(UIDriver &driver, std::string user = {});

    // Only these queues; empty (the default): every queue with the fax panel.
    void setQueues(std::vector<std::string> queues) { queues_ = std::move(queues); }
    // Tells of each fax job of the person's that ends, by any path.
    void setNotifier(FaxNotifier notify) { notify_ = std::move(notify); }
    const std::string &user() const { return user_; }

    // The person's jobs held until further notice, on the queues watched.
    std::vector<HeldJob> heldJobs(std::string *error) const;
    // Asks the person about the job and sends or cancels it. A job that
    // cannot be handled (no fax panel, scheduler error) stays held, and its
    // state message says why.
    Outcome handle(const HeldJob &job, std::string *error);
    // One pass over the held jobs; a job left held is not asked about again
    // by this agent. Answers how many were sent or cancelled.
    // eventJobs: the jobs the scheduler's events named since the last pass.
    int pollOnce(std::ostream &log, const std::vector<int> &eventJobs = {});
    // The scheduler's pushed job events: each job they name on a watched
    // queue whose state changed is asked about once (Get-Job-Attributes as
    // the person, which also tells whether it is theirs): a held job of
    // theirs is asked about, an ended one told of. Answers how many were
    // sent or cancelled.
    int onSignals(const std::vector<SchedulerSignal> &pushed, std::ostream &log);
    // The fax queues are looked up again at the next need.
    void forgetQueues() { faxQueues_.clear(), otherQueues_.clear(); }

  private:
    bool isWatched(const std::string &queue, const std::vector<std::string> &faxQueues) const;
    // Whether the queue is watched, from the fax queues last looked up
    // (again when it names one never seen).
    bool isWatched(const std::string &queue);
    Outcome handleAndLog(const HeldJob &job, std::ostream &log);
    void tellEnded(const std::vector<int> &eventJobs, std::ostream &log);
    void tell(const FaxJob &job, std::ostream &log);

    JobDialog dialog_;
    std::string user_;
    std::vector<std::string> queues_;
    std::set<std::string> notFaxQueues_;
    std::set<std::pair<std::string, int>> leftHeld_;
    FaxNotifier notify_;
    std::set<int> open_; // the person's fax jobs not ended when last looked
    std::set<int> told_; // ended jobs already told of
    std::vector<std::string> faxQueues_;
    std::set<std::string> otherQueues_;
    std::map<int, int> signalled_; // the job's state the last signal gave
};

// Runs "vlfax agent ARGS" with that dialog: --printer QUEUE (repeatable),
// --interval SECONDS (default 2), --once. Looks for held jobs when the
// scheduler's job events say something changed: signals its D-Bus notifier
// pushes on the system bus; where there is no system bus or the scheduler
// refuses that subscription, pulled (ippget) at most the interval apart;
// where it gives no events at all, by listing at five times the interval.
// Until *stop is set (or one pass with --once). Exit status: 0, 1 scheduler unreachable with
// --once, 2 usage.
int RunFaxAgent(const std::vector<std::string> &args, const JobDialog &dialog, std::ostream &out,
                std::ostream &err, const volatile sig_atomic_t *stop = nullptr,
                const FaxNotifier &notify = {});

// "vlfax agent ARGS" with the fax dialog, one agent per person; without a
// display it refuses (status 1), since no job may be answered unasked.
int RunFaxAgentWithDialog(const std::vector<std::string> &args, std::ostream &out,
                          std::ostream &err, const volatile sig_atomic_t *stop);

const char *FaxAgentUsage();

// SIGTERM and SIGINT set *stop, so the agent ends between jobs; with a
// dialog open the process ends at once and the job stays held for the next
// agent.
void StopAgentOnSignals(volatile sig_atomic_t *stop);

// The agent's lock: $XDG_RUNTIME_DIR/vlfax-agent.lock, else in
// $XDG_STATE_HOME (or ~/.local/state, made if missing); never a shared
// folder. Empty when the user has none of them.
std::string AgentLockPath();

} // namespace vl

// The scheduler's side of the fax queues: which queues are this driver's, the
// jobs held there for their recipients, and setting a queue up. IPP through
// libcups; lpadmin with an argument vector, never a shell.
//
// A fax queue holds every job until its recipients are set
// (job-hold-until-default=indefinite: the session agent sends or cancels it),
// cancels rather than stops on a job that cannot be sent
// (printer-error-policy=abort-job), says so in its description (kWaitNote),
// and has the scheduler policy "vlfax-fax": every job value is private to the
// job's owner (JobPrivateValues all), since the ticket carries the encrypted
// passwords and the fax numbers, and the scheduler learns who the caller is
// (AuthType Default) before it creates, lists, shows or changes a job: the
// owner's name in a request is not taken at its word. On the local socket
// libcups proves the caller's identity with no password; over TCP the
// scheduler asks for one.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vl {

inline constexpr char kFaxPolicyName[] = "vlfax-fax";
// Added to the queue's description (printer-info): "lpstat -l -p" and the
// desktop's printer lists tell why its jobs are held, with or without an
// agent running.
inline constexpr char kWaitNote[] = "jobs wait here for their fax recipients";

// CUPS destinations whose printer is a fax queue of this driver.
std::vector<std::string> FaxQueues();

struct HeldJob {
    int id = 0;
    std::string queue; // the destination's name
    std::string title; // the job's document name
    std::string user;  // its owner
};

// The user's own jobs held until further notice, on any queue (Get-Jobs with
// my-jobs; the owner is checked again here). Empty, and *error set, when the
// scheduler cannot be asked.
std::vector<HeldJob> HeldJobsOf(const std::string &user, std::string *error);

// Sets the job's ticket (Set-Job-Attributes), then releases it; a job whose
// ticket was refused stays held. False and the scheduler's reason otherwise.
bool SetTicketAndRelease(const HeldJob &job,
                         const std::vector<std::pair<std::string, std::string>> &options,
                         const std::string &user, std::string *error);
bool CancelJob(const HeldJob &job, const std::string &user, std::string *error);
// The job's state message ("lpstat -l -o"), telling why it waits.
void NoteJobWaiting(const HeldJob &job, const std::string &user, const std::string &why);

// The job's state as a line: "fax-12 pending" (empty when the scheduler
// does not know the job).
std::string JobStateLine(const std::string &queue, int job);

// CUPS's own rule for queue names, and no leading "-" for lpadmin.
bool IsQueueName(const std::string &name);

// Makes QUEUE a fax queue (above); with device and ppd it is created (or
// changed) first. The queue is disabled while it changes and enabled last;
// when a step fails, what was changed is put back, and *error says which
// step failed and what was put back.
bool SetUpFaxQueue(const std::string &queue, const std::string &device, const std::string &ppd,
                   std::string *error);

// The policy block added to cupsd.conf (ends with a line end).
std::string FaxPolicyBlock();
// cupsd.conf with the current policy block: added when no directive opens
// it (a comment naming it does not), or replacing an older form. False and
// why when its block never ends.
bool WithFaxPolicy(const std::string &config, std::string *result, std::string *error);

// Runs a program found in PATH with these arguments (argv[0] first), its
// output going to ours; answers its exit status, -1 when it did not run.
int RunProgram(const std::vector<std::string> &argv);

} // namespace vl

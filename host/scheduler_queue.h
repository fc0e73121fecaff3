// The scheduler's side of the fax queues: which queues are this driver's, the
// jobs held there for their recipients, and setting a queue up. IPP through
// libcups; lpadmin with an argument vector, never a shell.
//
// A fax queue holds every job until its recipients are set
// (job-hold-until-default=indefinite: the session agent sends or cancels it),
// cancels rather than stops on a job that cannot be sent
// (printer-error-policy=abort-job), says so in its description (kWaitNote),
// and has the scheduler policy "vlfax-fax": like the default policy, but every
// job value is private to the job's owner (JobPrivateValues all), since the
// ticket carries the encrypted passwords and the fax numbers.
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
// changed) first. False and why when a step failed.
bool SetUpFaxQueue(const std::string &queue, const std::string &device, const std::string &ppd,
                   std::string *error);

// The policy block added to cupsd.conf (ends with a line end).
std::string FaxPolicyBlock();

// Runs a program found in PATH with these arguments (argv[0] first), its
// output going to ours; answers its exit status, -1 when it did not run.
int RunProgram(const std::vector<std::string> &argv);

} // namespace vl

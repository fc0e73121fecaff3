// "vlfax setup-queue": makes a CUPS queue the fax queue of this driver.
//
//   vlfax setup-queue QUEUE [--device URI --ppd FILE]
//
// With --device and --ppd the queue is created (or changed) first and
// enabled. Then the queue holds every job until its recipients are set
// (job-hold-until-default=indefinite: the session agent sends or cancels
// it), a job that cannot be sent is cancelled rather than the queue stopped
// (printer-error-policy=abort-job), its description says that jobs wait for
// their recipients (kWaitNote), and it gets the scheduler policy "vlfax-fax": like the default
// policy, but every job value is private to the job's owner (JobPrivateValues all), since the
// ticket carries the encrypted passwords and the fax numbers. Everything goes through lpadmin with
// an argument vector, never a shell.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vl {

inline constexpr char kFaxPolicyName[] = "vlfax-fax";
// Added to the queue's description (printer-info): "lpstat -l -p" and the
// desktop's printer lists tell why its jobs are held, with or without an
// agent running.
inline constexpr char kWaitNote[] = "jobs wait here for their fax recipients";

// Runs "vlfax setup-queue ARGS"; 0 done, 1 failed, 2 usage.
int RunSetupQueue(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

// The policy block added to cupsd.conf (ends with a line end).
std::string FaxPolicyBlock();

// Runs a program found in PATH with these arguments (argv[0] first), its
// output going to ours; answers its exit status, -1 when it did not run.
int RunProgram(const std::vector<std::string> &argv);

const char *SetupQueueUsage();

} // namespace vl

// "vlfax setup-queue QUEUE [--device URI --ppd FILE]": makes a CUPS queue the
// fax queue of this driver (see host/scheduler_queue.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vl {

// Runs "vlfax setup-queue ARGS"; 0 done, 1 failed, 2 usage.
int RunSetupQueue(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

const char *SetupQueueUsage();

} // namespace vl

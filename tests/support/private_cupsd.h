// A scheduler of the test's own: cupsd in the foreground on a loopback port
// and a local socket, with a fax queue whose device is a file, our filter
// beside the system filters. CUPS_SERVER points at it for the scope.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

class PrivateCupsd {
  public:
    // Starts cupsd; ok() tells whether it answers. Needs root (cupsd runs
    // its filters as lp).
    PrivateCupsd();
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd &) = delete;
    PrivateCupsd &operator=(const PrivateCupsd &) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string &why() const { return why_; }
    const std::string &socket() const { return socket_; }
    // The device file of a queue made with addFaxQueue.
    std::string deviceFile(const std::string &queue) const;
    // Runs a CUPS command (lp, lpadmin, lpstat...) against this scheduler:
    // exit status, output in *out.
    int run(const std::vector<std::string> &argv, std::string *out = nullptr) const;
    // A queue with our PPD and a file device (no hold set up).
    bool addFaxQueue(const std::string &queue);
    // Waits until the job reaches a final state; answers it (IPP job-state),
    // 0 on timeout.
    int waitForJobEnd(int job, int seconds = 90) const;
    int jobState(int job) const;
    std::string log() const;

    vl::test::TempDir dir;

  private:
    std::string socket_, why_;
    pid_t pid_ = -1;
    std::unique_ptr<vl::test::ScopedEnv> server_;
};

// The job id in lp's "request id is fax-12 (1 file(s))", or 0.
int LpJobId(const std::string &lpOutput);

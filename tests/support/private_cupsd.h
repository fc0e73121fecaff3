// A scheduler of the test's own: cupsd in the foreground on a loopback port
// and a local socket, with a fax queue whose device is a file, our filter
// beside the system filters. CUPS_SERVER points at it for the scope.
// Everything its user lp runs lives in its own temporary tree, so the
// checkout may sit in a folder lp cannot enter. The machine settings folder
// (VL_SYSTEM_PREFERENCES_DIR) is its etc/ for the scope, for the filter and
// its clients alike, with the key pair the job's secrets are sealed to. A
// private dbus-daemon is its system bus (DBUS_SYSTEM_BUS_ADDRESS for the
// scope), where its D-Bus notifier sends the job events subscribed to.
#pragma once

#include <cups/ipp.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

class PrivateCupsd {
  public:
    // Starts cupsd; ok() tells whether it answers, why() what it lacks when
    // not: root (cupsd runs its filters as lp), cupsd, the user lp, a
    // temporary folder lp can enter. A cupsd that starts but does not answer
    // is a test failure.
    PrivateCupsd();
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd &) = delete;
    PrivateCupsd &operator=(const PrivateCupsd &) = delete;

    bool ok() const { return answers_; }
    const std::string &why() const { return why_; }
    const std::string &socket() const { return socket_; }
    // Its loopback port: "127.0.0.1:<port>" reaches it over TCP.
    int port() const { return port_; }
    // Its system bus's address; empty without dbus-daemon.
    const std::string &systemBus() const { return bus_; }
    // The device file of a queue made with addFaxQueue.
    std::string deviceFile(const std::string &queue) const;
    // Runs a CUPS command (lp, lpadmin, lpstat...) against this scheduler:
    // exit status, output in *out.
    int run(const std::vector<std::string> &argv, std::string *out = nullptr) const;
    // The same as that local user, without a terminal (nothing can ask for a
    // password), CUPS_SERVER still this scheduler's socket.
    int runAs(const std::string &user, const std::vector<std::string> &argv,
              std::string *out = nullptr) const;
    // A copy of `file` in its own tree that every local user may read: what
    // another user prints cannot come from a checkout only its owner enters.
    std::string shared(const std::string &file) const;
    // A queue with our PPD and a file device (no hold set up).
    bool addFaxQueue(const std::string &queue);
    // Waits until the job ends or stops. Any end but `expected` (the job
    // stopped, aborted or canceled, its queue stopped, no end in time) fails
    // at once with the scheduler's words.
    ::testing::AssertionResult waitForJobEnd(int job, ipp_jstate_t expected,
                                             int seconds = 90) const;
    int jobState(int job) const;
    // The error log's lines of the jobs (of `job` alone if given) and its errors.
    std::string log(int job = 0) const;
    // While on, our filter starts with its command line as the scheduler gave
    // it and waits for its pages until it is turned off.
    void holdFilterInput(bool on) const;

    vl::test::TempDir dir;

  private:
    struct JobStatus {
        int state = 0; // IPP job-state, 0 when unknown
        std::string reasons, message, printerStopped;
    };
    JobStatus jobStatus(int job) const;

    void startSystemBus();

    std::string socket_, why_, bus_;
    int port_ = 0;
    pid_t pid_ = -1, busPid_ = -1;
    bool answers_ = false;
    std::unique_ptr<vl::test::ScopedEnv> server_, machine_, busEnv_;
};

// A local user of the test's own (useradd -m), removed with its home at the
// end (userdel -r). ok() false, why() telling, without root or useradd.
class ThrowawayUser {
  public:
    // The name is stem + the process id: tests running side by side differ.
    // A group given: the user is also a member of it (useradd -G).
    explicit ThrowawayUser(const std::string &stem, const std::string &group = {});
    ~ThrowawayUser();
    ThrowawayUser(const ThrowawayUser &) = delete;
    ThrowawayUser &operator=(const ThrowawayUser &) = delete;

    bool ok() const { return ok_; }
    const std::string &why() const { return why_; }
    const std::string &name() const { return name_; }
    const std::string &home() const { return home_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    // Whether this user may reach `path` with `mode` (R_OK, X_OK...): the
    // checkout may lie in a folder only its owner can enter.
    bool may(const std::string &path, int mode) const;

  private:
    std::string name_, home_, why_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool ok_ = false;
};

// The job id in lp's "request id is fax-12 (1 file(s))", or 0.
int LpJobId(const std::string &lpOutput);

// The scheduler's job events as its D-Bus notifier pushes them: signals on
// the system bus (interface org.cups.cupsd.Notifier, path
// /org/cups/cupsd/Notifier: JobCreated, JobState, JobCompleted), sent for
// every subscription with the recipient "dbus://" (JobEvents::Delivery::dbus).
// A signal names a queue, a job and its state, never the job's owner: ask the
// scheduler whose it is before acting on it.
#pragma once

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace vl {

struct SchedulerSignal {
    std::string queue;
    int job = 0;
    int state = 0; // IPP job-state
};

class SchedulerSignals {
  public:
    SchedulerSignals();
    ~SchedulerSignals();
    SchedulerSignals(const SchedulerSignals &) = delete;
    SchedulerSignals &operator=(const SchedulerSignals &) = delete;

    // Listens on the system bus; false and why without one (or without the
    // program's Qt application, which Qt's D-Bus needs).
    bool listen(std::string *error);
    // Waits up to `seconds`, or until *stop, for signals: those that came,
    // gathered a moment more after the first so one change's signals (and
    // their copies for other subscribers) come together.
    std::vector<SchedulerSignal> wait(int seconds, const volatile sig_atomic_t *stop = nullptr);

  private:
    class Receiver;
    std::unique_ptr<Receiver> receiver_;
};

} // namespace vl

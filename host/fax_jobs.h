// What became of a person's fax jobs, as the scheduler tells it: their state
// in the words a person reads, waiting for one to end, and the scheduler's
// job events (an IPP subscription, pulled with Get-Notifications).
//
// The host sees a job until it is handed to the printer; whether the device
// then transmitted it is the device's transmission report's to say.
#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vl {

struct FaxJob {
    int id = 0;
    std::string queue, title, user;
    int state = 0;                 // IPP job-state, 0 when unknown
    bool heldIndefinitely = false; // waits for its recipients
    std::string message;           // the filter's or backend's last words, else the scheduler's
    std::string reasons;           // job-state-reasons, comma-joined
    long created = 0, ended = 0;   // seconds since the epoch, 0 when not
    int pages = 0;                 // pages handed on so far
    std::string phone;             // the phone option of a job sent with plain lp
    bool queueStopped = false;     // its queue stopped (a pending job will not move)
    std::string queueMessage;      // why, in the scheduler's words
};

enum class FaxJobState {
    waitingForRecipients,
    waiting,
    sending,
    handedToPrinter,
    failed,
    cancelled
};

FaxJobState StateOf(const FaxJob &job);
bool HasEnded(FaxJobState state);
// "handed to the printer", "failed: The fax number ...", "cancelled".
std::string StateWords(const FaxJob &job);
// Why a job failed, in plain words (empty when it did not).
std::string FailureReason(const FaxJob &job);

// The user's jobs on any queue, newest first: all the scheduler keeps, or
// only those not ended. Empty, and *error set, when it cannot be asked.
std::vector<FaxJob> JobsOf(const std::string &user, bool ended, std::string *error);
// One job of the user's; nullopt, and *error set, when the scheduler does
// not show it to this user.
std::optional<FaxJob> JobOf(int id, const std::string &user, std::string *error);

// Asks about the job every second until it ends (a stopped job, or a pending
// one on a stopped queue, counts as failed: nothing moves it on by itself),
// seconds pass (0: no limit) or *stop is set. nullopt, *error set, when the
// scheduler cannot tell; the job as last seen otherwise.
std::optional<FaxJob> WaitForJobEnd(int id, const std::string &user, int seconds,
                                    std::string *error,
                                    const volatile sig_atomic_t *stop = nullptr);

struct FaxRecipient {
    std::string name, number;
    bool operator==(const FaxRecipient &) const = default;
};
// The recipients of a ticket (the job options before they are sealed): each
// one's name and number only, never the passwords an item carries.
std::vector<FaxRecipient>
TicketRecipients(const std::vector<std::pair<std::string, std::string>> &options);
// The fax settings a person chose in the job options (resolution, report,
// header; the resolution's PPD choice too), to send again with.
std::vector<std::pair<std::string, std::string>>
TicketFaxSettings(const std::vector<std::pair<std::string, std::string>> &options);

// The scheduler's job events for one user: pulled (ippget), or pushed as
// signals on the system bus by the scheduler's D-Bus notifier. The lease is
// renewed before it ends; the subscription is cancelled at the end.
class JobEvents {
  public:
    enum class Delivery { pull, dbus };

    explicit JobEvents(std::string user) : user_(std::move(user)) {}
    ~JobEvents();
    JobEvents(const JobEvents &) = delete;
    JobEvents &operator=(const JobEvents &) = delete;

    // False and the scheduler's reason when it refuses the subscription.
    bool subscribe(std::string *error, Delivery delivery = Delivery::pull);
    // Renews the lease when a quarter of it is left: false, *error why,
    // when the subscription is gone (the scheduler forgot it, say).
    bool renewIfDue(std::string *error);
    // Seconds until renewIfDue has something to do (an hour at most).
    int secondsToRenewal() const;
    // A scheduler that answers Get-Notifications at once, without holding
    // it until events come (notify-wait), is asked at most that many
    // seconds apart, even when it says to wait longer.
    void setLongestGap(int seconds) { longestGap_ = seconds; }
    enum class Wait { events, quiet, failed };
    // Pulled events: waits for them, up to `seconds` or until *stop: the ids
    // of the jobs they were about in *jobs. A scheduler that holds the
    // request (notify-wait) answers as they come; one that answers at once
    // is asked again when it says (notify-get-interval, at most the longest
    // gap). failed: the subscription is gone (the scheduler restarted, say),
    // *error why.
    Wait wait(int seconds, std::vector<int> *jobs, std::string *error,
              const volatile sig_atomic_t *stop = nullptr);

  private:
    std::string user_;
    int id_ = 0, sequence_ = 1, lease_ = 0, longestGap_ = 60;
    long renewAt_ = 0, askAt_ = 0;
};

} // namespace vl

// The agent against a private cupsd, three ways: listing the person's jobs
// every 2 seconds (pollOnce, as before), pulling the scheduler's job events
// (ippget), and the events its D-Bus notifier pushes on the (private) system
// bus. Prints requests a minute while idle, time from submit to the dialog,
// and the scheduler's CPU while 100 agents idle (the pushed agents' 100
// notifier processes counted with it).
//   agent_events_bench [SECONDS]   (default 60 a measurement; run as root)
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "host/fax_jobs.h"
#include "tests/support/private_cupsd.h"
#include "vlfax/agent.h"
#include "vlfax/setup_queue_command.h"

namespace {

using Clock = std::chrono::steady_clock;

// The requests the scheduler answered (its debug log has a line for each).
size_t Requests(const PrivateCupsd &cupsd) {
    // The log is read from its start on every call, so the count is a running total since the
    // scheduler started; callers take the difference of two readings. A log that cannot be opened
    // counts 0.
    std::ifstream log(cupsd.dir.file("log/error_log"));
    size_t n = 0;
    for (std::string line; std::getline(log, line);)
        n += line.find("Returning IPP") != std::string::npos;
    return n;
}

// CPU seconds (user and system) of cupsd and of the notifiers it runs.
double SchedulerCpu(const PrivateCupsd &cupsd) {
    // A process is counted when its command line starts with "cupsd" and names this scheduler's
    // own cupsd.conf, so another scheduler on the machine is left out; or when it starts with the
    // notifier folder's path, so every program run from that folder is counted.
    std::string conf = cupsd.dir.file("cupsd.conf"), notifier = cupsd.dir.file("bin/notifier/");
    // Starts at -1 so that finding no matching process returns -1; the first match lifts the total
    // to 0 before adding its time.
    double total = -1;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream cmd(entry.path() / "cmdline");
        std::string line((std::istreambuf_iterator<char>(cmd)), {});
        if (!(line.rfind("cupsd", 0) == 0 && line.find(conf) != std::string::npos) &&
            line.rfind(notifier, 0) != 0)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string all((std::istreambuf_iterator<char>(stat)), {});
        // The command name sits in parentheses and may hold spaces, so reading starts 2 characters
        // after the last ')', which is field 3. That is why i starts at 3; fields 14 and 15 are
        // user and system time in clock ticks.
        std::istringstream fields(all.substr(all.rfind(')') + 2));
        std::string f;
        unsigned long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14)
                utime = std::stoul(f);
            if (i == 15)
                stime = std::stoul(f);
        }
        // Ticks become seconds: for example, 250 ticks at 100 ticks a second add 2.5 s.
        total = std::max(total, 0.0) + double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

// Starts `count` agent threads when built, all sharing one stop flag. The destructor sets the flag
// and joins every thread, so an Agents object's scope is exactly one measurement's time.
struct Agents {
    Agents(int count, bool events, std::vector<std::string> args,
           std::function<void()> asked = {}) {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this, events, args, asked] {
                // Every agent answers its dialog with cancel, after calling `asked` if one was
                // given.
                vl::JobDialog dialog = [asked](const vl::HeldJob &) {
                    if (asked)
                        asked();
                    return vl::JobAnswer{.kind = vl::JobAnswer::Kind::cancel};
                };
                std::ostringstream out, err;
                if (events) {
                    // The agent is given the stop flag's address; the destructor's join waits for
                    // this call to return.
                    vl::RunFaxAgent(args, dialog, out, err, &stop);
                } else {
                    vl::FaxAgent agent(dialog);
                    while (!stop) {
                        agent.pollOnce(out);
                        // Twenty 100 ms naps make the 2 s gap between listings, yet a stop is
                        // noticed within 100 ms.
                        for (int t = 0; t < 20 && !stop; ++t)
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                }
            });
    }
    ~Agents() {
        stop = 1;
        for (auto &t : threads)
            t.join();
    }
    volatile sig_atomic_t stop = 0;
    std::vector<std::thread> threads;
};

void Measure(PrivateCupsd &cupsd, const char *name, bool events,
             const std::vector<std::string> &args, int seconds) {
    {
        // One idle agent, 3 s to settle, then requests counted over `seconds` and scaled to a
        // minute: for example, 40 requests in 30 s prints 80.0.
        Agents one(1, events, args);
        std::this_thread::sleep_for(std::chrono::seconds(3)); // settled
        size_t before = Requests(cupsd);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::printf("%-18s idle requests a minute (1 agent): %.1f\n", name,
                    double(Requests(cupsd) - before) * 60.0 / seconds);
    }
    {
        // Milliseconds on the steady clock, set on the agent's thread; 0 means the dialog has not
        // come yet.
        std::atomic<long> askedAt{0};
        Agents one(1, events, args, [&] {
            askedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                          Clock::now().time_since_epoch())
                          .count();
        });
        double worst = 0, sum = 0;
        const int tries = 3;
        for (int i = 0; i < tries; ++i) {
            // Waits of 1.3, 2.0 and 2.7 s before the three jobs, so the submissions fall at
            // different points of a 2 s cycle.
            std::this_thread::sleep_for(std::chrono::milliseconds(1300 + 700 * i));
            askedAt = 0;
            long t0 = std::chrono::duration_cast<std::chrono::milliseconds>(
                          Clock::now().time_since_epoch())
                          .count();
            std::string out;
            cupsd.run(
                {"lp", "-d", "fax", cupsd.shared(VL_SOURCE_DIR "/tests/fixtures/pages/sample.pdf")},
                &out);
            while (!askedAt && std::chrono::duration_cast<std::chrono::milliseconds>(
                                   Clock::now().time_since_epoch())
                                           .count() -
                                       t0 <
                                   120000)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // A job whose dialog never came within the 120 s limit counts as 120 s.
            double s = askedAt ? double(askedAt - t0) / 1000.0 : 120.0;
            worst = std::max(worst, s);
            sum += s;
        }
        std::printf("%-18s submit to dialog: mean %.2f s, worst %.2f s (%d jobs, lp included)\n",
                    name, sum / tries, worst, tries);
    }
    {
        // A hundred agents with 5 s to settle. The CPU difference over `seconds` is a share of one
        // core: 0.6 s over 60 s prints 1.00 %.
        Agents many(100, events, args);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        double cpu0 = SchedulerCpu(cupsd);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        double cpu = SchedulerCpu(cupsd) - cpu0;
        std::printf("%-18s scheduler CPU, 100 idle agents: %.2f %% of a core\n", name,
                    cpu * 100.0 / seconds);
    }
}

} // namespace

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    setenv("VL_PLUGIN_PATH", VL_PLUGIN_BUILD_DIR, 1);
    PrivateCupsd cupsd;
    if (!cupsd.ok()) {
        std::fprintf(stderr, "no private cupsd: %s\n", cupsd.why().c_str());
        return 1;
    }
    std::ostringstream out, err;
    // The queue must be added to the scheduler and then set up; `err` holds the setup's message.
    if (!cupsd.addFaxQueue("fax") || vl::RunSetupQueue({"fax"}, out, err) != 0) {
        std::fprintf(stderr, "no fax queue: %s\n", err.str().c_str());
        return 1;
    }
    // Without a Qt application the agent has no D-Bus: it pulls.
    Measure(cupsd, "listing every 2 s", false, {}, seconds);
    Measure(cupsd, "pulled, gap 2 s", true, {}, seconds);
    Measure(cupsd, "pulled, gap 60 s", true, {"--interval", "60"}, seconds);
    // Made only after the three pulling measurements, so that only the last measurement runs with
    // a Qt application.
    QCoreApplication app(argc, argv);
    Measure(cupsd, "pushed (D-Bus)", true, {}, seconds);
    return 0;
}

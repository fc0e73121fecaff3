/*
 * Sends each line to the installed sink when there is one; otherwise Log writes it to the system
 * log only the first time it appears, and LogError writes every line to both standard error and
 * the system log.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <syslog.h>

namespace vl {

namespace {
std::function<void(const std::string &)> &Sink() {
    static std::function<void(const std::string &)> sink;
    return sink;
}
} // namespace

void Log(const std::string &line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
    // The panels log the same failure (an administrator lookup, say) once per control.
    static std::mutex lock;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> hold(lock);
    // insert answers false for a line already in the set, so repeats are dropped; the set keeps
    // every distinct line for the life of the process.
    if (seen.insert(line).second)
        syslog(LOG_USER | LOG_DEBUG, "%s", line.c_str());
}

void LogError(const std::string &line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    syslog(LOG_USER | LOG_ERR, "%s", line.c_str());
}

void SetLogSink(std::function<void(const std::string &)> sink) {
    Sink() = std::move(sink);
}

} // namespace vl

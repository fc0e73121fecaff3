/*
 * Keeps one process-wide queue of tasks, guarded by a mutex, that any thread appends to and the
 * windows' thread drains in post order. After each post a waker, copied under the lock, tells the
 * front end to drain.
 */
#include "platform/main_queue.h"

#include <deque>
#include <mutex>

namespace vl {

namespace {

// Never destroyed: a worker may still post while the process exits.
std::mutex &Lock() {
    static auto *lock = new std::mutex;
    return *lock;
}
std::deque<std::function<void()>> &Tasks() {
    static auto *tasks = new std::deque<std::function<void()>>;
    return *tasks;
}
std::function<void()> &Waker() {
    static auto *waker = new std::function<void()>;
    return *waker;
}

} // namespace

void PostToMainThread(std::function<void()> task) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> hold(Lock());
        Tasks().push_back(std::move(task));
        // Copied so the waker runs after the lock is released; a waker that posts or replaces
        // itself would otherwise block on the same mutex.
        wake = Waker();
    }
    if (wake)
        wake();
}

int RunPostedTasks() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> hold(Lock());
        // Takes the whole batch at once, so tasks posted while these run wait for the next call.
        ready.swap(Tasks());
    }
    for (auto &task : ready)
        task();
    return int(ready.size());
}

void SetMainThreadWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> hold(Lock());
    Waker() = std::move(waker);
}

} // namespace vl

#include "panels/fax/directory/directory_query.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/main_queue.h"

namespace vl {

struct DirectoryQuery::State {
    std::vector<DirectorySettings> directories;
    Answered answered;
    std::mutex lock;
    std::condition_variable wake;
    std::optional<std::string> waiting; // the latest text not yet taken by the worker
    bool stop = false;
    // The windows' thread only.
    std::string latest;
    bool alive = true;
    bool awaiting = false;
};

DirectoryQuery::DirectoryQuery(std::vector<DirectorySettings> directories, Answered answered)
    : state_(std::make_shared<State>()) {
    state_->directories = std::move(directories);
    state_->answered = std::move(answered);
    // The worker owns the state with the query: a query that goes away
    // leaves its last search to end on its own (within the time limit)
    // instead of making the window wait for it.
    std::thread([s = state_] {
        for (;;) {
            std::string text;
            {
                std::unique_lock<std::mutex> hold(s->lock);
                s->wake.wait(hold, [&s] { return s->stop || s->waiting; });
                if (s->stop)
                    return;
                text = std::move(*s->waiting);
                s->waiting.reset();
            }
            DirectoryAnswer answer = SearchDirectories(s->directories, text);
            // It may run after the query is gone: the state held weakly, `alive` checked.
            PostToMainThread([weak = std::weak_ptr<State>(s), text, answer = std::move(answer)] {
                auto state = weak.lock();
                if (!state || !state->alive || text != state->latest)
                    return;
                state->awaiting = false;
                state->answered(text, answer);
            });
        }
    }).detach();
}

DirectoryQuery::~DirectoryQuery() {
    state_->alive = false;
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        state_->stop = true;
    }
    state_->wake.notify_one();
}

void DirectoryQuery::search(const std::string &text) {
    state_->latest = text;
    state_->awaiting = !text.empty();
    std::lock_guard<std::mutex> hold(state_->lock);
    if (text.empty())
        state_->waiting.reset();
    else
        state_->waiting = text;
    state_->wake.notify_one();
}

bool DirectoryQuery::pending() const {
    return state_->awaiting;
}

} // namespace vl

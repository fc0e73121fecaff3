// Searching as a person types, without holding up the windows: one worker
// thread runs the searches; a new text replaces one still waiting (the
// worker always takes the latest), and an answer for a text that is no
// longer the latest is dropped. Answers reach the windows' thread through
// PostToMainThread (platform/main_queue.h). The query never waits for a
// search: one still running when it goes away ends on its own within the
// directories' time limit, and its answer is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panels/fax/directory/directory_search.h"

namespace vl {

class DirectoryQuery {
  public:
    // answered runs on the windows' thread with the text and its answer.
    using Answered = std::function<void(const std::string &text, const DirectoryAnswer &answer)>;
    DirectoryQuery(std::vector<DirectorySettings> directories, Answered answered);
    ~DirectoryQuery();
    DirectoryQuery(const DirectoryQuery &) = delete;
    DirectoryQuery &operator=(const DirectoryQuery &) = delete;

    // Searches for the text (the windows' thread); an empty text answers
    // nothing and cancels what waits.
    void search(const std::string &text);
    // A search asked for whose answer has not arrived yet.
    bool pending() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace vl

// The office directory in a window: a search field, a list of the people
// found (each row marked with the directory it came from), a status line,
// and Add to List / Add to Phone Book buttons. The search runs on the
// directory query's worker (directory_query.h): typing never waits for the
// server, and a server that does not answer in time is named in the status
// line. The section hides itself when no directory is set up.
//
// What the buttons do is the window's: it gets the selected people. Add to
// Phone Book is the same for every window (AddDirectoryPeopleToBook).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panels/fax/directory/directory_query.h"

namespace vl {
class Bundle;
class Window;
class Widget;
} // namespace vl

struct DirectorySectionTags {
    int title, search, status, results, addToList, addToPhonebook;
};

class FaxDirectorySection {
  public:
    using People = std::vector<vl::DirectoryPerson>;
    // bookChanged: after Add to Phone Book wrote the book (may be empty).
    FaxDirectorySection(vl::Window *window, const DirectorySectionTags &tags,
                        std::function<void(const People &)> addToList,
                        std::function<void()> bookChanged = {});
    ~FaxDirectorySection();

    // Reads the settings afresh (each showing of the window) and empties
    // the section; bundle and table give the texts.
    void Start(const vl::Bundle *bundle, const std::string &table);
    const People &Results() const { return results_; }
    bool Configured() const { return query_ != nullptr; }

  private:
    void OnTyped();
    void OnAnswer(const std::string &text, const vl::DirectoryAnswer &answer);
    void SetStatus(const std::string &key, const std::vector<std::string> &args = {});
    People Selected() const;

    vl::Window *window_;
    DirectorySectionTags tags_;
    std::function<void(const People &)> addToList_;
    std::function<void()> bookChanged_;
    const vl::Bundle *bundle_ = nullptr;
    std::string table_;
    std::unique_ptr<vl::DirectoryQuery> query_;
    People results_;
};

// Add to Phone Book of directory results: each person becomes an individual
// entry of the current book through the entry window's OK rules; a refusal
// (a number or name the book does not take, a duplicate) is shown with its
// reason and that person is left out.
// Answers whether the book was written.
bool AddDirectoryPeopleToBook(const std::vector<vl::DirectoryPerson> &people,
                              const vl::Bundle *bundle, const std::string &table);

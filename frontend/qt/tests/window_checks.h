// What a person must be able to read and reach in a window on screen, checked
// on its Qt mirror: every problem found, one sentence each.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vl {

class Bundle;
class QtWindow;

struct LayoutRules {
    // Localisation keys of the window's bundle (texts that must never show).
    std::set<std::string> keys;
    // Controls must have an accessible name (windows of the product; test
    // fixtures often leave their controls untitled).
    bool requireNames = false;
};

// Keys whose text differs from the key, in every "Localizable" table of the
// bundle (a nib's own table is keyed by its English titles, which may show).
std::set<std::string> LocalisationKeys(const Bundle &bundle);

// The window must be shown. Checks: every visible text fits its widget (font
// metrics), no widget lies outside the window or over another (boxes and
// plain views frame others; two on the very same frame are alternates), no localisation key is
// shown, the Tab key visits the controls in the nib's order (next-key-view links applied), and,
// where asked, every control has an accessible name.
std::vector<std::string> CheckLayout(const QtWindow &window, const LayoutRules &rules);

// The controls in the order the Tab key visits them, as tags.
std::vector<int> TabOrder(const QtWindow &window);

// The person's language for the scope ("ja"), Qt's own texts included.
class ScopedLanguage {
  public:
    explicit ScopedLanguage(const std::string &language);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage &) = delete;
    ScopedLanguage &operator=(const ScopedLanguage &) = delete;

  private:
    std::optional<test::ScopedEnv> env_;
};

// Saves a picture of the whole window (its dialog when it has one) as
// <folder>/<name>.png; answers the path, empty on failure.
std::string SavePicture(const QtWindow &window, const std::string &name);

} // namespace vl

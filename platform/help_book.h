// The help system: books are registered from bundles and pages opened
// through the UI driver (the front end decides how to show them).
//
// A bundle's help book is named by CFBundleHelpBookName; its pages live in
// Resources/Help/ (or Resources/<lang>.lproj/Help/). Registration also
// records the book in the per-user help cache, the property list
// UserPreferencesFolder() + "/com.apple.help.plist":
//   RegisteredBooks     dict: bundle identifier -> array of one dict
//                       { "name": book name, "url": "file://" + help folder }
//   RegistrationOrder   array of bundle identifiers
#pragma once

#include <string>

#include "platform/status.h"

namespace vl {

class Bundle;

class HelpBook {
  public:
    // kNoErr (0), or kFileNotFoundErr when the bundle has no help book name
    // or no help folder, or kIOErr when the help cache cannot be written.
    static int Register(const Bundle &bundle);
    // Opens page (a file name in the book's help folder; ".htm" is added
    // when it has no extension) at anchor in the named registered book.
    // kFileNotFoundErr when no book of that name is registered; else the
    // driver's answer.
    static int GotoPage(const std::string &bookName, const std::string &page,
                        const std::string &anchor);
    static std::string HelpCachePath();
    static void ForgetRegistrations(); // tests
};

} // namespace vl

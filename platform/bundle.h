// Bundles: a folder holding
//     Info.plist               CFBundleIdentifier, CFBundleShortVersionString,
//                              CFBundleHelpBookName, CFBundleExecutable, ...
//     <executable>             the plug-in module (plug-in bundles)
//     Resources/               nibs (<name>.nib), images, Help/<page>.htm,
//                              <lang>.lproj/<Table>.strings, localized resources
// Resources are looked up first unlocalized (Resources/<folder>/<name>.<type>),
// then in Resources/<lang>.lproj/<folder>/ for each preferred language.
// String tables use the usual form: "key" = "value"; with /* */ and //
// comments and the escapes \" \\ \n \t \r \UXXXX.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/plist.h"

namespace vl {

class Bundle {
  public:
    // nullptr when the folder or its Info.plist cannot be read. The bundle
    // is listed by identifier (BundleWithIdentifier) for its life.
    static std::unique_ptr<Bundle> Open(const std::string &folder);
    // A bundle opened earlier and still alive, by identifier; nullptr if none.
    static Bundle *BundleWithIdentifier(const std::string &identifier);
    ~Bundle();
    Bundle(const Bundle &) = delete;
    Bundle &operator=(const Bundle &) = delete;

    const std::string &path() const { return path_; } // the bundle folder
    std::string resourcesPath() const;                // path + "/Resources"
    const PlistValue &info() const { return info_; }
    // A string entry of Info.plist; nullopt when absent or not a string.
    std::optional<std::string> infoString(const std::string &key) const;
    std::string identifier() const;     // CFBundleIdentifier, empty if absent
    std::string shortVersion() const;   // CFBundleShortVersionString
    std::string helpBookName() const;   // CFBundleHelpBookName
    std::string executablePath() const; // path + "/" + CFBundleExecutable, empty if absent

    // Full path of an existing resource file, nullopt when none. type is the
    // extension without dot (may be empty: name is the whole file name);
    // folder is a subfolder of Resources (may be empty).
    std::optional<std::string> pathForResource(const std::string &name, const std::string &type,
                                               const std::string &folder = {}) const;

    // The text for key in Resources/<lang>.lproj/<table>.strings (table
    // empty = "Localizable"); fallback when no table or entry has the key.
    std::string localizedString(const std::string &key, const std::string &fallback,
                                const std::string &table = {}) const;

    // Languages tried in order: the person's (PersonLanguages in
    // localization.h), then "en", "English", "Base".
    static std::vector<std::string> PreferredLanguages();

  private:
    Bundle() = default;
    const std::map<std::string, std::string> *table(const std::string &name) const;

    std::string path_;
    PlistValue info_;
    mutable std::map<std::string, std::map<std::string, std::string>> tables_; // loaded on use
};

// Parses a .strings text; nullopt on a syntax error.
std::optional<std::map<std::string, std::string>> ParseStringsTable(const std::string &text);

} // namespace vl

// The preferences store: string values by key in domains of
// (application, user, host).
//
//   application  an identifier, or kAnyApplication (the user's global domain)
//   user         the current user, or any user (machine-wide)
//   host         the current host, or any host
//
// Files: XML property lists, one dictionary per domain:
//   <root>/<application>.plist                    any host
//   <root>/ByHost/<application>.<hostname>.plist  current host
// where <root> is UserPreferencesFolder() + "/vantorel" for the current user
// and SharedSettingsFolder() (folders.h) for any user.
//
// Values set are pending in this process until synchronize() writes them
// (merged into the file's current content, written atomically); reads see
// pending values first, then the file as it is now, so other processes'
// synchronized values show up at once.
//
// Machine-wide (any-user) values may be set only by administrators
// (IsCurrentUserAdministrator, identity.h): for others setValue stores
// nothing and answers false. While machine-wide writes are held (a dry
// run), their values stay pending in this process and no file is written.
#pragma once

#include <optional>
#include <string>

namespace vl {

inline constexpr char kAnyApplication[] = ".GlobalPreferences";

enum class PrefUser { current, any };
enum class PrefHost { current, any };

// Names of the user domains, for code that keeps the domain as text.
inline constexpr char kPrefUserCurrent[] = "kCurrentUser";
inline constexpr char kPrefUserAny[] = "kAnyUser";
std::optional<PrefUser> PrefUserFromName(const std::string &name);

class Preferences {
  public:
    static std::optional<std::string>
    copyValue(const std::string &key, const std::string &application, PrefUser user, PrefHost host);
    // nullopt value removes the key. false when refused (empty key or
    // application, or a machine-wide value set by a non-administrator).
    static bool setValue(const std::string &key, const std::optional<std::string> &value,
                         const std::string &application, PrefUser user, PrefHost host);
    // Writes the domain's pending values; true when nothing was pending or
    // the file was written. On failure the values stay pending.
    static bool synchronize(const std::string &application, PrefUser user, PrefHost host);

    // The file of a domain (it may not exist yet).
    static std::string DomainFilePath(const std::string &application, PrefUser user, PrefHost host);
    // Holds or releases the writing of machine-wide values (see above).
    static void HoldMachineWideWrites(bool hold);
    // Forgets every pending value (tests).
    static void DiscardPending();
};

} // namespace vl

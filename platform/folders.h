// Well-known folders and small file operations.
// The user library is $XDG_DATA_HOME (default ~/.local/share); its
// "Application Support" is that folder itself. The user's preferences folder
// is $XDG_CONFIG_HOME (default ~/.config). Every call reads the environment
// afresh, so tests can point them at temporary folders with setenv.
#pragma once

#include <optional>
#include <string>

namespace vl {

std::string HomeFolder();               // $HOME, else the passwd entry of the real user
std::string UserLibraryFolder();        // $XDG_DATA_HOME or ~/.local/share
std::string ApplicationSupportFolder(); // same as UserLibraryFolder()
std::string UserPreferencesFolder();    // $XDG_CONFIG_HOME or ~/.config
// Machine-wide preferences: $VL_SYSTEM_PREFERENCES_DIR, default "/etc/vantorel".
std::string MachinePreferencesFolder();
// The settings administrators change (the device options for all users):
// MachinePreferencesFolder() + "/shared". The package makes it
// root:<CUPS's administrators group> 2775, so the folder's permissions, not
// only the administrator test, keep everyone else from writing it; the
// machine folder itself (hand-edited settings, the sealing key) stays root's.
std::string SharedSettingsFolder();

bool FileExists(const std::string &path);   // anything at path (follows links)
bool FolderExists(const std::string &path); // a folder at path
// Creates the folder and missing parents (mode 0755 less the umask);
// true when it exists afterwards.
bool CreateFolder(const std::string &path);
// The same for a folder of the shared settings: inside a set-group-ID folder
// it is made group-writable (2775), so every administrator may write in it,
// and a link found in its place is refused.
bool CreateSharedFolder(const std::string &path);
// Whether path is a set-group-ID folder (the shared settings' form).
bool IsGroupSharedFolder(const std::string &path);
// Removes a file or an empty folder; true when nothing is left at path.
bool RemoveItem(const std::string &path);

std::optional<std::string> ReadWholeFile(const std::string &path);
// Writes a temporary file beside path and renames it over path, so readers
// see the old or the new content, never a part. false on any failure.
bool WriteFileAtomically(const std::string &path, const std::string &bytes);
// The same with the file's permission bits given (0600: private to the user).
bool WriteFileAtomically(const std::string &path, const std::string &bytes, unsigned mode);
// The same for a file that holds secrets: 0600, or the file's present mode
// when that is stricter (0400 stays 0400).
bool WritePrivateFileAtomically(const std::string &path, const std::string &bytes);
// Removes the temporary files WriteFileAtomically leaves beside path when the process dies
// before its rename (path + "." + six letters or digits). A save running at the same moment in
// another process then fails and leaves the old file.
void RemoveAtomicWriteLeftovers(const std::string &path);
// Test seam: called at each step of WriteFileAtomically ("created", "written", "synced",
// "renamed"), so a test can kill the process between any two of them. Null by default.
using AtomicWriteStepHook = void (*)(const char *step);
void SetAtomicWriteStepHook(AtomicWriteStepHook hook);

// Path text helpers: "a/b/c.gap" -> "c.gap", "gap", "a/b"; JoinPath adds one '/'.
std::string LastPathComponent(const std::string &path);
std::string PathExtension(const std::string &path);
std::string DeletingLastPathComponent(const std::string &path);
std::string JoinPath(const std::string &folder, const std::string &name);

} // namespace vl

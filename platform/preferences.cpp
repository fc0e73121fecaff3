// The preferences store over property-list files.
#include "platform/preferences.h"

#include <map>

#include "platform/folders.h"
#include "platform/identity.h"
#include "platform/plist.h"

namespace vl {

namespace {

// Pending values by domain file, then by key (nullopt = remove).
std::map<std::string, std::map<std::string, std::optional<std::string>>> &Pending() {
    static std::map<std::string, std::map<std::string, std::optional<std::string>>> pending;
    return pending;
}

// An application names a file: no folders, no hidden tricks.
bool IsValidApplication(const std::string &app) {
    return !app.empty() && app != "." && app != ".." && app.find('/') == std::string::npos &&
           app.find('\0') == std::string::npos;
}

std::string HostPart() {
    std::string host = HostName();
    for (char &c : host)
        if (c == '/')
            c = '_';
    return host.empty() ? "localhost" : host;
}

bool &MachineWideWritesHeld() {
    static bool held = false;
    return held;
}

PlistValue ReadDomain(const std::string &file) {
    auto v = ReadPlistFile(file);
    return v && v->isDict() ? std::move(*v) : PlistValue::dict();
}

} // namespace

std::optional<PrefUser> PrefUserFromName(const std::string &name) {
    if (name == kPrefUserCurrent)
        return PrefUser::current;
    if (name == kPrefUserAny)
        return PrefUser::any;
    return std::nullopt;
}

std::string Preferences::DomainFilePath(const std::string &application, PrefUser user,
                                        PrefHost host) {
    std::string root = user == PrefUser::current ? JoinPath(UserPreferencesFolder(), "vantorel")
                                                 : SharedSettingsFolder();
    if (host == PrefHost::any)
        return JoinPath(root, application + ".plist");
    return JoinPath(JoinPath(root, "ByHost"), application + "." + HostPart() + ".plist");
}

std::optional<std::string> Preferences::copyValue(const std::string &key,
                                                  const std::string &application, PrefUser user,
                                                  PrefHost host) {
    if (key.empty() || !IsValidApplication(application))
        return std::nullopt;
    std::string file = DomainFilePath(application, user, host);
    auto domain = Pending().find(file);
    if (domain != Pending().end()) {
        auto it = domain->second.find(key);
        if (it != domain->second.end())
            return it->second;
    }
    return ReadDomain(file).stringFor(key);
}

bool Preferences::setValue(const std::string &key, const std::optional<std::string> &value,
                           const std::string &application, PrefUser user, PrefHost host) {
    if (key.empty() || !IsValidApplication(application))
        return false;
    if (user == PrefUser::any && !IsCurrentUserAdministrator())
        return false;
    Pending()[DomainFilePath(application, user, host)][key] = value;
    return true;
}

bool Preferences::synchronize(const std::string &application, PrefUser user, PrefHost host) {
    if (!IsValidApplication(application))
        return false;
    std::string file = DomainFilePath(application, user, host);
    auto domain = Pending().find(file);
    if (domain == Pending().end() || domain->second.empty() ||
        (user == PrefUser::any && MachineWideWritesHeld()))
        return true;
    // Merge into what the file holds now, so values other processes wrote
    // under other keys survive.
    PlistValue dict = ReadDomain(file);
    const PlistValue before = dict;
    for (const auto &[key, value] : domain->second) {
        if (value)
            dict.set(key, *value);
        else
            dict.erase(key);
    }
    // The panels store each value as it is shown; the file is written only
    // when something in it changes.
    if (dict == before) {
        Pending().erase(domain);
        return true;
    }
    const std::string folder = DeletingLastPathComponent(file);
    const bool made = user == PrefUser::current ? CreateFolder(folder)
                                                : CreateFolder(MachinePreferencesFolder()) &&
                                                      CreateSharedFolder(SharedSettingsFolder()) &&
                                                      CreateSharedFolder(folder);
    if (!made)
        return false;
    // A user's preferences are private to that user. The shared settings are
    // written by every administrator: group-writable where the folder hands
    // its group to new files (set-group-ID), else the writer's alone.
    const unsigned mode = user == PrefUser::current     ? 0600
                          : IsGroupSharedFolder(folder) ? 0664
                                                        : 0644;
    bool written = WriteFileAtomically(file, WritePlistString(dict), mode);
    if (!written)
        return false;
    Pending().erase(domain);
    return true;
}

void Preferences::HoldMachineWideWrites(bool hold) {
    MachineWideWritesHeld() = hold;
}

void Preferences::DiscardPending() {
    Pending().clear();
}

} // namespace vl

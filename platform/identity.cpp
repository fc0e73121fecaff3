// Identity over the C library's user and group databases.
#include "platform/identity.h"

#include "platform/config_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <set>
#include <strings.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/folders.h"
#include "platform/log.h"

namespace vl {

namespace {

// Overrides live in function-local statics; an empty optional or an empty function means the real
// lookup is used.
std::optional<std::string> &AdminGroupOverride() {
    static std::optional<std::string> name;
    return name;
}
std::optional<std::string> &CupsFilesConfOverride() {
    static std::optional<std::string> path;
    return path;
}
std::function<bool(const std::string &)> &AdminTest() {
    static std::function<bool(const std::string &)> test;
    return test;
}

// Calls a *_r lookup with a growing buffer. Answers 0 (found or not found,
// *result tells) or the error.
template <class Entry, class Fn>
int Lookup(Fn fn, Entry &entry, Entry *&result, std::vector<char> &buf) {
    // Starts at 4096 bytes and doubles on ERANGE; once the buffer has grown past 16 MiB, the
    // ERANGE is returned. The entry's strings point into buf, so callers keep buf alive while they
    // read the entry.
    buf.resize(4096);
    for (;;) {
        int rc = fn(&entry, buf.data(), buf.size(), &result);
        if (rc != ERANGE)
            return rc;
        if (buf.size() > (1u << 24))
            return rc;
        buf.resize(buf.size() * 2);
    }
}

} // namespace

std::string LoginName() {
    struct passwd pw, *result = nullptr;
    std::vector<char> buf;
    uid_t uid = getuid();
    // A lookup error, a missing entry or a null name all give the empty string.
    if (Lookup([uid](struct passwd *p, char *b, size_t n,
                     struct passwd **r) { return getpwuid_r(uid, p, b, n, r); },
               pw, result, buf) == 0 &&
        result && result->pw_name)
        return result->pw_name;
    // No $USER fallback: the name feeds the administrator test.
    return {};
}

std::string HostName() {
    char buf[256] = {};
    // One byte is held back, so the zeroed buffer stays terminated even when the name is
    // truncated.
    if (gethostname(buf, sizeof buf - 1) != 0)
        return {};
    return buf;
}

std::string ComputerName() {
    if (auto info = ReadWholeFile("/etc/machine-info")) {
        size_t pos = 0;
        // Reads line by line; the first PRETTY_HOSTNAME line with a non-empty value wins, and when
        // a value is empty, later lines are still tried.
        while (pos < info->size()) {
            size_t end = info->find('\n', pos);
            std::string line =
                info->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? info->size() : end + 1;
            const std::string key = "PRETTY_HOSTNAME=";
            if (line.compare(0, key.size(), key) != 0)
                continue;
            std::string v = line.substr(key.size());
            // Strips one pair of matching quotes: "Fax" in double quotes gives Fax. A lone or
            // unmatched quote is kept.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            if (!v.empty())
                return v;
        }
    }
    return HostName();
}

std::string CupsFilesConfPath() {
    if (CupsFilesConfOverride())
        return *CupsFilesConfOverride();
    // Built in, not from the environment: a user must not pick the groups.
    return VL_CUPS_SERVER_ROOT "/cups-files.conf";
}

void SetCupsFilesConfPath(std::optional<std::string> path) {
    CupsFilesConfOverride() = std::move(path);
}

std::vector<std::string> SystemGroupsOf(const std::string &text) {
    std::vector<std::string> groups;
    bool named = false;
    size_t pos = 0;
    // Each line is split on spaces, tabs and carriage returns; a word that starts with '#' ends
    // the line.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? end : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        std::vector<std::string> words;
        size_t i = 0;
        while (i < line.size()) {
            size_t start = line.find_first_not_of(" \t\r", i);
            if (start == std::string::npos || line[start] == '#')
                break;
            size_t stop = line.find_first_of(" \t\r", start);
            words.push_back(line.substr(start, stop == std::string::npos ? stop : stop - start));
            i = stop == std::string::npos ? line.size() : stop;
        }
        // Directive names are not case-sensitive in CUPS's files.
        if (words.empty() || strcasecmp(words[0].c_str(), "SystemGroup") != 0)
            continue;
        named = true;
        // The groups of several SystemGroup lines add up. A SystemGroup line with no groups still
        // counts as named, so the list can be empty.
        groups.insert(groups.end(), words.begin() + 1, words.end());
    }
    // CUPS's default is used only when no line names SystemGroup, which includes an empty text.
    if (!named)
        groups.push_back("lpadmin");
    return groups;
}

// The groups, and whether the machine setting named them.
static std::pair<std::vector<std::string>, bool> ReadAdminGroups() {
    // The test override is reported as not coming from the setting, so a missing group is never
    // logged for it.
    if (AdminGroupOverride())
        return {{*AdminGroupOverride()}, false};
    // A machine setting, not the environment: a user must not pick the group.
    const auto conf = ReadMachineConfig("vlplatform.conf");
    if (const auto it = conf.find("AdminGroup"); it != conf.end() && !it->second.empty())
        return {{it->second}, true};
    // CUPS's administrators; nobody but root without CUPS's settings.
    // The file is private to root and lp: others get CUPS's own default.
    const std::string path = CupsFilesConfPath();
    // A file that exists but cannot be read gives {"lpadmin"}; a missing file gives no groups, so
    // only root passes.
    if (auto text = ReadWholeFile(path))
        return {SystemGroupsOf(*text), false};
    return {FileExists(path) ? SystemGroupsOf("") : std::vector<std::string>{}, false};
}

std::vector<std::string> AdminGroupNames() {
    return ReadAdminGroups().first;
}

void SetAdminGroupName(std::optional<std::string> name) {
    AdminGroupOverride() = std::move(name);
}

GroupQueryStatus QueryAdministratorMembership(const std::string &user, bool &isMember) {
    isMember = false;
    // The replacement test is checked before everything else, including VL_NO_ADMIN_RIGHTS.
    if (AdminTest()) {
        isMember = AdminTest()(user);
        return GroupQueryStatus::ok;
    }
    // Lets an administrator (and the tests, which run as root) see what
    // everyone else sees; it can only take rights away.
    if (const char *off = std::getenv("VL_NO_ADMIN_RIGHTS"); off && *off) {
        isMember = false;
        return GroupQueryStatus::ok;
    }
    if (user.empty())
        return GroupQueryStatus::queryCreateFailed;
    struct passwd pw, *pwResult = nullptr;
    std::vector<char> pwBuf;
    int rc = Lookup([&user](struct passwd *p, char *b, size_t n,
                            struct passwd **r) { return getpwnam_r(user.c_str(), p, b, n, r); },
                    pw, pwResult, pwBuf);
    // ENOENT and ESRCH mean the user is unknown. The groups are still searched by member name;
    // only the root and primary-group checks need pwResult.
    if (rc != 0 && rc != ENOENT && rc != ESRCH)
        return GroupQueryStatus::membershipQueryFailed;
    // Uid 0 is an administrator whatever the groups.
    if (pwResult && pwResult->pw_uid == 0) {
        isMember = true;
        return GroupQueryStatus::ok;
    }

    const auto [groups, fromSetting] = ReadAdminGroups();
    bool anyGroup = false, readFailed = false;
    for (const std::string &groupName : groups) {
        struct group gr, *grResult = nullptr;
        std::vector<char> grBuf;
        rc = Lookup(
            [&groupName](struct group *g, char *b, size_t n, struct group **r) {
                return getgrnam_r(groupName.c_str(), g, b, n, r);
            },
            gr, grResult, grBuf);
        // A failed group read marks the whole query as failed, unless a later group grants
        // membership.
        if (rc != 0 && rc != ENOENT && rc != ESRCH) {
            readFailed = true;
            continue;
        }
        if (!grResult) {
            // A group the machine setting names: the administrator must hear of it.
            static std::set<std::string> told;
            // The static set makes each missing group from the setting logged only once per
            // process.
            if (fromSetting && told.insert(groupName).second)
                LogError("The administrators group \"" + groupName + "\" set in " +
                         JoinPath(MachinePreferencesFolder(), "vlplatform.conf") +
                         " does not exist on this computer, so only root may change the "
                         "machine-wide fax settings.");
            continue;
        }
        anyGroup = true;
        for (char **m = grResult->gr_mem; m && *m; ++m)
            if (user == *m) {
                isMember = true;
                return GroupQueryStatus::ok;
            }
        // Members by primary group are not listed in gr_mem.
        if (pwResult && pwResult->pw_gid == grResult->gr_gid) {
            isMember = true;
            return GroupQueryStatus::ok;
        }
    }
    // When no group grants membership, a read failure wins over noResults; noResults also covers
    // an empty group list.
    if (readFailed)
        return GroupQueryStatus::queryExecuteFailed;
    return anyGroup ? GroupQueryStatus::ok : GroupQueryStatus::noResults;
}

bool IsAdministrator(const std::string &user) {
    bool member = false;
    // Any status other than ok counts as not an administrator.
    return QueryAdministratorMembership(user, member) == GroupQueryStatus::ok && member;
}

bool IsCurrentUserAdministrator() {
    return IsAdministrator(LoginName());
}

void SetAdministratorTest(std::function<bool(const std::string &)> test) {
    AdminTest() = std::move(test);
}

} // namespace vl

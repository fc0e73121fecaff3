// Identity over the C library's user and group databases.
#include "platform/identity.h"

#include "platform/config_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "platform/folders.h"

namespace vl {

namespace {

std::optional<std::string> &AdminGroupOverride() {
    static std::optional<std::string> name;
    return name;
}
std::function<bool(const std::string &)> &AdminTest() {
    static std::function<bool(const std::string &)> test;
    return test;
}

// Calls a *_r lookup with a growing buffer. Answers 0 (found or not found,
// *result tells) or the error.
template <class Entry, class Fn>
int Lookup(Fn fn, Entry &entry, Entry *&result, std::vector<char> &buf) {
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
    if (gethostname(buf, sizeof buf - 1) != 0)
        return {};
    return buf;
}

std::string ComputerName() {
    if (auto info = ReadWholeFile("/etc/machine-info")) {
        size_t pos = 0;
        while (pos < info->size()) {
            size_t end = info->find('\n', pos);
            std::string line =
                info->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? info->size() : end + 1;
            const std::string key = "PRETTY_HOSTNAME=";
            if (line.compare(0, key.size(), key) != 0)
                continue;
            std::string v = line.substr(key.size());
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            if (!v.empty())
                return v;
        }
    }
    return HostName();
}

std::string AdminGroupName() {
    if (AdminGroupOverride())
        return *AdminGroupOverride();
    // A machine setting, not the environment: a user must not pick the group.
    const auto conf = ReadMachineConfig("vlplatform.conf");
    const auto it = conf.find("AdminGroup");
    return it != conf.end() && !it->second.empty() ? it->second : "admin";
}

void SetAdminGroupName(std::optional<std::string> name) {
    AdminGroupOverride() = std::move(name);
}

GroupQueryStatus QueryAdministratorMembership(const std::string &user, bool &isMember) {
    isMember = false;
    if (AdminTest()) {
        isMember = AdminTest()(user);
        return GroupQueryStatus::ok;
    }
    std::string groupName = AdminGroupName();
    if (groupName.empty() || user.empty())
        return GroupQueryStatus::queryCreateFailed;

    struct group gr, *grResult = nullptr;
    std::vector<char> grBuf;
    int rc =
        Lookup([&groupName](struct group *g, char *b, size_t n,
                            struct group **r) { return getgrnam_r(groupName.c_str(), g, b, n, r); },
               gr, grResult, grBuf);
    if (rc != 0 && rc != ENOENT && rc != ESRCH)
        return GroupQueryStatus::queryExecuteFailed;
    if (!grResult)
        return GroupQueryStatus::noResults;

    for (char **m = grResult->gr_mem; m && *m; ++m)
        if (user == *m) {
            isMember = true;
            return GroupQueryStatus::ok;
        }
    // Members by primary group are not listed in gr_mem.
    struct passwd pw, *pwResult = nullptr;
    std::vector<char> pwBuf;
    rc = Lookup([&user](struct passwd *p, char *b, size_t n,
                        struct passwd **r) { return getpwnam_r(user.c_str(), p, b, n, r); },
                pw, pwResult, pwBuf);
    if (rc != 0 && rc != ENOENT && rc != ESRCH)
        return GroupQueryStatus::membershipQueryFailed;
    isMember = pwResult && pwResult->pw_gid == grResult->gr_gid;
    return GroupQueryStatus::ok;
}

bool IsAdministrator(const std::string &user) {
    bool member = false;
    return QueryAdministratorMembership(user, member) == GroupQueryStatus::ok && member;
}

bool IsCurrentUserAdministrator() {
    return IsAdministrator(LoginName());
}

void SetAdministratorTest(std::function<bool(const std::string &)> test) {
    AdminTest() = std::move(test);
}

} // namespace vl

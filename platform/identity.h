// Who and where: the user, the administrator test, the machine's names and
// the kernel release.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vl {

// The account name of the process's real user (passwd entry of getuid(),
// else $USER, else empty).
std::string LoginName();
// The machine's display name: PRETTY_HOSTNAME of /etc/machine-info, else
// the host name.
std::string ComputerName();
std::string HostName(); // gethostname(); empty on failure

// The administrators group: the name set here (tests), else "AdminGroup" in
// the machine setting file "vlplatform.conf", else "admin" (on Debian
// "lpadmin" is the usual choice for printing).
std::string AdminGroupName();
void SetAdminGroupName(std::optional<std::string> name);

// Steps of the group-membership query, so callers can report which failed.
enum class GroupQueryStatus {
    ok,
    queryCreateFailed,     // no group name or no user name to look for
    queryExecuteFailed,    // the group database could not be read
    noResults,             // no group of that name
    membershipQueryFailed, // the group's members could not be listed
};
// Whether user is a member of the administrators group (named members, or
// the group is the user's primary group). On a status other than ok,
// isMember is false.
GroupQueryStatus QueryAdministratorMembership(const std::string &user, bool &isMember);
bool IsAdministrator(const std::string &user);
bool IsCurrentUserAdministrator(); // IsAdministrator(LoginName())

// Tests replace the membership test (the query then answers ok and the
// test's answer); an empty function restores the real one.
void SetAdministratorTest(std::function<bool(const std::string &user)> test);

} // namespace vl

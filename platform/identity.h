// Who and where: the user, the administrator test, the machine's names and
// the kernel release.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vl {

// The account name of the process's real user (passwd entry of getuid(),
// else $USER, else empty).
std::string LoginName();
// The machine's display name: PRETTY_HOSTNAME of /etc/machine-info, else
// the host name.
std::string ComputerName();
std::string HostName(); // gethostname(); empty on failure

// The administrators groups: the name set here (tests), else "AdminGroup" in
// the machine setting file "vlplatform.conf", else the groups of CUPS's
// SystemGroup in its cups-files.conf (the people who administer printing;
// CupsFilesConfPath(); CUPS's default, "lpadmin", for a user who may not read
// it, as it is private to root and lp). root is an administrator whatever the groups.
std::vector<std::string> AdminGroupNames();
void SetAdminGroupName(std::optional<std::string> name);
// CUPS's cups-files.conf in its server root; tests set another file.
std::string CupsFilesConfPath();
void SetCupsFilesConfPath(std::optional<std::string> path);
// The groups of the SystemGroup lines of a cups-files.conf text (CUPS's own
// default, "lpadmin", when it has none).
std::vector<std::string> SystemGroupsOf(const std::string &cupsFilesConf);

// Steps of the group-membership query, so callers can report which failed.
enum class GroupQueryStatus {
    ok,
    queryCreateFailed,     // no group name or no user name to look for
    queryExecuteFailed,    // the group database could not be read
    noResults,             // none of the groups exists
    membershipQueryFailed, // the group's members could not be listed
};
// Whether user is root or a member of one of the administrators groups (named
// members, or the group is the user's primary group). On a status other than
// ok, isMember is false. A group named by the AdminGroup setting that does not
// exist is told to the person once per process (then only root is one).
GroupQueryStatus QueryAdministratorMembership(const std::string &user, bool &isMember);
bool IsAdministrator(const std::string &user);
bool IsCurrentUserAdministrator(); // IsAdministrator(LoginName())

// Tests replace the membership test (the query then answers ok and the
// test's answer); an empty function restores the real one.
void SetAdministratorTest(std::function<bool(const std::string &user)> test);

} // namespace vl

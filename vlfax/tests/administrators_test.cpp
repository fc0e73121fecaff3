// Who may change the machine-wide device options: CUPS's administrators
// (SystemGroup) and root; another user sees the panel locked and stores
// nothing. Runs the panel as throwaway local users on the shared settings
// folder the package makes.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/folders.h"
#include "platform/identity.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/test_support.h"

namespace {

struct ProbeRun {
    int status;
    std::string out, err;
};

// The device options probe as that user, with the test's machine folder.
ProbeRun ProbeAs(const ThrowawayUser &user, const std::string &machine,
                 const vl::test::TempDir &outputs) {
    const std::string out = outputs.file(user.name() + ".out"),
                      err = outputs.file(user.name() + ".err");
    const std::string command =
        "runuser -u " + user.name() + " -- env -i PATH=/usr/bin:/bin HOME=" + user.home() +
        " XDG_CONFIG_HOME=" + user.home() + "/.config VL_SYSTEM_PREFERENCES_DIR=" + machine +
        " VL_PLUGIN_PATH=" VL_PLUGIN_BUILD_DIR " " DEVICE_OPTION_PROBE " " VL_SOURCE_DIR
        "/ppd/vldirectfax.ppd >" +
        out + " 2>" + err;
    int rc = std::system(command.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, vl::test::ReadFile(out), vl::test::ReadFile(err)};
}

// The machine-wide preference files' text.
std::string MachineSettings(const std::string &machine) {
    std::string all;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(machine))
        if (entry.path().extension() == ".plist")
            all += vl::test::ReadFile(entry.path().string());
    return all;
}

// The machine settings folder as the package leaves it: its postinst run into
// a scratch root that has this machine's CUPS settings and groups.
std::string PackagedMachineFolder(const vl::test::TempDir &root) {
    std::filesystem::create_directories(root.file("etc/cups"));
    std::filesystem::copy_file("/etc/cups/cups-files.conf", root.file("etc/cups/cups-files.conf"));
    std::filesystem::copy_file("/etc/group", root.file("etc/group"));
    chmod(root.path().c_str(), 0755);
    const std::string postinst =
        "DPKG_ROOT=" + root.path() + " sh " VL_SOURCE_DIR "/packaging/postinst configure";
    EXPECT_EQ(std::system(postinst.c_str()), 0);
    return root.file("etc/vantorel");
}

// Whether the user's shell command succeeds.
bool RunsAs(const ThrowawayUser &user, const std::string &shellCommand) {
    return std::system(
               ("runuser -u " + user.name() + " -- sh -c '" + shellCommand + "' 2>/dev/null")
                   .c_str()) == 0;
}

struct stat StatOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

} // namespace

TEST(Administrators, ACupsAdministratorChangesTheDeviceOptionsAnotherUserDoesNot) {
    // The machine's own CUPS settings name the group (no AdminGroup is set).
    vl::test::TempDir empty;
    std::string group;
    {
        vl::test::ScopedEnv env("VL_SYSTEM_PREFERENCES_DIR", empty.path().c_str());
        for (const std::string &name : vl::AdminGroupNames())
            if (name != "root" && getgrnam(name.c_str())) {
                group = name;
                break;
            }
    }
    if (group.empty())
        GTEST_SKIP() << "CUPS's SystemGroup names no group but root here";
    const gid_t gid = getgrnam(group.c_str())->gr_gid;
    vl::test::TempDir root;
    const std::string machine = PackagedMachineFolder(root), shared = machine + "/shared";
    // root:<group> 2775: the group's members write in it, nobody else.
    struct stat folder = StatOf(shared);
    EXPECT_EQ(folder.st_mode & 07777, 02775u);
    EXPECT_EQ(folder.st_uid, 0u);
    EXPECT_EQ(folder.st_gid, gid);

    ThrowawayUser admin("vladm", group), second("vladn", group), other("vlusr");
    if (!admin.ok() || !second.ok() || !other.ok())
        GTEST_SKIP() << admin.why() << second.why() << other.why();
    vl::test::TempDir outputs;
    ASSERT_EQ(chmod(outputs.path().c_str(), 0777), 0);
    if (!other.may(VL_PLUGIN_BUILD_DIR, R_OK | X_OK) || !other.may(shared, X_OK))
        GTEST_SKIP() << "the build tree or the temporary folder is closed to other users";

    ProbeRun refused = ProbeAs(other, machine, outputs);
    EXPECT_EQ(refused.out, "disabled\n") << refused.err;
    EXPECT_EQ(refused.status, 0) << refused.err; // a save that stores nothing succeeds
    EXPECT_EQ(MachineSettings(machine).find("FaxModuleType"), std::string::npos);
    // The folder keeps them out whatever program they run.
    EXPECT_FALSE(RunsAs(other, ": >" + shared + "/x"));

    ProbeRun changed = ProbeAs(admin, machine, outputs);
    EXPECT_EQ(changed.out, "enabled\n") << changed.err;
    EXPECT_EQ(changed.status, 0) << changed.err;
    const std::string settings = MachineSettings(machine);
    EXPECT_NE(settings.find("FaxModuleType"), std::string::npos);
    // Written into the shared folder, in the group and writable by it.
    std::string file;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(shared))
        if (entry.path().extension() == ".plist")
            file = entry.path().string();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0664u);
    EXPECT_EQ(StatOf(file).st_gid, gid);
    EXPECT_EQ(StatOf(vl::DeletingLastPathComponent(file)).st_mode & 07777, 02775u);
    EXPECT_FALSE(RunsAs(other, "echo x >>" + file));
    EXPECT_EQ(MachineSettings(machine), settings);

    // Another administrator changes what the first one wrote.
    ProbeRun again = ProbeAs(second, machine, outputs);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(MachineSettings(machine), settings);
    EXPECT_EQ(StatOf(file).st_gid, gid);

    // Nobody sees an internal diagnostic line.
    for (const ProbeRun *run : {&refused, &changed, &again})
        EXPECT_EQ(run->err, "");
}

// Who may change the machine-wide device options: CUPS's administrators
// (SystemGroup) and root; another user sees the panel locked and stores
// nothing. Runs the panel as throwaway local users.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

} // namespace

TEST(Administrators, ACupsAdministratorChangesTheDeviceOptionsAnotherUserDoesNot) {
    // The machine's own CUPS settings name the group (no AdminGroup is set).
    vl::test::TempDir machine;
    vl::test::ScopedEnv env("VL_SYSTEM_PREFERENCES_DIR", machine.path().c_str());
    std::string group;
    for (const std::string &name : vl::AdminGroupNames())
        if (name != "root" && getgrnam(name.c_str())) {
            group = name;
            break;
        }
    if (group.empty())
        GTEST_SKIP() << "CUPS's SystemGroup names no group but root here";
    ThrowawayUser admin("vladm", group), other("vlusr");
    if (!admin.ok() || !other.ok())
        GTEST_SKIP() << admin.why() << other.why();
    // Both may write the folder: only the administrator test tells them apart.
    vl::test::TempDir outputs;
    ASSERT_EQ(chmod(machine.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(outputs.path().c_str(), 0777), 0);
    if (!other.may(VL_PLUGIN_BUILD_DIR, R_OK | X_OK) || !other.may(machine.path(), W_OK | X_OK))
        GTEST_SKIP() << "the build tree or the temporary folder is closed to other users";

    ProbeRun refused = ProbeAs(other, machine.path(), outputs);
    EXPECT_EQ(refused.out, "disabled\n") << refused.err;
    EXPECT_EQ(refused.status, 0) << refused.err; // a save that stores nothing succeeds
    EXPECT_EQ(MachineSettings(machine.path()).find("FaxModuleType"), std::string::npos);

    ProbeRun changed = ProbeAs(admin, machine.path(), outputs);
    EXPECT_EQ(changed.out, "enabled\n") << changed.err;
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(MachineSettings(machine.path()).find("FaxModuleType"), std::string::npos);

    // Neither sees an internal diagnostic line.
    for (const ProbeRun *run : {&refused, &changed})
        EXPECT_EQ(run->err, "");
}

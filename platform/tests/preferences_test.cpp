// The preferences store: files, processes and the machine-wide rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/identity.h"
#include "platform/plist.h"
#include "platform/preferences.h"
#include "tests/support/test_support.h"

using vl::test::ScopedEnv;
using vl::test::TempDir;

namespace {

using vl::Preferences;
using vl::PrefHost;
using vl::PrefUser;

// A per-queue key: the 9-character queue name Fax_Queue prefixes the settings key, and substr(9)
// below strips exactly that prefix.
const std::string kKey =
    "Fax_Queuecom.vantorel.kqd.printsettings.DeviceOptionFaxModuleTypePopupListReference";

// The two environment variables point the user and machine-wide stores into the test's own folder.
class PreferencesTest : public ::testing::Test {
  protected:
    // Preferences keeps static state across tests, so TearDown drops unsynchronized values,
    // releases the hold on machine-wide writes and clears the administrator check.
    void TearDown() override {
        Preferences::DiscardPending();
        Preferences::HoldMachineWideWrites(false);
        vl::SetAdministratorTest({});
    }
    TempDir dir;
    ScopedEnv user{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv machine{"VL_SYSTEM_PREFERENCES_DIR", dir.file("etc")};
};

// Runs fn in a child process; answers its exit status.
int InChild(const std::function<bool()> &fn) {
    // The forked child inherits this process's memory, including any pending values, so tests
    // discard them first when the child must see only what is on disk.
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn() ? 0 : 1);
    int status = -1;
    waitpid(pid, &status, 0);
    // Answers -1 when the child did not exit normally, for example on a crash.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PreferencesTest, ValuesPersistPerKeyAcrossProcesses) {
    // Another process stores and synchronizes a per-printer value...
    EXPECT_EQ(InChild([] {
                  return Preferences::setValue(kKey, "2", vl::kAnyApplication, PrefUser::current,
                                               PrefHost::current) &&
                         Preferences::synchronize(vl::kAnyApplication, PrefUser::current,
                                                  PrefHost::current);
              }),
              0);
    // ...which this one reads, under that key only and in that domain only.
    EXPECT_EQ(
        Preferences::copyValue(kKey, vl::kAnyApplication, PrefUser::current, PrefHost::current),
        "2");
    // Other_Queue followed by the key minus its Fax_Queue prefix: another queue's key must not
    // match.
    EXPECT_EQ(Preferences::copyValue("Other_Queue" + kKey.substr(9), vl::kAnyApplication,
                                     PrefUser::current, PrefHost::current),
              std::nullopt);
    // PrefHost::any is a separate domain from the current host.
    EXPECT_EQ(Preferences::copyValue(kKey, vl::kAnyApplication, PrefUser::current, PrefHost::any),
              std::nullopt);

    // A pending value here is seen here at once, and by others only after synchronize;
    // synchronizing merges with what the other process wrote.
    ASSERT_TRUE(Preferences::setValue("Fax_QueueOtherReference", "abc \xE6\xBC\xA2",
                                      vl::kAnyApplication, PrefUser::current, PrefHost::current));
    EXPECT_EQ(Preferences::copyValue("Fax_QueueOtherReference", vl::kAnyApplication,
                                     PrefUser::current, PrefHost::current),
              "abc \xE6\xBC\xA2");
    auto seenByChild = [] {
        return Preferences::copyValue("Fax_QueueOtherReference", vl::kAnyApplication,
                                      PrefUser::current, PrefHost::current)
            .has_value();
    };
    // Without this, the forked child would inherit the pending value in memory, and the check
    // would no longer be about the file.
    Preferences::DiscardPending();
    // Exit status 1 means the child could not see the unsynchronized value.
    EXPECT_EQ(InChild(seenByChild), 1);
    ASSERT_TRUE(Preferences::setValue("Fax_QueueOtherReference", "abc \xE6\xBC\xA2",
                                      vl::kAnyApplication, PrefUser::current, PrefHost::current));
    EXPECT_TRUE(
        Preferences::synchronize(vl::kAnyApplication, PrefUser::current, PrefHost::current));
    EXPECT_EQ(InChild(seenByChild), 0);
    // kKey, written by the earlier child, survives this process's synchronize: the two sets of
    // values were merged.
    EXPECT_EQ(
        Preferences::copyValue(kKey, vl::kAnyApplication, PrefUser::current, PrefHost::current),
        "2");

    // The file is an XML property list of strings under the user's folder.
    std::string file =
        Preferences::DomainFilePath(vl::kAnyApplication, PrefUser::current, PrefHost::current);
    // The per-host domain lives under ByHost in the user's folder; rfind(..., 0) works as a prefix
    // test, and the file name continues past this prefix.
    EXPECT_EQ(file.rfind(dir.file("config/vantorel/ByHost/.GlobalPreferences."), 0), 0u) << file;
    auto plist = vl::ReadPlistFile(file);
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->stringFor(kKey), "2");

    // Storing the values it already holds writes nothing; a new value is written.
    static int writes = 0;
    // Counts the "renamed" step, which happens once for each file replaced.
    vl::SetAtomicWriteStepHook([](const char *step) { writes += std::string(step) == "renamed"; });
    auto store = [](const std::string &key, const std::optional<std::string> &value) {
        return Preferences::setValue(key, value, vl::kAnyApplication, PrefUser::current,
                                     PrefHost::current) &&
               Preferences::synchronize(vl::kAnyApplication, PrefUser::current, PrefHost::current);
    };
    // Storing an unchanged value and removing an absent key both leave the file alone, so writes
    // stays at 0.
    EXPECT_TRUE(store(kKey, "2"));
    EXPECT_TRUE(store("Fax_QueueAbsentReference", std::nullopt));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(store("Fax_QueueOtherReference", "changed"));
    EXPECT_EQ(writes, 1);
    vl::SetAtomicWriteStepHook(nullptr);

    // Removing a key.
    ASSERT_TRUE(Preferences::setValue(kKey, std::nullopt, vl::kAnyApplication, PrefUser::current,
                                      PrefHost::current));
    EXPECT_TRUE(
        Preferences::synchronize(vl::kAnyApplication, PrefUser::current, PrefHost::current));
    // A fresh process confirms that the removal reached the file.
    EXPECT_EQ(InChild([] {
                  return !Preferences::copyValue(kKey, vl::kAnyApplication, PrefUser::current,
                                                 PrefHost::current);
              }),
              0);
}

TEST_F(PreferencesTest, MachineWideValuesNeedAnAdministrator) {
    // With no administrator, a value for PrefUser::any is refused; synchronize then has nothing to
    // write and succeeds, and the machine folder is never created.
    vl::SetAdministratorTest([](const std::string &) { return false; });
    EXPECT_FALSE(
        Preferences::setValue(kKey, "1", vl::kAnyApplication, PrefUser::any, PrefHost::current));
    EXPECT_TRUE(Preferences::synchronize(vl::kAnyApplication, PrefUser::any, PrefHost::current));
    EXPECT_EQ(Preferences::copyValue(kKey, vl::kAnyApplication, PrefUser::any, PrefHost::current),
              std::nullopt);
    EXPECT_FALSE(vl::FileExists(dir.file("etc")));

    // Only the login user counts as an administrator.
    vl::SetAdministratorTest([](const std::string &user) { return user == vl::LoginName(); });
    EXPECT_TRUE(
        Preferences::setValue(kKey, "1", vl::kAnyApplication, PrefUser::any, PrefHost::current));
    EXPECT_TRUE(Preferences::synchronize(vl::kAnyApplication, PrefUser::any, PrefHost::current));
    // Dropping pending values makes the read below come from the file just written.
    Preferences::DiscardPending();
    EXPECT_EQ(Preferences::copyValue(kKey, vl::kAnyApplication, PrefUser::any, PrefHost::current),
              "1");
    // With PrefHost::any, the domain maps to the shared folder's file without a ByHost part.
    EXPECT_EQ(Preferences::DomainFilePath(vl::kAnyApplication, PrefUser::any, PrefHost::any),
              dir.file("etc/shared/.GlobalPreferences.plist"));
    // The user's own domain is another store.
    EXPECT_EQ(
        Preferences::copyValue(kKey, vl::kAnyApplication, PrefUser::current, PrefHost::current),
        std::nullopt);
}

// The shared settings folder as the package makes it (set-group-ID): what the
// store adds in it stays writable by the group; a link in a folder's place is
// refused; a dry run's values stay in the process.
TEST_F(PreferencesTest, TheSharedFolderKeepsItsGroupAndRefusesLinks) {
    vl::SetAdministratorTest([](const std::string &) { return true; });
    const std::string shared = vl::SharedSettingsFolder();
    ASSERT_TRUE(vl::CreateFolder(shared));
    // Set-group-ID plus rwxrwxr-x.
    ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
    auto mode = [](const std::string &path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        // lstat reports a link's own mode rather than its target's.
        return st.st_mode & 07777;
    };

    // While writes are held, synchronize keeps machine-wide values in the process: ByHost is not
    // created, yet the value still reads back.
    Preferences::HoldMachineWideWrites(true);
    ASSERT_TRUE(
        Preferences::setValue(kKey, "1", vl::kAnyApplication, PrefUser::any, PrefHost::current));
    EXPECT_TRUE(Preferences::synchronize(vl::kAnyApplication, PrefUser::any, PrefHost::current));
    EXPECT_FALSE(vl::FileExists(shared + "/ByHost"));
    EXPECT_EQ(Preferences::copyValue(kKey, vl::kAnyApplication, PrefUser::any, PrefHost::current),
              "1");
    // Releasing the hold lets synchronize write the file.
    Preferences::HoldMachineWideWrites(false);
    EXPECT_TRUE(Preferences::synchronize(vl::kAnyApplication, PrefUser::any, PrefHost::current));
    const std::string file =
        Preferences::DomainFilePath(vl::kAnyApplication, PrefUser::any, PrefHost::current);
    // The new folder keeps set-group-ID and group write, and the file is group writable.
    EXPECT_EQ(mode(shared + "/ByHost"), 02775u);
    EXPECT_EQ(mode(file), 0664u);

    TempDir elsewhere;
    // ByHost is replaced by a link to another folder.
    ASSERT_TRUE(vl::RemoveItem(file) && vl::RemoveItem(shared + "/ByHost"));
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (shared + "/ByHost").c_str()), 0);
    ASSERT_TRUE(
        Preferences::setValue(kKey, "2", vl::kAnyApplication, PrefUser::any, PrefHost::current));
    // synchronize refuses to write through the link, and nothing appears in the link's target.
    EXPECT_FALSE(Preferences::synchronize(vl::kAnyApplication, PrefUser::any, PrefHost::current));
    EXPECT_FALSE(vl::FileExists(elsewhere.file(vl::LastPathComponent(file))));
}

TEST_F(PreferencesTest, FailedWritesKeepValuesPendingAndFilesIntact) {
    ASSERT_TRUE(vl::CreateFolder(dir.file("config")));
    // A plain file at the place of the vantorel folder makes that folder impossible to create.
    ASSERT_TRUE(
        vl::WriteFileAtomically(dir.file("config/vantorel"), "a file where the folder should be"));
    ASSERT_TRUE(
        Preferences::setValue("K", "v", "com.vantorel.test", PrefUser::current, PrefHost::any));
    // The failed synchronize keeps K pending, so it still reads back as v.
    EXPECT_FALSE(Preferences::synchronize("com.vantorel.test", PrefUser::current, PrefHost::any));
    EXPECT_EQ(Preferences::copyValue("K", "com.vantorel.test", PrefUser::current, PrefHost::any),
              "v");
    ASSERT_TRUE(vl::RemoveItem(dir.file("config/vantorel")));
    // Once the file in the way is removed, the pending value gets written.
    EXPECT_TRUE(Preferences::synchronize("com.vantorel.test", PrefUser::current, PrefHost::any));
    EXPECT_TRUE(vl::FileExists(dir.file("config/vantorel/com.vantorel.test.plist")));

    // A damaged file reads as empty and is replaced on the next write.
    ASSERT_TRUE(vl::WriteFileAtomically(dir.file("config/vantorel/com.vantorel.test.plist"),
                                        "<plist><dict>"));
    // K was written before, but the damaged file now reads as holding nothing.
    EXPECT_EQ(Preferences::copyValue("K", "com.vantorel.test", PrefUser::current, PrefHost::any),
              std::nullopt);

    // Applications are file names, never paths.
    for (const char *app : {"", ".", "..", "../escape", "a/b"})
        EXPECT_FALSE(Preferences::setValue("K", "v", app, PrefUser::current, PrefHost::any)) << app;
    // An empty key is refused as well.
    EXPECT_FALSE(
        Preferences::setValue("", "v", "com.vantorel.test", PrefUser::current, PrefHost::any));
}

// Only the two named constants map to a domain; any other name gives nullopt.
TEST(PrefUserNames, MapToDomains) {
    EXPECT_EQ(vl::PrefUserFromName(vl::kPrefUserCurrent), PrefUser::current);
    EXPECT_EQ(vl::PrefUserFromName(vl::kPrefUserAny), PrefUser::any);
    EXPECT_EQ(vl::PrefUserFromName("someone"), std::nullopt);
}

} // namespace

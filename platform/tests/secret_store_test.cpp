// The secret store: nothing kept without a session bus, and store, lookup and
// remove against a real keyring of the test's own.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "platform/secret_store.h"
#include "tests/support/private_keyring.h"
#include "tests/support/test_support.h"

namespace {

using vl::SecretStatus;

// The bus address points to a socket path in an empty temporary folder, where nothing listens.
// Every call must report unavailable, and a failed lookup must leave its output string untouched.
TEST(SecretStoreTest, WithoutASessionBusEveryCallIsUnavailable) {
    vl::test::TempDir dir;
    vl::test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.file("no-bus"));
    const vl::SecretKey key{"queue", "field", "alice"};
    std::string secret = "unchanged";
    EXPECT_EQ(vl::StoreSecret(key, "label", "4321"), SecretStatus::unavailable);
    EXPECT_EQ(vl::LookupSecret(key, &secret), SecretStatus::unavailable);
    EXPECT_EQ(secret, "unchanged");
    EXPECT_EQ(vl::RemoveSecret(key), SecretStatus::unavailable);
}

// The result of one probe run: its exit status, or -1 when it did not exit normally, and
// everything it wrote to standard output.
struct ProbeRun {
    int status = -1;
    std::string out;
};

// The store as seen by another program of the private session.
ProbeRun Probe(const vl::test::PrivateKeyring &keyring, const std::string &args,
               const std::string &input = {}) {
    // env puts the keyring's session environment in front of the probe so it reaches the private
    // keyring. The input is first written to a file that becomes standard input, so store receives
    // exactly those bytes, and an empty file when there is no input.
    std::string command = "env " + keyring.environment() + " " VL_SECRET_PROBE " " + args + " <" +
                          keyring.dir.write("probe-input", input);
    ProbeRun run;
    FILE *pipe = popen(command.c_str(), "r");
    char buffer[256];
    // Output is read in 256-byte chunks until fread returns 0.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    // -1 marks a probe killed by a signal, apart from its own exit codes 0 to 3.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Each step runs the probe as a separate process, so storing and finding a value happen in
// different programs that share only the keyring.
TEST(SecretStoreTest, APrivateKeyringStoresLooksUpAndRemoves) {
    vl::test::PrivateKeyring keyring;
    if (!keyring.ok())
        GTEST_SKIP() << "no private keyring: " << keyring.why();

    // ASSERT stops the test when the first store fails, because every later lookup depends on it.
    ASSERT_EQ(Probe(keyring, "store q1 pw alice", "s3cret-one").status, 0);
    ProbeRun found = Probe(keyring, "lookup q1 pw alice");
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, "s3cret-one");
    // Every part of the key counts.
    for (const char *other : {"lookup q1 pw bob", "lookup q2 pw alice", "lookup q1 pw2 alice"})
        EXPECT_EQ(Probe(keyring, other).status, 1) << other;

    // Storing again replaces; the keyring's files hold neither in the clear.
    ASSERT_EQ(Probe(keyring, "store q1 pw alice", "s3cret-two").status, 0);
    EXPECT_EQ(Probe(keyring, "lookup q1 pw alice").out, "s3cret-two");
    // The contents of all regular files under the keyring folder are joined. Non-empty contents
    // show that something was written, and no "s3cret" substring shows that neither stored value
    // is kept as plain text.
    std::string files;
    for (auto &entry : std::filesystem::recursive_directory_iterator(keyring.keyringFolder()))
        if (entry.is_regular_file())
            files += vl::test::ReadFile(entry.path().string());
    EXPECT_FALSE(files.empty());
    EXPECT_EQ(files.find("s3cret"), std::string::npos);

    EXPECT_EQ(Probe(keyring, "remove q1 pw alice").status, 0);
    EXPECT_EQ(Probe(keyring, "lookup q1 pw alice").status, 1);
    // Removing a key that is already gone still exits 0.
    EXPECT_EQ(Probe(keyring, "remove q1 pw alice").status, 0) << "nothing left to remove";
}

} // namespace

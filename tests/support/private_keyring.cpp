/*
 * Starts a private session bus and then a secrets-only keyring unlocked on it, stopping at the
 * first step that fails with why_ saying which. Each tool is checked with the shell's command -v.
 * env_ is built once and put before every command, so the daemons and dbus-send share one home,
 * the same XDG folders and one bus socket. After the keyring daemon returns, the bus is polled for
 * the secrets name before ok_ is set. The destructor ends only the bus, by its pid.
 */
#include "tests/support/private_keyring.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vl::test {

namespace {

// True only when the shell command exits 0; a shell that cannot start or a command killed by a
// signal counts as failure.
bool Run(const std::string &command) {
    return std::system(command.c_str()) == 0;
}

} // namespace

PrivateKeyring::PrivateKeyring() {
    for (const char *tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon"})
        if (!Run(std::string("command -v ") + tool + " >/dev/null 2>&1")) {
            why_ = std::string(tool) + " is not installed (scripts/setup.sh installs it)";
            return;
        }
    std::filesystem::create_directories(dir.file("run"));
    // Owner-only permissions (0700) on the folder given as XDG_RUNTIME_DIR.
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    env_ = "HOME=" + dir.path() + " XDG_RUNTIME_DIR=" + dir.file("run") +
           " XDG_DATA_HOME=" + dir.file("data") + " XDG_CONFIG_HOME=" + dir.file("config") +
           " XDG_CACHE_HOME=" + dir.file("cache") +
           " DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.file("bus");
    if (!Run("env " + env_ +
             " dbus-daemon --session --fork --address=unix:path=" + dir.file("bus") +
             " --print-pid=1 >" + dir.file("bus.pid") + " 2>" + dir.file("bus.log"))) {
        why_ = "dbus-daemon did not start: " + ReadFile(dir.file("bus.log"));
        return;
    }
    // --print-pid=1 wrote the pid to bus.pid; an unreadable file gives 0, which the destructor's
    // busPid_ > 0 check then skips.
    busPid_ = std::atoi(ReadFile(dir.file("bus.pid")).c_str());
    // The test password comes in on stdin for --unlock.
    if (!Run("printf %s test-keyring-password | env " + env_ +
             " gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>" +
             dir.file("keyring.log"))) {
        why_ = "gnome-keyring-daemon did not start: " + ReadFile(dir.file("keyring.log"));
        return;
    }
    // The daemon claims its name on the bus a moment after it returns.
    const std::string owned = "env " + env_ +
                              " dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                              "/ org.freedesktop.DBus.NameHasOwner "
                              "string:org.freedesktop.secrets 2>/dev/null | grep -q true";
    // Up to 100 tries 50 ms apart, about 5 seconds in all.
    for (int i = 0; i < 100 && !ok_; ++i) {
        ok_ = Run(owned);
        if (!ok_)
            usleep(50000);
    }
    if (!ok_)
        why_ =
            "the keyring did not appear on the session bus: " + ReadFile(dir.file("keyring.log"));
}

PrivateKeyring::~PrivateKeyring() {
    // The keyring daemon leaves when its bus goes away.
    if (busPid_ > 0)
        kill(busPid_, SIGTERM);
}

} // namespace vl::test

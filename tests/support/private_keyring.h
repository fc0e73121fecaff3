// A session bus and keyring of the test's own: dbus-daemon on a socket in a
// temporary folder and gnome-keyring-daemon (secrets only) unlocked with a
// test password, for the programs a test runs. The test process itself never
// connects to it (a process whose session bus goes away is ended by GLib).
#pragma once

#include <string>

#include "tests/support/test_support.h"

namespace vl::test {

class PrivateKeyring {
  public:
    // Starts both; ok() tells whether the keyring answers on the bus.
    PrivateKeyring();
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    bool ok() const { return ok_; }
    const std::string &why() const { return why_; }
    // "NAME=value ..." for an env(1) command line: the bus, and a home and
    // XDG folders inside dir.
    const std::string &environment() const { return env_; }
    // The keyring files (encrypted with the test password).
    std::string keyringFolder() const { return dir.file("data/keyrings"); }

    TempDir dir;

  private:
    std::string env_, why_;
    int busPid_ = -1;
    bool ok_ = false;
};

} // namespace vl::test

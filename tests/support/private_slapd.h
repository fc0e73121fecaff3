// A directory server of the test's own: slapd in the foreground on a
// loopback port, with its own configuration folder, an mdb database of
// hand-made people, and StartTLS with a certificate made for it by openssl
// (a test CA, caFile()). Without slapd, slapadd or openssl, ok() is false
// and why() says what is missing: the test skips.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/test_support.h"

class PrivateSlapd {
  public:
    static constexpr const char *kBase = "dc=example,dc=com";
    // people: LDIF of entries under ou=people (DefaultPeople() when empty). With `config`, the
    // settings are kept in cn=config, which this user manages over ldapiUri() (SASL EXTERNAL),
    // the way an administrator adds a schema.
    explicit PrivateSlapd(const std::string &people = {}, bool config = false);
    ~PrivateSlapd();
    PrivateSlapd(const PrivateSlapd &) = delete;
    PrivateSlapd &operator=(const PrivateSlapd &) = delete;

    bool ok() const { return why_.empty(); }
    const std::string &why() const { return why_; }
    std::string uri() const { return "ldap://127.0.0.1:" + std::to_string(port_); }
    std::string ldapiUri() const;
    std::string caFile() const { return dir.file("ca.pem"); }
    // A directory's settings file ("uri", "base" and "ca_file" of this server,
    // then the extra lines) written as $XDG_CONFIG_HOME/vantorel/directories/NAME.conf
    // (the config folder given); answers its path.
    std::string writeSettings(const std::string &configFolder, const std::string &name,
                              const std::string &extra = {}) const;

    // Sato Hanako (Japanese name and company, one "+81" number), Ichiro
    // Suzuki, Jiro Tanaka (two fax numbers), Taro Yamada and Takahashi (no
    // fax), Alice Brown.
    static std::string DefaultPeople();
    // n people "Person 00001"... each with a fax number 03-0000-NNNNN.
    static std::string ManyPeople(int n);

    vl::test::TempDir dir;

  private:
    std::string why_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A server that takes connections and never answers: a listening socket on
// loopback that nothing reads (the kernel completes the connections).
class SilentServer {
  public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;
    std::string uri() const { return "ldap://127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A free loopback TCP port (bound and released).
int FreeLoopbackPort();

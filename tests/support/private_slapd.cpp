/*
 * Builds a private LDAP server step by step. The constructor checks the tools and makes a test CA
 * and a server certificate with openssl. It writes slapd.conf and the LDIF and loads the LDIF
 * offline with slapadd. With config it also converts the settings to cn=config with slaptest. Then
 * it spawns slapd on a free loopback port and polls until the port accepts connections. Each
 * failing step sets why_ and returns, so ok() is false. The destructor sends SIGTERM, waits, then
 * sends SIGKILL.
 */
#include "tests/support/private_slapd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

extern char **environ;

namespace {

// Runs a program quietly (output to `log`); its exit status, -1 when it
// cannot start.
int Run(const std::vector<std::string> &args, const std::string &log) {
    // The pointers borrow from the strings in args, which outlive the spawn and the wait below;
    // const_cast is needed only because posix_spawnp takes char *const *.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout is opened on the log in append mode and stderr is duplicated onto it, so
    // several runs add to one log in order.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // -1 both when the spawn or the wait fails; a child ended by a signal also gives -1 through
    // the WIFEXITED check.
    if (error || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks only in these four fixed folders, not in $PATH.
bool OnPath(const char *program) {
    for (const char *dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"})
        if (access((std::string(dir) + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// A new socket for each probe: a connection to loopback succeeds only while something listens on
// the port.
bool Answers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

} // namespace

// Binding port 0 makes the kernel choose one, read back with getsockname; 0 when bind or
// getsockname fails.
int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

std::string PrivateSlapd::DefaultPeople() {
    return "dn: uid=hanako,ou=people,dc=example,dc=com\n"
           "objectClass: inetOrgPerson\nuid: hanako\ncn: 佐藤 花子\nsn: 佐藤\n"
           "displayName: Hanako Sato\no: 東京商事\nmail: hanako@example.com\n"
           "facsimileTelephoneNumber: +81 3-1234-5678\ntelephoneNumber: +81 3-1234-0000\n\n"
           "dn: uid=ichiro,ou=people,dc=example,dc=com\n"
           "objectClass: inetOrgPerson\nuid: ichiro\ncn: Ichiro Suzuki\nsn: Suzuki\n"
           "o: Example Trading\nfacsimileTelephoneNumber: (03) 5555-0101\n\n"
           "dn: uid=jiro,ou=people,dc=example,dc=com\n"
           "objectClass: inetOrgPerson\nuid: jiro\ncn: Jiro Tanaka\nsn: Tanaka\n"
           "o: Example Trading\nfacsimileTelephoneNumber: 03-1111-2222\n"
           "facsimileTelephoneNumber: 03 3333 4444\n\n"
           "dn: uid=taro,ou=people,dc=example,dc=com\n"
           "objectClass: inetOrgPerson\nuid: taro\ncn: Taro Yamada\nsn: Yamada\n"
           "o: Example Trading\ntelephoneNumber: 03-9999-0000\n\n"
           "dn: uid=takahashi,ou=people,dc=example,dc=com\n"
           "objectClass: inetOrgPerson\nuid: takahashi\ncn: 高橋 一郎\nsn: 高橋\n"
           "telephoneNumber: 06-1234-5678\n\n"
           "dn: uid=alice,ou=people,dc=example,dc=com\n"
           "objectClass: inetOrgPerson\nuid: alice\ncn: Alice Brown\nsn: Brown\n"
           "o: Brown & Co\nfacsimileTelephoneNumber: 0312340000\n\n";
}

// Example: i = 7 gives uid p00007, cn Person 00007, Company 007 and fax 03-0000-00007; i = 500
// gives Company 000, because i % 500 is 0.
std::string PrivateSlapd::ManyPeople(int n) {
    std::string ldif;
    char line[512];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line,
                      "dn: uid=p%05d,ou=people,dc=example,dc=com\nobjectClass: inetOrgPerson\n"
                      "uid: p%05d\ncn: Person %05d\nsn: Person\no: Company %03d\n"
                      "facsimileTelephoneNumber: 03-0000-%05d\n\n",
                      i, i, i, i % 500, i);
        ldif += line;
    }
    return ldif;
}

PrivateSlapd::PrivateSlapd(const std::string &people, bool config) {
    for (const char *program : {"slapd", "slapadd", "slaptest", "openssl"})
        if (!OnPath(program)) {
            why_ = std::string(program) + " is not installed (apt-get install slapd openssl)";
            return;
        }
    const std::string log = dir.file("log.txt");
    // A test CA and the server's certificate for 127.0.0.1.
    dir.write("server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // dir.write leaves an empty ec.pem and answers its path; "ec:<path>" makes openssl req -newkey
    // create an EC key from that parameter file, which ecparam fills first.
    const std::string ec = "ec:" + dir.write("ec.pem", "");
    bool certs =
        Run({"openssl", "ecparam", "-name", "prime256v1", "-out", dir.file("ec.pem")}, log) == 0 &&
        Run({"openssl", "req", "-x509", "-newkey", ec, "-nodes", "-keyout", dir.file("ca.key"),
             "-out", dir.file("ca.pem"), "-days", "2", "-subj", "/CN=Directory Test CA", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"},
            log) == 0 &&
        Run({"openssl", "req", "-newkey", ec, "-nodes", "-keyout", dir.file("server.key"), "-out",
             dir.file("server.csr"), "-subj", "/CN=127.0.0.1"},
            log) == 0 &&
        Run({"openssl", "x509", "-req", "-in", dir.file("server.csr"), "-CA", dir.file("ca.pem"),
             "-CAkey", dir.file("ca.key"), "-CAcreateserial", "-out", dir.file("server.pem"),
             "-days", "2", "-extfile", dir.file("server.ext")},
            log) == 0;
    if (!certs) {
        why_ = "openssl could not make the test certificates: " + vl::test::ReadFile(log);
        return;
    }
    std::filesystem::create_directories(dir.file("db"));
    // The settings database, which this user manages over ldapi.
    const std::string configDatabase =
        config ? "database config\naccess to * by dn.exact=gidNumber=" + std::to_string(getgid()) +
                     "+uidNumber=" + std::to_string(getuid()) +
                     ",cn=peercred,cn=external,cn=auth manage by * none\n"
               : std::string();
    // The config database comes before the mdb database. The indexes serve substring, presence and
    // equality searches on cn, displayName and o, and presence on fax numbers. Everyone may read
    // everything.
    const std::string conf =
        dir.write("slapd.conf",
                  "include /etc/ldap/schema/core.schema\n"
                  "include /etc/ldap/schema/cosine.schema\n"
                  "include /etc/ldap/schema/inetorgperson.schema\n"
                  "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                  "pidfile " +
                      dir.file("slapd.pid") +
                      "\n"
                      "TLSCACertificateFile " +
                      dir.file("ca.pem") +
                      "\n"
                      "TLSCertificateFile " +
                      dir.file("server.pem") +
                      "\n"
                      "TLSCertificateKeyFile " +
                      dir.file("server.key") + "\n" + configDatabase +
                      "database mdb\nmaxsize 104857600\nsuffix \"dc=example,dc=com\"\n"
                      "rootdn \"cn=admin,dc=example,dc=com\"\nrootpw secret\n"
                      "directory " +
                      dir.file("db") +
                      "\n"
                      "index cn,displayName,o sub,pres,eq\nindex facsimileTelephoneNumber pres\n"
                      "access to * by * read\n");
    // The base entry and ou=people come before the people, since slapadd adds each entry under a
    // parent already loaded.
    dir.write("people.ldif", "dn: dc=example,dc=com\nobjectClass: dcObject\n"
                             "objectClass: organization\no: Example\ndc: example\n\n"
                             "dn: ou=people,dc=example,dc=com\nobjectClass: organizationalUnit\n"
                             "ou: people\n\n" +
                                 (people.empty() ? DefaultPeople() : people));
    // Loads the database offline in quick mode (-q) before slapd runs.
    if (Run({"slapadd", "-q", "-f", conf, "-l", dir.file("people.ldif")}, log) != 0) {
        why_ = "slapadd failed: " + vl::test::ReadFile(log);
        return;
    }
    // The same settings as cn=config: slaptest writes them into a folder slapd keeps them in.
    const std::string folder = dir.file("slapd.d");
    // Either "-f conf" or "-F folder"; the argv below reads exactly these two elements.
    std::vector<std::string> settings = {"-f", conf};
    if (config) {
        std::filesystem::create_directories(folder);
        if (Run({"slaptest", "-f", conf, "-F", folder}, log) != 0) {
            why_ = "slaptest failed: " + vl::test::ReadFile(log);
            return;
        }
        settings = {"-F", folder};
    }
    port_ = FreeLoopbackPort();
    const std::string listen = uri() + "/" + (config ? " " + ldapiUri() : "");
    // -d 0 keeps slapd in the foreground, so pid_ is the server itself and the destructor can wait
    // for it.
    std::vector<const char *> argv = {
        "slapd", "-d",           "0",    settings[0].c_str(), settings[1].c_str(),
        "-h",    listen.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int error =
        posix_spawnp(&pid_, "slapd", &actions, nullptr, const_cast<char **>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error) {
        pid_ = -1;
        why_ = "slapd did not start";
        return;
    }
    // Up to 200 tries 25 ms apart, about 5 seconds; a last failed probe sets why_, so ok() is
    // false.
    for (int i = 0; i < 200 && !Answers(port_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!Answers(port_))
        why_ = "slapd does not answer: " + vl::test::ReadFile(log);
}

std::string PrivateSlapd::ldapiUri() const {
    std::string socket = dir.file("ldapi"), out = "ldapi://";
    for (char c : socket)
        out += c == '/' ? std::string("%2F") : std::string(1, c);
    return out;
}

PrivateSlapd::~PrivateSlapd() {
    // pid_ is -1 when no slapd was spawned.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Gives slapd about 5 seconds to exit on SIGTERM; after that it is killed and the blocking
    // waitpid reaps it.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

std::string PrivateSlapd::writeSettings(const std::string &configFolder, const std::string &name,
                                        const std::string &extra) const {
    const std::string folder = configFolder + "/vantorel/directories";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name + ".conf";
    // The extra text is appended as given, after the ca_file line's newline, so its own lines
    // carry their own line ends.
    vl::test::WriteFile(path, "uri = " + uri() + "\nbase = " + kBase + "\nca_file = " + caFile() +
                                  "\n" + extra);
    return path;
}

SilentServer::SilentServer() {
    // Binds a kernel-chosen loopback port and listens with a backlog of 64 without ever accepting;
    // clients connect and then wait for an answer that never comes. port_ stays 0 if any step
    // fails.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(fd_, 64) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

SilentServer::~SilentServer() {
    // Closing the socket drops the pending connections and refuses new ones.
    close(fd_);
}

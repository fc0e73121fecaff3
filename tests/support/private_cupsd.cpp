/*
 * Runs a private cupsd as root inside a temporary folder that the user lp can enter. It gives that
 * cupsd its own configuration, copies of the job filter and its build-tree libraries, and, when
 * dbus-daemon starts, a private system bus. The constructor checks each need in turn: on the first
 * one missing it sets why_ and returns, and answers_ becomes true only once lpstat reports the
 * scheduler running. ScopedEnv members point VL_SYSTEM_PREFERENCES_DIR, CUPS_SERVER and the system
 * bus address at this instance. The commands, queue set-up and job polling then go through the
 * socket, and ThrowawayUser adds a local user that its destructor removes again.
 */
#include "tests/support/private_cupsd.h"

#include <cups/cups.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host/scheduler_queue.h"
#include "platform/sealed_value.h"

// The current environment, passed on to each posix_spawnp child.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// The system's filters, backends, daemons and notifiers are linked from here into the private
// ServerBin.
const std::string kServerBin = "/usr/lib/cups";

int FreePort() {
    // A port from the process id keeps parallel test processes apart.
    return 20000 + getpid() % 20000;
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Whether the user lp, as cupsd runs its filters (group lp alone), may
// access(2) `path` with `mode`: every folder above it, a noexec mount and
// ACLs included.
// Whether that user and group may reach `path` with `mode` (access(2) in a child).
bool MayAs(uid_t uid, gid_t gid, const std::string &path, int mode) {
    // Only root can switch to another user, so for anyone else the answer is false.
    if (geteuid() != 0)
        return false;
    // The child drops its groups and gid before its uid, because once the uid is no longer root it
    // may not change them. It exits 0 only if every step and access() succeed.
    pid_t pid = fork();
    if (pid == 0)
        _exit(setgroups(1, &gid) == 0 && setgid(gid) == 0 && setuid(uid) == 0 &&
                      access(path.c_str(), mode) == 0
                  ? 0
                  : 1);
    int status = 0;
    // The result is true only when the fork worked, the child was reaped and the child exited with
    // 0.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool LpMay(const std::string &path, int mode) {
    const passwd *user = getpwnam("lp");
    const group *lpGroup = getgrnam("lp");
    return user && lpGroup && MayAs(user->pw_uid, lpGroup->gr_gid, path, mode);
}

// The first temporary folder lp can enter (TMPDIR may lie in a private
// home folder); the system's own when none can, for why() to name.
std::string LpTempRoot() {
    // The candidates are tried in order: TMPDIR's folder, then /tmp, then /var/tmp.
    std::string system = fs::temp_directory_path().string();
    for (const std::string &root : {system, std::string("/tmp"), std::string("/var/tmp")})
        if (LpMay(root, X_OK))
            return root;
    return system;
}

std::string ShellQuoted(const std::string &text) {
    std::string quoted = "'";
    // Each single quote becomes '\'' inside the quoted text, so it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// An IPP attribute's values as text, joined by ", ".
std::string Text(ipp_t *response, const char *name) {
    std::string text;
    // IPP_TAG_ZERO matches the attribute whatever its tag. A value that has no string form adds
    // empty text.
    ipp_attribute_t *attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
    for (int i = 0; attr && i < ippGetCount(attr); ++i) {
        const char *value = ippGetString(attr, i, nullptr);
        text += (i ? ", " : "") + std::string(value ? value : "");
    }
    return text;
}

} // namespace

// dir is placed under the root that lp can enter. Each check below leaves why_ set and stops
// early.
PrivateCupsd::PrivateCupsd() : dir(LpTempRoot()) {
    if (geteuid() != 0) {
        why_ = "needs root: cupsd runs its filters as the user lp";
        return;
    }
    if (!getpwnam("lp") || !getgrnam("lp")) {
        why_ = "no user and group lp to run cupsd's filters";
        return;
    }
    if (!fs::exists(kServerBin + "/daemon/cups-exec")) {
        why_ = "no cupsd (the package cups)";
        return;
    }
    const std::string &t = dir.path();
    const std::string root = fs::path(t).parent_path().string();
    // The temporary folder's parent is checked, because that is what lp must pass through to reach
    // dir.
    if (!LpMay(root, X_OK)) {
        why_ = "the user lp can enter no temporary folder (" + root +
               ", /tmp, /var/tmp): set TMPDIR to a folder every user may enter";
        return;
    }
    // Every folder lp passes through is 755 whatever the umask; cupsd also
    // refuses filters in folders others may write.
    fs::permissions(t, fs::perms(0755));
    // The mode is set explicitly after creation, because create_directories follows the umask.
    auto folder = [&](const std::string &sub, int mode = 0755) {
        fs::create_directories(t + "/" + sub);
        fs::permissions(t + "/" + sub, fs::perms(mode));
    };
    for (const char *sub : {"run", "spool", "cache", "state", "log", "bin", "bin/filter",
                            "bin/backend", "bin/daemon", "bin/notifier", "bin/vl", "etc"})
        folder(sub);
    folder("out", 01777);
    folder("spool/tmp", 01777); // the filters' working folder
    // cupsd starts every filter through daemon/cups-exec.
    for (const char *kind : {"filter", "backend", "daemon", "notifier"})
        if (fs::is_directory(kServerBin + "/" + kind))
            for (const auto &entry : fs::directory_iterator(kServerBin + "/" + kind))
                fs::create_symlink(entry.path(),
                                   t + "/bin/" + kind + "/" + entry.path().filename().string());
    // lp runs copies of our filter and of the build tree's libraries it
    // loads: the checkout may lie in a folder lp cannot enter.
    const std::string vl = t + "/bin/vl";
    auto copy = [&](const fs::path &from) {
        fs::path to = vl / from.filename();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms(0755));
    };
    copy(JOB_FILTER);
    std::string libraries;
    // ldd prints its lines and errors into `libraries`. Its exit status is not checked.
    run({"ldd", JOB_FILTER}, &libraries);
    std::istringstream lines(libraries);
    for (std::string line; std::getline(lines, line);) {
        // "\tlibvlplatform.so => /path/libvlplatform.so (0x...)"
        size_t from = line.find(" => ");
        size_t to = line.rfind(" (");
        // Lines without both markers are skipped, such as "linux-vdso.so.1 (0x...)" or "x.so =>
        // not found". The `to < from + 4` test keeps the substring length from going negative.
        if (from == std::string::npos || to == std::string::npos || to < from + 4)
            continue;
        std::string library = line.substr(from + 4, to - from - 4);
        // Only libraries under the build tree are copied, because the system's own libraries
        // already lie where lp can reach them.
        if (library.rfind(VL_BINARY_DIR "/", 0) == 0)
            copy(library);
    }
    // This catches a copy that lp may read but not run, such as one on a noexec mount.
    if (!LpMay(vl + "/job_filter", X_OK)) {
        why_ = "the user lp cannot run " + vl + "/job_filter (a noexec mount?)";
        return;
    }
    // cupsd passes filters no sanitizer settings, and libcups leaks in the
    // sanitizer build's filter: a wrapper turns leak checks off.
    const std::string filter = "ASAN_OPTIONS=detect_leaks=0 LD_LIBRARY_PATH=" + ShellQuoted(vl) +
                               " VL_SYSTEM_PREFERENCES_DIR=" + ShellQuoted(t + "/etc") + " exec " +
                               ShellQuoted(vl + "/job_filter") + " \"$@\"\n";
    const std::string hold = ShellQuoted(t + "/run/hold-filter");
    // While the hold file exists, the wrapper sleeps in 0.1 s steps and only then lets cat pass
    // its input to the filter. Without the file, it execs the filter at once. holdFilterInput()
    // creates and removes that file.
    dir.write("bin/filter/job_filter", "#!/bin/sh\nif [ -e " + hold + " ]; then\n  { while [ -e " +
                                           hold + " ]; do sleep 0.1; done; cat; } | " + filter +
                                           "  exit $?\nfi\n" + filter);
    fs::permissions(t + "/bin/filter/job_filter", fs::perms(0755));
    // This is set before EnsureSealKeyPair runs, and it names the same folder that the wrapper and
    // cupsd.conf's SetEnv give the filter.
    machine_ = std::make_unique<vl::test::ScopedEnv>("VL_SYSTEM_PREFERENCES_DIR", t + "/etc");
    // Failing here is reported as a test failure, whereas the missing tools and users above only
    // set why_.
    if (std::string error; !vl::EnsureSealKeyPair(&error)) {
        why_ = "no key pair for the job's secrets: " + error;
        ADD_FAILURE() << why_;
        return;
    }
    socket_ = t + "/run/cups.sock";
    port_ = FreePort();
    // The bus must start before cups-files.conf is written, because bus_ decides that file's
    // SetEnv line.
    startSystemBus();
    dir.write("cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port_) + "\nListen " + socket_ +
                                "\nLogLevel debug\nMaxLogSize 0\nWebInterface No\n"
                                // The filter's settings stay inside the test.
                                "SetEnv VL_SYSTEM_PREFERENCES_DIR " +
                                t +
                                "/etc\n"
                                // libcups leaks in the sanitizer build's filter.
                                "PassEnv ASAN_OPTIONS\n"
                                "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n"
                                "  Allow from @LOCAL\n</Location>\n"
                                "<Location /admin>\n  Order allow,deny\n  Allow from 127.0.0.1\n"
                                "  Allow from @LOCAL\n</Location>\n"
                                "<Policy default>\n  JobPrivateAccess default\n"
                                "  JobPrivateValues default\n"
                                "  <Limit Send-Document Send-URI Hold-Job Release-Job "
                                "Restart-Job Purge-Jobs Set-Job-Attributes Cancel-Job "
                                "CUPS-Move-Job CUPS-Get-Document>\n"
                                "    Require user @OWNER @SYSTEM\n    Order deny,allow\n"
                                "  </Limit>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                "</Policy>\n");
    dir.write("cups-files.conf",
              "FileDevice Yes\nServerRoot " + t + "\nRequestRoot " + t + "/spool\nCacheDir " + t +
                  "/cache\nStateDir " + t + "/state\nServerBin " + t +
                  "/bin\nDataDir /usr/share/cups\n"
                  "ErrorLog " +
                  t + "/log/error_log\nPageLog " + t + "/log/page_log\nAccessLog " + t +
                  "/log/access_log\nUser lp\nGroup lp\nSystemGroup root\n" +
                  // Its notifiers' bus (SetEnv in cupsd.conf does not reach them).
                  (bus_.empty() ? "" : "SetEnv DBUS_SYSTEM_BUS_ADDRESS " + bus_ + "\n"));
    // With -f, cupsd stays in the foreground, so pid_ is cupsd itself and can be polled, signalled
    // and reaped.
    std::vector<std::string> args = {"cupsd",           "-f", "-c",
                                     t + "/cupsd.conf", "-s", t + "/cups-files.conf"};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Any ASAN_OPTIONS already set is replaced by detect_leaks=0, and every other variable is
    // passed on unchanged.
    std::vector<std::string> envText = {"ASAN_OPTIONS=detect_leaks=0"};
    for (char **e = environ; *e; ++e)
        if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0)
            envText.push_back(*e);
    std::vector<char *> env;
    for (auto &e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);
    // posix_spawnp returns its error number rather than setting errno, so strerror is given that
    // number.
    if (int error = posix_spawnp(&pid_, "cupsd", nullptr, nullptr, argv.data(), env.data())) {
        pid_ = -1;
        why_ = std::string("cupsd does not start: ") + strerror(error);
        return;
    }
    // The environment variable is for child commands such as lpstat and lpadmin, and cupsSetServer
    // is for this process's own libcups requests.
    server_ = std::make_unique<vl::test::ScopedEnv>("CUPS_SERVER", socket_);
    cupsSetServer(socket_.c_str());
    // lpstat -r answers 0 either way: its words tell.
    for (int i = 0; i < 100; ++i) {
        // There are up to 100 tries 100 ms apart, about 10 s plus the time lpstat itself takes.
        std::string answer;
        if (run({"lpstat", "-r"}, &answer) == 0 &&
            answer.find("scheduler is running") != std::string::npos) {
            answers_ = true;
            return;
        }
        int status;
        // If cupsd has already exited, setting pid_ to -1 keeps the destructor from signalling or
        // waiting on it.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        Sleep(100);
    }
    // This is reached either on timeout or after cupsd exits, and the error log is added to the
    // failure.
    why_ = "cupsd does not answer";
    ADD_FAILURE() << why_ << ":\n" << log();
}

void PrivateCupsd::startSystemBus() {
    const std::string socket = dir.file("run/system_bus");
    // Anyone may connect and send: the notifier runs as lp, the agent as
    // the test's user; the bus lives only in this test's folder.
    dir.write("system-bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n  <type>system</type>\n  <listen>unix:path=" +
                  socket +
                  "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                  "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
                  "    <allow send_type=\"*\"/>\n    <allow receive_type=\"*\"/>\n"
                  "  </policy>\n</busconfig>\n");
    const std::string config = "--config-file=" + dir.file("system-bus.conf");
    const char *argv[] = {"dbus-daemon", config.c_str(), "--nofork", nullptr};
    // Its warnings (it cannot raise its file limit) are no test's business.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // dbus-daemon's standard error goes to /dev/null.
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    int spawned =
        posix_spawnp(&busPid_, "dbus-daemon", &quiet, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    // Without a bus, bus_ stays empty, so cups-files.conf gets no SetEnv line and no bus address
    // is exported.
    if (spawned != 0) {
        busPid_ = -1;
        return; // no bus: the clients go without pushed events
    }
    // The wait for the socket lasts at most 100 × 20 ms = 2 s, and bus_ is set afterwards whether
    // or not the socket appeared.
    for (int i = 0; i < 100 && !fs::exists(socket); ++i)
        Sleep(20);
    bus_ = "unix:path=" + socket;
    busEnv_ = std::make_unique<vl::test::ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", bus_);
}

PrivateCupsd::~PrivateCupsd() {
    // cupsd is stopped and reaped before the bus. Then libcups is pointed back at its default
    // server.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    if (busPid_ > 0) {
        kill(busPid_, SIGTERM);
        waitpid(busPid_, nullptr, 0);
    }
    cupsSetServer(nullptr);
}

std::string PrivateCupsd::deviceFile(const std::string &queue) const {
    return dir.file("out/" + queue + ".job");
}

std::string PrivateCupsd::log(int job) const {
    // The jobs' lines and the errors: the rest is the clients' chatter.
    const std::string mark = job ? "[Job " + std::to_string(job) + "] " : "[Job ";
    std::string lines;
    std::istringstream all(vl::test::ReadFile(dir.file("log/error_log")));
    for (std::string line; std::getline(all, line);)
        if (line.find(mark) != std::string::npos || line.rfind("E ", 0) == 0)
            lines += line + "\n";
    return lines;
}

void PrivateCupsd::holdFilterInput(bool on) const {
    // Only the file's existence matters, because the wrapper script tests it with -e.
    if (on)
        dir.write("run/hold-filter", "");
    else
        fs::remove(dir.file("run/hold-filter"));
}

std::string PrivateCupsd::shared(const std::string &file) const {
    // The copy keeps the file name, so a second file with the same name overwrites the first. The
    // 0755 folder and 0644 file let lp read it.
    const std::string to = dir.file("share/" + fs::path(file).filename().string());
    fs::create_directories(dir.file("share"));
    fs::permissions(dir.file("share"), fs::perms(0755));
    fs::copy_file(file, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms(0644));
    return to;
}

int PrivateCupsd::run(const std::vector<std::string> &argv, std::string *out) const {
    std::string outFile = dir.file("run/command.out");
    std::vector<char *> list;
    for (const std::string &a : argv)
        list.push_back(const_cast<char *>(a.c_str()));
    list.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to one shared file and standard error is duplicated onto it, so `out`
    // receives both.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    int spawned = posix_spawnp(&pid, list[0], &actions, nullptr, list.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If the spawn fails, `out` is left untouched and the result is -1. A child ended by a signal
    // also gives -1.
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = vl::test::ReadFile(outFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int PrivateCupsd::runAs(const std::string &user, const std::vector<std::string> &argv,
                        std::string *out) const {
    // With -w, setsid waits for the command and returns its exit status, which run() then reports.
    std::vector<std::string> all = {"setsid", "-w", "runuser", "-u", user, "--"};
    all.insert(all.end(), argv.begin(), argv.end());
    return run(all, out);
}

bool ThrowawayUser::may(const std::string &path, int mode) const {
    return ok_ && MayAs(uid_, gid_, path, mode);
}

ThrowawayUser::ThrowawayUser(const std::string &stem, const std::string &group)
    : name_(stem + std::to_string(getpid())) {
    if (geteuid() != 0) {
        why_ = "needs root to add local users";
        return;
    }
    std::string command =
        "useradd -m " + (group.empty() ? "" : "-G " + group + " ") + name_ + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        why_ = "useradd " + name_ + " failed";
        return;
    }
    const passwd *pw = getpwnam(name_.c_str());
    if (!pw) {
        why_ = "no passwd entry for " + name_;
        return;
    }
    uid_ = pw->pw_uid;
    // This is the passwd entry's primary group, which may() later uses alone.
    gid_ = pw->pw_gid;
    home_ = pw->pw_dir;
    ok_ = true;
}

ThrowawayUser::~ThrowawayUser() {
    // Only a user this object created is deleted, and -r removes its home folder too.
    if (ok_)
        std::system(("userdel -r " + name_ + " >/dev/null 2>&1").c_str());
}

bool PrivateCupsd::addFaxQueue(const std::string &queue) {
    // Under load the first connections after start-up are sometimes refused
    // ("Bad file descriptor"): try again for a few seconds.
    for (int i = 0; i < 30; ++i) {
        // -E enables the queue and lets it accept jobs. There are up to 30 tries 200 ms apart,
        // about 6 s.
        if (run({"lpadmin", "-p", queue, "-E", "-v", "file://" + deviceFile(queue), "-P",
                 vl::test::SourcePath("ppd/vldirectfax.ppd")}) == 0)
            return true;
        Sleep(200);
    }
    return false;
}

PrivateCupsd::JobStatus PrivateCupsd::jobStatus(int job) const {
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ("ipp://localhost/jobs/" + std::to_string(job)).c_str());
    // The job is asked about as root. A missing job-state leaves the state at 0, which
    // waitForJobEnd names "unknown".
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    JobStatus status{state ? ippGetInteger(state, 0) : 0, Text(response, "job-state-reasons"),
                     Text(response, "job-printer-state-message")};
    std::string printer = Text(response, "job-printer-uri");
    ippDelete(response);
    // A job still to print waits for nothing while its queue is stopped.
    if (printer.empty() || status.state >= IPP_JSTATE_STOPPED)
        return status;
    request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer.c_str());
    response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t *printerState = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    // printerStopped stays empty unless the job's queue reports IPP_PSTATE_STOPPED.
    if (printerState && ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED)
        status.printerStopped = "queue stopped: " + Text(response, "printer-state-message") + " (" +
                                Text(response, "printer-state-reasons") + ")";
    ippDelete(response);
    return status;
}

int PrivateCupsd::jobState(int job) const {
    return jobStatus(job).state;
}

::testing::AssertionResult PrivateCupsd::waitForJobEnd(int job, ipp_jstate_t expected,
                                                       int seconds) const {
    // The job is polled every 250 ms until it reaches `expected`.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    JobStatus status;
    bool late = false;
    for (;;) {
        status = jobStatus(job);
        if (status.state == expected)
            return ::testing::AssertionSuccess();
        // Stopped, canceled, aborted, completed: it goes no further by itself.
        if (status.state >= IPP_JSTATE_STOPPED || !status.printerStopped.empty() ||
            (late = std::chrono::steady_clock::now() > end))
            break;
        Sleep(250);
    }
    auto name = [](int state) {
        return state ? std::string(ippEnumString("job-state", state)) : "unknown";
    };
    return ::testing::AssertionFailure()
           << "job " << job << " is " << name(status.state) << ", not " << name(expected)
           << (late ? " after " + std::to_string(seconds) + " s" : "")
           << "\njob-state-reasons: " << status.reasons
           << "\njob-printer-state-message: " << status.message << "\n"
           << (status.printerStopped.empty() ? "" : status.printerStopped + "\n") << log(job);
}

int LpJobId(const std::string &lpOutput) {
    // For "request id is fax-12 (1 file(s))", the id ends at the following space and starts after
    // the last '-' before it, giving 12.
    size_t at = lpOutput.find("request id is ");
    size_t end = lpOutput.find(' ', at + 14);
    // The result is 0 when the phrase is missing or no space follows the id.
    if (at == std::string::npos || end == std::string::npos)
        return 0;
    size_t dash = lpOutput.rfind('-', end);
    return dash > at ? std::atoi(lpOutput.substr(dash + 1, end - dash - 1).c_str()) : 0;
}

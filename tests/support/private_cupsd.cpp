#include "tests/support/private_cupsd.h"

#include <cups/cups.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host/scheduler_queue.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

int FreePort() {
    // A port from the process id keeps parallel test processes apart.
    return 20000 + getpid() % 20000;
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

PrivateCupsd::PrivateCupsd() {
    if (geteuid() != 0) {
        why_ = "needs root: cupsd runs its filters as lp";
        return;
    }
    const std::string &t = dir.path();
    chmod(t.c_str(), 0755);
    for (const char *sub : {"run", "spool", "cache", "state", "log", "out", "bin", "bin/filter",
                            "bin/backend", "bin/daemon", "etc"})
        fs::create_directories(t + "/" + sub);
    chmod((t + "/out").c_str(), 01777);
    fs::create_directories(t + "/spool/tmp"); // the filters' working folder
    chmod((t + "/spool/tmp").c_str(), 01777);
    // cupsd starts every filter through daemon/cups-exec.
    for (const char *kind : {"filter", "backend", "daemon"})
        for (const auto &entry : fs::directory_iterator(std::string("/usr/lib/cups/") + kind))
            fs::create_symlink(entry.path(),
                               t + "/bin/" + kind + "/" + entry.path().filename().string());
    // cupsd passes filters no sanitizer settings, and libcups leaks in the
    // sanitizer build's filter: a wrapper turns leak checks off.
    dir.write("bin/filter/job_filter", std::string("#!/bin/sh\nASAN_OPTIONS=detect_leaks=0 exec ") +
                                           JOB_FILTER + " \"$@\"\n");
    chmod((t + "/bin/filter/job_filter").c_str(), 0755);
    socket_ = t + "/run/cups.sock";
    dir.write("cupsd.conf", "Listen 127.0.0.1:" + std::to_string(FreePort()) + "\nListen " +
                                socket_ +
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
                  "/log/access_log\nUser lp\nGroup lp\nSystemGroup root\n");
    std::vector<std::string> args = {"cupsd",           "-f", "-c",
                                     t + "/cupsd.conf", "-s", t + "/cups-files.conf"};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = {"ASAN_OPTIONS=detect_leaks=0"};
    for (char **e = environ; *e; ++e)
        if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0)
            envText.push_back(*e);
    std::vector<char *> env;
    for (auto &e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);
    if (posix_spawnp(&pid_, "cupsd", nullptr, nullptr, argv.data(), env.data()) != 0) {
        pid_ = -1;
        why_ = "cupsd did not start";
        return;
    }
    server_ = std::make_unique<vl::test::ScopedEnv>("CUPS_SERVER", socket_);
    cupsSetServer(socket_.c_str());
    // lpstat -r answers 0 either way: its words tell.
    for (int i = 0; i < 100; ++i) {
        std::string answer;
        if (run({"lpstat", "-r"}, &answer) == 0 &&
            answer.find("scheduler is running") != std::string::npos)
            return;
        Sleep(100);
    }
    why_ = "cupsd does not answer: " + log();
}

PrivateCupsd::~PrivateCupsd() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    cupsSetServer(nullptr);
}

std::string PrivateCupsd::deviceFile(const std::string &queue) const {
    return dir.file("out/" + queue + ".job");
}

std::string PrivateCupsd::log() const {
    // The jobs' lines and the errors: the rest is the clients' chatter.
    std::string lines;
    std::istringstream all(vl::test::ReadFile(dir.file("log/error_log")));
    for (std::string line; std::getline(all, line);)
        if (line.find("[Job ") != std::string::npos || line.rfind("E ", 0) == 0)
            lines += line + "\n";
    return lines;
}

int PrivateCupsd::run(const std::vector<std::string> &argv, std::string *out) const {
    std::string outFile = dir.file("run/command.out");
    std::vector<char *> list;
    for (const std::string &a : argv)
        list.push_back(const_cast<char *>(a.c_str()));
    list.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    int spawned = posix_spawnp(&pid, list[0], &actions, nullptr, list.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = vl::test::ReadFile(outFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PrivateCupsd::addFaxQueue(const std::string &queue) {
    // Under load the first connections after start-up are sometimes refused
    // ("Bad file descriptor"): try again for a few seconds.
    for (int i = 0; i < 30; ++i) {
        if (run({"lpadmin", "-p", queue, "-E", "-v", "file://" + deviceFile(queue), "-P",
                 vl::test::SourcePath("ppd/vldirectfax.ppd")}) == 0)
            return true;
        Sleep(200);
    }
    return false;
}

int PrivateCupsd::jobState(int job) const {
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ("ipp://localhost/jobs/" + std::to_string(job)).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    int value = state ? ippGetInteger(state, 0) : 0;
    ippDelete(response);
    return value;
}

int PrivateCupsd::waitForJobEnd(int job, int seconds) const {
    for (int i = 0; i < seconds * 4; ++i) {
        int state = jobState(job);
        if (state >= IPP_JSTATE_CANCELED)
            return state;
        Sleep(250);
    }
    return 0;
}

int LpJobId(const std::string &lpOutput) {
    size_t at = lpOutput.find("request id is ");
    size_t end = lpOutput.find(' ', at + 14);
    if (at == std::string::npos || end == std::string::npos)
        return 0;
    size_t dash = lpOutput.rfind('-', end);
    return dash > at ? std::atoi(lpOutput.substr(dash + 1, end - dash - 1).c_str()) : 0;
}

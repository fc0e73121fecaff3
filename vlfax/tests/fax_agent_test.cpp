// Printing to the fax queue from any application, end to end with a private
// scheduler: the queue holds the job, the agent (a scripted person) sends or
// cancels it; the standard phone option needs no agent.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host/scheduler_queue.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/scripted_driver.h"
#include "tests/support/private_cupsd.h"
#include "vlfax/agent.h"
#include "vlfax/setup_queue_command.h"

// The process environment, handed to posix_spawnp below so the spawned agents and shells see the
// same variables as this test process, including those the fixture sets.
extern char **environ;

namespace {

using namespace vl::script;

// Prefix joined with a setting key to make an lp -o option name; the ownership test uses it to put
// a password ticket value on a held job.
const std::string kTicket = "com.vantorel.kqd.printsettings.";

// Each test gets its own scheduler, a second local user whose jobs must stay untouched, and plugin
// and config locations that point into the scheduler's folder or the build.
class FaxAgentTest : public ::testing::Test {
  protected:
    // Skips rather than fails when the private scheduler or the second user cannot be made. Plain
    // Lp jobs being held in the tests below depends on this set-up having run on the queue.
    void SetUp() override {
        if (!cupsd.ok())
            GTEST_SKIP() << cupsd.why();
        if (!other.ok())
            GTEST_SKIP() << other.why();
        // RunSetupQueue is given only the queue name here, so the queue has to exist first; a
        // nonzero status fails with set-up's errors and the scheduler log.
        ASSERT_TRUE(cupsd.addFaxQueue("fax")) << cupsd.log();
        std::ostringstream out, err;
        ASSERT_EQ(vl::RunSetupQueue({"fax"}, out, err), 0) << err.str() << cupsd.log();
    }

    // Submits the sample document as an application would: as this process's
    // user (root), or as that local user. The queue asks who is calling, so
    // a claimed name ("lp -U") no longer makes a job someone else's.
    int Lp(const std::string &user = {}, std::vector<std::string> options = {}) {
        // The title "Report" is what heldJobs reports back as the job's title.
        std::vector<std::string> argv = {"lp", "-d", "fax", "-t", "Report"};
        // Each option becomes its own "-o value" pair, e.g. {"phone=1"} adds "-o", "phone=1".
        for (const std::string &o : options) {
            argv.push_back("-o");
            argv.push_back(o);
        }
        argv.push_back(cupsd.shared(vl::test::SourcePath("tests/fixtures/pages/sample.pdf")));
        std::string out;
        // EXPECT rather than ASSERT so the id parsed from lp's output is still returned; callers
        // check that it is above zero.
        EXPECT_EQ(user.empty() ? cupsd.run(argv, &out) : cupsd.runAs(user, argv, &out), 0) << out;
        return LpJobId(out);
    }

    // The text the fax queue's device wrote; "" when no job reached it, which the cancel tests
    // rely on.
    std::string Device() { return vl::test::ReadFile(cupsd.deviceFile("fax")); }

    // The recipient lines that reached the device.
    std::vector<std::string> DeviceRecipients() {
        // rfind(prefix, 0) == 0 is a starts-with test. Offset 19 skips the 18 characters of @PJL
        // SET JOBATTR=" plus the @ after them, and the entry runs up to the next quote: @PJL SET
        // JOBATTR="@FAEN=0312345678{20}{30}{}comment" gives FAEN=0312345678{20}{30}{}comment.
        std::vector<std::string> lines;
        std::istringstream stream(Device());
        for (std::string line; std::getline(stream, line);)
            if (line.rfind("@PJL SET JOBATTR=\"@FAEN=", 0) == 0)
                lines.push_back(line.substr(19, line.find('"', 19) - 19));
        return lines;
    }

    // Members are built in declaration order, so cupsd exists before config asks cupsd.dir for a
    // path.
    PrivateCupsd cupsd;
    ThrowawayUser other{"vlfaxo"};
    vl::test::ScopedEnv plugins{"VL_PLUGIN_PATH", VL_PLUGIN_BUILD_DIR};
    vl::test::ScopedEnv config{"XDG_CONFIG_HOME", cupsd.dir.file("config")};
};

// Two held jobs exist, one of root's and one of the other user's; the agent must see and send only
// the first.
TEST_F(FaxAgentTest, HeldJobIsSentWithTheRecipientsChosen) {
    int mine = Lp();
    int theirs = Lp(other.name());
    ASSERT_GT(mine, 0);
    EXPECT_EQ(cupsd.jobState(mine), IPP_JSTATE_HELD);

    // The second entry clears the name field before typing its number, so only the first device
    // line carries the extra braced field.
    vl::ScriptedDriver person;
    person.onWindow(kRecipientWindowName,
                    {type(kDFNameEdit, "Tanaka"), type(kDFFaxNumberEdit, "0312345678"),
                     press(kDFAddToButton), type(kDFNameEdit, ""),
                     type(kDFFaxNumberEdit, "0698765432"), press(kDFAddToButton),
                     press(kDFOkButton)});
    person.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    vl::FaxAgent agent(person);
    // heldJobs lists only this user's held jobs, so one entry out of the two held jobs on the
    // queue.
    std::vector<vl::HeldJob> held = agent.heldJobs(nullptr);
    ASSERT_EQ(held.size(), 1u) << "only the person's own job";
    EXPECT_EQ(held[0].id, mine);
    EXPECT_EQ(held[0].title, "Report");

    std::ostringstream log;
    // pollOnce returns how many jobs it handled; the log and the driver's problems are printed
    // when it is not one.
    EXPECT_EQ(agent.pollOnce(log), 1) << log.str() << person.problems();
    EXPECT_EQ(person.problems(), "");
    EXPECT_TRUE(cupsd.waitForJobEnd(mine, IPP_JSTATE_COMPLETED));
    EXPECT_EQ(DeviceRecipients(),
              (std::vector<std::string>{"FAEN=0312345678{20}{30}{7VGFuYWth}{}comment",
                                        "FAEN=0698765432{20}{30}{}comment"}));
    // The PDF body followed the recipient lines to the device.
    EXPECT_NE(Device().find("%PDF-"), std::string::npos);
    EXPECT_EQ(cupsd.jobState(theirs), IPP_JSTATE_HELD) << "another user's job is not touched";
    // Nothing is asked twice.
    EXPECT_EQ(agent.pollOnce(log), 0);
}

// Pressing cancel in the recipient window still counts as handling the job (pollOnce returns 1),
// but the job ends cancelled and the device file stays empty.
TEST_F(FaxAgentTest, CancelCancelsTheJobAndNothingArrives) {
    int job = Lp();
    vl::ScriptedDriver person;
    person.onWindow(kRecipientWindowName, {press(kDFCancelButton)});
    vl::FaxAgent agent(person);
    std::ostringstream log;
    EXPECT_EQ(agent.pollOnce(log), 1) << log.str();
    EXPECT_TRUE(cupsd.waitForJobEnd(job, IPP_JSTATE_CANCELED));
    EXPECT_EQ(Device(), "");
}

TEST_F(FaxAgentTest, WithoutAnAnswerTheJobStaysHeldAndSaysWhy) {
    int job = Lp();
    // A held job of the person's on a queue of another driver is none of ours.
    ASSERT_EQ(cupsd.run({"lpadmin", "-p", "office", "-E", "-v", "file:///dev/null", "-m",
                         "drv:///sample.drv/generic.ppd"}),
              0);
    // This job is held indefinitely on a queue with another driver; the check at the end, that its
    // listing has no Status line, shows no note was written on it.
    std::string lp;
    ASSERT_EQ(cupsd.run({"lp", "-d", "office", "-H", "indefinite",
                         vl::test::SourcePath("tests/fixtures/pages/sample.pdf")},
                        &lp),
              0)
        << lp;
    // The queue tells why its jobs wait, with no agent at all; setting the
    // queue up again does not repeat it.
    std::ostringstream out, err;
    // Requiring the newline right after a single copy of kWaitNote is what catches the note being
    // appended a second time.
    ASSERT_EQ(vl::RunSetupQueue({"fax"}, out, err), 0) << err.str();
    std::string queue;
    cupsd.run({"lpstat", "-l", "-p", "fax"}, &queue);
    EXPECT_NE(queue.find(std::string("Description: fax: ") + vl::kWaitNote + "\n"),
              std::string::npos)
        << queue;
    // An agent whose windows could not be shown leaves the job held, and the
    // job's status says why.
    int asked = 0;
    // An agent built from a callback instead of a scripted person; an answer that carries only an
    // error counts as not handled.
    vl::FaxAgent agent([&](const vl::HeldJob &) {
        ++asked;
        return vl::JobAnswer{.error = "no fax panel could be shown"};
    });
    std::ostringstream log;
    // The second poll must not call the callback again, so asked stays 1 even though the job is
    // still held.
    EXPECT_EQ(agent.pollOnce(log), 0);
    EXPECT_EQ(agent.pollOnce(log), 0);
    EXPECT_EQ(asked, 1) << "a job left held is not asked about again";
    EXPECT_EQ(cupsd.jobState(job), IPP_JSTATE_HELD);
    std::string jobs;
    cupsd.run({"lpstat", "-l", "-o", "fax"}, &jobs);
    // The job's status is "Waits for fax recipients: " followed by the callback's error text.
    EXPECT_NE(jobs.find("Status: Waits for fax recipients: no fax panel could be shown"),
              std::string::npos)
        << jobs;
    std::string office;
    cupsd.run({"lpstat", "-l", "-o", "office"}, &office);
    EXPECT_EQ(office.find("Status:"), std::string::npos) << office;
    EXPECT_EQ(Device(), "");
}

// job-hold-until=no-hold overrides the queue's indefinite hold, so the job prints with no agent.
// faxPrefix is put in front of the number: 9 and 0312345678 give 90312345678.
TEST_F(FaxAgentTest, PhoneOptionNeedsNoAgent) {
    int good = Lp({}, {"phone=0312345678", "faxPrefix=9", "job-hold-until=no-hold"});
    EXPECT_TRUE(cupsd.waitForJobEnd(good, IPP_JSTATE_COMPLETED));
    EXPECT_EQ(DeviceRecipients(), std::vector<std::string>{"FAEN=90312345678{20}{30}{}comment"});

    // A phone value with letters makes the filter fail, and the queue's error policy leaves the
    // job stopped.
    int bad = Lp({}, {"phone=12ab", "job-hold-until=no-hold"});
    // The filter refuses it: the job stops, and no recipient line arrives.
    EXPECT_TRUE(cupsd.waitForJobEnd(bad, IPP_JSTATE_STOPPED));
    EXPECT_EQ(DeviceRecipients(), std::vector<std::string>{});
    EXPECT_NE(cupsd.log().find("The fax number in the phone option has a letter"),
              std::string::npos);
}

// Runs fn in a child process as that user, with a scheduler connection of
// its own: its exit status.
int AsUser(const ThrowawayUser &user, const std::string &socket, const std::function<int()> &fn) {
    pid_t pid = fork();
    if (pid == 0) {
        gid_t gid = user.gid();
        // Groups are set before the user id, since once setuid leaves root the process may no
        // longer change its groups.
        if (setgroups(1, &gid) != 0 || setgid(gid) != 0 || setuid(user.uid()) != 0)
            _exit(100);
        for (const char *name : {"USER", "LOGNAME"})
            setenv(name, user.name().c_str(), 1);
        setenv("HOME", user.home().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (user.home() + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (user.home() + "/.local/share").c_str(), 1);
        // NULL resets libcups to the name of the now-current user, and the server is set to the
        // private scheduler's socket.
        cupsSetUser(nullptr);
        cupsSetServer(socket.c_str());
        // _exit skips the atexit handlers and static destructors copied from the parent test
        // process.
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One attribute of the job as the scheduler's administrator sees it.
std::string JobValue(int job, const char *name) {
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ("ipp://localhost/jobs/" + std::to_string(job)).c_str());
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char *v = a ? ippGetString(a, 0, nullptr) : nullptr;
    std::string value = v ? v : "";
    ippDelete(response);
    return value;
}

// Another user, claiming the owner's name, over the local socket and over
// TCP, with ipptool and with libcups (lp, cancel): nothing of the owner's
// held fax can be read, changed, released or cancelled. The owner's own lp,
// vlfax send, agent and cancel still work.
TEST_F(FaxAgentTest, AHeldFaxBelongsToItsSender) {
    ThrowawayUser owner{"vlfaxa"};
    ASSERT_TRUE(owner.ok()) << owner.why();
    const std::string &a = owner.name(), &b = other.name();
    // The secret is put on the owner's job and must never appear in the other user's ipptool
    // output.
    const std::string secret = "c2VjcmV0";
    int job = Lp(a, {kTicket + "PrintTypePasswordTicketKey=" + secret});
    ASSERT_GT(job, 0);
    ASSERT_EQ(cupsd.jobState(job), IPP_JSTATE_HELD);

    // Four requests that claim to be the owner: read, change the number and release, release,
    // cancel. Each expects success, so any [PASS] means a claim was honoured.
    std::string tests = cupsd.dir.write("claims.test", R"(
{ NAME "read" OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri job-uri $uri
  ATTR name requesting-user-name $owner
  STATUS successful-ok }
{ NAME "redirect" OPERATION Set-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri job-uri $uri
  ATTR name requesting-user-name $owner
  GROUP job-attributes-tag
  ATTR name phone 0355555555
  ATTR keyword job-hold-until no-hold
  STATUS successful-ok }
{ NAME "release" OPERATION Release-Job
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri job-uri $uri
  ATTR name requesting-user-name $owner
  STATUS successful-ok }
{ NAME "cancel" OPERATION Cancel-Job
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri job-uri $uri
  ATTR name requesting-user-name $owner
  STATUS successful-ok }
)");
    // Written by root; the other user running ipptool needs to read it.
    chmod(tests.c_str(), 0644);
    std::string socketHost;
    // The socket path goes into the URI's host with each slash encoded, e.g. /a/b.sock becomes
    // %2Fa%2Fb.sock.
    for (char c : cupsd.socket())
        socketHost += c == '/' ? std::string("%2F") : std::string(1, c);
    const std::string tcp = "127.0.0.1:" + std::to_string(cupsd.port());
    const std::string path = "/jobs/" + std::to_string(job);
    for (const std::string &uri : {"ipp://" + socketHost + path, "ipp://" + tcp + path}) {
        std::string out;
        // -I keeps ipptool going past a failed test, so all four requests are tried on each
        // transport; -d sets $owner to the owner's name.
        EXPECT_NE(cupsd.runAs(b, {"ipptool", "-I", "-tv", "-d", "owner=" + a, uri, tests}, &out), 0)
            << out;
        EXPECT_EQ(out.find("[PASS]"), std::string::npos) << uri << "\n" << out;
        EXPECT_EQ(out.find(secret), std::string::npos) << uri << "\n" << out;
        EXPECT_NE(out.find("status-code = client-error-"), std::string::npos) << out;
    }
    // Jobs are named by queue and number, e.g. fax-7, as lp -i and cancel take them.
    const std::string id = "fax-" + std::to_string(job);
    for (const std::string &server : {cupsd.socket(), tcp}) {
        const std::string env = "CUPS_SERVER=" + server;
        std::string out;
        // With -U claiming the owner, lp tries to set a phone number and release the hold; it, and
        // cancel after it, must fail over both the socket and TCP.
        EXPECT_NE(cupsd.runAs(b,
                              {"env", env, "lp", "-U", a, "-i", id, "-o", "phone=0355555555", "-H",
                               "resume"},
                              &out),
                  0)
            << server << ": " << out;
        EXPECT_NE(cupsd.runAs(b, {"env", env, "cancel", "-U", a, id}, &out), 0)
            << server << ": " << out;
    }
    // The job as the administrator sees it: still held, no phone, hold unchanged, and still the
    // owner's.
    EXPECT_EQ(cupsd.jobState(job), IPP_JSTATE_HELD);
    EXPECT_EQ(JobValue(job, "phone"), "");
    EXPECT_EQ(JobValue(job, "job-hold-until"), "indefinite");
    EXPECT_EQ(JobValue(job, "job-originating-user-name"), a);

    // The owner's agent and vlfax run from the build tree.
    if (!owner.may(VLFAX_PATH, X_OK))
        GTEST_SKIP() << "the owner's own agent and vlfax send are not run: " << owner.name()
                     << " cannot run " << VLFAX_PATH << " (the checkout lies in a private folder)";

    // The owner's agent sends it.
    int sent = AsUser(owner, cupsd.socket(), [] {
        vl::ScriptedDriver person;
        person.onWindow(kRecipientWindowName, {type(kDFFaxNumberEdit, "0312345678"),
                                               press(kDFAddToButton), press(kDFOkButton)});
        person.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
        vl::FaxAgent agent(person);
        std::ostringstream log;
        int handled = agent.pollOnce(log);
        std::fprintf(stderr, "%s%s", log.str().c_str(), person.problems().c_str());
        return handled == 1 ? 0 : 1;
    });
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(cupsd.waitForJobEnd(job, IPP_JSTATE_COMPLETED));
    EXPECT_EQ(DeviceRecipients(), std::vector<std::string>{"FAEN=0312345678{20}{30}{}comment"});

    // The owner's cancel, and vlfax send.
    int second = Lp(a);
    std::string out;
    EXPECT_EQ(cupsd.runAs(a, {"cancel", "fax-" + std::to_string(second)}, &out), 0) << out;
    EXPECT_TRUE(cupsd.waitForJobEnd(second, IPP_JSTATE_CANCELED));
    ASSERT_EQ(cupsd.runAs(a,
                          {"env", "XDG_CONFIG_HOME=" + owner.home() + "/.config",
                           "XDG_DATA_HOME=" + owner.home() + "/.local/share", VLFAX_PATH, "send",
                           "--printer", "fax", "--to", "0698765432",
                           cupsd.shared(vl::test::SourcePath("tests/fixtures/pages/sample.pdf"))},
                          &out),
              0)
        << out;
    // The number after "fax-" in vlfax send's output is the new job's id.
    int third = std::atoi(out.c_str() + out.find("fax-") + 4);
    EXPECT_TRUE(cupsd.waitForJobEnd(third, IPP_JSTATE_COMPLETED)) << out;
    // The job belongs to the owner even though root started the command through runAs.
    EXPECT_EQ(JobValue(third, "job-originating-user-name"), a);
}

// The agent as a process with its dialog open (Qt offscreen): SIGTERM or
// SIGINT ends it, and the job stays held for the next agent. Its lock lies
// in the person's state folder when there is no runtime folder, and a link
// there is not followed.
TEST_F(FaxAgentTest, TheAgentEndsOnASignalWithItsDialogOpen) {
    int job = Lp();
    ASSERT_GT(job, 0);
    // env -u removes XDG_RUNTIME_DIR, so the agent's lock goes under XDG_STATE_HOME, at the path
    // built here.
    const std::string state = cupsd.dir.file("state-home");
    const std::string lock = state + "/vlfax-agent.lock";
    auto start = [&](const std::vector<std::string> &more, const std::string &log) {
        std::vector<std::string> args = {"env",
                                         "-u",
                                         "XDG_RUNTIME_DIR",
                                         "QT_QPA_PLATFORM=offscreen",
                                         "XDG_STATE_HOME=" + state,
                                         VLFAX_PATH,
                                         "agent",
                                         "--printer",
                                         "fax"};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char *> argv;
        // posix_spawnp takes non-const char pointers, and args outlives the spawn call.
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The log is opened on fd 1 before fd 1 is copied onto 2, so both outputs go to the log.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawnp(&pid, "env", &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    };
    // Waits up to `seconds` for the process to end: its exit status, -1 if it did not.
    auto ended = [](pid_t pid, int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    };
    // The same job is used in both rounds; it must still be held after the first signal for the
    // second agent to ask about it.
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string log = cupsd.dir.file("agent.log");
        pid_t agent = start({}, log);
        ASSERT_GT(agent, 0);
        bool asking = false;
        // Waits up to 60 s (600 × 100 ms) for the agent to log that it is asking, i.e. its dialog
        // is open.
        for (int i = 0; i < 600 && !asking; ++i) {
            asking = vl::test::ReadFile(log).find("fax-" + std::to_string(job) + ": asking") !=
                     std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The agent is killed and reaped before failing, so it does not outlive the test.
        if (!asking) {
            kill(agent, SIGKILL);
            waitpid(agent, nullptr, 0);
            FAIL() << "the agent never asked:\n" << vl::test::ReadFile(log);
        }
        // lstat does not follow links: the lock must be a regular file with mode 0600.
        struct stat st {};
        EXPECT_EQ(lstat(lock.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        kill(agent, sig);
        int status = ended(agent, 10);
        if (status < 0) {
            kill(agent, SIGKILL);
            waitpid(agent, nullptr, 0);
        }
        // Status 0 means the agent exited on its own after the signal rather than being killed by
        // it.
        EXPECT_EQ(status, 0) << vl::test::ReadFile(log);
        EXPECT_EQ(cupsd.jobState(job), IPP_JSTATE_HELD);
    }
    // A link where the lock goes is not followed: the agent refuses to start.
    const std::string target = cupsd.dir.file("elsewhere");
    // The lock left by the rounds above is removed so that a link can take its place.
    std::remove(lock.c_str());
    ASSERT_EQ(symlink(target.c_str(), lock.c_str()), 0);
    const std::string log = cupsd.dir.file("agent-link.log");
    pid_t agent = start({"--once"}, log);
    // Exit status 1 within 30 s, and the target never comes into being, which opening through the
    // link would have done.
    EXPECT_EQ(ended(agent, 30), 1);
    EXPECT_NE(vl::test::ReadFile(log).find("cannot open " + lock), std::string::npos)
        << vl::test::ReadFile(log);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(cupsd.jobState(job), IPP_JSTATE_HELD);
}

} // namespace

// Runs a command line in the background as its own process group: its pid.
pid_t Background(const std::string &command) {
    // exec makes the shell become the command, so the pid returned is the command's own.
    std::string shell = "exec " + command;
    const char *argv[] = {"sh", "-c", shell.c_str(), nullptr};
    pid_t pid = -1;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Process group 0 gives the child a new group with its own pid as id, so kill(-pid) also
    // reaches anything it starts; pid is -1 when the spawn fails.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    if (posix_spawnp(&pid, "sh", nullptr, &attr, const_cast<char **>(argv), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attr);
    return pid;
}

// The agent in a desktop session of its own (a private session bus with a
// recording notification service): one notice for each fax job that ends,
// by any path, with the recipients' names and no number beyond the history's.
TEST_F(FaxAgentTest, EachEndedFaxIsToldThroughTheDesktopsNotifications) {
    vl::test::TempDir desk;
    // The runtime folder is made owner-only.
    std::filesystem::create_directories(desk.file("run"));
    std::filesystem::permissions(desk.file("run"), std::filesystem::perms::owner_all);
    const std::string bus = "unix:path=" + desk.file("bus");
    // --fork returns once the bus is up; --print-pid=1 writes the daemon's pid to stdout,
    // redirected to bus.pid.
    ASSERT_EQ(std::system(("dbus-daemon --session --fork --address=" + bus + " --print-pid=1 >" +
                           desk.file("bus.pid"))
                              .c_str()),
              0);
    // At the end of the test each background process's group and then the process get SIGTERM and
    // are reaped. killBus is declared later, so it is destroyed first and the bus ends before
    // them.
    struct Ends {
        std::vector<pid_t> pids;
        ~Ends() {
            for (pid_t pid : pids)
                if (pid > 0) {
                    kill(-pid, SIGTERM);
                    kill(pid, SIGTERM);
                    waitpid(pid, nullptr, 0);
                }
        }
    } ends;
    pid_t busPid = std::atoi(vl::test::ReadFile(desk.file("bus.pid")).c_str());
    struct KillBus {
        pid_t pid;
        ~KillBus() { kill(pid, SIGTERM); }
    } killBus{busPid};
    // The shared prefix that puts each command into this private session: its bus, runtime, data
    // and config folders.
    const std::string env =
        "env DBUS_SESSION_BUS_ADDRESS=" + bus + " XDG_RUNTIME_DIR=" + desk.file("run") +
        " XDG_DATA_HOME=" + desk.file("data") + " XDG_CONFIG_HOME=" + desk.file("config") + " ";
    const std::string notices = desk.file("notices");
    ends.pids.push_back(Background(env + NOTIFICATION_RECORDER " " + notices));
    bool owned = false;
    // Waits up to 5 s (100 × 50 ms) for the recording service to own the notification name; grep
    // -q true succeeds only on a true reply.
    for (int i = 0; i < 100 && !owned; ++i) {
        owned =
            std::system((env + "dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                               "org.freedesktop.DBus.NameHasOwner "
                               "string:org.freedesktop.Notifications 2>/dev/null | grep -q true")
                            .c_str()) == 0;
        if (!owned)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(owned) << "the recording service did not appear";
    const std::string vlfax = env +
                              "QT_QPA_PLATFORM=offscreen VL_PLUGIN_PATH=" VL_PLUGIN_BUILD_DIR
                              " VL_SYSTEM_PREFERENCES_DIR=" +
                              cupsd.dir.file("etc") + " CUPS_SERVER=" + cupsd.socket() +
                              " " VLFAX_PATH " ";
    ends.pids.push_back(Background(vlfax + "agent >" + desk.file("agent.log") + " 2>&1"));

    // A fax from vlfax send (the journal has its names), one with plain lp
    // that the filter refuses.
    const std::string sample =
        cupsd.shared(vl::test::SourcePath("tests/fixtures/pages/sample.pdf"));
    // Three recipients given as "Name <number>", so the names are known for the notice.
    ASSERT_EQ(std::system((vlfax +
                           "send --printer fax --to 'Tanaka <0312345678>' --to 'Sato "
                           "<0698765432>' --to 'Ito <0622223333>' " +
                           sample + " >/dev/null")
                              .c_str()),
              0);
    int refused = Lp({}, {"phone=12ab", "job-hold-until=no-hold"});
    ASSERT_GT(refused, 0);

    std::string told;
    // Waits up to 150 s until the notices file holds two lines, one per ended job.
    for (int i = 0; i < 1500 && std::count(told.begin(), told.end(), '\n') < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        told = vl::test::ReadFile(notices);
    }
    // Each notice line is a summary, a tab, then the document name; three recipients give "Tanaka
    // and 2 others".
    EXPECT_NE(told.find("Fax to Tanaka and 2 others handed to the printer\tsample.pdf\n"),
              std::string::npos)
        << told << vl::test::ReadFile(desk.file("agent.log"));
    EXPECT_NE(told.find("Fax to 12ab not sent: The fax number in the phone option has a "
                        "letter"),
              std::string::npos)
        << told << vl::test::ReadFile(desk.file("agent.log"));
    // Neither notice contains any of the sent numbers.
    for (const char *number : {"0312345678", "0698765432", "0622223333"})
        EXPECT_EQ(told.find(number), std::string::npos) << told;
    // Two seconds later the count must still be two; a late repeat notice would make it three.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    told = vl::test::ReadFile(notices);
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << "one notice a job: " << told;
}

// The agent wakes on the job events the scheduler's D-Bus notifier pushes
// on the system bus: idle, it asks the scheduler nothing, and a held job is
// asked about, another person's is not. Without a system bus it pulls the
// events, and says so once.
TEST_F(FaxAgentTest, TheAgentWakesOnPushedJobEventsElsePullsThem) {
    if (cupsd.systemBus().empty())
        GTEST_SKIP() << "no dbus-daemon for a private system bus";
    // An owner-only runtime folder for the agent.
    const std::string runtime = cupsd.dir.file("agent-runtime");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // Counts "Returning IPP" lines in the scheduler's error log, as the number of requests it has
    // answered so far.
    auto requests = [&] {
        std::string log = vl::test::ReadFile(cupsd.dir.file("log/error_log"));
        size_t n = 0;
        for (size_t at = log.find("Returning IPP"); at != std::string::npos;
             at = log.find("Returning IPP", at + 1))
            ++n;
        return n;
    };
    struct Case {
        const char *name;
        std::string bus;
        bool pushed;
    };
    // "pulled" points the system bus at a socket path nothing listens on.
    for (const Case &c : {Case{"pushed", cupsd.systemBus(), true},
                          Case{"pulled", "unix:path=" + cupsd.dir.file("run/no-bus"), false}}) {
        SCOPED_TRACE(c.name);
        const std::string log = cupsd.dir.file(std::string("agent-") + c.name + ".log");
        pid_t agent = Background("env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + runtime +
                                 " DBUS_SYSTEM_BUS_ADDRESS=" + c.bus +
                                 " VL_PLUGIN_PATH=" VL_PLUGIN_BUILD_DIR " " VLFAX_PATH
                                 " agent --printer fax >" +
                                 log + " 2>&1");
        ASSERT_GT(agent, 0);
        // Ends and reaps this case's agent when the loop body ends, including after a failed
        // ASSERT.
        struct End {
            pid_t pid;
            ~End() {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        } end{agent};
        const std::string said = c.pushed ? "waiting for job events on the system bus"
                                          : "no job events on the system bus";
        // Waits up to 30 s for the agent to say which way it gets events, then 1 s more before
        // counting.
        for (int i = 0; i < 300 && vl::test::ReadFile(log).find(said) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        size_t before = requests();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        // Over 4 idle seconds a pushed agent sends no requests, while a pulling one sends some.
        if (c.pushed)
            EXPECT_EQ(requests(), before) << "an idle agent asked the scheduler";
        else
            EXPECT_GT(requests(), before) << "a pulling agent asks";
        // Another person's held fax is signalled too, and never asked about.
        int theirs = Lp(other.name());
        ASSERT_GT(theirs, 0);
        int job = Lp();
        ASSERT_GT(job, 0);
        const std::string asking = "fax-" + std::to_string(job) + ": asking";
        for (int i = 0; i < 300 && vl::test::ReadFile(log).find(asking) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string text = vl::test::ReadFile(log);
        EXPECT_NE(text.find(asking), std::string::npos) << text;
        EXPECT_NE(text.find(said), std::string::npos) << text;
        // find and rfind agree only when the line appears exactly once.
        EXPECT_EQ(text.find(said), text.rfind(said)) << "said once: " << text;
        EXPECT_EQ(text.find("fax-" + std::to_string(theirs)), std::string::npos) << text;
        if (c.pushed)
            EXPECT_EQ(text.find("no job events"), std::string::npos) << text;
        // Both jobs are cancelled so the next case starts with neither held.
        cupsd.run({"cancel", std::to_string(job), std::to_string(theirs)});
    }
}

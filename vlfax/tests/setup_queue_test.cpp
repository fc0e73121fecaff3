// vlfax setup-queue: cupsd.conf read as directives, and a private scheduler's
// queue made, changed, or put back when a step fails.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "host/scheduler_queue.h"
#include "tests/support/private_cupsd.h"
#include "vlfax/setup_queue_command.h"

namespace {

// Each case gives a cupsd.conf text and the text WithFaxPolicy must return: the block is added
// once at the end, swapped in where an older block stood (tag in any case, with spaces around it),
// and left as it is when already current.
TEST(SetupQueue, ThePolicyIsFoundAsADirectiveNeverInAComment) {
    const std::string block = vl::FaxPolicyBlock();
    const std::string other = "<Policy default>\n  <Limit All>\n  </Limit>\n</Policy>\n";
    struct Case {
        const char *name;
        std::string config, expected;
    } cases[] = {
        {"empty", "", block},
        {"no line end at the end", "Listen 631", "Listen 631\n" + block},
        {"a comment names it", "# <Policy vlfax-fax> is added by vlfax\n" + other,
         "# <Policy vlfax-fax> is added by vlfax\n" + other + block},
        {"an older form is replaced",
         other + "  <policy VLFAX-FAX>  \n  JobPrivateValues all\n  </Policy>\nLogLevel warn\n",
         other + block + "LogLevel warn\n"},
        {"the current one stays", other + block + "LogLevel warn\n",
         other + block + "LogLevel warn\n"},
    };
    for (const Case &c : cases) {
        std::string result, error;
        EXPECT_TRUE(vl::WithFaxPolicy(c.config, &result, &error)) << c.name << ": " << error;
        EXPECT_EQ(result, c.expected) << c.name;
    }
    std::string result, error;
    // An opening tag without its closing tag fails, and the error names the missing </Policy>.
    EXPECT_FALSE(
        vl::WithFaxPolicy("<Policy vlfax-fax>\n  JobPrivateValues all\n", &result, &error));
    EXPECT_NE(error.find("without its </Policy>"), std::string::npos) << error;
}

class SetupQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!cupsd.ok())
            GTEST_SKIP() << cupsd.why();
    }

    // What the set-up changes on a queue, as one line ("" when there is none).
    std::string Queue(const std::string &queue) {
        // Asks for six printer attributes and joins those present as name=value pairs in kWanted
        // order, e.g. "printer-state=idle printer-is-accepting-jobs=true ..."; a queue that does
        // not exist gives "".
        char uri[1024];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s", queue.c_str());
        ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        static const char *const kWanted[] = {"printer-state",        "printer-is-accepting-jobs",
                                              "printer-info",         "job-hold-until-default",
                                              "printer-error-policy", "printer-op-policy"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      int(std::size(kWanted)), nullptr, kWanted);
        ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        std::string line;
        for (const char *name : kWanted) {
            ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO);
            if (!a)
                continue;
            char value[256];
            // Values longer than the 256-byte buffer are cut short.
            ippAttributeString(a, value, sizeof value);
            line += std::string(line.empty() ? "" : " ") + name + "=" + value;
        }
        ippDelete(response);
        return line;
    }
    std::string Config() { return vl::test::ReadFile(cupsd.dir.file("cupsd.conf")); }

    // lpadmin refuses the step that sets the hold, as a broken scheduler would.
    std::unique_ptr<vl::test::ScopedEnv> FailingLpadmin() {
        // The wrapper fails only when the arguments contain job-hold-until-default=indefinite and
        // passes every other call to /usr/sbin/lpadmin. The spaces around $* let the pattern match
        // the first and last arguments too.
        std::filesystem::create_directories(cupsd.dir.file("failing"));
        std::string script = cupsd.dir.write(
            "failing/lpadmin", "#!/bin/sh\ncase \" $* \" in *job-hold-until-default=indefinite*)\n"
                               "  echo 'lpadmin: refused for the test' >&2; exit 1;;\nesac\n"
                               "exec /usr/sbin/lpadmin \"$@\"\n");
        chmod(script.c_str(), 0755);
        // The folder goes first in PATH; tests keep the returned object inside a block so only the
        // Setup call there meets the wrapper.
        return std::make_unique<vl::test::ScopedEnv>("PATH", cupsd.dir.file("failing") + ":" +
                                                                 std::getenv("PATH"));
    }

    int Setup(const std::vector<std::string> &args, std::string *err) {
        std::ostringstream out, errors;
        int status = vl::RunSetupQueue(args, out, errors);
        *err = errors.str();
        return status;
    }

    PrivateCupsd cupsd;
    const std::string ppd = vl::test::SourcePath("ppd/vldirectfax.ppd");
};

TEST_F(SetupQueueTest, ACommentIsNoPolicyAndTheQueueEndsEnabledWithItsSettings) {
    // The scheduler's configuration mentions the policy in a comment only.
    const std::string comment = "# <Policy vlfax-fax> is added by vlfax setup-queue\n";
    // Uploading to /admin/conf/cupsd.conf makes the scheduler restart, so the loop waits up to 10
    // s for lpstat -r to report it running again.
    std::string file = cupsd.dir.write("commented.conf", comment + Config());
    int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(cupsPutFd(CUPS_HTTP_DEFAULT, "/admin/conf/cupsd.conf", fd), HTTP_STATUS_CREATED);
    close(fd);
    std::string answer;
    for (int i = 0; i < 100 && answer.find("scheduler is running") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cupsd.run({"lpstat", "-r"}, &answer);
    }
    std::string err;
    // With --device and --ppd the set-up creates the queue.
    ASSERT_EQ(Setup({"fax", "--device", "file://" + cupsd.deviceFile("fax"), "--ppd", ppd}, &err),
              0)
        << err << cupsd.log();
    EXPECT_EQ(Queue("fax"), "printer-state=idle printer-is-accepting-jobs=true printer-info=fax: " +
                                std::string(vl::kWaitNote) +
                                " job-hold-until-default=indefinite printer-error-policy=abort-job "
                                "printer-op-policy=vlfax-fax");
    std::string config = Config();
    // The commented line is still the file's first line, and the real block follows a line end.
    EXPECT_EQ(config.rfind(comment, 0), 0u) << config;
    EXPECT_NE(config.find("\n" + vl::FaxPolicyBlock()), std::string::npos) << config;
    // Again: nothing more is added.
    ASSERT_EQ(Setup({"fax"}, &err), 0) << err;
    EXPECT_EQ(Config(), config);
}

TEST_F(SetupQueueTest, AFailingStepPutsBackWhatWasChanged) {
    const std::string configBefore = Config();
    std::string err;
    {
        // The failing lpadmin is in effect only inside this block.
        auto failing = FailingLpadmin();
        EXPECT_EQ(
            Setup({"fax2", "--device", "file://" + cupsd.deviceFile("fax2"), "--ppd", ppd}, &err),
            1);
    }
    // The errors name the failed step and each rollback: the config restored and the new queue
    // removed.
    EXPECT_NE(err.find("could not set the hold"), std::string::npos) << err;
    EXPECT_NE(err.find("cupsd.conf put back"), std::string::npos) << err;
    EXPECT_NE(err.find("the new queue fax2 removed"), std::string::npos) << err;
    EXPECT_EQ(Queue("fax2"), "");
    EXPECT_EQ(Config(), configBefore);

    // An existing queue keeps what it had, enabled and accepting.
    ASSERT_TRUE(cupsd.addFaxQueue("fax")) << cupsd.log();
    const std::string before = Queue("fax");
    ASSERT_NE(before.find("printer-op-policy=default"), std::string::npos) << before;
    {
        auto failing = FailingLpadmin();
        EXPECT_EQ(Setup({"fax"}, &err), 1);
    }
    EXPECT_NE(err.find("the queue fax's settings put back"), std::string::npos) << err;
    EXPECT_EQ(Queue("fax"), before);
    EXPECT_EQ(Config(), configBefore);
}

} // namespace

// Printing to the fax queue from any application, end to end with a private
// scheduler: the queue holds the job, the agent (a scripted person) sends or
// cancels it; the standard phone option needs no agent.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <sstream>

#include "host/scheduler_queue.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/scripted_driver.h"
#include "tests/support/private_cupsd.h"
#include "vlfax/agent.h"
#include "vlfax/setup_queue_command.h"

namespace {

using namespace vl::script;

const std::string kTicket = "com.vantorel.kqd.printsettings.";

class FaxAgentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!cupsd.ok())
            GTEST_SKIP() << cupsd.why();
        ASSERT_TRUE(cupsd.addFaxQueue("fax")) << cupsd.log();
        std::ostringstream out, err;
        ASSERT_EQ(vl::RunSetupQueue({"fax"}, out, err), 0) << err.str() << cupsd.log();
    }

    // Submits the sample document as an application would, as that user.
    int Lp(const std::string &user, std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {"lp", "-d", "fax", "-U", user, "-t", "Report"};
        for (const std::string &o : options) {
            argv.push_back("-o");
            argv.push_back(o);
        }
        argv.push_back(vl::test::SourcePath("tests/fixtures/pages/sample.pdf"));
        std::string out;
        EXPECT_EQ(cupsd.run(argv, &out), 0) << out;
        return LpJobId(out);
    }

    std::string Device() { return vl::test::ReadFile(cupsd.deviceFile("fax")); }

    // The recipient lines that reached the device.
    std::vector<std::string> DeviceRecipients() {
        std::vector<std::string> lines;
        std::istringstream stream(Device());
        for (std::string line; std::getline(stream, line);)
            if (line.rfind("@PJL SET JOBATTR=\"@FAEN=", 0) == 0)
                lines.push_back(line.substr(19, line.find('"', 19) - 19));
        return lines;
    }

    PrivateCupsd cupsd;
    vl::test::ScopedEnv plugins{"VL_PLUGIN_PATH", VL_PLUGIN_BUILD_DIR};
    vl::test::ScopedEnv config{"XDG_CONFIG_HOME", cupsd.dir.file("config")};
};

TEST_F(FaxAgentTest, HeldJobIsSentWithTheRecipientsChosen) {
    int mine = Lp("tanaka");
    int theirs = Lp("suzuki");
    ASSERT_GT(mine, 0);
    EXPECT_EQ(cupsd.jobState(mine), IPP_JSTATE_HELD);

    vl::ScriptedDriver person;
    person.onWindow(kRecipientWindowName,
                    {type(kDFNameEdit, "Tanaka"), type(kDFFaxNumberEdit, "0312345678"),
                     press(kDFAddToButton), type(kDFNameEdit, ""),
                     type(kDFFaxNumberEdit, "0698765432"), press(kDFAddToButton),
                     press(kDFOkButton)});
    person.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    vl::FaxAgent agent(person, "tanaka");
    std::vector<vl::HeldJob> held = agent.heldJobs(nullptr);
    ASSERT_EQ(held.size(), 1u) << "only the person's own job";
    EXPECT_EQ(held[0].id, mine);
    EXPECT_EQ(held[0].title, "Report");

    std::ostringstream log;
    EXPECT_EQ(agent.pollOnce(log), 1) << log.str() << person.problems();
    EXPECT_EQ(person.problems(), "");
    EXPECT_TRUE(cupsd.waitForJobEnd(mine, IPP_JSTATE_COMPLETED));
    EXPECT_EQ(DeviceRecipients(),
              (std::vector<std::string>{"FAEN=0312345678{20}{30}{7VGFuYWth}{}comment",
                                        "FAEN=0698765432{20}{30}{}comment"}));
    EXPECT_NE(Device().find("%PDF-"), std::string::npos);
    EXPECT_EQ(cupsd.jobState(theirs), IPP_JSTATE_HELD) << "another user's job is not touched";
    // Nothing is asked twice.
    EXPECT_EQ(agent.pollOnce(log), 0);
}

TEST_F(FaxAgentTest, CancelCancelsTheJobAndNothingArrives) {
    int job = Lp("tanaka");
    vl::ScriptedDriver person;
    person.onWindow(kRecipientWindowName, {press(kDFCancelButton)});
    vl::FaxAgent agent(person, "tanaka");
    std::ostringstream log;
    EXPECT_EQ(agent.pollOnce(log), 1) << log.str();
    EXPECT_TRUE(cupsd.waitForJobEnd(job, IPP_JSTATE_CANCELED));
    EXPECT_EQ(Device(), "");
}

TEST_F(FaxAgentTest, WithoutAnAnswerTheJobStaysHeldAndSaysWhy) {
    int job = Lp("tanaka");
    // A held job of the person's on a queue of another driver is none of ours.
    ASSERT_EQ(cupsd.run({"lpadmin", "-p", "office", "-E", "-v", "file:///dev/null", "-m",
                         "drv:///sample.drv/generic.ppd"}),
              0);
    std::string lp;
    ASSERT_EQ(cupsd.run({"lp", "-d", "office", "-U", "tanaka", "-H", "indefinite",
                         vl::test::SourcePath("tests/fixtures/pages/sample.pdf")},
                        &lp),
              0)
        << lp;
    // The queue tells why its jobs wait, with no agent at all; setting the
    // queue up again does not repeat it.
    std::ostringstream out, err;
    ASSERT_EQ(vl::RunSetupQueue({"fax"}, out, err), 0) << err.str();
    std::string queue;
    cupsd.run({"lpstat", "-l", "-p", "fax"}, &queue);
    EXPECT_NE(queue.find(std::string("Description: fax: ") + vl::kWaitNote + "\n"),
              std::string::npos)
        << queue;
    // An agent whose windows could not be shown leaves the job held, and the
    // job's status says why.
    int asked = 0;
    vl::FaxAgent agent(
        [&](const vl::HeldJob &) {
            ++asked;
            return vl::JobAnswer{.error = "no fax panel could be shown"};
        },
        "tanaka");
    std::ostringstream log;
    EXPECT_EQ(agent.pollOnce(log), 0);
    EXPECT_EQ(agent.pollOnce(log), 0);
    EXPECT_EQ(asked, 1) << "a job left held is not asked about again";
    EXPECT_EQ(cupsd.jobState(job), IPP_JSTATE_HELD);
    std::string jobs;
    cupsd.run({"lpstat", "-l", "-o", "fax"}, &jobs);
    EXPECT_NE(jobs.find("Status: Waits for fax recipients: no fax panel could be shown"),
              std::string::npos)
        << jobs;
    std::string office;
    cupsd.run({"lpstat", "-l", "-o", "office"}, &office);
    EXPECT_EQ(office.find("Status:"), std::string::npos) << office;
    EXPECT_EQ(Device(), "");
}

TEST_F(FaxAgentTest, PhoneOptionNeedsNoAgent) {
    int good = Lp("tanaka", {"phone=0312345678", "faxPrefix=9", "job-hold-until=no-hold"});
    EXPECT_TRUE(cupsd.waitForJobEnd(good, IPP_JSTATE_COMPLETED));
    EXPECT_EQ(DeviceRecipients(), std::vector<std::string>{"FAEN=90312345678{20}{30}{}comment"});

    int bad = Lp("tanaka", {"phone=03[12]", "job-hold-until=no-hold"});
    // The filter refuses it: the job stops, and no recipient line arrives.
    EXPECT_TRUE(cupsd.waitForJobEnd(bad, IPP_JSTATE_STOPPED));
    EXPECT_EQ(DeviceRecipients(), std::vector<std::string>{});
    EXPECT_NE(cupsd.log().find("The fax number in the phone option has a character"),
              std::string::npos);
}

TEST_F(FaxAgentTest, TicketValuesArePrivateToTheOwner) {
    int job = Lp("tanaka", {kTicket + "PrintTypePasswordTicketKey=c2VjcmV0"});
    // A fresh connection that has not authenticated, asking as someone else.
    http_t *http = httpConnect2(cupsd.socket().c_str(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    ASSERT_NE(http, nullptr);
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ("ipp://localhost/jobs/" + std::to_string(job)).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 "suzuki");
    ipp_t *response = cupsDoRequest(http, request, "/");
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(
        ippFindAttribute(response, (kTicket + "PrintTypePasswordTicketKey").c_str(), IPP_TAG_ZERO),
        nullptr);
    EXPECT_NE(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), nullptr);
    ippDelete(response);
    httpClose(http);
}

} // namespace

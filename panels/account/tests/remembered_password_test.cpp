// Remembered passwords without a secret store: nothing is kept anywhere, the
// person is told once, and printing goes on as before. (With a real keyring:
// host/tests, through vlfax.)
#include "panels/account/tests/account_fixture.h"

namespace account_test {
namespace {

using namespace vl::script;

const std::string kNotice = "This session has no keyring (secret store) that could keep your "
                            "print passwords safely, so they are not remembered: enter them again "
                            "for each job. This notice is shown once.";

TEST_F(AccountPanelsTest, WithoutASecretStoreAPasswordIsNotRememberedAndThePersonToldOnce) {
    Open();
    // No password to remember: no notice.
    Act(printType, {pick(printTypeListTag, 1), type(printTypeUserIDInputTag, "alice")});
    ASSERT_TRUE(Print());
    EXPECT_EQ(Messages(true), std::vector<std::string>{});

    Act(printType, {type(printTypeUserPasswordInputTag, "4321")});
    ASSERT_TRUE(Print());
    EXPECT_EQ(Messages(true), std::vector<std::string>{kNotice});
    EXPECT_EQ(driver.alerts().back().alert.message, "Passwords are not remembered");
    EXPECT_NE(Ticket("PrintTypePasswordTicketKey"), "4321");
    EXPECT_FALSE(Ticket("PrintTypePasswordTicketKey").empty());
    std::string prefs = AllPreferenceText();
    EXPECT_EQ(prefs.find("4321"), std::string::npos);
    EXPECT_NE(prefs.find(kPasswordNoticeShownKey), std::string::npos) << "recorded for next time";

    // A new dialog: the password is not there, the rest is; the notice is not
    // shown again, for this or another password.
    Reopen();
    EXPECT_EQ(W(printType, printTypeUserIDInputTag)->text(), "alice");
    EXPECT_EQ(W(printType, printTypeUserPasswordInputTag)->text(), "");
    Act(printType, {type(printTypeUserPasswordInputTag, "5678")});
    driver.onWindow(kJBAUserWindowName,
                    {pick(kUserWndBase + jbaWndUserIDList, 1),
                     type(kUserWndBase + jbaWndUserID, "bob"),
                     type(kUserWndBase + jbaWndPassword, "pass9"), press(kUserWndBase + jbaWndOK)});
    Act(jba, {press(jbaInfoWndPushID)});
    ASSERT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(true).size(), 1u);
    EXPECT_NE(Ticket("JBAUserPasswordTextEditTicket"), "<none>");
    prefs = AllPreferenceText();
    for (const char *secret : {"4321", "5678", "pass9"})
        EXPECT_EQ(prefs.find(secret), std::string::npos) << secret;
}

} // namespace
} // namespace account_test

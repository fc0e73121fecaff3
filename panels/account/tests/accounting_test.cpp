// The accounting panel and its windows through the loaded bundle, and the
// ticket information helpers.
#include "panels/account/tests/account_fixture.h"
#include "panels/common/ticket_cipher.h"
#include "platform/ip_address.h"

namespace account_test {
namespace {

using namespace vl::script;

// Turns an offset into the tag of a control in the item-2 details window; the window's controls
// are numbered from kUserWndBase, so U(jbaWndOK) is kUserWndBase + jbaWndOK.
constexpr int U(int offset) {
    return kUserWndBase + offset;
}

// Adds to the account fixture the steps that set the accounting panel to ask for details at print
// time, and access to the input window that then appears.
class AccountingTest : public AccountPanelsTest {
  protected:
    // In the item-2 details window: enter details when printing, with the
    // last-input and format boxes as given.
    void AskAtPrintTime(bool lastInput = true, bool maskUserID = true, bool maskAccount = true) {
        // The input radio goes first; each argument passed as false adds one press on its box
        // before OK, so calling with no arguments presses only the radio and OK.
        std::vector<vl::ScriptAction> steps = {press(U(jbaWndInputRadio))};
        if (!lastInput)
            steps.push_back(press(U(jbaWndLastInput)));
        if (!maskUserID)
            steps.push_back(press(U(jbaWndUserIDFormat)));
        if (!maskAccount)
            steps.push_back(press(U(jbaWndAccountIDFormat)));
        steps.push_back(press(U(jbaWndOK)));
        // The steps are queued for the named window before the panel's button is pressed, because
        // the driver plays them when that window runs inside Act.
        driver.onWindow(kJBAUserWindowName, steps);
        Act(jba, {press(jbaInfoWndPushID)});
        ASSERT_EQ(driver.problems(), "");
        // With input at print time chosen, the panel flags its input window as the one to show
        // when printing, which the tests below rely on.
        ASSERT_TRUE(jba->getbInputWndVisible());
    }
    // Returns the window of the panel's input control, so a test can read the fields after Print
    // has run the scripted window.
    vl::Window &InputWindow() { return *jba->getjbaInputWnd()->GetPanelControlPtr(); }
};

// A file destination lets the job through without asking and without writing the host or mode
// tickets.
TEST_F(AccountingTest, ANonPrinterDestinationShowsNothingAndWritesNothing) {
    Open();
    AskAtPrintTime();
    session.setDestinationType(vl::DestinationType::file);
    vl::ScopedUIDriver use(driver);
    EXPECT_TRUE(jba->shouldPrint());
    // Only the setup's details window ran, so the print-time input window was never opened.
    EXPECT_EQ(driver.windowsRun().size(), 1u); // only the details window of the setup
    EXPECT_EQ(settings.value(Key("JBAMacHostNameStringTicket")), std::nullopt);
    EXPECT_EQ(settings.value(Key("JBAManageTypeListTicketKey")), std::nullopt);
}

// Fixed details: user ID type 1, a user ID, a password and an account, all entered once in the
// details window and written at print time.
TEST_F(AccountingTest, FixedDetailsAreWrittenWithTheHostInformation) {
    Open();
    driver.onWindow(kJBAUserWindowName,
                    {pick(U(jbaWndUserIDList), 1), type(U(jbaWndUserID), "carol"),
                     type(U(jbaWndPassword), "    "), type(U(jbaWndAccountID), "A-17"),
                     press(U(jbaWndOK))});
    Act(jba, {press(jbaInfoWndPushID)});
    // On failure the alert texts are printed, to show which check refused the print.
    ASSERT_TRUE(Print()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Ticket("JBAManageTypeListTicketKey"), "2");
    EXPECT_EQ(Ticket("JBAUserSettingRadioBtnTicket"), "1");
    EXPECT_EQ(Ticket("JBAUserIDListCtrlTicket"), "2");
    EXPECT_EQ(Ticket("JBAUserIDTextEditTicket"), "carol");
    EXPECT_EQ(Ticket("JBAAccountIDTextEditTicket"), "A-17");
    // A password of four spaces is allowed and written encrypted.
    std::string password = Ticket("JBAUserPasswordTextEditTicket");
    EXPECT_NE(password, "    ");
    // The test expects eight characters in the ticket for the four typed, so the written value is
    // not the plain text.
    EXPECT_EQ(password.size(), 8u);
    EXPECT_NE(Ticket("JBAMacHostNameStringTicket"), "<none>");
    EXPECT_NE(Ticket("JBAIPAddressStringTicket"), "<none>");
    // The user ID is kept in a preference file under the test's folders, unlike the print-time
    // password checked further down.
    EXPECT_EQ(AllPreferenceText().find("carol") != std::string::npos, true);
}

// A refused OK leaves the details window open, so the later steps still act on it before Cancel
// closes it.
TEST_F(AccountingTest, DetailsChecksKeepTheWindowOpen) {
    Open();
    driver.onWindow(kJBAUserWindowName,
                    {pick(U(jbaWndUserIDList), 1), type(U(jbaWndUserID), "dave"),
                     type(U(jbaWndPassword), "abc"), press(U(jbaWndOK)),
                     check([](vl::Window &w) { EXPECT_TRUE(w.isVisible()); }),
                     // Switching the user ID type empties the password.
                     type(U(jbaWndPassword), "abcd"), pick(U(jbaWndUserIDList), 0),
                     check([](vl::Window &w) {
                         EXPECT_EQ(w.findWidget(U(jbaWndPassword))->text(), "");
                         EXPECT_TRUE(w.findWidget(U(jbaWndUserID))->isHidden());
                         EXPECT_FALSE(w.findWidget(U(jbaWndLogin))->isEnabled());
                     }),
                     press(U(jbaWndCancel))});
    Act(jba, {press(jbaInfoWndPushID)});
    EXPECT_EQ(driver.problems(), "");
    // Only the 3-character password produced an alert; switching the list and cancelling added
    // none.
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"The password must hold 4 to 12 ASCII characters."});
}

// The first OK with "123" is refused and the window stays up; the second OK with "1234" lets the
// print go on.
TEST_F(AccountingTest, InputWindowAnswersThePrint) {
    Open();
    AskAtPrintTime();
    // A 3-character password is refused; the masked user ID carries the value.
    driver.onWindow(kJBAInputWindowName,
                    {check([](vl::Window &w) {
                         // With both format boxes left on, the masked fields are shown and the
                         // plain twins are hidden.
                         EXPECT_TRUE(w.findWidget(jbaInputUserID)->isHidden());
                         EXPECT_FALSE(w.findWidget(jbaInputUserIDMasked)->isHidden());
                         EXPECT_TRUE(w.findWidget(jbaInputAccountID)->isHidden());
                     }),
                     type(jbaInputUserIDMasked, "erin"), type(jbaInputPassword, "123"),
                     type(jbaInputAccountIDMasked, "77"), press(jbaInputOK),
                     type(jbaInputPassword, "1234"), press(jbaInputOK)});
    ASSERT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"The password must hold 4 to 12 ASCII characters."});
    EXPECT_EQ(jba->getJobStatus(), kJBAJobGoOn);
    EXPECT_EQ(Ticket("JBAInputUserIDTextEditTicket"), "erin");
    EXPECT_EQ(Ticket("JBAInputAccountIDTextEditTicket"), "77");
    EXPECT_NE(Ticket("JBAInputUserPasswordTextEditTicket"), "1234");
    EXPECT_EQ(Ticket("JBAUserInputRadioBtnTicket"), "1");
    std::string prefs = AllPreferenceText();
    EXPECT_NE(prefs.find("erin"), std::string::npos);
    // The user ID is remembered between prompts while the password never reaches the preference
    // files.
    EXPECT_EQ(prefs.find("1234"), std::string::npos);

    // The next prompt shows the last entries (the password excepted).
    driver.onWindow(kJBAInputWindowName, {check([](vl::Window &w) {
                                              EXPECT_EQ(w.findWidget(jbaInputUserIDMasked)->text(),
                                                        "erin");
                                              EXPECT_EQ(w.findWidget(jbaInputPassword)->text(), "");
                                          }),
                                          press(jbaInputCancel)});
    // Cancel in the input window stops the print and marks the job as cancelled.
    EXPECT_FALSE(Print());
    EXPECT_EQ(jba->getJobStatus(), kJBAJobCancelled);

    // Closing the window is cancelling.
    driver.onWindow(kJBAInputWindowName, {close()});
    EXPECT_FALSE(Print());
    EXPECT_EQ(driver.problems(), "");
}

TEST_F(AccountingTest, TwinsCopyWhatIsShownAndOnlyTheShownOneWrites) {
    Open();
    // Format boxes off: the plain fields are shown, so the text is typed there and the hidden
    // masked twins must follow.
    AskAtPrintTime(true, false, false);
    driver.onWindow(kJBAInputWindowName,
                    {type(jbaInputUserID, "frank"), type(jbaInputPassword, "9999"),
                     type(jbaInputAccountID, "A1"), type(jbaInputDomain, "corp"),
                     press(jbaInputOK)});
    ASSERT_TRUE(Print()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(driver.problems(), "");
    vl::Window &w = InputWindow();
    EXPECT_EQ(w.findWidget(jbaInputUserIDMasked)->text(), "frank");
    EXPECT_EQ(w.findWidget(jbaInputDomainMasked)->text(), "corp");
    EXPECT_EQ(Ticket("JBAInputUserIDTextEditTicket"), "frank");
    EXPECT_EQ(Ticket("JBAInputDomainNameTextEditTicket"), "corp");
    EXPECT_EQ(Ticket("JBAInputAccountIDTextEditTicket"), "A1");
}

TEST_F(AccountingTest, EmptyUserIDIsRefusedInTheInputWindow) {
    Open();
    AskAtPrintTime();
    // Only a password is typed, so OK fails the user ID check and Cancel ends the prompt.
    driver.onWindow(kJBAInputWindowName,
                    {type(jbaInputPassword, "1234"), press(jbaInputOK), press(jbaInputCancel)});
    EXPECT_FALSE(Print());
    EXPECT_EQ(Messages(), std::vector<std::string>{"The user ID must hold 1 to 32 characters and "
                                                   "may not be only spaces."});
}

TEST_F(AccountingTest, LastInputOffStoresNothing) {
    Open();
    // Last input off: the typed user ID still goes into the ticket but not into the preferences,
    // and the next prompt starts empty.
    AskAtPrintTime(false);
    driver.onWindow(kJBAInputWindowName, {type(jbaInputUserIDMasked, "gina"),
                                          type(jbaInputPassword, "4321"), press(jbaInputOK)});
    ASSERT_TRUE(Print());
    EXPECT_EQ(Ticket("JBAInputUserIDTextEditTicket"), "gina");
    EXPECT_EQ(AllPreferenceText().find("gina"), std::string::npos);
    driver.onWindow(
        kJBAInputWindowName,
        {check([](vl::Window &w) { EXPECT_EQ(w.findWidget(jbaInputUserIDMasked)->text(), ""); }),
         press(jbaInputCancel)});
    EXPECT_FALSE(Print());
}

// The "None" default selects mode 8, where the mode list and the details button are disabled.
TEST_F(AccountingTest, PromptNoneSelectsCase8AndHidesEverything) {
    Open({{"DefaultVLSelectID", "None"}});
    EXPECT_EQ(jba->getInfoSetMode(), 8);
    EXPECT_FALSE(W(jba, jbaMngTypeLboxID)->isEnabled());
    EXPECT_FALSE(W(jba, jbaInfoWndPushID)->isEnabled());
    // Details stored earlier ask for input at print time: the window shows nothing to fill.
    for (auto [name, value] : {std::pair{"JBAUserInputRadioBtnReference", "1"},
                               {"JBAUserSettingRadioBtnReference", "0"}})
        ASSERT_TRUE(vl::Preferences::setValue(std::string(kQueue) + Key(name), value,
                                              vl::kAnyApplication, vl::PrefUser::current,
                                              vl::PrefHost::current));
    Reopen({{"DefaultVLSelectID", "None"}});
    // The stored input radio alone makes the reopened panel show its input window, though the
    // panel's button is disabled.
    ASSERT_TRUE(jba->getbInputWndVisible());
    driver.onWindow(kJBAInputWindowName, {check([](vl::Window &w) {
                                              for (const auto &widget : w.widgets()) {
                                                  if (widget->kind() != vl::WidgetKind::button) {
                                                      EXPECT_TRUE(widget->isHidden())
                                                          << widget->tag();
                                                  }
                                              }
                                          }),
                                          press(jbaInputOK)});
    ASSERT_TRUE(Print()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(Ticket("JBAInfoSetListTicketKey"), "8");
    // In mode 8 the input user ID is not written to the ticket at all.
    EXPECT_EQ(settings.value(Key("JBAInputUserIDTextEditTicket")), std::nullopt);
}

TEST_F(AccountingTest, PromptUserIDHidesTheAccountID) {
    Open({{"DefaultVLSelectID", "UserID"}});
    // The "UserID" default selects mode 6, where the details button stays enabled.
    EXPECT_EQ(jba->getInfoSetMode(), 6);
    EXPECT_TRUE(W(jba, jbaInfoWndPushID)->isEnabled());
    AskAtPrintTime();
    driver.onWindow(kJBAInputWindowName,
                    {check([](vl::Window &w) {
                         for (int tag : {jbaInputAuthRadio, jbaInputAccountIDLabel,
                                         jbaInputAccountID, jbaInputAccountIDMasked})
                             EXPECT_TRUE(w.findWidget(tag)->isHidden()) << tag;
                         EXPECT_FALSE(w.findWidget(jbaInputUserIDMasked)->isHidden());
                     }),
                     press(jbaInputCancel)});
    EXPECT_FALSE(Print());
}

TEST_F(AccountingTest, NonAdministratorFindsTheModeListDisabled) {
    // The fixture's administrator hook answers false, so the panel treats the person as not an
    // administrator.
    admin = false;
    Open();
    EXPECT_FALSE(W(jba, jbaMngTypeLboxID)->isEnabled());
}

TEST(AccountTicketInformation, ComputerNameForms) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {std::string(40, 'm'), std::string(32, 'm')},
        {"     ", ""},
        {"Bob\u2019s Mac", "Bob___s Mac"},
        {std::string(64, 'x'), ""},
        {"tab\tname", "tab_name"},
        // A cut inside a character keeps the whole characters before it.
        {std::string(31, 'a') + "\u00e9", std::string(31, 'a')},
        {"\u00e9t\u00e9", "\u00e9t\u00e9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CFStringTicketText(c.in, 0x20, 0xFE, 64), c.out) << c.in;
    vl::PrintSettings settings;
    EXPECT_TRUE(SetCFStringToTicketWithByteFilter(&settings, std::string(31, 'a') + "\u00e9",
                                                  "com.vantorel.kqd.printsettings.X", false, 0x20,
                                                  0xFE, 64));
}

TEST(AccountTicketInformation, AddressForms) {
    EXPECT_EQ(vl::EncodeIPAddress("192.168.1.10"), "IC0A8010A");
    // A dotted address with only three parts gives an empty string.
    EXPECT_EQ(vl::EncodeIPAddress("1.2.3"), "");
    std::string host, address;
    GetClientIPAddress(&host, &address);
    EXPECT_FALSE(host.empty());
    // The host name is always found; the address may be missing, and otherwise begins with 'I' as
    // the encoded IPv4 form above does, or with '6'.
    EXPECT_TRUE(address.empty() || address[0] == 'I' || address[0] == '6') << address;
}

TEST(AccountTicketInformation, PrintTypeValueEncoding) {
    vl::PrintSettings settings;
    // Type 0 reads the data as a 32-bit integer and writes it in decimal, so 4 becomes "4".
    int32_t four = 4;
    EXPECT_TRUE(SetPrintTypeDataBlkToTicket(&settings, "com.vantorel.kqd.printsettings.A", false,
                                            &four, 0));
    EXPECT_EQ(settings.value("com.vantorel.kqd.printsettings.A"), "4");
    EXPECT_TRUE(SetPrintTypeDataBlkToTicket(&settings, "com.vantorel.kqd.printsettings.B", false,
                                            "a,b", 1));
    // Type 1 writes each byte of the text as a slash followed by its decimal code: 'a', ',' and
    // 'b' give /97/44/98.
    EXPECT_EQ(settings.value("com.vantorel.kqd.printsettings.B"), "/97/44/98");
    EXPECT_FALSE(
        SetPrintTypeDataBlkToTicket(&settings, "com.vantorel.kqd.printsettings.C", false, "x", 7));
    EXPECT_TRUE(SetPrintTypeDataBlkToTicket(&settings, nullptr, false, "x", 1));
}

// The user ID's ranges are UTF-16 units of characters Shift-JIS can hold: kanji and half-width
// katakana pass; an emoji or a kanji without a Shift-JIS form is refused as it is typed.
TEST_F(AccountingTest, UserIDTakesWhatShiftJISHolds) {
    Open();
    AskAtPrintTime(true, false, false);
    // The kanji and half-width katakana pass through the plain user ID field into the ticket
    // unchanged.
    driver.onWindow(kJBAInputWindowName, {type(jbaInputUserID, "田中ﾀﾛｳ"),
                                          type(jbaInputPassword, "9999"), press(jbaInputOK)});
    ASSERT_TRUE(Print()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(Ticket("JBAInputUserIDTextEditTicket"), "田中ﾀﾛｳ");
    for (const char *refused : {"田中😀", "𠮷田"}) {
        int beeps = driver.beeps();
        driver.onWindow(kJBAInputWindowName,
                        {type(jbaInputUserID, refused), check([refused](vl::Window &w) {
                             EXPECT_NE(w.findWidget(jbaInputUserID)->text(), refused);
                         }),
                         press(jbaInputCancel)});
        EXPECT_FALSE(Print());
        // Each refused text costs exactly one beep, and the field does not end up holding what was
        // typed.
        EXPECT_EQ(driver.beeps(), beeps + 1) << refused;
    }
}

} // namespace
} // namespace account_test

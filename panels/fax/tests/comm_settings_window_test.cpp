// The communication settings window: what it shows, the destinations it
// takes, what its OK refuses, and that only an accepted OK in the editable
// state changes the record.
#include <gtest/gtest.h>

#include "panels/fax/tests/fax_panels_fixture.h"
#include "panels/fax/windows/comm_settings_window.h"
#include "platform/bundle.h"
#include "platform/nib.h"

using namespace fax_test;
using namespace fax_test::steps;
using namespace vl::script;

namespace {

// The OK and Cancel button ids the scripts press. The FaxPanelsTest case below presses 2401
// directly, which is the same value as kOK.
constexpr int kOK = 2401, kCancel = 2402;

// Each test gets a fresh window loaded from the panel bundle's nib and a record that already holds
// a name and a fax number. This lets tests check that fields the window does not show survive a
// save.
class CommSettingsTest : public ::testing::Test {
  protected:
    // The bundle and nib are kept as members rather than locals, so whatever the window was built
    // from stays alive as long as the window does.
    CommSettingsTest() {
        bundle = vl::Bundle::Open(FAX_PANELS_BUNDLE_DIR);
        nib = vl::Nib::Load(*bundle, "RecipientSetting_Default00");
        window = std::make_unique<FaxPBCommunicationSettingsWindowsClass>(
            nib->window(kCommSettingWindowName));
        // No owner is passed here; the user pane is set up before any ActivateWindow call in Run.
        window->InitializeUserPane(bundle.get(), nullptr);
        // The name is checked again after a save to show that fields outside the window are kept.
        record.set(Name_Key, "Tanaka");
        record.set(Address_Key, "0312345678");
    }
    // Runs the window with a script; answers whether the record changed.
    bool Run(std::vector<vl::ScriptAction> actions, int state = kCommSettingsEditable,
             FaxPBCommunicationSettingsWindowsClass::Options options = {}) {
        // The scripted driver is put in use only for the duration of this call, so each Run
        // replays just the actions given to it.
        vl::ScopedUIDriver use(driver);
        driver.onWindow(kCommSettingWindowName, std::move(actions));
        // The record is passed in and changed in place only when the window accepts. The return
        // value reports that change, so a refused OK followed by Cancel returns false.
        return window->ActivateWindow(record, state, options);
    }
    // Collects the informative text of every alert the driver recorded since its records were last
    // cleared, in the order the alerts were raised.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto &a : driver.alerts())
            out.push_back(a.alert.informativeText);
        return out;
    }
    // A record with no relay destination list yields an empty vector, so tests can compare without
    // a null check.
    std::vector<std::string> Destinations() const {
        const Record::List *list = record.list(RlyDestList_Key);
        return list ? *list : std::vector<std::string>{};
    }

    std::unique_ptr<vl::Bundle> bundle;
    std::unique_ptr<vl::Nib> nib;
    std::unique_ptr<FaxPBCommunicationSettingsWindowsClass> window;
    Record record;
    vl::ScriptedDriver driver;
};

// Each case leaves the window with an invalid combination. The case table pairs each script with
// the single alert its OK must raise.
TEST_F(CommSettingsTest, OKRefusesWhatTheDeviceWouldRefuseAndKeepsTheRecord) {
    struct Case {
        const char *name;
        std::vector<vl::ScriptAction> actions;
        const char *message;
    } cases[] = {
        {"secure send without mailbox",
         {press(kCSSendSecureRadio)},
         "Enter a mailbox number from 1 to 999."},
        {"mailbox 0",
         {press(kCSSendSecureRadio), type(kCSMailboxIdEdit, "0")},
         "Enter a mailbox number from 1 to 999."},
        {"passcode of 3 digits",
         {press(kCSSendSecureRadio), type(kCSMailboxIdEdit, "12"),
          type(kCSMailboxPasscodeEdit, "123")},
         "The mailbox passcode has 4 digits, or leave it empty."},
        {"relay without station",
         {press(kCSSendRelayRadio), type(kCSDestinationEdit, "7"), press(kCSAddDestinationButton)},
         "Enter a relay station number from 1 to 99."},
        {"relay without destinations",
         {press(kCSSendRelayRadio), type(kCSRelayStationEdit, "5")},
         "Add at least one destination for the relay station."},
        {"F-code with a letter",
         {type(kCSFCodeEdit, "12A")},
         "The F-code can have up to 20 characters: digits, spaces, # and *."},
    };
    // The record is copied once; every case must leave it equal to this copy.
    const Record before = record;
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the driver's records keeps alerts and problems from an earlier case out of this
        // case's checks.
        driver.clearRecords();
        // OK is expected to be refused, which leaves the window open. Cancel then closes it, so
        // Run returns false without changing the record.
        c.actions.push_back(press(kOK));
        c.actions.push_back(press(kCancel));
        EXPECT_FALSE(Run(c.actions));
        // An empty problems string means every scripted action found an enabled control to act on.
        EXPECT_EQ(driver.problems(), "");
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(record, before);
    }
}

TEST_F(CommSettingsTest, SecureSendAndModeAreStored) {
    // Mode popup index 1 is stored as CommMode "2", while line popup index 1 is stored as LineType
    // "1". SecureorRelay "1" marks secure send, and RlyNum stays "0" because no relay destination
    // exists.
    EXPECT_TRUE(Run({pick(kCSModePopup, 1), pick(kCSLinePopup, 1), press(kCSSendSecureRadio),
                     type(kCSMailboxIdEdit, "12"), type(kCSMailboxPasscodeEdit, "1234"),
                     type(kCSFCodeEdit, "12#"), press(kOK)}));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(record.text(CommMode_Key), "2");
    EXPECT_EQ(record.text(LineType_Key), "1");
    EXPECT_EQ(record.text(SecureorRelay_Key), "1");
    EXPECT_EQ(record.text(MailBoxId_Key), "12");
    EXPECT_EQ(record.text(MailBoxPassword_Key), "1234");
    EXPECT_EQ(record.text(RlyNum_Key), "0");
    EXPECT_EQ(record.text(FCode_Key), "12#");
    EXPECT_EQ(record.text(Name_Key), "Tanaka") << "fields it does not show are kept";
    // Back to normal send: the mailbox is dropped.
    EXPECT_TRUE(Run({press(kCSSendNoneRadio), press(kOK)}));
    EXPECT_EQ(record.text(SecureorRelay_Key), "0");
    EXPECT_EQ(record.text(MailBoxId_Key), "");
    EXPECT_EQ(record.text(MailBoxPassword_Key), "");
}

TEST_F(CommSettingsTest, RelayDestinations) {
    std::vector<vl::ScriptAction> actions = {
        press(kCSSendRelayRadio), type(kCSRelayStationEdit, "5"), press(kCSRelayPrintCheck)};
    // Queues typing a destination and pressing Add. Every add goes through the same edit field and
    // button.
    auto add = [&](const std::string &d) {
        actions.push_back(type(kCSDestinationEdit, d));
        actions.push_back(press(kCSAddDestinationButton));
    };
    // These six entries are refused one by one, each raising the alert at the same position in the
    // list checked below.
    for (const char *refused : {"", "0", "00", "*5", "1a", "123"})
        add(refused);
    add("7");
    add("12");
    // The second "7" raises no alert, which is why only seven messages are expected.
    add("7"); // a duplicate is silently not added again
    add("1*");
    actions.push_back(press(kCSGroupSendCheck));
    // With group send checked, the group edit feeds the same Add button. "0" is refused with the
    // group message, and "3" is accepted.
    for (const char *text : {"0", "3"}) {
        actions.push_back(type(kCSGroupDestinationEdit, text));
        actions.push_back(press(kCSAddDestinationButton));
    }
    actions.push_back(press(kOK));
    EXPECT_TRUE(Run(actions));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "Enter a destination number from 1 to 99.",
                  "Enter a destination number from 1 to 99; * stands for any digit.",
                  "Enter a destination number from 1 to 99; * stands for any digit.",
                  "A * followed by a digit is not a destination. Enter a number from 1 to 99.",
                  "Enter a destination number from 1 to 99; * stands for any digit.",
                  "Enter a destination number from 1 to 99; * stands for any digit.",
                  "Enter a group number from 1 to 9."}));
    // Stored destinations are padded to three characters: "7" becomes "007", "1*" becomes "01*",
    // and group 3 becomes "0#3". The four accepted entries also give RlyNum "4".
    EXPECT_EQ(Destinations(), (std::vector<std::string>{"007", "012", "01*", "0#3"}));
    EXPECT_EQ(record.text(RlyNum_Key), "4");
    EXPECT_EQ(record.text(RlyID_Key), "5");
    EXPECT_EQ(record.text(Rlyprn_Key), "1");
    EXPECT_EQ(record.text(SecureorRelay_Key), "2");

    // Twenty at most; removing makes room.
    Record::List full;
    // Builds twenty destinations "101" to "120", which is the full list.
    for (int i = 1; i <= 20; ++i)
        full.push_back(std::to_string(100 + i).substr(0, 3));
    record.setList(RlyDestList_Key, full);
    record.set(RlyNum_Key, "20");
    driver.clearRecords();
    // Adding "99" to the full list raises the limit alert. Removing rows 0 and 19 ("101" and
    // "120") leaves 18. The second Add reuses the "99" still in the edit field, giving 19 entries
    // that end in "099".
    EXPECT_TRUE(Run({type(kCSDestinationEdit, "99"), press(kCSAddDestinationButton),
                     select(kCSDestinationList, {0, 19}), press(kCSRemoveDestinationButton),
                     press(kCSAddDestinationButton), press(kOK)}));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"A relay send can go to at most 20 destinations."});
    ASSERT_EQ(Destinations().size(), 19u);
    EXPECT_EQ(Destinations().front(), "102");
    EXPECT_EQ(Destinations().back(), "099");
}

TEST_F(CommSettingsTest, G4ModeOnlyWithTheKit) {
    // Without the G4 kit, a stored mode "1" is shown at popup index 0 and saved back as "0".
    record.set(CommMode_Key, "1");
    EXPECT_TRUE(Run({check([](vl::Window &w) {
                         EXPECT_EQ(w.findWidget(kCSModePopup)->indexOfSelectedItem(), 0);
                     }),
                     press(kOK)}));
    EXPECT_EQ(record.text(CommMode_Key), "0");
    record.set(CommMode_Key, "1");
    // With the kit, the same stored mode "1" is shown at index 2 and survives OK unchanged.
    EXPECT_TRUE(Run({check([](vl::Window &w) {
                         EXPECT_EQ(w.findWidget(kCSModePopup)->indexOfSelectedItem(), 2);
                     }),
                     press(kOK)},
                    kCommSettingsEditable, {.isdnG4Kit = true}));
    EXPECT_EQ(record.text(CommMode_Key), "1");
}

TEST_F(CommSettingsTest, ReadOnlyViewWritesNothingBack) {
    record.set(SecureorRelay_Key, "1");
    record.set(MailBoxId_Key, "12");
    const Record before = record;
    // In the read-only state the controls are disabled, so the script's actions cannot be carried
    // out. OK writes nothing back.
    EXPECT_FALSE(Run({type(kCSMailboxIdEdit, "99"), press(kCSSendNoneRadio), press(kOK)},
                     kCommSettingsReadOnly));
    EXPECT_NE(driver.problems(), "") << "a person cannot act on the disabled controls";
    EXPECT_EQ(record, before);
    // One recipient per job: no relay send.
    driver.clearRecords();
    // With noRelay set, the relay radio cannot be pressed, so the driver records a problem.
    EXPECT_FALSE(
        Run({press(kCSSendRelayRadio), press(kCancel)}, kCommSettingsEditable, {.noRelay = true}));
    EXPECT_NE(driver.problems(), "");
}

// End-to-end run through the recipient, settings and confirmation windows. It checks that settings
// made for a job recipient land in that recipient's record in the recipient model.
TEST_F(FaxPanelsTest, CommunicationSettingsOfAJobRecipientReachItsRecord) {
    Open();
    driver.onWindow(
        kRecipientWindowName,
        Join({Fax("Tanaka", "0312345678"),
              {select(kDFRecipientList, {0}), press(kDFCommunicationButton), press(kDFOkButton)}}));
    driver.onWindow(kCommSettingWindowName,
                    {press(kCSSendSecureRadio), type(kCSMailboxIdEdit, "12"), press(2401)});
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    const Record *r = Recipients().getFaxPBRecipientModelPtr()->getRecipientAtIndex(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text(SecureorRelay_Key), "1");
    EXPECT_EQ(r->text(MailBoxId_Key), "12");
}

} // namespace

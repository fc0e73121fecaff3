// The device options panel against real preference files: who may change
// the stored values, how stored values are read back, the panel's rules and
// warnings, and the recipient window reading what was stored.
#include <gtest/gtest.h>

#include "panels/fax/panels/device_option_panel.h"
#include "panels/fax/tests/fax_panels_fixture.h"

using namespace fax_test;

namespace {

class DeviceOptionTest : public FaxPanelsTest {
  protected:
    // Clears the administrator check so a later test does not keep this fixture's lambda, which
    // captures this and would outlive the fixture.
    ~DeviceOptionTest() override { vl::SetAdministratorTest({}); }

    // OpenAs has to run before W, Pick, Shown or Save, since they all go through options, which is
    // null until it is set here. The lambda ignores the name it is given and reads isAdmin at each
    // call, so every administrator check during the dialog gets the same answer.
    void OpenAs(bool admin, const std::map<std::string, std::string> &defaults = {}) {
        isAdmin = admin;
        vl::SetAdministratorTest([this](const std::string &) { return isAdmin; });
        Open(defaults);
        // The device options panel is expected to be the first panel opened; any other panel type
        // makes the cast yield null and the assertion fail.
        options = dynamic_cast<DEVICEOPTIONPDE *>(panels[0].get());
        ASSERT_NE(options, nullptr);
        ASSERT_NE(options->panelView(), nullptr);
    }
    vl::Widget *W(int tag) { return options->panelView()->findWidget(tag); }
    // A person picks an item (1-based) of a list.
    void Pick(int tag, int item) {
        // The script counts items from 0, so Pick(tag, 1) selects index 0. An empty problems
        // string means the driver could carry out the pick; a disabled list makes it non-empty, as
        // the read-only test shows.
        driver.perform(*options->panelView(), {vl::script::pick(tag, item - 1)});
        EXPECT_EQ(driver.problems(), "");
    }
    // Turns the 0-based selection back into Pick's 1-based numbering, so Shown(tag) is 1 right
    // after Pick(tag, 1).
    int Shown(int tag) { return W(tag)->indexOfSelectedItem() + 1; }
    // The key is kQueue, then the fixed print settings prefix, then name. An empty optional means
    // nothing is stored under that key.
    std::optional<std::string> Stored(const std::string &name) {
        return vl::Preferences::copyValue(
            std::string(kQueue) + "com.vantorel.kqd.printsettings.DeviceOption" + name,
            vl::kAnyApplication, vl::PrefUser::any, vl::PrefHost::current);
    }
    // The driver is installed only while saving, so any message or alert the save raises is
    // recorded. Tests read true as accepted and false as refused.
    bool Save() {
        vl::ScopedUIDriver use(driver);
        return options->saveValuesAndReturnError(nullptr);
    }

    bool isAdmin = true;
    DEVICEOPTIONPDE *options = nullptr;
};

// Name suffixes shared by Stored and SetDeviceOption.
constexpr const char *kModule = "FaxModuleTypePopupListReference";
constexpr const char *kKit = "OutsideExtensionKitPopupListReference";
constexpr const char *kOutline = "OutlineNumberEtxtReference";

// Item 2 is the default before anything is stored. After the save each value appears both under
// its preference key and in the job ticket.
TEST_F(DeviceOptionTest, AdministratorStoresValuesTheRecipientWindowReads) {
    OpenAs(true);
    EXPECT_EQ(Shown(kOPTFaxModulePopup), 2) << "the PPD's default choice";
    EXPECT_TRUE(W(kOPTAdminOnlyNote)->isHidden());
    Pick(kOPTFaxModulePopup, 1);
    Pick(kOPTISDNKitPopup, 1);
    W(kOPTOutlineEdit)->setText("0");
    ASSERT_TRUE(Save());
    EXPECT_EQ(Stored(kModule), "1");
    EXPECT_EQ(Stored("ISDNG4TypePopupListReference"), "1");
    EXPECT_EQ(Stored(kOutline), "0");
    EXPECT_EQ(Ticket("DeviceOptionFaxModuleTypePopupListTicket"), "1");

    // The recipient window of the next dialog follows the stored module.
    Open();
    // A second Open stands for a new dialog. The recipient window must be loaded and reinitialised
    // before it reports module 1 and the matching recipient limit.
    ASSERT_TRUE(fax->loadRecipientSettingWins());
    Recipients().ReInitializeUserPaneControl(nullptr, ppd.get());
    EXPECT_EQ(Recipients().getFaxModule(), 1);
    EXPECT_EQ(Recipients().getFaxPBRecipientModelPtr()->getMaxRecipientNum(),
              MAX_RECIPIENT_NUMBER_FAX_PPC);
}

// Values stored beforehand are still shown, but all eight controls are disabled and the note
// explains why.
TEST_F(DeviceOptionTest, OtherUsersSeeReadOnlyListsAndStoreNothing) {
    SetDeviceOption(kModule, "3");
    SetDeviceOption(kOutline, "9");
    OpenAs(false);
    EXPECT_FALSE(W(kOPTAdminOnlyNote)->isHidden());
    EXPECT_EQ(W(kOPTAdminOnlyNote)->text(), "Only an administrator can change the device options.");
    for (int tag :
         {kOPTFaxModulePopup, kOPTISDNKitPopup, kOPTOutsideKitPopup, kOPTPhonebookKitPopup,
          kOPTOutlineEdit, kOPTExtensionEdit, kOPTPortOutsidePopup, kOPTPortExtensionPopup})
        EXPECT_FALSE(W(tag)->isEnabled()) << tag;
    EXPECT_EQ(Shown(kOPTFaxModulePopup), 3);
    // The person cannot change them...
    driver.perform(*options->panelView(), {vl::script::pick(kOPTFaxModulePopup, 0),
                                           vl::script::type(kOPTOutlineEdit, "12")});
    // A non-empty problems string shows the driver refused both actions on the disabled controls,
    // so neither the list nor the field changes.
    EXPECT_NE(driver.problems(), "");
    EXPECT_EQ(Shown(kOPTFaxModulePopup), 3);
    EXPECT_EQ(W(kOPTOutlineEdit)->text(), "9");
    // ...and even a value changed behind their back is not stored.
    W(kOPTOutlineEdit)->setText("12");
    EXPECT_TRUE(Save());
    EXPECT_EQ(Stored(kModule), "3");
    EXPECT_EQ(Stored(kOutline), "9");
    // The job still gets the values shown.
    EXPECT_EQ(Ticket("DeviceOptionFaxModuleTypePopupListTicket"), "3");
}

// Each case stores one bad value, reopens the dialog and expects the default item 2. For the
// module, 7, 0 and -1 all fall back. The ISDN kit value 3 and the non-number x fall back the same
// way.
TEST_F(DeviceOptionTest, StoredValuesOutOfRangeFallBackToTheDefault) {
    struct Case {
        const char *name, *value;
        int tag, shown;
    } cases[] = {
        {kModule, "7", kOPTFaxModulePopup, 2},
        {kModule, "0", kOPTFaxModulePopup, 2},
        {kModule, "-1", kOPTFaxModulePopup, 2},
        {"ISDNG4TypePopupListReference", "3", kOPTISDNKitPopup, 2},
        {kKit, "x", kOPTOutsideKitPopup, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        SetDeviceOption(c.name, c.value);
        OpenAs(true);
        EXPECT_EQ(Shown(c.tag), c.shown);
        // Removes the bad value so the next case starts with nothing stored.
        SetDeviceOption(c.name, std::nullopt);
    }
    // A prefix the field would refuse is not used.
    for (const char *text : {"123456", "1[2"}) {
        SetDeviceOption(kOutline, text);
        OpenAs(true);
        EXPECT_EQ(W(kOPTOutlineEdit)->text(), "") << text;
    }
}

// Module 3 disables all three kit lists and module 1 enables them again. Module 4 disables only
// the phonebook kit and selects its item 1. No alert is raised by any of these picks.
TEST_F(DeviceOptionTest, ModuleTypeDecidesWhichKitsCanBeSet) {
    OpenAs(true);
    Pick(kOPTFaxModulePopup, 3);
    EXPECT_FALSE(W(kOPTISDNKitPopup)->isEnabled());
    EXPECT_FALSE(W(kOPTOutsideKitPopup)->isEnabled());
    EXPECT_FALSE(W(kOPTPhonebookKitPopup)->isEnabled());
    Pick(kOPTFaxModulePopup, 1);
    EXPECT_TRUE(W(kOPTISDNKitPopup)->isEnabled());
    EXPECT_TRUE(W(kOPTOutsideKitPopup)->isEnabled());
    EXPECT_TRUE(W(kOPTPhonebookKitPopup)->isEnabled());
    Pick(kOPTFaxModulePopup, 4);
    EXPECT_FALSE(W(kOPTPhonebookKitPopup)->isEnabled());
    EXPECT_EQ(Shown(kOPTPhonebookKitPopup), 1) << "that module has the expansion kit";
    EXPECT_TRUE(driver.alerts().empty());
}

TEST_F(DeviceOptionTest, ModuleWithoutOutsideKitAsksAndCancelKeepsThePreviousType) {
    SetDeviceOption(kModule, "1");
    SetDeviceOption(kKit, "1");
    OpenAs(true);
    // The driver stays installed for the rest of the test, so the alert from each pick goes to it.
    // Each answer is queued before the pick that raises the alert.
    vl::ScopedUIDriver use(driver);
    driver.answerAlert(vl::kAlertSecondButton);
    Pick(kOPTFaxModulePopup, 2);
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.alerts()[0].alert.informativeText,
              "This fax module cannot use the outside line extension kit. Keep this choice "
              "anyway?");
    EXPECT_EQ(Shown(kOPTFaxModulePopup), 1);
    // OK keeps the new type.
    driver.answerAlert(vl::kAlertFirstButton);
    Pick(kOPTFaxModulePopup, 2);
    EXPECT_EQ(Shown(kOPTFaxModulePopup), 2);
}

// With the kit stored as 1, the extension port shows item 1. Choosing kit item 2 moves both ports
// to item 2 and makes their item 1 (index 0) unselectable. Choosing kit item 1 again restores
// both.
TEST_F(DeviceOptionTest, OutsideKitOffMakesBothPortsOutsideLines) {
    SetDeviceOption(kModule, "1");
    SetDeviceOption(kKit, "1");
    OpenAs(true);
    EXPECT_EQ(Shown(kOPTPortExtensionPopup), 1);
    Pick(kOPTOutsideKitPopup, 2);
    EXPECT_EQ(Shown(kOPTPortOutsidePopup), 2);
    EXPECT_EQ(Shown(kOPTPortExtensionPopup), 2);
    EXPECT_FALSE(W(kOPTPortOutsidePopup)->isItemSelectable(0));
    EXPECT_FALSE(W(kOPTPortExtensionPopup)->isItemSelectable(0));
    Pick(kOPTOutsideKitPopup, 1);
    EXPECT_EQ(Shown(kOPTPortExtensionPopup), 1);
    EXPECT_TRUE(W(kOPTPortExtensionPopup)->isItemSelectable(0));
}

// A refused prefix makes Save return false with exactly one message, and nothing is stored. Three
// spaces stay within five characters, so they are accepted and stored as typed.
TEST_F(DeviceOptionTest, PrefixLongerThanFiveIsRefusedWithItsMessage) {
    OpenAs(true);
    W(kOPTOutlineEdit)->setText("123456");
    EXPECT_FALSE(Save());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "The outside line prefix can have up to 5 characters: letters, "
                             "digits, spaces and symbols other than [ and ].");
    EXPECT_EQ(Stored(kOutline), std::nullopt);
    W(kOPTOutlineEdit)->setText("   ");
    EXPECT_TRUE(Save()) << "spaces only are a valid prefix";
    EXPECT_EQ(Stored(kOutline), "   ");
}

// A job-sheets value that is unset, or only none, prints silently. "standard,none" gives one
// warning and still prints. The case with opened false gets a question instead, and its
// second-button answer stops printing.
TEST_F(DeviceOptionTest, PrintWarnings) {
    struct Case {
        const char *sheets; // nullptr: not set
        bool opened;
        int answer;
        bool prints;
        std::vector<std::string> messages;
    } cases[] = {
        {nullptr, true, 0, true, {}},
        {"none", true, 0, true, {}},
        {"none,none", true, 0, true, {}},
        {"standard,none",
         true,
         0,
         true,
         {"A cover page is set for this job. The device prints it before the fax is sent."}},
        {nullptr,
         false,
         vl::kAlertSecondButton,
         false,
         {"The device options were not checked in this print dialog. Print with the stored "
          "device options?"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheets ? c.sheets : "(none)");
        OpenAs(true);
        // job-sheets is removed on each pass so a value from the previous case does not carry
        // over.
        settings.remove("job-sheets");
        if (c.sheets)
            settings.setValue("job-sheets", c.sheets, false);
        if (!c.opened)
            options->panelName();
        // Clearing the records leaves Messages and alerts holding only what shouldPrint produces.
        driver.clearRecords();
        // Cases whose answer equals kAlertFirstButton queue nothing.
        if (c.answer != vl::kAlertFirstButton)
            driver.answerAlert(c.answer);
        vl::ScopedUIDriver use(driver);
        EXPECT_EQ(options->shouldPrint(), c.prints);
        EXPECT_EQ(Messages(), c.messages);
        if (!c.messages.empty())
            EXPECT_EQ(driver.alerts().back().alert.style,
                      c.opened ? vl::AlertStyle::warning : vl::AlertStyle::question);
    }
    // Someone who cannot open the panel is not asked: the stored options are used.
    OpenAs(false);
    options->panelName();
    driver.clearRecords();
    vl::ScopedUIDriver use(driver);
    EXPECT_TRUE(options->shouldPrint());
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

} // namespace

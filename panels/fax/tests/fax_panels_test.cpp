// The fax plug-in through its bundle: panels offered, the print flow with the
// recipient window rules, and the ticket it leaves.
#include "panels/fax/tests/fax_panels_fixture.h"

#include "panels/fax/windows/fax_phonebook_entry_windows.h"

#include "panels/common/base_control.h"
#include "platform/widgets.h"

using namespace fax_test;
using namespace fax_test::steps;
using namespace vl::script;

namespace {

// Key of the first recipient in the ticket. Dropping its final character gives the prefix used to
// build the keys of other indices.
const std::string kItem0 = "DFRecipientListItemKeyTicket0";

// A script step that checks the recipient list holds exactly rows entries at that point.
vl::ScriptAction CheckList(size_t rows) {
    return check(
        [rows](vl::Window &w) { EXPECT_EQ(w.findWidget(kDFRecipientList)->rows().size(), rows); });
}

// Panels are offered only for the print dialog type and only when the PPD's setting type has a
// hyphen, a help page for its variant and a panel nib for its product. In every other case no
// panels are offered at all.
TEST(FaxPlugIn, PanelsOnlyForThePrintDialogAndASettingsType) {
    TempDir dir;
    std::string error;
    auto plugin = vl::LoadedPlugIn::Load(FAX_PANELS_BUNDLE_DIR, &error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(plugin->bundle().identifier(), "com.vantorel.m7.pde.DirectFax");
    struct Case {
        const char *name;
        const char *settingType; // nullptr: the attribute removed
        const char *type;
        size_t panels;
    } cases[] = {
        {"print dialog", "Default00-A", vl::kPrintDialogPDEType, 2},
        {"another dialog type", "Default00-A", "00000000-0000-0000-0000-000000000000", 0},
        {"no settings type", nullptr, vl::kPrintDialogPDEType, 0},
        {"no hyphen", "Default00", vl::kPrintDialogPDEType, 0},
        {"no help page for the variant", "Default00-Z", vl::kPrintDialogPDEType, 0},
        {"no panel nib for the product", "Other01-A", vl::kPrintDialogPDEType, 0},
    };
    for (const Case &c : cases) {
        std::string text = ReadFile(VL_SOURCE_DIR "/ppd/vldirectfax.ppd");
        // 29 is the length of this whole searched line, so replace swaps the entire attribute. A
        // null settingType replaces it with nothing and so removes it.
        size_t at = text.find("*VLSettingType: \"Default00-A\"");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 29,
                     c.settingType ? "*VLSettingType: \"" + std::string(c.settingType) + "\"" : "");
        WriteFile(dir.file("t.ppd"), text);
        vl::PPDFilePtr ppd = vl::OpenPPDFile(dir.file("t.ppd"));
        vl::PrintSession session;
        vl::PrintSettings settings;
        vl::BasicPDECallback host(&session, &settings, ppd.get());
        auto panels = plugin->plugIn().PDEPanelsForType(c.type, host);
        ASSERT_EQ(panels.size(), c.panels) << c.name;
        // Panel 0 is the device options panel and panel 1 the fax panel, which claims only
        // VLFaxResolution and reports that it should be hidden.
        if (c.panels == 2) {
            EXPECT_EQ(panels[0]->panelKind(), "com.vantorel.m7.pde.DeviceOptionKind");
            EXPECT_EQ(panels[1]->panelKind(), "com.vantorel.m7.pde.DirectFaxKind");
            EXPECT_EQ(panels[1]->panelName(), "Fax Settings");
            EXPECT_EQ(panels[1]->supportedPPDOptionKeys(),
                      std::vector<std::string>{"VLFaxResolution"});
            EXPECT_TRUE(panels[1]->shouldHide());
        }
    }
    // Without a PPD at all.
    vl::PrintSession session;
    vl::PrintSettings settings;
    vl::BasicPDECallback host(&session, &settings, nullptr);
    EXPECT_TRUE(plugin->plugIn().PDEPanelsForType(vl::kPrintDialogPDEType, host).empty());
}

TEST_F(FaxPanelsTest, TypedRecipientAndSettingsReachTheTicket) {
    SetDeviceOption("OutlineNumberEtxtReference", "0");
    Open();
    driver.onWindow(kRecipientWindowName,
                    Join({Fax("Tanaka", "0312345678"), {CheckList(1), press(kDFOkButton)}}));
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_TRUE(driver.alerts().empty());
    EXPECT_EQ(fax->getJobStatus(), kFaxJobConfirmed);
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "1");
    EXPECT_EQ(Ticket(kItem0), "FAEN=00312345678{20}{30}{7VGFuYWth}{}comment");
    EXPECT_EQ(Ticket("DFRecipientPaperSizeTicket"), "A4");
    EXPECT_EQ(Ticket("DFFaxResolutionPopupListTicket"), "1");
    EXPECT_EQ(Ticket("DFTransmissionReportPopupListTicket"), "2");
    EXPECT_EQ(Ticket("DFaxSendHeaderTicket"), "1");
    EXPECT_EQ(Ticket("DFDelaySendDummyKeyTicket"), "00:00");
    EXPECT_EQ(Ticket("DFDelaySendKeyTicket"), "<none>");
}

// Module type 4 allows IP fax. In the ticket the address is upper-cased, and the empty name leaves
// its field empty.
TEST_F(FaxPanelsTest, LowerCaseLettersOfANumberBecomeUpperCaseAndIPFaxKeepsItsAddress) {
    SetDeviceOption("FaxModuleTypePopupListReference", "4");
    Open();
    driver.onWindow(kRecipientWindowName,
                    Join({IPFax("", "sip:fax@example.com"), {press(kDFOkButton)}}));
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Ticket(kItem0), "SFEN=SIP:FAX@EXAMPLE.COM{22}{30}{}comment");
}

// With a preview as the destination no window runs and no recipient keys are written.
TEST_F(FaxPanelsTest, PrintingToAPreviewNeverOpensTheRecipientWindow) {
    Open();
    session.setDestinationType(vl::DestinationType::preview);
    EXPECT_TRUE(Print());
    EXPECT_TRUE(driver.windowsRun().empty());
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "<none>");
}

// Abort in the confirmation returns to the recipient window with its list intact. Cancel there
// ends the print as abandoned with no ticket, and the window order shows that return.
TEST_F(FaxPanelsTest, AbortInTheConfirmationGoesBackAndCancelThereAbandonsThePrint) {
    Open();
    driver.onWindow(kRecipientWindowName,
                    Join({Fax("A", "111"), Fax("B", "222"), {press(kDFOkButton)}}));
    driver.onWindow(kJobConfirmationWindowName, {press(kJCAbortButton)});
    driver.onWindow(kRecipientWindowName, {CheckList(2), press(kDFCancelButton)});
    EXPECT_FALSE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(fax->getJobStatus(), kFaxJobAbandoned);
    EXPECT_EQ(driver.windowsRun(),
              (std::vector<std::string>{kRecipientWindowName, kJobConfirmationWindowName,
                                        kRecipientWindowName}));
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "<none>");

    // The next print starts with the recipients of the cancelled one; back
    // and forth, then sent; the print after a sent one starts empty.
    driver.clearRecords();
    // The list comes back with the two recipients of the cancelled print. After a sent print the
    // next one starts empty.
    driver.onWindow(kRecipientWindowName,
                    Join({{CheckList(2)}, Fax("C", "333"), {press(kDFOkButton)}}));
    driver.onWindow(kJobConfirmationWindowName, {press(kJCAbortButton)});
    driver.onWindow(kRecipientWindowName, {CheckList(3), press(kDFOkButton)});
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "3");
    driver.clearRecords();
    driver.onWindow(kRecipientWindowName, {CheckList(0), press(kDFCancelButton)});
    EXPECT_FALSE(Print());
}

// OK with nothing in the list shows this message and leaves the window open, so the script can
// still press Cancel.
TEST_F(FaxPanelsTest, OKWithAnEmptyListIsRefused) {
    Open();
    driver.onWindow(kRecipientWindowName, {press(kDFOkButton), press(kDFCancelButton)});
    EXPECT_FALSE(Print());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Add at least one recipient before sending the fax.");
}

// Text left in the fields is checked at OK. A number of letters is refused with the field's own
// message, not the empty-list one, and nothing is added.
TEST_F(FaxPanelsTest, OKAddsANumberTypedButNotAddedUnlessItIsRefused) {
    Open();
    // Refused: the window stays, with the field's message, and nothing is sent without a word.
    driver.onWindow(kRecipientWindowName,
                    {type(kDFNameEdit, "Tanaka"), type(kDFFaxNumberEdit, "YAMADA"),
                     press(kDFOkButton), CheckList(0), press(kDFCancelButton)});
    EXPECT_FALSE(Print());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].find("Add at least one recipient"), std::string::npos) << Messages()[0];
    // Taken: added, then sent as if Add to List had been pressed.
    driver.onWindow(kRecipientWindowName,
                    {type(kDFNameEdit, "Tanaka"), type(kDFFaxNumberEdit, "(03) 1234-5678"),
                     press(kDFOkButton)});
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "1");
    EXPECT_NE(Ticket(kItem0).find("0312345678"), std::string::npos) << Ticket(kItem0);
}

// The speed-dial-only restriction fixes the category on speed dial and disables it, disables Look
// Up and hides the fax number field.
TEST_F(FaxPanelsTest, SpeedDialOnlyRestriction) {
    Open({{"VLResAddress", "SpeedDial"}});
    driver.onWindow(kRecipientWindowName,
                    {check([](vl::Window &w) {
                         EXPECT_FALSE(w.findWidget(kDFCategoryPopup)->isEnabled());
                         EXPECT_EQ(w.findWidget(kDFCategoryPopup)->indexOfSelectedItem(),
                                   kFaxCategorySpeedDial);
                         EXPECT_FALSE(w.findWidget(kDFLookUpButton)->isEnabled());
                         EXPECT_TRUE(w.findWidget(kDFFaxNumberEdit)->isHidden());
                     }),
                     type(kDFSpeedDialEdit, "12"), press(kDFAddToButton), press(kDFOkButton)});
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    // No module stored: the address is padded to 4 digits; the quotes force the escape.
    EXPECT_EQ(Ticket(kItem0), vl::SlashDecimalEscape("FAEN='0012'{}comment"));
    EXPECT_EQ(Ticket(kItem0).substr(0, 12), "/70/65/69/78");
}

// The phone-book-only restriction disables every typing control and the category popup, leaving
// Look Up as the only way to add.
TEST_F(FaxPanelsTest, PhonebookOnlyRestrictionDisablesTyping) {
    Open({{"VLResAddress", "Phonebook"}});
    driver.onWindow(kRecipientWindowName,
                    {check([](vl::Window &w) {
                         for (int tag : {kDFNameEdit, kDFFaxNumberEdit, kDFSpeedDialEdit,
                                         kDFCategoryPopup, kDFAddToButton})
                             EXPECT_FALSE(w.findWidget(tag)->isEnabled()) << tag;
                         EXPECT_TRUE(w.findWidget(kDFLookUpButton)->isEnabled());
                     }),
                     press(kDFCancelButton)});
    EXPECT_FALSE(Print());
    EXPECT_EQ(driver.problems(), "");
}

// Picking speed dial fails, and the driver records the failed step in problems(). The fax added
// after it is still taken.
TEST_F(FaxPanelsTest, FaxAndPhonebookRestrictionLeavesNoSpeedDial) {
    Open({{"VLResAddress", "FaxAndPhonebook"}});
    driver.onWindow(kRecipientWindowName, Join({{pick(kDFCategoryPopup, kFaxCategorySpeedDial)},
                                                Fax("A", "111"),
                                                {press(kDFOkButton)}}));
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_NE(driver.problems().find("pick(2011, 1)"), std::string::npos) << driver.problems();
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "1");
}

// The first speed dial stands for several addresses and is refused. The first fax is taken. The
// second fax and the single speed dial are both refused because the list already holds one.
TEST_F(FaxPanelsTest, OneRecipientQueueRefusesASecondAndAMultiAddressSpeedDial) {
    Open({{"VLResMulAd", "On"}});
    driver.onWindow(kRecipientWindowName, Join({SpeedDial("1*"),
                                                Fax("A", "111"),
                                                Fax("B", "222"),
                                                SpeedDial("5"),
                                                {CheckList(1), press(kDFOkButton)}}));
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(
        Messages(),
        (std::vector<std::string>{
            "This printer sends a fax to one recipient only, and this speed-dial entry "
            "stands for several.",
            "This printer sends a fax to one recipient only, and the list already holds one.",
            "This printer sends a fax to one recipient only, and the list already holds one."}));
}

// Each Add opens a number confirmation window. The first re-entry matches, so the first fax is
// added. The second does not match, so the field is cleared, Cancel drops that recipient and one
// stays.
TEST_F(FaxPanelsTest, NumberReEntryRightAndWrong) {
    Open({{"VLReEnter", "On"}});
    driver.onWindow(
        kRecipientWindowName,
        Join({Fax("A", "0312345678"), Fax("B", "0612345678"), {CheckList(1), press(kDFOkButton)}}));
    driver.onWindow(kNumberConfirmWindowName,
                    {check([](vl::Window &w) {
                         // The label shows the number being confirmed, and the user types it again
                         // to match.
                         EXPECT_EQ(w.findWidget(kNCNumberLabel)->text(), "0312345678");
                     }),
                     type(kNCNumberEdit, "0312345678"), press(kNCOkButton)});
    driver.onWindow(
        kNumberConfirmWindowName,
        {type(kNCNumberEdit, "0612345679"), press(kNCOkButton),
         check([](vl::Window &w) { EXPECT_EQ(w.findWidget(kNCNumberEdit)->text(), ""); }),
         press(kNCCancelButton)});
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"The numbers do not match. Type the fax number again."});
    EXPECT_EQ(driver.alerts()[0].alert.title, "Re-enter Fax Number");
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "1");
}

// Fills the list behind the window's back: count records standing for `each` addresses.
vl::ScriptAction Fill(FaxRecipientWindowsClass *&window,
                      std::vector<std::pair<std::string, int>> groups) {
    // The window pointer is captured by reference and read only when the step runs, after the test
    // has set it. An address with '*' becomes a record of type "1" whose address is the pattern
    // itself. Other addresses become type "0" with the index appended; for example {"9", 3} gives
    // "90", "91" and "92".
    return check([&window, groups](vl::Window &) {
        for (const auto &[address, count] : groups)
            for (int i = 0; i < count; ++i) {
                Record r;
                r.set(RecodeType_Key, address.find('*') != std::string::npos ? "1" : "0");
                r.set(AddressType_Key, "0");
                r.set(Name_Key, "F" + std::to_string(i));
                r.set(Address_Key,
                      address + std::to_string(i).substr(
                                    0, address.find('*') != std::string::npos ? 0 : 9));
                window->getFaxPBRecipientModelPtr()->getRecipientArray().push_back(r);
            }
    });
}

// The limit depends on the stored module: "1" allows 50, "2" allows 200, and none allows 600.
// Patterns count as the addresses they stand for. Adding "2*" (10) to 599 gives 609, which is 9
// over the limit, hence "Remove 9". A "05*" with 600 already listed counts as one, which is 1
// over.
TEST_F(FaxPanelsTest, RecipientLimits) {
    struct Case {
        const char *name;
        const char *module; // nullptr: not stored
        std::vector<std::pair<std::string, int>> list;
        std::vector<vl::ScriptAction> add;
        const char *message; // nullptr: accepted
    } cases[] = {
        {"49 of 50 with a fax card", "1", {{"9", 49}}, Fax("X", "5"), nullptr},
        {"50 of 50 with a fax card",
         "1",
         {{"9", 50}},
         Fax("X", "5"),
         "A fax can go to at most 50 recipients. Remove 1 to add this one."},
        {"200 of 200",
         "2",
         {{"9", 200}},
         Fax("X", "5"),
         "A fax can go to at most 200 recipients. Remove 1 to add this one."},
        // 5 x 100 + 9 x 10 + 9 = 599 addresses, plus 10.
        {"599 addresses and ten more",
         nullptr,
         {{"1**", 5}, {"1*", 9}, {"9", 9}},
         SpeedDial("2*"),
         "A fax can go to at most 600 recipients. Remove 9 to add this one."},
        {"599 addresses and one more",
         nullptr,
         {{"1**", 5}, {"1*", 9}, {"9", 9}},
         Fax("X", "5"),
         nullptr},
        // A pattern the count table does not know still dials at least one.
        {"600 addresses and 05*",
         nullptr,
         {{"1**", 5}, {"1*", 9}, {"9", 10}},
         SpeedDial("05*"),
         "A fax can go to at most 600 recipients. Remove 1 to add this one."},
    };
    // Each case opens the dialog again. loadRecipientSettingWins creates the recipient window up
    // front so Fill has a pointer to capture, and clearRecords limits Messages() to this case.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.module)
            SetDeviceOption("FaxModuleTypePopupListReference", c.module);
        Open();
        ASSERT_TRUE(fax->loadRecipientSettingWins());
        FaxRecipientWindowsClass *window = &Recipients();
        driver.clearRecords();
        driver.onWindow(kRecipientWindowName,
                        Join({{Fill(window, c.list)}, c.add, {press(kDFCancelButton)}}));
        EXPECT_FALSE(Print());
        EXPECT_EQ(driver.problems(), "");
        EXPECT_EQ(Messages(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

// Each case stores both device options or removes them with nullopt. The expected results show the
// padding: with no module, "12*" becomes "012*" and "**" becomes "00**"; module 1 pads "7" to
// "007" and module 2 pads it to "0007". Numbers outside the allowed range for the options are
// refused.
TEST_F(FaxPanelsTest, SpeedDialStylesAndRanges) {
    struct Case {
        const char *module, *kit; // nullptr: not stored
        const char *typed;
        const char *stored; // nullptr: refused
    } cases[] = {
        {nullptr, nullptr, "12*", "012*"}, {nullptr, nullptr, "000", nullptr},
        {nullptr, nullptr, "**", "00**"},  {nullptr, nullptr, "501", nullptr},
        {"1", "1", "999", "999"},          {"1", "2", "501", nullptr},
        {"1", nullptr, "7", "007"},        {"2", nullptr, "7", "0007"},
        {"2", nullptr, "1999", "1999"},    {"2", nullptr, "2001", nullptr},
        {"2", nullptr, "1*2", nullptr},    {nullptr, nullptr, "1234", nullptr},
        {"9", nullptr, "1234", nullptr}, // a module type outside 1 to 4 counts as none
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SetDeviceOption("FaxModuleTypePopupListReference",
                        c.module ? std::optional<std::string>(c.module) : std::nullopt);
        SetDeviceOption("PhonebookExpansionKitPopupListReference",
                        c.kit ? std::optional<std::string>(c.kit) : std::nullopt);
        Open();
        driver.clearRecords();
        driver.onWindow(kRecipientWindowName, Join({SpeedDial(c.typed), {press(kDFCancelButton)}}));
        // Calling shouldPrint under ScopedUIDriver runs the windows directly, so the recipient
        // model can be read afterwards without going through Print.
        vl::ScopedUIDriver use(driver);
        fax->shouldPrint();
        const auto &list = Recipients().getFaxPBRecipientModelPtr()->getRecipientArray();
        // A refused number leaves the list empty and gives exactly one alert.
        if (c.stored) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].text(Address_Key), c.stored);
        } else {
            EXPECT_TRUE(list.empty());
            EXPECT_EQ(driver.alerts().size(), 1u);
        }
    }
}

// TZ=UTC makes the fixed clock and the delay text the same on any machine.
TEST_F(FaxPanelsTest, DelayedSendAndStaleKeysOfAnEarlierJob) {
    setenv("TZ", "UTC", 1);
    tzset();
    Open();
    // An earlier job's ticket: five recipients and a delayed send.
    for (int i = 0; i < 5; ++i)
        settings.setValue("com.vantorel.kqd.printsettings." + kItem0.substr(0, kItem0.size() - 1) +
                              std::to_string(i),
                          "old");
    settings.setValue("com.vantorel.kqd.printsettings.DFDelaySendKeyTicket", "2020:01:01:00:00");
    ASSERT_TRUE(fax->loadRecipientSettingWins());
    // A fixed clock one minute before midnight at the end of a year makes the delayed-send date
    // deterministic.
    Recipients().getJobConfirmationWindow()->SetNowSource(
        [] { return vl::DateFromUTC(2026, 12, 31, 23, 59, 0); });
    driver.onWindow(kRecipientWindowName,
                    Join({Fax("A", "1"), Fax("B", "2"), {press(kDFOkButton)}}));
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "2");
    EXPECT_EQ(Ticket("DFRecipientListItemKeyTicket1"), "FAEN=2{20}{30}{7Qg==}{}comment");
    for (int i : {2, 3, 4})
        EXPECT_EQ(Ticket("DFRecipientListItemKeyTicket" + std::to_string(i)), "<none>");
    EXPECT_EQ(Ticket("DFDelaySendKeyTicket"), "<none>");

    // Delayed to 00:00 at 23:59 on 31 December: 1 January of the next year.
    driver.onWindow(kRecipientWindowName, Join({Fax("A", "1"), {press(kDFOkButton)}}));
    driver.onWindow(
        kJobConfirmationWindowName,
        {check([](vl::Window &w) { EXPECT_FALSE(w.findWidget(kJCTimePicker)->isEnabled()); }),
         press(kJCDelayedSendCheck),
         check([](vl::Window &w) { EXPECT_TRUE(w.findWidget(kJCTimePicker)->isEnabled()); }),
         press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Ticket("DFDelaySendKeyTicket"), "2027:01:01:00:00");
    EXPECT_EQ(Ticket("DFDelaySendDummyKeyTicket"), "00:00");
    // Restores the time zone so later tests see the host's own setting.
    unsetenv("TZ");
    tzset();
}

// Now always carries 30 seconds. A picked time equal to now's minute stays on today, as 23:59 does
// at 23:59:30; one minute earlier moves to tomorrow. The end-of-February cases roll to the 1st of
// March in a common year and to the 29th in a leap year.
TEST(DelaySend, TodayOrTomorrow) {
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        int y, mo, d, h, mi; // now
        int hour, minute;    // picked
        const char *expected;
    } cases[] = {
        {2026, 12, 31, 23, 59, 0, 0, "2027:01:01:00:00"},
        {2026, 12, 31, 23, 59, 23, 59, "2026:12:31:23:59"},
        {2026, 6, 10, 10, 30, 10, 30, "2026:06:10:10:30"},
        {2026, 6, 10, 10, 30, 10, 29, "2026:06:11:10:29"},
        {2026, 2, 28, 12, 0, 8, 5, "2026:03:01:08:05"},
        {2028, 2, 28, 12, 0, 8, 5, "2028:02:29:08:05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            DelaySendDateText(c.hour, c.minute, vl::DateFromUTC(c.y, c.mo, c.d, c.h, c.mi, 30)),
            c.expected);
    unsetenv("TZ");
    tzset();
}

// The first Information press opens the first info window script below; after that window closes,
// the second press opens the second. Information checks an edited number with the same rule as
// Add.
TEST_F(FaxPanelsTest, InformationWindowChecksEditsLikeAdd) {
    Open();
    driver.onWindow(kRecipientWindowName,
                    Join({Fax("A", "111"),
                          {select(kDFRecipientList, {0}), press(kDFInformationButton),
                           press(kDFInformationButton), press(kDFCancelButton)}}));
    // A number with a bracket is refused; then a good one is taken.
    driver.onWindow(
        kRecipientInfoWindowName,
        {check([](vl::Window &w) { EXPECT_EQ(w.findWidget(kRIFaxNumberEdit)->text(), "111"); }),
         type(kRIFaxNumberEdit, ""), press(kRIOkButton), press(kRICancelButton)});
    driver.onWindow(kRecipientInfoWindowName, {type(kRIFaxNumberEdit, "222"), press(kRIOkButton)});
    EXPECT_FALSE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "The number is empty or too long. Enter a fax number of up to 100 "
                              "characters, an IP fax address of up to 128, or a speed-dial "
                              "number."});
    EXPECT_EQ(Recipients().getFaxPBRecipientModelPtr()->getRecipientArray()[0].text(Address_Key),
              "222");
}

} // namespace

namespace {

// A phone book file: Sato (fax), Ito (IP fax), Kato (relay), and the group
// Sales of Sato and Ito.
std::string WriteBook(const TempDir &dir) {
    // Creates an empty book and adds four records: a fax individual (type "0"), an IP fax
    // individual (type "4"), a relay individual (SecureorRelay "2" with its relay fields) and a
    // group. The group lists the ids returned for the first two entries.
    std::string path = dir.file("office.gap");
    EXPECT_TRUE(FaxPhonebookModel::createEmptyFaxPhoneBook(path));
    FaxPhonebookModel book;
    book.usePhonebookFile(path);
    auto person = [&](const char *name, const char *address, const char *type,
                      const char *secure = "0") {
        Record e = FaxPhonebookModel::initFax();
        e.set(Name_Key, name);
        e.set(Address_Key, address);
        e.set(AddressType_Key, type);
        e.set(SecureorRelay_Key, secure);
        if (std::string(secure) == "2") {
            e.set(RlyID_Key, "12");
            e.set(Rlyprn_Key, "1");
            e.set(RlyNum_Key, "1");
            e.setList(RlyDestList_Key, {"5"});
        }
        return book.addFaxRecordsToPBByType(e, kFaxRecordIndividual);
    };
    std::string sato = person("Sato", "0611112222", "0");
    std::string ito = person("Ito", "10.0.0.9", "4");
    person("Kato", "0633334444", "0", "2");
    Record g = FaxPhonebookModel::initFaxGroup();
    g.set(GroupName_Key, "Sales");
    g.set(EntryNum_Key, "2");
    g.setList(EntryList_Key, {sato, ito});
    book.addFaxRecordsToPBByType(g, kFaxRecordGroup);
    EXPECT_TRUE(book.saveMyFaxData());
    return path;
}

// Selects the given rows of the phone book window's book list.
vl::ScriptAction PickRows(std::vector<int> rows) {
    return select(kPBBookList, std::move(rows));
}

// Each case opens with its own PPD defaults. answerPanel answers the file panel that Open shows
// with the book's path. Records taken from the book keep record type "2" and carry no FaxType key.
TEST_F(FaxPanelsTest, PhonebookPicksFollowTheRules) {
    std::string book = WriteBook(folders.dir());
    // Rows: 0 Sato, 1 Ito, 2 Kato, 3 Sales.
    struct Case {
        const char *name;
        std::map<std::string, std::string> ppd;
        std::vector<int> rows;
        std::vector<std::string> addresses; // the recipient list after OK
        std::vector<std::string> messages;
    } cases[] = {
        {"an individual", {}, {0}, {"0611112222"}, {}},
        {"a group: its IP fax member is refused without the kit",
         {},
         {3},
         {"0611112222"},
         {"This printer has no IP fax kit: IP fax entries cannot be used."}},
        {"one-recipient queue, a group",
         {{"VLResMulAd", "On"}},
         {3},
         {},
         {"This printer sends a fax to one recipient only; groups cannot be used."}},
        {"one-recipient queue, two rows",
         {{"VLResMulAd", "On"}},
         {0, 2},
         {},
         {"This printer sends a fax to one recipient only, and the list already holds one."}},
        {"one-recipient queue, a relay entry",
         {{"VLResMulAd", "On"}},
         {2},
         {},
         {"This printer sends a fax to one recipient only; relay entries cannot be used."}},
    };
    // The phone book window's script runs inside Look Up, and the recipient window then checks how
    // many addresses survived the rules.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.ppd);
        driver.clearRecords();
        driver.answerPanel(book);
        driver.onWindow(kPhonebookWindowName, {press(kPBOpenButton), PickRows(c.rows),
                                               press(kPBAddToListButton), press(kPBOkButton)});
        driver.onWindow(
            kRecipientWindowName,
            {press(kDFLookUpButton), CheckList(c.addresses.size()), press(kDFCancelButton)});
        EXPECT_FALSE(Print());
        EXPECT_EQ(driver.problems(), "");
        EXPECT_EQ(Messages(), c.messages);
        std::vector<std::string> addresses;
        for (const Record &r : Recipients().getFaxPBRecipientModelPtr()->getRecipientArray()) {
            addresses.push_back(r.text(Address_Key));
            EXPECT_EQ(r.text(RecodeType_Key), "2");
            EXPECT_FALSE(r.has(FaxType_Key));
        }
        EXPECT_EQ(addresses, c.addresses);
    }
}

} // namespace

namespace {

// The current phone book as a fresh reader finds it (the check must pass).
std::vector<Record> CurrentBook(const UserFolders &folders) {
    // valid must be true; if it is not, describeFirstFault names the first problem found in the
    // file.
    FaxPhonebookModel book;
    bool valid = false;
    EXPECT_TRUE(book.readMyFaxFile(folders.defaultBook(), &valid));
    EXPECT_TRUE(valid) << book.describeFirstFault();
    return *book.getAddrsByType(kFaxRecordIndividual);
}

// The answers are queued in the order the alerts appear. A single speed dial gets a notice. A
// single duplicate is cancelled and left as it is. For the three rows together, the speed-dial
// notice comes first, then OK replaces the duplicate.
TEST_F(FaxPanelsTest, AddingRecipientsToThePhonebook) {
    // The book holds Sato with a company and a memo the recipient does not carry.
    {
        FaxPhonebookModel book;
        ASSERT_TRUE(book.initialFaxPhoneBook());
        Record sato = FaxPhonebookModel::initFax();
        sato.set(Name_Key, "Sato");
        sato.set(Address_Key, "0611112222");
        sato.set(Company_Key, "Acme");
        sato.set(Memo_Key, "kept");
        book.addFaxRecordsToPBByType(sato, kFaxRecordIndividual);
        ASSERT_TRUE(book.resaveFaxPhonebookData());
    }
    // The saved stamp shows that replacing the entry keeps its time stamp.
    const std::string stamp = CurrentBook(folders)[0].text(TimeStamp_Key);
    Open();
    const std::string speedDialOne = "A speed-dial number cannot be added to the phone book.";
    const std::string replace =
        "Sato (0611112222) is already in the phone book. Replace it with this recipient?";
    const std::string speedDialMany =
        " (0012) is a speed-dial number. Speed-dial numbers are not added to the phone book.";
    // Rows: 0 Sato (duplicate), 1 Ito (new), 2 speed dial 12.
    auto select = [](std::vector<int> rows) { return vl::script::select(kDFRecipientList, rows); };
    driver.answerAlert(vl::kAlertFirstButton);  // one speed dial: the notice
    driver.answerAlert(vl::kAlertSecondButton); // one Sato: Cancel, it stays as it is
    driver.answerAlert(vl::kAlertFirstButton);  // several: the speed-dial notice
    driver.answerAlert(vl::kAlertFirstButton);  // several: OK, replace Sato
    driver.onWindow(kRecipientWindowName,
                    Join({Fax("Sato", "0611112222"),
                          Fax("Ito", "0622223333"),
                          SpeedDial("12"),
                          {select({2}), press(kDFAddToPhonebookButton), select({0}),
                           press(kDFAddToPhonebookButton), select({0, 1, 2}),
                           press(kDFAddToPhonebookButton), press(kDFCancelButton)}}));
    EXPECT_FALSE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{speedDialOne, replace, speedDialMany, replace}));
    // One recipient: the duplicate asks with OK and Cancel; several: OK and No.
    EXPECT_EQ(driver.alerts()[1].alert.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(driver.alerts()[3].alert.buttons, (std::vector<std::string>{"OK", "No"}));

    // The replaced entry keeps its id, its company, its memo and its time stamp; the recipient
    // carries none of these. The new entry gets a 12-character stamp.
    std::vector<Record> people = CurrentBook(folders);
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].text(Id_Key), "1");
    EXPECT_EQ(people[0].text(Company_Key), "Acme");
    EXPECT_EQ(people[0].text(Memo_Key), "kept");
    EXPECT_EQ(people[0].text(TimeStamp_Key), stamp);
    EXPECT_EQ(people[1].text(Name_Key), "Ito");
    EXPECT_EQ(people[1].text(TimeStamp_Key).size(), 12u);
    // Recipients written to the book change to record type "2", while the speed dial keeps type
    // "1".
    const auto &list = Recipients().getFaxPBRecipientModelPtr()->getRecipientArray();
    EXPECT_EQ(list[0].text(RecodeType_Key), "2");
    EXPECT_EQ(list[1].text(RecodeType_Key), "2");
    EXPECT_EQ(list[2].text(RecodeType_Key), "1");
}

// With the book at kMaxPhonebookIndividuals entries, adding one more is refused with a message.
// The file stays byte for byte the same and the recipient keeps record type "0".
TEST_F(FaxPanelsTest, AFullPhonebookTakesNoRecipient) {
    {
        FaxPhonebookModel book;
        ASSERT_TRUE(book.initialFaxPhoneBook());
        for (int i = 1; i <= kMaxPhonebookIndividuals; ++i) {
            Record e = FaxPhonebookModel::initFax();
            e.set(Address_Key, std::to_string(i));
            book.addFaxRecordsToPBByType(e, kFaxRecordIndividual);
        }
        ASSERT_TRUE(book.resaveFaxPhonebookData());
    }
    const std::string before = ReadFile(folders.defaultBook());
    Open();
    driver.onWindow(kRecipientWindowName,
                    Join({Fax("New", "0699990000"),
                          {select(kDFRecipientList, {0}), press(kDFAddToPhonebookButton),
                           press(kDFCancelButton)}}));
    EXPECT_FALSE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "The phone book holds at most 9999 entries. Remove 1 to add these."});
    EXPECT_EQ(ReadFile(folders.defaultBook()), before);
    EXPECT_EQ(Recipients().getFaxPBRecipientModelPtr()->getRecipientArray()[0].text(RecodeType_Key),
              "0");
}

} // namespace

namespace {

// New Entry's OK opens the individual entry window, and Communication opens the communication
// settings. The individual window runs twice: once for the new entry and once for Properties,
// which edits the same entry. The result is one entry that keeps id 1, has the new name and keeps
// mailbox 7.
TEST_F(FaxPanelsTest, NewAndEditedEntriesFromThePhonebookWindow) {
    {
        FaxPhonebookModel book;
        ASSERT_TRUE(book.initialFaxPhoneBook());
    }
    Open();
    auto listHolds = [](const char *name) {
        return check([name](vl::Window &w) {
            const auto &rows = w.findWidget(kPBBookList)->rows();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_NE(std::find(rows[0].begin(), rows[0].end(), name), rows[0].end());
        });
    };
    driver.onWindow(kRecipientWindowName, {press(kDFLookUpButton), press(kDFCancelButton)});
    // listHolds runs after each nested window closes, so it checks the book list after the new
    // entry and again after the edit.
    driver.onWindow(kPhonebookWindowName,
                    {press(kPBNewEntryButton), listHolds("Sato"), select(kPBBookList, {0}),
                     press(kPBPropertiesButton), listHolds("Kato"), press(kPBCancelButton)});
    // New: an individual with a mailbox; then the same entry edited.
    driver.onWindow(kNewEntryWindowName, {press(kNEOkButton)});
    driver.onWindow(kIndividualEntryWindowName,
                    {type(kIENameEdit, "Sato"), type(kIENumberEdit, "0611112222"),
                     press(kIECommunicationButton), press(kIEOkButton)});
    driver.onWindow(kCommSettingWindowName,
                    {press(kCSSendSecureRadio), type(kCSMailboxIdEdit, "7"), press(2401)});
    driver.onWindow(
        kIndividualEntryWindowName,
        {check([](vl::Window &w) { EXPECT_EQ(w.findWidget(kIENameEdit)->text(), "Sato"); }),
         type(kIENameEdit, "Kato"), press(kIEOkButton)});
    EXPECT_FALSE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    std::vector<Record> people = CurrentBook(folders);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].text(Id_Key), "1");
    EXPECT_EQ(people[0].text(Name_Key), "Kato");
    EXPECT_EQ(people[0].text(MailBoxId_Key), "7");
}

} // namespace

// Concrete controls: pop-ups, PPD pop-ups, radio groups, text fields and
// their filters, labels, the clock and the installable control.
#include <gtest/gtest.h>

#include <ctime>

#include "panels/common/tests/test_panel.h"

using namespace tp;
using namespace vl::script;

class ConcreteControlTest : public PanelTest {};

// Titles come from the bundle's string tables, and group boxes and radio buttons use the default
// table. A menu item with no translation keeps its key as both its title and its represented
// object.
TEST_F(ConcreteControlTest, TitlesAndMenusAreLocalised) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    vl::Window &v = *panel.view;
    EXPECT_EQ(v.findWidget(kGroup)->title(), "Options") << "group boxes use the default table";
    EXPECT_EQ(v.findWidget(kRadioTwo)->title(), "Second") << "radio buttons use the default table";
    EXPECT_EQ(v.findWidget(kCheckA)->title(), "Check A");
    EXPECT_EQ(v.findWidget(kButton)->title(), "Defaults");
    EXPECT_EQ(v.findWidget(kLabel)->text(), "A label");
    const auto &items = v.findWidget(kPopup)->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "One");
    EXPECT_EQ(items[2].title, "Menu Three") << "no translation: the key itself";
    EXPECT_EQ(items[2].representedObject, "Menu Three");
}

// Pop-up values are menu index plus one, and 0 means no item. The pop-up is shown with its initial
// value 0, so no item's lists have been applied yet.
TEST_F(ConcreteControlTest, PopupWithPreviousValueZeroReleasesNothing) {
    TestPanel panel(&callback, bundle.get());
    panel.CreatePanel(panel.view);
    panel.InitializeUserPane(bundle.get(), ppd.ppd);
    ASSERT_TRUE(panel.SetCurrentPrintSettings(&settings, ppd.ppd, &callback, &session));
    panel.SetUIDataToIniData(); // the pop-up's initial value is 0: never set

    // Index 1, value 2, applies its lists: item 2's target is disabled and its hidden widget
    // hidden. Value 0 had nothing to release, so item 1's count stays 0.
    driver.perform(*panel.view, {pick(kPopup, 1)});
    EXPECT_EQ(panel.item1Target->GetConstrainCount(), 0)
        << "item 1's list was never applied, so not released";
    EXPECT_FALSE(panel.view->findWidget(kItem2Target)->isEnabled());
    EXPECT_TRUE(panel.view->findWidget(kItem2Hidden)->isHidden());

    // Index 0, value 1, releases value 2's lists and applies its own, disabling item 1's target.
    driver.perform(*panel.view, {pick(kPopup, 0)});
    EXPECT_FALSE(panel.view->findWidget(kItem1Target)->isEnabled());
    EXPECT_TRUE(panel.view->findWidget(kItem2Target)->isEnabled());
    EXPECT_FALSE(panel.view->findWidget(kItem2Hidden)->isHidden());
    EXPECT_EQ(panel.popup->GetUIValue(), 1);
}

// Opening applies the default item's lists, so item 1's target starts disabled. Picking item 2
// releases it, bringing the count back to exactly 0.
TEST_F(ConcreteControlTest, OpeningAppliesTheShownValueSoTheFirstChangeReleasesIt) {
    TestPanel panel(&callback, bundle.get());
    Open(panel); // pop-up default: item 1
    EXPECT_FALSE(panel.view->findWidget(kItem1Target)->isEnabled());
    driver.perform(*panel.view, {pick(kPopup, 2)});
    EXPECT_TRUE(panel.view->findWidget(kItem1Target)->isEnabled());
    EXPECT_EQ(panel.item1Target->GetConstrainCount(), 0);
}

// Pressing one button switches the other off and re-applies that button's value-0 lists, while the
// pressed button's value-1 lists disable its own target. Switching back and forth keeps each count
// at 1 or 0 rather than letting it grow.
TEST_F(ConcreteControlTest, RadioGroupSwitchesAndReappliesTheOtherButtonsLists) {
    TestPanel panel(&callback, bundle.get());
    Open(panel); // button one on by default
    vl::Window &v = *panel.view;
    EXPECT_EQ(panel.radios.GetcurRadio(), 0);
    EXPECT_FALSE(v.findWidget(kRadioOneTarget)->isEnabled());
    EXPECT_TRUE(v.findWidget(kRadioTwoTarget)->isEnabled());

    driver.perform(v, {press(kRadioTwo)});
    EXPECT_EQ(panel.radios.GetcurRadio(), 1);
    EXPECT_EQ(v.findWidget(kRadioOne)->intValue(), 0) << "the first button is switched off";
    EXPECT_TRUE(v.findWidget(kRadioOneTarget)->isEnabled()) << "its value-0 lists re-applied";
    EXPECT_FALSE(v.findWidget(kRadioTwoTarget)->isEnabled());
    EXPECT_EQ(panel.radioOne->GetUIValue(), 0);
    EXPECT_EQ(panel.radioTwo->GetUIValue(), 1);

    driver.perform(v, {press(kRadioOne)});
    EXPECT_EQ(panel.radios.GetcurRadio(), 0);
    EXPECT_FALSE(v.findWidget(kRadioOneTarget)->isEnabled());
    EXPECT_TRUE(v.findWidget(kRadioTwoTarget)->isEnabled());
    EXPECT_EQ(panel.radioOneTarget->GetConstrainCount(), 1);
    EXPECT_EQ(panel.radioTwoTarget->GetConstrainCount(), 0);
    EXPECT_EQ(panel.radioOne->GetAnotherRadioCtrlFromGroup(), panel.radioTwo);
    EXPECT_EQ(driver.problems(), "");
}

// The PPD pop-up's value is the 1-based position in the PPD's choice list, so the PPD default
// Staple2 at menu index 2 gives value 3. Menu items show the choice text and carry the choice
// keyword.
TEST_F(ConcreteControlTest, PPDPopupTakesThePPDDefaultAndMarksTheChoice) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    vl::Widget &w = *panel.view->findWidget(kStaple);
    ASSERT_NE(panel.staple->GetIniData(), nullptr);
    EXPECT_EQ(panel.staple->GetIniData()->defaultValue, 3u)
        << "the PPD's default Staple2 is the third choice";
    EXPECT_EQ(panel.staple->GetCommittedValue(), 3);
    EXPECT_EQ(w.indexOfSelectedItem(), 2);
    EXPECT_EQ(w.items()[1].title, "One Staple");
    EXPECT_EQ(w.items()[1].representedObject, "Staple1");
    EXPECT_EQ(panel.view->findWidget(kStapleTitle)->text(), "Staple:");
    ASSERT_EQ(panel.staple->getPPDChoices().size(), 3u);
    EXPECT_EQ(panel.staple->getPPDChoices()[2].userTitle(), "Two Staples");
    EXPECT_EQ(panel.staple->getPPDChoices()[2].ppdTitle(), "Staple2");

    // A marked forbidding choice disables the choices it forbids.
    ppdMarkOption(ppd.ppd, "InputSlot", "Manual");
    // With InputSlot=Manual marked, the refresh disables menu items 1 and 2 and leaves item 0
    // enabled. Marking Auto enables them again.
    panel.UpdateConflictsPanelControlFromPPD(ppd.ppd);
    EXPECT_TRUE(w.items()[0].enabled);
    EXPECT_FALSE(w.items()[1].enabled);
    EXPECT_FALSE(w.items()[2].enabled);
    ppdMarkOption(ppd.ppd, "InputSlot", "Auto");
    panel.UpdateConflictsPanelControlFromPPD(ppd.ppd);
    EXPECT_TRUE(w.items()[1].enabled);

    // The user's choice is marked in the PPD; the PPD, not the ticket, holds it.
    driver.perform(*panel.view, {pick(kStaple, 1)});
    // Picking index 1 marks Staple1 in the PPD at once, so the constraint hash now reports
    // DuplexTumble as conflicting.
    EXPECT_STREQ(ppdFindMarkedChoice(ppd.ppd, "VLStaple")->choice, "Staple1");
    EXPECT_TRUE(IsPPDChoiceConflicted(ppd.ppd, &hash, "Duplex", "DuplexTumble"));
    panel.SetValueFromUIToControl();
    EXPECT_EQ(panel.staple->GetUISelectStr(), "Staple1");
    // This control's own ticket writer succeeds but writes no key. The base writer puts the
    // 1-based value 2 there.
    EXPECT_TRUE(panel.staple->SetValueToTicket(&settings, false));
    EXPECT_EQ(settings.value(VL_TICKET_KEY("StapleTicket")), std::nullopt);
    EXPECT_TRUE(panel.staple->BaseSetValueToTicket(&settings, false));
    EXPECT_EQ(settings.value(VL_TICKET_KEY("StapleTicket")), "2");

    // A preset: the marked choice, agreed by the dialog, becomes the value.
    ppdMarkOption(ppd.ppd, "VLStaple", "Normal");
    // Normal is the first choice, so the marked choice becomes value 1.
    EXPECT_TRUE(panel.staple->GetValueToPreset());
    EXPECT_EQ(panel.staple->GetCommittedValue(), 1);
    EXPECT_FALSE(panel.staple->ConvertFromPresetIndex(3));
}

// ---- Text fields ---------------------------------------------------------------------

TEST_F(ConcreteControlTest, FormatterRefusesTooLongAndFilteredTyping) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    // Typing goes key by key. Past the 5-character limit, the sixth and seventh keys are refused
    // with one beep each.
    driver.perform(*panel.view, {type(kDigits, "1234567")});
    EXPECT_EQ(panel.view->findWidget(kDigits)->text(), "12345");
    EXPECT_EQ(driver.beeps(), 2);
    // Only 'a' fails the digit filter, adding one beep for 3 in all.
    driver.perform(*panel.view, {type(kDigits, "1a2")});
    EXPECT_EQ(panel.view->findWidget(kDigits)->text(), "12");
    EXPECT_EQ(driver.beeps(), 3);
}

// The silent check only answers. InvalidateData gives the same answer but also shows one warning
// alert for each invalid text, built from the filter's message, and returns focus to the field.
TEST_F(ConcreteControlTest, ValidationAppliesLengthsAndFilterWithTheFiltersMessage) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    vl::Widget &field = *panel.view->findWidget(kDigits);
    struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"", true}, // empty passes whatever the minimum
        {"123", true},     {"12345", true},
        {"123456", false}, // width 6 > 5 (pasted past the formatter)
        {"12a", false},    // refused by the filter
    };
    for (const auto &c : cases) {
        driver.clearRecords();
        field.setText(c.text);
        panel.digits->GetValueFromUI();
        EXPECT_EQ(panel.digits->InvalidateDataAndReturnError(), c.valid) << c.text;
        EXPECT_TRUE(driver.alerts().empty()) << "the silent check shows nothing";
        EXPECT_EQ(panel.digits->InvalidateData(), c.valid) << c.text;
        EXPECT_EQ(driver.alerts().size(), c.valid ? 0u : 1u) << c.text;
    }
    // The first alert comes from "123456": a length failure uses the filter's message too.
    const vl::Alert &alert = driver.alerts().at(0).alert;
    EXPECT_EQ(alert.style, vl::AlertStyle::warning);
    EXPECT_EQ(alert.message, "");
    EXPECT_EQ(alert.informativeText, "Enter 1 to 5 digits.");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alert.iconPath, bundle->resourcesPath() + "/AlertIcon.png");
    EXPECT_EQ(panel.view->firstResponder(), &field);
}

// A text passes when each of its characters falls within some range of the character filter. With
// Shift-JIS codes, each character is first turned into its Shift-JIS code, one or two bytes, so
// two-byte codes are checked against the wide ranges. A character with no Shift-JIS form fails,
// and so does malformed UTF-8.
TEST(TextFilters, ShiftJISCheckTakesDoubleByteCodes) {
    const TextEditFilterData name = {
        .byteFilter = {4, {{32, 90}, {92, 92}, {94, 126}, {160, 223}}},
        .characterFilter =
            {6,
             {{32, 90}, {92, 92}, {94, 126}, {160, 223}, {0x8140, 0xF040}, {0xF9FC, 0xFCFC}},
             InputFilterData::Codes::shiftJIS},
        .messageKey = "Message",
    };
    const TextEditFilterData ascii = {.byteFilter = {1, {{32, 126}}},
                                      .characterFilter = {1, {{32, 126}}}};
    struct {
        const char *text;
        const TextEditFilterData *filter;
        bool valid;
    } cases[] = {
        {"Abc", &name, true},
        {"\xe6\xbc\xa2\xe5\xad\x97", &name, true}, // kanji, 0x8ABF 0x8E9A
        {"\xef\xbd\xb1", &name, true},             // half-width katakana, one byte 0xB1
        {"\xed\x95\x9c", &name, false},            // hangul: no Shift-JIS form
        {"[", &name, false},                       // outside every range
        {"\xe6\xbc\xa2", &ascii, false},           // kanji in an ASCII field
        {"", &ascii, true},
        {"\xff", &ascii, false}, // malformed UTF-8
    };
    for (const auto &c : cases)
        EXPECT_EQ(validateInput(c.text, c.filter), c.valid) << c.text;
    // ISByteValid checks one byte against the byte ranges: 0xB1 lies in 160..223, but 0x5B, which
    // is 91, falls between 90 and 92.
    EXPECT_TRUE(ISByteValid(0xB1, name.byteFilter));
    EXPECT_FALSE(ISByteValid(0x5B, name.byteFilter));
    const TextEditFilterData none = {};
    EXPECT_FALSE(validateInput("a", &none)) << "no ranges refuse everything";
}

TEST(TextFilters, AllSpace) {
    // Empty text counts as all space, and one non-space character makes it false.
    EXPECT_TRUE(IsAllSpace(""));
    EXPECT_TRUE(IsAllSpace(" \xe3\x80\x80 "));
    EXPECT_FALSE(IsAllSpace(" a"));
}

// ---- Clock --------------------------------------------------------------------------------

class ClockTest : public PanelTest {
  protected:
    // Sets TZ and calls tzset so local-time conversion uses the new zone at once. The optional
    // holds the scoped variable so the destructor can restore it.
    void SetZone(const char *zone) {
        tz_.emplace("TZ", zone);
        tzset();
    }
    // Restores TZ first, then calls tzset again so later tests convert with the previous zone.
    ~ClockTest() override {
        tz_.reset();
        tzset();
    }
    std::optional<ScopedEnv> tz_;
};

// The ticket holds the first time at or after now with the chosen hour and minute, as
// year:month:day:hour:minute. At 09:00, an 08:00 choice moves to the 8th. At 09:05:30, a 09:05
// choice stays today because the minute matches. At 23:00 on 31 December, a 22:00 choice rolls
// into the next year.
TEST_F(ClockTest, TicketHoldsTheNextOccurrenceOfTheChosenTime) {
    SetZone("UTC");
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    struct {
        vl::Date now;
        int hour, minute;
        const char *ticket;
    } cases[] = {
        {vl::DateFromUTC(2026, 3, 7, 9, 0, 0), 8, 0, "2026:03:08:08:00"},     // passed: tomorrow
        {vl::DateFromUTC(2026, 3, 7, 9, 5, 30), 9, 5, "2026:03:07:09:05"},    // this minute: today
        {vl::DateFromUTC(2026, 3, 7, 9, 0, 0), 23, 59, "2026:03:07:23:59"},   // later today
        {vl::DateFromUTC(2026, 12, 31, 23, 0, 0), 22, 0, "2027:01:01:22:00"}, // into the next year
    };
    for (const auto &c : cases) {
        // The clock reads the current time from this function, so each case fixes its own date.
        panel.clock->SetNowSource([&] { return c.now; });
        panel.clock->SetCommittedTime(c.hour, c.minute);
        panel.clock->SetControlValueToUI();
        panel.clock->GetValueFromUI();
        EXPECT_TRUE(panel.clock->SetValueToTicket(&settings, false));
        EXPECT_EQ(settings.value(VL_TICKET_KEY("StartTimeTicketKey")), c.ticket);
    }
}

TEST_F(ClockTest, TomorrowIsTheNextCalendarDayAcrossAShortDay) {
    // 2026-03-08 has 23 hours in New York: 24 hours after 23:30 on the 7th
    // is already the 9th.
    SetZone("America/New_York");
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    // 04:30 UTC is 23:30 on the 7th in New York, so 08:00 has already passed. Tomorrow must be the
    // 8th by calendar day, not now plus 24 hours.
    const vl::Date now = vl::DateFromUTC(2026, 3, 8, 4, 30, 0);
    ASSERT_EQ(vl::LocalGregorianDate(now).day, 7) << "needs the zone database";
    panel.clock->SetNowSource([&] { return now; });
    panel.clock->SetCommittedTime(8, 0);
    panel.clock->SetControlValueToUI();
    panel.clock->GetValueFromUI();
    EXPECT_TRUE(panel.clock->SetValueToTicket(&settings, false));
    EXPECT_EQ(settings.value(VL_TICKET_KEY("StartTimeTicketKey")), "2026:03:08:08:00");
}

TEST_F(ClockTest, TimeSurvivesTheWidgetAndThePreferenceText) {
    SetZone("Europe/Berlin");
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    panel.clock->SetCommittedTime(8, 5);
    panel.clock->SetControlValueToUI();
    panel.clock->GetValueFromUI();
    panel.clock->SetValueFromUIToControl();
    EXPECT_EQ(panel.clock->GetCommittedTime().hour, 8);
    EXPECT_EQ(panel.clock->GetCommittedTime().minute, 5);

    std::string pref;
    EXPECT_TRUE(panel.clock->ConvertToPreferenceString(&pref));
    // The preference text is zero-padded hours and minutes.
    EXPECT_EQ(pref, "08:05");
    EXPECT_TRUE(panel.clock->ConvertFromPreferenceString("17:45"));
    EXPECT_EQ(panel.clock->GetCommittedTime().hour, 17);
    EXPECT_EQ(panel.clock->GetCommittedTime().minute, 45);
}

// ---- Installable option and labels -------------------------------------------------------------

TEST_F(ConcreteControlTest, InstallableOptionDisablesByTheMarkedChoice) {
    static const InstallableChoiceConstrain stapleChoices[] = {
        {"Normal", {}}, {"Staple", {kCheckA, kLabel}}, // begins both Staple1 and Staple2
    };
    static const InstallableConstrainInfo stapleInfo = {stapleChoices};
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    panel.AddInstallableControl(std::make_unique<InstallableControl>("VLStaple", &stapleInfo));

    ppdMarkOption(ppd.ppd, "VLStaple", "Staple1");
    // With Staple1 marked, the Staple entry applies: the check box is disabled and the label turns
    // light grey.
    EXPECT_EQ(panel.ConstrainPanelControlFromPPD(ppd.ppd), 1000);
    EXPECT_FALSE(panel.view->findWidget(kCheckA)->isEnabled());
    EXPECT_EQ(panel.view->findWidget(kLabel)->textColor(), vl::TextColor::lightGray);

    ppdMarkOption(ppd.ppd, "VLStaple", "Normal");
    // With Normal marked, resetting restores both the check box and the label colour.
    EXPECT_EQ(panel.ResetControlStatus(), 0);
    EXPECT_TRUE(panel.view->findWidget(kCheckA)->isEnabled());
    EXPECT_EQ(panel.view->findWidget(kLabel)->textColor(), vl::TextColor::black);

    static const InstallableChoiceConstrain none[] = {{"Other", {kCheckA}}};
    static const InstallableConstrainInfo noneInfo = {none};
    InstallableControl unmatched("VLStaple", &noneInfo);
    unmatched.SetParenetPanel(&panel);
    // No entry matches the marked Normal, so nothing is constrained, and an option absent from the
    // PPD gives 0 as well.
    EXPECT_EQ(unmatched.ConstrainPanelControlFromPPD(ppd.ppd), 0);
    EXPECT_EQ(InstallableControl("VLNoSuchOption", &noneInfo).ConstrainPanelControlFromPPD(ppd.ppd),
              0);
}

// ---- Hostile stored values ---------------------------------------------------------------------

TEST_F(ConcreteControlTest, DamagedStoredValuesAreShownAndWrittenSafely) {
    // 200 copies of a 3-byte character make 600 bytes, more than the 254 bytes a loaded text is
    // cut to.
    std::string kanji;
    for (int i = 0; i < 200; ++i)
        kanji += "\xe6\xbc\xa2"; // 600 bytes
    // Each stored value is out of range for its control: the minimum int, numbers beyond int
    // range, an impossible time, and an over-long text.
    struct {
        const char *key;
        std::string stored;
    } stored[] = {
        {VL_TICKET_KEY("PopupReference"), "-2147483648"},
        {VL_TICKET_KEY("CheckAReference"), "99999999999999999999"},
        {VL_TICKET_KEY("StapleReference"), "-99999999999999999999"},
        {VL_TICKET_KEY("StartTimeReference"), "99:99"},
        {VL_TICKET_KEY("TargetReference"), kanji},
    };
    // Stored under the queue name followed by each reference key, for the current user and host.
    for (const auto &s : stored) {
        ASSERT_TRUE(vl::Preferences::setValue(std::string("TestQueue") + s.key, s.stored,
                                              vl::kAnyApplication, vl::PrefUser::current,
                                              vl::PrefHost::current));
    }
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    // INT32_MIN fits an int and is kept as it is. The 20-digit number is clamped to INT32_MAX,
    // which the check box shows as on.
    EXPECT_EQ(panel.popup->GetCommittedValue(), INT32_MIN);
    EXPECT_EQ(panel.checkA->GetCommittedValue(), INT32_MAX) << "atoi's reading, clamped";
    EXPECT_EQ(panel.view->findWidget(kCheckA)->intValue(), 1);
    EXPECT_EQ(panel.clock->GetCommittedTime().hour, 12)
        << "an impossible time falls back to the default";
    // 254 bytes hold 84 whole characters, which is 252 bytes. An 85th character would end at byte
    // 255.
    EXPECT_EQ(panel.target->GetCommittedText(), kanji.substr(0, 252))
        << "cut to whole characters in 254 bytes";

    // Texts pasted past the formatter are cut to the block and to the ticket.
    panel.view->findWidget(kTarget)->setText(kanji + kanji + ",");
    panel.SetValueFromUIToControl();
    // The 1201 pasted bytes are cut to 510 bytes, 170 whole characters, so the trailing comma is
    // dropped.
    EXPECT_EQ(panel.target->GetCommittedText(), (kanji + kanji).substr(0, 510));
    EXPECT_FALSE(panel.target->InvalidateDataAndReturnError());
    EXPECT_EQ(panel.SetValueToTicket(&settings, false), 0);
    // With the comma gone nothing needs escaping, and the ticket keeps 255 bytes, 85 whole
    // characters.
    EXPECT_EQ(settings.value(VL_TICKET_KEY("TargetTicket")), kanji.substr(0, 255));
    // The stored time "99:99" fell back to 12:30, so the ticket ends in ":12:30" whatever the
    // date.
    EXPECT_EQ(settings.value(VL_TICKET_KEY("StartTimeTicketKey"))->substr(10), ":12:30");
    EXPECT_EQ(panel.SetValueToPreference(), 0);

    // Malformed UTF-8 is carried without a crash and refused by the filter.
    for (std::string bad : {std::string("\xff\xfe"), std::string("ab\xe6\xbc"),
                            std::string(600, '\x80'), std::string("a\0b", 3)}) {
        // Each malformed text passes through the filter check, and both writers still answer 0.
        panel.view->findWidget(kTarget)->setText(bad);
        panel.SetValueFromUIToControl();
        panel.target->InvalidateDataAndReturnError();
        EXPECT_EQ(panel.SetValueToTicket(&settings, false), 0);
        EXPECT_EQ(panel.SetValueToPreference(), 0);
    }
    EXPECT_EQ(panel.target->GetCommittedText(), "a") << "a NUL ends the text";
}

// A window from a nib, run by the scripted driver.
#include <gtest/gtest.h>

#include "platform/bundle.h"
#include "platform/nib.h"
#include "platform/scripted_driver.h"

using namespace vl::script;

namespace {

// Refuses texts longer than five bytes and beeps, as a length-limited field does.
class MaxFive : public vl::Formatter {
  public:
    // Text of up to five bytes is accepted. Anything longer beeps through the current UI driver
    // and is refused, so the widget keeps its previous text.
    bool isPartialStringValid(const std::string &text) override {
        if (text.size() <= 5)
            return true;
        vl::Beep();
        return false;
    }
};

// driver is declared before use, so use is destroyed first. The previous UI driver is therefore
// restored before the ScriptedDriver it pointed to goes away.
class RecipientWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bundle = vl::Bundle::Open(VL_PLATFORM_FIXTURES "/TestBundle");
        ASSERT_TRUE(bundle);
        std::string error;
        nib = vl::Nib::Load(*bundle, "Recipients", &error);
        ASSERT_TRUE(nib) << error;
        window = nib->window();
        ASSERT_TRUE(window);
    }

    std::unique_ptr<vl::Bundle> bundle;
    std::unique_ptr<vl::Nib> nib;
    vl::Window *window = nullptr;
    vl::ScriptedDriver driver;
    vl::ScopedUIDriver use{driver};
};

TEST_F(RecipientWindowTest, NibBuildsWidgetsWithTheirInitialState) {
    EXPECT_EQ(window->name(), "Recipients");
    EXPECT_EQ(window->title(), "Recipients");
    EXPECT_EQ(window->frame().width, 480);
    EXPECT_EQ(window->frame().height, 320);
    // Seven widgets belong to this window; tag 20 lives in the Confirm window of the same nib.
    ASSERT_EQ(window->widgets().size(), 7u);
    vl::Widget *popUp = window->findWidget(3);
    ASSERT_TRUE(popUp);
    EXPECT_EQ(popUp->kind(), vl::WidgetKind::popUp);
    ASSERT_EQ(popUp->items().size(), 3u);
    EXPECT_EQ(popUp->items()[1].representedObject, "Category IP Fax");
    EXPECT_FALSE(popUp->items()[2].enabled);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
    EXPECT_EQ(window->findWidget(5)->intValue(), 1);
    EXPECT_FALSE(window->findWidget(8)->isEnabled());
    EXPECT_EQ(window->findWidget(1)->title(), "OK");
    // findWidget searches only its own window's widgets, not the whole nib.
    EXPECT_EQ(window->findWidget(20), nullptr); // belongs to the other window
    ASSERT_TRUE(nib->window("Confirm"));
    EXPECT_EQ(nib->window("Confirm")->findWidget(20)->kind(), vl::WidgetKind::timePicker);
}

TEST_F(RecipientWindowTest, ScriptTypesPicksPressesAndSeesAlerts) {
    vl::Widget &number = *window->findWidget(12);
    // With this formatter, typing ten characters gives the first five and refuses each of the
    // other five with a beep.
    number.setFormatter(std::make_unique<MaxFive>());
    std::vector<std::string> edits;
    // The callback runs after each accepted change and records the text at that moment.
    number.setTextDidChange([&](vl::Widget &w) { edits.push_back(w.text()); });
    int picked = -1;
    window->findWidget(3)->setAction([&](vl::Widget &w) { picked = w.indexOfSelectedItem(); });
    // An empty action still lets a press toggle the check box's value, which the test later
    // expects to go from 1 to 0.
    window->findWidget(5)->setAction([](vl::Widget &) {});
    // OK asks before closing; the answer decides the modal result.
    window->findWidget(1)->setAction([&](vl::Widget &) {
        // The alert is built anew on each press of OK, so each press consumes one queued answer.
        vl::Alert alert{vl::AlertStyle::critical,
                        "Warning_String_Title_ID",
                        "Warning_Content_ID",
                        "Details",
                        {"OK Button Ctrl", "Cancel Button Ctrl"},
                        "/icons/AlertIcon.png"};
        // Only the first button stops the window with 1001. The second button leaves it open,
        // which is why the script presses OK twice.
        if (vl::RunAlert(alert) == vl::kAlertFirstButton)
            window->stopModal(1001);
    });

    // Trace: type into 12, pick item 1 of 3, toggle 5, press OK (answered with the second button,
    // so the window stays modal as check confirms), then press OK again (answered with the first
    // button, so the window stops with 1001).
    driver.onWindow("Recipients",
                    {type(12, "0312345678"), pick(3, 1), press(5), press(1),
                     check([&](vl::Window &w) { EXPECT_TRUE(w.isModal()); }), press(1)});
    // Answers are queued and handed to successive alerts in order; answerAlert returns the driver,
    // so calls chain.
    driver.answerAlert(vl::kAlertSecondButton).answerAlert(vl::kAlertFirstButton);

    EXPECT_EQ(window->runModal(), 1001);
    EXPECT_EQ(driver.problems(), "");
    EXPECT_FALSE(window->isModal());
    // Ten characters typed leave the first five, "03123", and the five refused ones account for
    // the five beeps.
    EXPECT_EQ(number.text(), "03123");
    EXPECT_EQ(driver.beeps(), 5);
    EXPECT_EQ(edits.size(), 6u); // cleared, then five accepted characters
    // Typing into a field also makes it the window's first responder.
    EXPECT_EQ(window->firstResponder(), &number);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(window->findWidget(5)->intValue(), 0);

    // The driver records each alert it answered, together with the answer it gave.
    ASSERT_EQ(driver.alerts().size(), 2u);
    const auto &first = driver.alerts()[0];
    EXPECT_EQ(first.alert.style, vl::AlertStyle::critical);
    EXPECT_EQ(first.alert.title, "Warning_String_Title_ID");
    EXPECT_EQ(first.alert.message, "Warning_Content_ID");
    EXPECT_EQ(first.alert.informativeText, "Details");
    EXPECT_EQ(first.alert.buttons,
              (std::vector<std::string>{"OK Button Ctrl", "Cancel Button Ctrl"}));
    EXPECT_EQ(first.alert.iconPath, "/icons/AlertIcon.png");
    EXPECT_EQ(first.answer, vl::kAlertSecondButton);
    EXPECT_EQ(driver.alerts()[1].answer, vl::kAlertFirstButton);
    EXPECT_EQ(driver.windowsRun(), std::vector<std::string>{"Recipients"});
}

// Each step a person could not perform is recorded as a problem and skipped, and the script goes
// on. Press 8 is disabled, item 2 of 3 is disabled, item 9 does not exist, tag 99 is absent, 1 is
// a button, and the table has no rows. Then press(2) stops the window with 2, so press(1) never
// runs.
TEST_F(RecipientWindowTest, ActionsAPersonCannotDoAreReported) {
    window->findWidget(2)->setAction([&](vl::Widget &) { window->stopModal(2); });
    driver.onWindow("Recipients", {press(8), pick(3, 2), pick(3, 9), press(99), type(1, "x"),
                                   select(7, {0}), press(2), press(1)});
    EXPECT_EQ(window->runModal(), 2);
    std::string p = driver.problems();
    EXPECT_NE(p.find("press(8) in window \"Recipients\": widget is disabled"), std::string::npos)
        << p;
    EXPECT_NE(p.find("pick(3, 2)"), std::string::npos) << p; // disabled item
    EXPECT_NE(p.find("pick(3, 9)"), std::string::npos) << p;
    EXPECT_NE(p.find("press(99)"), std::string::npos) << p;
    EXPECT_NE(p.find("type(1, \"x\")"), std::string::npos) << p;
    EXPECT_NE(p.find("no row 0"), std::string::npos) << p;
    EXPECT_NE(p.find("ended before press(1)"), std::string::npos) << p;
    // The refused picks leave the pop-up on its initial item 0.
    EXPECT_EQ(window->findWidget(3)->indexOfSelectedItem(), 0);
}

// The script ends with the window still open, so the run aborts. The second runModal finds the
// script already used up and also aborts, and each case is reported differently.
TEST_F(RecipientWindowTest, ScriptRunningOutOrMissingAbortsTheWindow) {
    driver.onWindow("Recipients", {pick(3, 1)});
    EXPECT_EQ(window->runModal(), vl::kModalResponseAbort);
    EXPECT_EQ(window->runModal(), vl::kModalResponseAbort);
    std::string p = driver.problems();
    EXPECT_NE(p.find("still open after its script"), std::string::npos) << p;
    EXPECT_NE(p.find("ran without a script"), std::string::npos) << p;
}

TEST_F(RecipientWindowTest, NestedModalWindowsPlayTheirOwnScripts) {
    // takeWindow moves ownership out of the nib, so the nib no longer finds that window by name.
    std::unique_ptr<vl::Window> confirm = nib->takeWindow("Confirm");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(nib->window("Confirm"), nullptr);
    vl::Date chosen{};
    confirm->findWidget(1)->setAction([&](vl::Widget &) {
        chosen = confirm->findWidget(20)->dateValue();
        confirm->stopModal(1);
    });
    // Pressing OK runs Confirm modally inside the Recipients session. The driver plays Confirm's
    // own script there, and Recipients stops with 1001 only when Confirm returns 1.
    window->findWidget(1)->setAction([&](vl::Widget &) {
        if (confirm->runModal() == 1)
            window->stopModal(1001);
    });
    vl::Date nine = vl::DateFromUTC(2001, 1, 1, 9, 5, 0);
    driver.onWindow("Recipients", {press(1)});
    driver.onWindow("Confirm", {setDate(20, nine), press(1)});
    EXPECT_EQ(window->runModal(), 1001);
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(chosen, nine);
    // Windows are listed in the order their modal runs began, the nested one second.
    EXPECT_EQ(driver.windowsRun(), (std::vector<std::string>{"Recipients", "Confirm"}));
}

TEST_F(RecipientWindowTest, TableSelectionAndFilePanels) {
    vl::Widget &table = *window->findWidget(7);
    // Three rows give valid indexes 0 to 2.
    table.setRows({{"Alice", "0311"}, {"Bob", "0322"}, {"Carol", "0333"}});
    std::optional<std::string> opened;
    table.setDoubleAction([&](vl::Widget &) {
        opened = vl::RunOpenPanel({.title = "Open", .allowedFileTypes = {"gap"}});
    });
    window->findWidget(2)->setAction([&](vl::Widget &) {
        vl::RunSavePanel({.title = "Save", .nameFieldValue = "book.gap"});
        window->stopModal(2);
    });
    // Selecting rows 2 and 0 and then double-clicking row 1 leaves only row 1 selected. The double
    // click opens the open panel, and press(2) runs the save panel.
    driver.onWindow("Recipients", {select(7, {2, 0}), doubleClick(7, 1), press(2)});
    // Panel answers are queued in order: the open panel gets the path and the save panel gets
    // cancel.
    driver.answerPanel("/tmp/book.gap").cancelPanel();
    EXPECT_EQ(window->runModal(), 2);
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(table.selectedRows(), std::vector<int>{1});
    EXPECT_EQ(opened, "/tmp/book.gap");
    ASSERT_EQ(driver.panels().size(), 2u);
    EXPECT_EQ(driver.panels()[0].panel.kind, vl::FilePanel::Kind::open);
    EXPECT_EQ(driver.panels()[0].panel.allowedFileTypes, std::vector<std::string>{"gap"});
    EXPECT_EQ(driver.panels()[1].panel.kind, vl::FilePanel::Kind::save);
    EXPECT_EQ(driver.panels()[1].answer, std::nullopt);
    // With no answer queued, the panel returns nullopt, as if cancelled.
    EXPECT_EQ(vl::RunOpenPanel({.title = "Import", .allowedFileTypes = {"csv"}}), std::nullopt);
    // The queued path ends in gap while only csv is allowed, so the driver records a problem
    // instead of choosing the file.
    driver.answerPanel("/tmp/book.gap");
    vl::RunOpenPanel({.title = "Import", .allowedFileTypes = {"csv"}});
    EXPECT_NE(driver.problems().find("open panel \"Import\" cannot choose /tmp/book.gap"),
              std::string::npos);

    // Rows shrinking drop selections past the end.
    table.selectRows({0, 2});
    // The table shrinks from three rows to one, so row 2 drops out of the selection {0, 2} and
    // only 0 remains.
    table.setRows({{"Alice", "0311"}});
    EXPECT_EQ(table.selectedRows(), std::vector<int>{0});
}

// perform plays the steps directly on a window without running it modally. Two presses toggle 5
// from 1 to 0 and back to 1, and the disabled 8 is reported.
TEST_F(RecipientWindowTest, PerformActsOnAWindowThatIsNotModal) {
    int clicks = 0;
    window->findWidget(5)->setAction([&](vl::Widget &) { ++clicks; });
    driver.perform(*window, {press(5), press(5), type(12, "abc"), press(8)});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(window->findWidget(5)->intValue(), 1);
    EXPECT_EQ(window->findWidget(12)->text(), "abc");
    EXPECT_NE(driver.problems().find("press(8)"), std::string::npos);
}

// This test installs no driver, so the NullDriver answers each request at once without a script.
TEST(NullDriver, AnswersWithoutAPerson) {
    vl::Window w("Lonely");
    EXPECT_EQ(w.runModal(), vl::kModalResponseAbort);
    EXPECT_EQ(vl::RunAlert({.buttons = {"OK", "Cancel"}}), vl::kAlertFirstButton);
    EXPECT_EQ(vl::RunOpenPanel({}), std::nullopt);
}

// Each document must make Parse return null with an error containing its reason. An eleven-digit
// tag and value are refused even though they are all digits, and a frame needs exactly four
// numbers: three and five are both refused.
TEST(Nib, MalformedNibsAreRefusedWithAReason) {
    struct Case {
        const char *xml;
        const char *reason;
    } cases[] = {
        {"<nib><window", "not XML"},
        {"<other/>", "no <nib>"},
        {"<nib/>", "no window"},
        {"<nib><window><widget kind='slider'/></window></nib>", "unknown widget kind"},
        {"<nib><window><widget kind='button' tag='12x'/></window></nib>", "bad tag"},
        {"<nib><window><widget kind='button' frame='1 2 3'/></window></nib>", "bad frame"},
        {"<nib><window><widget kind='button' enabled='maybe'/></window></nib>", "bad enabled"},
        {"<nib><window><widget kind='button' tag='99999999999'/></window></nib>", "bad tag"},
        {"<nib><window><widget kind='popUp' value='-99999999999'/></window></nib>", "bad value"},
        {"<nib><window><widget kind='popUp'><item enabled='2'/></widget></window></nib>",
         "bad item"},
        {"<nib><window><widget kind='button' frame='1 2 3 4 5'/></window></nib>", "bad frame"},
        {"<nib><window frame='0 0 wide 300'/></nib>", "bad frame of window"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(vl::Nib::Parse(c.xml, "Bad", &error), nullptr) << c.xml;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.xml << " -> " << error;
    }
}

// The observer hears only real changes. The repeated setEnabled(false) is silent, and 7 on a check
// box is stored as 1 and reported once.
TEST(Widgets, ObserverSeesEachChangeOnce) {
    struct Recorder : vl::WindowObserver {
        std::vector<vl::WidgetChange> changes;
        void widgetChanged(vl::Widget &, vl::WidgetChange what) override {
            changes.push_back(what);
        }
    } recorder;
    vl::Window w("W");
    w.setObserver(&recorder);
    vl::Widget &b = w.addWidget(vl::WidgetKind::checkBox, 4);
    b.setEnabled(false);
    b.setEnabled(false); // no change, no report
    b.setIntValue(7);    // a check box holds 0 or 1
    b.setHidden(true);
    EXPECT_EQ(b.intValue(), 1);
    EXPECT_EQ(recorder.changes,
              (std::vector<vl::WidgetChange>{vl::WidgetChange::enabled, vl::WidgetChange::intValue,
                                             vl::WidgetChange::hidden}));
    // Passing nullptr is accepted and clears the first responder, but a widget that does not
    // belong to the window is refused.
    EXPECT_FALSE(w.makeFirstResponder(nullptr) == false);
    vl::Widget stranger(vl::WidgetKind::button, 1);
    EXPECT_FALSE(w.makeFirstResponder(&stranger));
}

} // namespace

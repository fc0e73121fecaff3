// Panel base: building, context and value passes, child windows.
#include <gtest/gtest.h>

#include "panels/common/tests/test_panel.h"

using namespace tp;
using namespace vl::script;

// Adds a helper that stores preferences before a panel is opened, so the reading pass finds them.
class PanelPassTest : public PanelTest {
  protected:
    // Each key is prefixed with "TestQueue", the current printer's name that
    // GetCurrentPrinterString returns. ASSERT_TRUE inside this void helper ends only the helper,
    // not the calling test.
    void Store(const char *prefKey, const std::string &value) {
        ASSERT_TRUE(vl::Preferences::setValue(std::string("TestQueue") + prefKey, value,
                                              vl::kAnyApplication, vl::PrefUser::current,
                                              vl::PrefHost::current));
        // Synchronizes after every set, so each value is stored before any panel reads
        // preferences.
        ASSERT_TRUE(vl::Preferences::synchronize(vl::kAnyApplication, vl::PrefUser::current,
                                                 vl::PrefHost::current));
    }
};

// RunTimeAddNewControl is checked against the group count. It returns 0 before CreatePanel, and
// returns count afterwards whether or not the control has a widget.
TEST_F(PanelPassTest, ControlWithoutWidgetIsDroppedAndGroupsComeFromCreatePanel) {
    TestPanel panel(&callback, bundle.get());
    EXPECT_EQ(panel.RunTimeAddNewControl(
                  std::make_unique<BaseButton>(panel.view->findWidget(kButton), "x")),
              0)
        << "before CreatePanel there is no group";
    EXPECT_TRUE(panel.getCtrlGroupArrayRef().empty());
    Open(panel);
    size_t count = panel.getCtrlGroupArrayRef().size();
    // A control with a null widget adds no group: the size stays at count.
    EXPECT_EQ(panel.RunTimeAddNewControl(std::make_unique<BaseButton>(nullptr, "x")),
              static_cast<int>(count));
    EXPECT_EQ(panel.getCtrlGroupArrayRef().size(), count);
    EXPECT_EQ(panel.RunTimeAddNewControl(
                  std::make_unique<BaseButton>(panel.view->findWidget(kButton), "x")),
              static_cast<int>(count));
}

// Four controls get stored values and the rest are left unstored, so one Open shows both the
// stored and the default path.
TEST_F(PanelPassTest, ReadingPreferencesTakesTheDefaultWhereNothingIsStored) {
    Store(VL_TICKET_KEY("CheckAReference"), "1");
    Store(VL_TICKET_KEY("PopupReference"), "3");
    Store(VL_TICKET_KEY("DigitsReference"), "42");
    Store(VL_TICKET_KEY("ChildCheckReference"), "0");
    TestPanel panel(&callback, bundle.get());
    Open(panel);

    EXPECT_EQ(panel.checkA->GetCommittedValue(), 1);
    EXPECT_EQ(panel.view->findWidget(kCheckA)->intValue(), 1);
    EXPECT_EQ(panel.popup->GetCommittedValue(), 3);
    // Committed value 3 shows as selected index 2: the pop-up's committed value is one more than
    // its menu index.
    EXPECT_EQ(panel.view->findWidget(kPopup)->indexOfSelectedItem(), 2);
    EXPECT_EQ(panel.view->findWidget(kDigits)->text(), "42");
    EXPECT_EQ(panel.child->check->GetCommittedValue(), 0) << "child windows read theirs too";
    // Nothing stored: defaults.
    EXPECT_EQ(panel.checkB->GetCommittedValue(), 0);
    // radioOne has nothing stored, so it holds its default of 1; the clock's default time is
    // 12:30.
    EXPECT_EQ(panel.radioOne->GetCommittedValue(), 1);
    EXPECT_EQ(panel.clock->GetCommittedTime().hour, 12);
    EXPECT_EQ(panel.clock->GetCommittedTime().minute, 30);
    // Check A (stored on) holds the target; the pop-up's item 3 holds nothing.
    EXPECT_FALSE(panel.view->findWidget(kTarget)->isEnabled());
    EXPECT_TRUE(panel.view->findWidget(kItem1Target)->isEnabled());
}

TEST_F(PanelPassTest, GetPanelControlSearchesChildWindows) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    // Lookup reaches into child windows as well; a tag that no control has, such as 4242, gives
    // nullptr.
    EXPECT_EQ(panel.GetPanelControl(kChildCheck), panel.child->check);
    EXPECT_EQ(panel.GetPanelControl(kCheckA), panel.checkA);
    EXPECT_EQ(panel.GetPanelControl(4242), nullptr);
}

TEST_F(PanelPassTest, AFailingChildWindowStopsTheContextPass) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    // The second child is added after panel.child, so the context pass reaches it after the window
    // that fails.
    auto *second = panel.AddWindow(std::make_unique<ChildWindow>(panel.nib->window("TestChild")));
    panel.child->failContext = true;
    // Open has already run one context pass, so the counters are reset to count only the next one.
    panel.child->contextCalls = second->contextCalls = 0;

    vl::PrintSettings other;
    // The call fails, yet the panel has already stored &other and its printer name before the
    // children are visited.
    EXPECT_FALSE(panel.SetCurrentPrintSettings(&other, ppd.ppd, &callback, &session));
    EXPECT_EQ(panel.GetCurrentPMPrintSettings(), &other)
        << "the panel's own context is stored first";
    EXPECT_EQ(panel.GetCurrentPrinterString(), "TestQueue");
    EXPECT_EQ(panel.child->contextCalls, 1);
    EXPECT_EQ(second->contextCalls, 0) << "windows after the failing one are not visited";

    // Without a current printer the panel itself fails.
    panel.child->failContext = false;
    // A default-constructed session has no current printer, so the panel fails before reaching any
    // child.
    vl::PrintSession noPrinter;
    EXPECT_FALSE(panel.SetCurrentPrintSettings(&settings, ppd.ppd, &callback, &noPrinter));
}

TEST_F(PanelPassTest, ChildWindowRunsModallyAndEndsWithOK) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    ChildWindow &child = *panel.child;
    EXPECT_EQ(panel.nib->window("TestChild")->title(), "Child Window");
    EXPECT_EQ(child.GetCurrentPrinterString(), "TestQueue");

    // Scripts the next modal run of "TestChild": type "hello", toggle the check, then press OK.
    driver.onWindow("TestChild", {type(kChildText, "hello"), press(kChildCheck), press(kChildOK)});
    // After the scripted OK, ActivateWindow returns 0 and the exit state is true.
    EXPECT_EQ(child.ActivateWindow(), 0);
    EXPECT_TRUE(child.getWinExitState());
    EXPECT_EQ(child.text->GetUIText(), "hello");
    EXPECT_EQ(child.check->GetUIValue(), 0) << "default on, toggled off";

    // A window closed without OK leaves the exit state at Cancel.
    driver.onWindow("TestChild", {close()});
    child.ActivateWindow();
    EXPECT_FALSE(child.getWinExitState());
    // The driver records each modal run by window name, one entry per ActivateWindow call.
    EXPECT_EQ(driver.windowsRun(), (std::vector<std::string>{"TestChild", "TestChild"}));
    EXPECT_EQ(driver.problems(), "");
}

TEST_F(PanelPassTest, SummaryCarriesItsDisplayOrder) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    // "Summary Display Order" lists the summary keys in display order; each key also maps to its
    // displayed string.
    vl::PlistValue summary = panel.summaryInfo();
    const vl::PlistValue *order = summary.find("Summary Display Order");
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(order->isArray());
    // The PPD pop-up (option title) and the clock (localised summary key).
    EXPECT_EQ(order->asArray(), (vl::PlistValue::Array{"Staple", "Start time"}));
    EXPECT_EQ(summary.stringFor("Staple"), "Two Staples");
    EXPECT_EQ(summary.stringFor("Start time"), "12:30");
}

TEST_F(PanelPassTest, WindowsOutsideTheChildListAreInitialisedStepByStep) {
    TestPanel panel(&callback, bundle.get());
    Open(panel);
    auto first = std::make_unique<ChildWindow>(panel.nib->window("TestChild"));
    auto second = std::make_unique<ChildWindow>(panel.nib->window("TestChild"));
    std::vector<BasePrintPanel *> windows;
    // These windows go into a local vector rather than the panel's child list; the panel is passed
    // as their parent.
    BasePrintPanel::addNewWindowToGroup(windows, first.get(), &panel);
    BasePrintPanel::addNewWindowToGroup(windows, second.get(), &panel);

    // Every window gets its context before any reads its values, so a failing
    // second window leaves the first one unread.
    second->failContext = true;
    // InitializeUserPane first gives every window its context and only then reads values. Because
    // second fails in the first step, the call returns -1 and first's check keeps its constructed
    // 0.
    EXPECT_EQ(panel.InitializeUserPane(true, windows), -1);
    EXPECT_EQ(first->contextCalls, 1);
    EXPECT_EQ(first->check->GetCommittedValue(), 0) << "no preset step ran";

    second->failContext = false;
    // With every context set, both windows read their values and take the default of 1, and
    // first's settings pointer is the fixture's settings.
    EXPECT_EQ(panel.InitializeUserPane(false, windows), 0);
    EXPECT_EQ(first->check->GetCommittedValue(), 1) << "nothing in the ticket: the default";
    EXPECT_EQ(second->check->GetCommittedValue(), 1);
    EXPECT_EQ(first->GetCurrentPMPrintSettings(), &settings);
}

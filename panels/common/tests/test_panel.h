// A small panel built from static tables and the test nib, with one child
// window, and the dialog context it runs in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "panels/common/panel_framework.h"
#include "panels/common/tests/framework_fixtures.h"
#include "platform/bundle.h"
#include "platform/identity.h"
#include "platform/nib.h"
#include "platform/preferences.h"
#include "platform/print_settings.h"
#include "platform/scripted_driver.h"

namespace tp {

// Tags of the test nib.
enum : ControlTag {
    // CreatePanel and ChildWindow fetch every widget with findWidget by these values, so each has
    // to match a tag in the nib's TestPanel or TestChild window; kChildOK is the child's button
    // whose action stores the child's values and closes it.
    kLabel = 10,
    kCheckA = 11,
    kCheckB = 12,
    kTarget = 30,
    kPopup = 13,
    kItem1Target = 31,
    kItem2Target = 32,
    kItem2Hidden = 33,
    kStapleTitle = 20,
    kStaple = 21,
    kRadioOne = 40,
    kRadioTwo = 41,
    kRadioOneTarget = 42,
    kRadioTwoTarget = 43,
    kDigits = 50,
    kPassword = 51,
    kClock = 60,
    kGroup = 70,
    kButton = 71,
    kChildCheck = 100,
    kChildText = 101,
    kChildOK = 1,
};

// ---- Declaration tables --------------------------------------------------------

// Check boxes A and B both disable the target field while on.
inline const ControlTagList checkADisable[] = {/* off */ {}, /* on */ {kTarget}};
// Check box B is built with this same constraint, so either box being on disables kTarget; the
// disable table is picked by the box's value, row 0 for off and row 1 for on.
inline const CnstrnInfo checkACnstrnInfo = {.disable = checkADisable};
inline const IniData checkAIniData = {.defaultValue = 0, .initialValue = -1, .title = "Check A"};
inline const AccessInfo checkAAcssInfo = {kValueInteger, VL_TICKET_KEY("CheckATicket"),
                                          VL_TICKET_KEY("CheckAReference")};
// Check B shares check A's defaults, but CreatePanel binds it to kPrefUserAny, where every other
// control with access info uses kPrefUserCurrent.
inline const IniData checkBIniData = {.defaultValue = 0, .initialValue = -1, .title = "Check B"};
inline const AccessInfo checkBAcssInfo = {kValueInteger, VL_TICKET_KEY("CheckBTicket"),
                                          VL_TICKET_KEY("CheckBReference")};

// Both filters hold one range, 32 to 126 inclusive, which is printable ASCII, so control bytes and
// every byte of a multi-byte character fall outside it; unlike digitsFltrData it names no message
// key.
inline const TextEditFilterData printableFltrData = {
    .byteFilter = {1, {{32, 126}}},
    .characterFilter = {1, {{32, 126}}},
    .messageKey = nullptr,
};
// Shared by kTarget and the child window's text field: up to 40 characters, with a minimum of 0,
// so empty text is within the limits.
inline const TextIniData targetIniData = {.defaultText = "", .minLength = 0, .maxLength = 40};
inline const AccessInfo targetAcssInfo = {kValueText, VL_TICKET_KEY("TargetTicket"),
                                          VL_TICKET_KEY("TargetReference")};

// Pop-up: item 1 disables 31, item 2 disables 32 and hides 33, item 3 nothing.
inline const char *const popupMenu[] = {"Menu One", "Menu Two", "Menu Three"};
// Default item 1 out of three entries; popupDisable and popupHide each carry one row per menu
// entry, so a new menu item needs a new row in both.
inline const IniData popupIniData = {.defaultValue = 1, .initialValue = 0, .menu = popupMenu};
inline const ControlTagList popupDisable[] = {{kItem1Target}, {kItem2Target}, {}};
inline const ControlTagList popupHide[] = {{}, {kItem2Hidden}, {}};
inline const CnstrnInfo popupCnstrnInfo = {.disable = popupDisable, .hide = popupHide};
inline const AccessInfo popupAcssInfo = {kValueInteger, VL_TICKET_KEY("PopupTicket"),
                                         VL_TICKET_KEY("PopupReference")};

// No title here: the title widget is the PPDStaticTextCtrl on kStapleTitle, and both are tied to
// the PPD keyword VLStaple.
inline const IniData stapleIniData = {.defaultValue = 1, .initialValue = -1};
inline const AccessInfo stapleAcssInfo = {kValueInteger, VL_TICKET_KEY("StapleTicket"),
                                          VL_TICKET_KEY("StapleReference")};

// Radio buttons: each disables its own target while on, and tells the other
// to update when it changes.
inline const IniData radioOneIniData = {
    .ownValue = 1, .defaultValue = 1, .initialValue = -1, .title = "Radio One"};
// Row 0 applies while the button is off and row 1 while on, so Radio One disables kRadioOneTarget
// only while selected.
inline const ControlTagList radioOneDisable[] = {{}, {kRadioOneTarget}};
inline const ControlTagList radioOneUpdate[] = {{kRadioTwo}};
inline const CnstrnInfo radioOneCnstrnInfo = {.disable = radioOneDisable, .update = radioOneUpdate};
inline const AccessInfo radioOneAcssInfo = {kValueInteger, VL_TICKET_KEY("RadioOneTicket"),
                                            VL_TICKET_KEY("RadioOneReference")};
// Same layout as Radio One, but with ownValue 2 and a default of 0 against Radio One's 1.
inline const IniData radioTwoIniData = {
    .ownValue = 2, .defaultValue = 0, .initialValue = -1, .title = "Radio Two"};
inline const ControlTagList radioTwoDisable[] = {{}, {kRadioTwoTarget}};
inline const ControlTagList radioTwoUpdate[] = {{kRadioOne}};
inline const CnstrnInfo radioTwoCnstrnInfo = {.disable = radioTwoDisable, .update = radioTwoUpdate};
inline const AccessInfo radioTwoAcssInfo = {kValueInteger, VL_TICKET_KEY("RadioTwoTicket"),
                                            VL_TICKET_KEY("RadioTwoReference")};

// 1 to 5 digits.
inline const TextEditFilterData digitsFltrData = {
    .byteFilter = {1, {{48, 57}}},
    .characterFilter = {1, {{48, 57}}},
    .messageKey = "Warning_Digits",
};
// A minimum of 1, so unlike the target and password fields an empty digits field is below its
// limit.
inline const TextIniData digitsIniData = {.defaultText = "", .minLength = 1, .maxLength = 5};
inline const AccessInfo digitsAcssInfo = {kValueText, VL_TICKET_KEY("DigitsTicket"),
                                          VL_TICKET_KEY("DigitsReference")};

// A secret: written to the ticket (encrypted), never stored.
inline const TextIniData passwordIniData = {.defaultText = "", .minLength = 0, .maxLength = 12};
// CreatePanel pairs this entry with digitsFltrData, so the password takes only the digits 0 to 9,
// up to the 12 characters of passwordIniData.
inline const AccessInfo passwordAcssInfo = {kValueText, VL_TICKET_KEY("PasswordTicketKey"),
                                            nullptr};

// Default time 12:30; the value kind is FourCC("date") rather than the integer or text kinds the
// other entries use.
inline const ClockIniData clockIniData = {.defaultTime = {.hour = 12, .minute = 30}};
inline const AccessInfo clockAcssInfo = {FourCC("date"), VL_TICKET_KEY("StartTimeTicketKey"),
                                         VL_TICKET_KEY("StartTimeReference")};

inline const AccessInfo childTextAcssInfo = {kValueText, VL_TICKET_KEY("ChildTextTicket"), nullptr};
inline const IniData childCheckIniData = {.defaultValue = 1, .initialValue = -1};
inline const AccessInfo childCheckAcssInfo = {kValueInteger, VL_TICKET_KEY("ChildCheckTicket"),
                                              VL_TICKET_KEY("ChildCheckReference")};

// ---- The child window and the panel ------------------------------------------------

class ChildWindow : public FaxPBPopupWinInPanel {
  public:
    // Builds the child's two controls on the window it is given and wires kChildOK; the title
    // string goes to the FaxPBPopupWinInPanel base.
    explicit ChildWindow(vl::Window *window) : FaxPBPopupWinInPanel(window, "Child Title") {
        // AddControl takes the unique_ptr and returns a pointer of the control's own type, kept so
        // tests can reach the control after ownership has moved.
        check = AddControl(std::make_unique<CheckBox>(window->findWidget(kChildCheck),
                                                      &childCheckIniData, nullptr,
                                                      &childCheckAcssInfo, vl::kPrefUserCurrent));
        text = AddControl(std::make_unique<TextEditCtrl>(
            window->findWidget(kChildText), &targetIniData, nullptr, &childTextAcssInfo,
            vl::kPrefUserCurrent, &printableFltrData));
        // The action captures this, so the ChildWindow has to outlive its button. Values are
        // synced from the UI before the exit state is set and the window deactivated, so they are
        // stored by the time it closes.
        window->findWidget(kChildOK)->setAction([this](vl::Widget &) {
            SycValueFromUI();
            setWinExitStateToOK();
            DeactivateWindow();
        });
    }
    // Counts every call, failed or not, then fails at once when failContext is set; the && keeps
    // the base from being called in that case.
    bool SetCurrentPrintSettings(vl::PrintSettings *settings, ppd_file_t *ppd,
                                 vl::PDECallback *callback, vl::PrintSession *session) override {
        ++contextCalls;
        return !failContext &&
               FaxPBPopupWinInPanel::SetCurrentPrintSettings(settings, ppd, callback, session);
    }

    CheckBox *check = nullptr;
    TextEditCtrl *text = nullptr;
    // Set by a test to make SetCurrentPrintSettings return false without reaching the base.
    bool failContext = false;
    int contextCalls = 0;
};

// Owns its nib; CreatePanel opens the child window from nib without a check, so it must run only
// after the nib has loaded.
class TestPanel : public BasePrintPanel {
  public:
    TestPanel(vl::PDECallback *callback, vl::Bundle *bundle) : BasePrintPanel(callback) {
        // A failed load leaves nib empty and view null; Open asserts on view before anything uses
        // it.
        nib = vl::Nib::Load(*bundle, "TestPanel");
        if (nib)
            view = nib->window("TestPanel");
    }

    // The panel's controls in creation order, then its child windows.
    void CreatePanel(vl::Window *window) override {
        // The base class's CreatePanel runs before any control is added.
        BasePrintPanel::CreatePanel(window);
        auto w = [&](ControlTag tag) { return window->findWidget(tag); };
        using vl::kPrefUserAny, vl::kPrefUserCurrent;
        AddControl(std::make_unique<GroupBoxControl>(w(kGroup), "Group Title"));
        AddControl(std::make_unique<StaticTextEditControl>(w(kLabel), "Label Key"));
        checkA = AddControl(std::make_unique<CheckBox>(
            w(kCheckA), &checkAIniData, &checkACnstrnInfo, &checkAAcssInfo, kPrefUserCurrent));
        checkB = AddControl(std::make_unique<CheckBox>(
            w(kCheckB), &checkBIniData, &checkACnstrnInfo, &checkBAcssInfo, kPrefUserAny));
        target = AddControl(std::make_unique<TextEditCtrl>(w(kTarget), &targetIniData, nullptr,
                                                           &targetAcssInfo, kPrefUserCurrent,
                                                           &printableFltrData));
        popup = AddControl(std::make_unique<PopupControl>(
            w(kPopup), &popupIniData, &popupCnstrnInfo, &popupAcssInfo, kPrefUserCurrent));
        // The item and radio targets carry no data, constraint or access info; they exist only to
        // be disabled or hidden by the pop-up's and radio buttons' tables.
        item1Target = AddControl(
            std::make_unique<CheckBox>(w(kItem1Target), nullptr, nullptr, nullptr, nullptr));
        item2Target = AddControl(
            std::make_unique<CheckBox>(w(kItem2Target), nullptr, nullptr, nullptr, nullptr));
        item2Hidden = AddControl(std::make_unique<StaticTextEditControl>(w(kItem2Hidden), nullptr));
        // Both the title and the pop-up name the same PPD keyword; the pop-up gets kStapleTitle to
        // pair itself with this title.
        AddControl(std::make_unique<PPDStaticTextCtrl>(w(kStapleTitle), "VLStaple"));
        staple = AddControl(
            std::make_unique<PPDPopupControl>(w(kStaple), "VLStaple", &stapleIniData, nullptr,
                                              &stapleAcssInfo, kPrefUserCurrent, kStapleTitle));
        radioOne = AddControl(std::make_unique<RadioButton>(w(kRadioOne), &radioOneIniData,
                                                            &radioOneCnstrnInfo, &radioOneAcssInfo,
                                                            kPrefUserCurrent));
        radioTwo = AddControl(std::make_unique<RadioButton>(w(kRadioTwo), &radioTwoIniData,
                                                            &radioTwoCnstrnInfo, &radioTwoAcssInfo,
                                                            kPrefUserCurrent));
        // Registering both buttons after their creation puts them in one group.
        radios.RunTimeAddNewControl(radioOne);
        radios.RunTimeAddNewControl(radioTwo);
        radioOneTarget = AddControl(
            std::make_unique<CheckBox>(w(kRadioOneTarget), nullptr, nullptr, nullptr, nullptr));
        radioTwoTarget = AddControl(
            std::make_unique<CheckBox>(w(kRadioTwoTarget), nullptr, nullptr, nullptr, nullptr));
        digits = AddControl(std::make_unique<TextEditCtrl>(w(kDigits), &digitsIniData, nullptr,
                                                           &digitsAcssInfo, kPrefUserCurrent,
                                                           &digitsFltrData));
        password = AddControl(std::make_unique<TextEditCtrl>(w(kPassword), &passwordIniData,
                                                             nullptr, &passwordAcssInfo,
                                                             kPrefUserCurrent, &digitsFltrData));
        clock = AddControl(std::make_unique<ClockControl>(
            w(kClock), &clockIniData, nullptr, &clockAcssInfo, kPrefUserCurrent, "Start Time"));
        AddControl(std::make_unique<BaseButton>(w(kButton), "Button Key"));
        // nib is dereferenced here with no check, so this relies on the constructor's load having
        // succeeded.
        child = AddWindow(std::make_unique<ChildWindow>(nib->window("TestChild")));
    }

    std::unique_ptr<vl::Nib> nib;
    vl::Window *view = nullptr;
    RadioGroup radios;
    CheckBox *checkA = nullptr, *checkB = nullptr, *item1Target = nullptr, *item2Target = nullptr;
    CheckBox *radioOneTarget = nullptr, *radioTwoTarget = nullptr;
    StaticTextEditControl *item2Hidden = nullptr;
    TextEditCtrl *target = nullptr, *digits = nullptr, *password = nullptr;
    PopupControl *popup = nullptr;
    PPDPopupControl *staple = nullptr;
    RadioButton *radioOne = nullptr, *radioTwo = nullptr;
    ClockControl *clock = nullptr;
    ChildWindow *child = nullptr;
};

// ---- The dialog around it ------------------------------------------------------------

class PanelTest : public ::testing::Test {
  protected:
    // dir is declared first, so it exists when the two ScopedEnv members point XDG_CONFIG_HOME and
    // VL_SYSTEM_PREFERENCES_DIR at its user and machine subfolders, which keeps preference writes
    // in the temporary folder.
    PanelTest()
        : userPrefs_("XDG_CONFIG_HOME", dir.file("user")),
          machinePrefs_("VL_SYSTEM_PREFERENCES_DIR", dir.file("machine")) {
        bundle = vl::Bundle::Open(FixturePath("FrameworkBundle"));
        // Stored prefixes its keys with this same queue name.
        session.setCurrentPrinter("TestQueue");
        // The administrator check reads isAdmin at each call, so a test can flip it; the lambda
        // captures this, which is why the destructor clears it.
        vl::SetAdministratorTest([this](const std::string &) { return isAdmin; });
        // The constraint hash of the staple option, through the cache file.
        static const char *const keys[] = {"Duplex", "VLStaple", nullptr};
        const x_PDEConstr table[] = {{"S", keys}, {nullptr, nullptr}};
        vl::ConstraintHash scratch;
        // The writer builds into scratch; only hash, filled by the reader from the stream, reaches
        // the panel through SetvppdPtr, so the panel gets the data as read back rather than as
        // first built.
        CQuickVPPD writer(ppd.ppd, &scratch, table, nullptr);
        std::stringstream cache;
        cache << writer;
        CQuickVPPD reader(&hash, "S");
        cache >> reader;
    }
    // Pending preference changes are dropped and the administrator check that captured this is
    // cleared before the fixture goes.
    ~PanelTest() override {
        vl::Preferences::DiscardPending();
        vl::SetAdministratorTest({});
    }

    // The opening sequence of a panel: build, initialise, read preferences,
    // show values and apply constraints.
    void Open(TestPanel &panel) {
        // ASSERT in a void function returns from Open only; the calling test goes on unless it
        // checks for a fatal failure.
        ASSERT_NE(panel.view, nullptr);
        panel.CreatePanel(panel.view);
        panel.SetvppdPtr(&hash);
        panel.InitializeUserPane(bundle.get(), ppd.ppd);
        panel.SetCurrentPrintSession(&session);
        // If the panel refuses the settings, Open returns here and no value is read from
        // preferences or shown.
        ASSERT_TRUE(panel.SetCurrentPrintSettings(&settings, ppd.ppd, &callback, &session));
        panel.SetUIDataToIniData();
        panel.GetValueFromPreference();
        panel.SetCurrentValueToUI();
    }

    // Reads the raw preference for the test queue, "TestQueue" followed by prefKey on the current
    // host; std::nullopt means nothing is stored, and vl::PrefUser::any reads the machine-wide
    // value.
    std::optional<std::string> Stored(const char *prefKey,
                                      vl::PrefUser user = vl::PrefUser::current) {
        return vl::Preferences::copyValue(std::string("TestQueue") + prefKey, vl::kAnyApplication,
                                          user, vl::PrefHost::current);
    }

    TempDir dir;
    ScopedEnv userPrefs_, machinePrefs_;
    std::unique_ptr<vl::Bundle> bundle;
    // Declared before hash, callback and the constructor body, which all use this PPD.
    OpenPPD ppd{FixturePath("constraints.ppd")};
    vl::ConstraintHash hash;
    vl::PrintSession session;
    vl::PrintSettings settings;
    vl::BasicPDECallback callback{&session, &settings, ppd.ppd};
    // True by default, so the panel runs as an administrator unless a test clears it.
    bool isAdmin = true;
    vl::ScriptedDriver driver;
    // Declared after driver, so it is destroyed first and releases the driver before the driver
    // goes.
    vl::ScopedUIDriver useDriver{driver};
};

} // namespace tp

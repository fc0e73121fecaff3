// The framework as account_panels links it: the preferences store is used
// only up to system version code 0x106F.
#include <gtest/gtest.h>

#include "panels/common/base_print_panel.h"
#include "panels/common/controls_basic.h"
#include "panels/common/tests/framework_fixtures.h"
#include "platform/identity.h"
#include "platform/preferences.h"

namespace {

// The check box defaults to 0 and the test commits 1, so a read back of 1 can only come from the
// stored value, while a failed read leaves the default.
const IniData kIniData = {.defaultValue = 0, .initialValue = -1};
const AccessInfo kAcssInfo = {kValueInteger, VL_TICKET_KEY("AccountCheckTicket"),
                              VL_TICKET_KEY("AccountCheckReference")};

} // namespace

TEST(AccountPanelsBuild, PreferencesOnlyUpToVersion106F) {
    EXPECT_EQ(vl::kPluginBuild, vl::PluginBuild::AccountPanels);
    TempDir dir;
    // Each run starts from an empty per-user configuration folder, so no earlier value can be
    // read, and the real user's preferences are not written.
    ScopedEnv user("XDG_CONFIG_HOME", dir.path());
    vl::Window window("W");
    window.addWidget(vl::WidgetKind::checkBox, 1);
    vl::PrintSession session;
    session.setCurrentPrinter("Q");
    BasePrintPanel panel;
    panel.CreatePanel(&window);
    auto *check = panel.AddControl(std::make_unique<CheckBox>(
        window.findWidget(1), &kIniData, nullptr, &kAcssInfo, vl::kPrefUserCurrent));
    panel.InitializeUserPane(nullptr, nullptr);
    ASSERT_TRUE(panel.SetCurrentPrinterString(&session));
    // The store keys the value by the printer name "Q" followed by the reference key, as the
    // control writes it for the current printer.
    const std::string key = std::string("Q") + kAcssInfo.preferenceKey;
    auto stored = [&] {
        return vl::Preferences::copyValue(key, vl::kAnyApplication, vl::PrefUser::current,
                                          vl::PrefHost::current);
    };

    // Above the version limit the write reports success, yet nothing reaches the store.
    vl::SetKernelReleaseForTesting("12.0.0"); // 0x1080
    check->SetCommittedValue(1);
    EXPECT_TRUE(check->SetValueToPreference());
    EXPECT_EQ(stored(), std::nullopt);

    // Below the limit the same committed 1 is stored as the text "1" and read back over a
    // committed 0.
    vl::SetKernelReleaseForTesting("10.8.0"); // 0x1068
    EXPECT_TRUE(check->SetValueToPreference());
    EXPECT_EQ(stored(), "1");
    check->SetCommittedValue(0);
    EXPECT_TRUE(check->GetValueFromPreference());
    EXPECT_EQ(check->GetCommittedValue(), 1);

    // Back above the limit the read fails although the value is still stored.
    vl::SetKernelReleaseForTesting("12.0.0");
    EXPECT_FALSE(check->GetValueFromPreference()) << "every control starts from its default";
    // Clears the forced release and drops unwritten changes, so later tests see neither.
    vl::SetKernelReleaseForTesting(std::nullopt);
    vl::Preferences::DiscardPending();
}

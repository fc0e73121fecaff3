// The account plug-in loaded from its built bundle, with a print dialog
// around it: a queue, the driver's PPD (with chosen defaults and
// attributes), private preference folders, a ticket and a scripted person.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "panels/account/account_panels.h"
#include "platform/identity.h"
#include "platform/preferences.h"
#include "tests/support/plugin_dialog_fixture.h"
#include "tests/support/test_support.h"

namespace account_test {

using vl::test::ReadFile;
using vl::test::TempDir;
using vl::test::WriteFile;

inline constexpr const char *kQueue = "AccountQueue";

inline std::string Key(const std::string &name) {
    return std::string(vl::ticket::kKeyPrefix) + name;
}

class AccountPanelsTest : public vl::test::PluginDialogTest {
  protected:
    AccountPanelsTest() {
        std::filesystem::create_directories(dir.file("machine"));
        std::filesystem::create_directories(dir.file("config"));
        std::string error;
        plugin = vl::LoadedPlugIn::Load(ACCOUNT_PANELS_BUNDLE_DIR, &error);
        EXPECT_NE(plugin, nullptr) << error;
        session.setCurrentPrinter(kQueue);
        vl::SetAdministratorTest([this](const std::string &) { return admin; });
    }
    ~AccountPanelsTest() override {
        panels.clear();
        plugin.reset();
        vl::Preferences::DiscardPending();
        vl::SetAdministratorTest({});
    }

    // Opens the dialog on the PPD with lines replaced ("DefaultVLHardDisk" -> "False", ...).
    void Open(const std::map<std::string, std::string> &lines = {}, size_t expected = 2) {
        vl::ScopedUIDriver use(driver);
        ASSERT_NO_FATAL_FAILURE(OpenPanels(vl::test::PPDWith(dir, lines, "account.ppd"), expected));
        for (auto &panel : panels) {
            if (auto *p = dynamic_cast<JBAPDE *>(panel.get()))
                jba = p;
            if (auto *p = dynamic_cast<PrintTypePDE *>(panel.get()))
                printType = p;
        }
    }
    // A fresh dialog on the same preferences.
    void Reopen(const std::map<std::string, std::string> &lines = {}, size_t expected = 2) {
        panels.clear();
        jba = nullptr;
        printType = nullptr;
        settings = vl::PrintSettings();
        Open(lines, expected);
    }

    // A person acting on a panel's view.
    void Act(vl::PDEPanel *panel, const std::vector<vl::ScriptAction> &actions) {
        vl::ScopedUIDriver use(driver);
        driver.perform(*panel->panelView(), actions);
    }

    // The fields' alerts; notices (informational alerts) by themselves.
    std::vector<std::string> Messages(bool notices = false) const {
        std::vector<std::string> out;
        for (const auto &a : driver.alerts())
            if ((a.alert.style == vl::AlertStyle::informational) == notices)
                out.push_back(a.alert.informativeText);
        return out;
    }
    vl::Widget *W(vl::PDEPanel *panel, int tag) { return panel->panelView()->findWidget(tag); }
    // Every preference file written under the test's folders, concatenated.
    std::string AllPreferenceText() const {
        std::string all;
        for (auto &entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file() && entry.path().extension() == ".plist")
                all += ReadFile(entry.path().string());
        return all;
    }

    TempDir dir;
    vl::test::ScopedEnv config_{"XDG_CONFIG_HOME", dir.file("config")};
    vl::test::ScopedEnv data_{"XDG_DATA_HOME", dir.file("data")};
    vl::test::ScopedEnv machine_{"VL_SYSTEM_PREFERENCES_DIR", dir.file("machine")};
    // No secret store: a session bus that is not there.
    vl::test::ScopedEnv bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.file("no-bus")};
    bool admin = true;
    JBAPDE *jba = nullptr;
    PrintTypePDE *printType = nullptr;
};

} // namespace account_test

// The fax plug-in loaded from its built bundle, with a print dialog around
// it: a fax queue, its PPD (with chosen restriction defaults), device-option
// preferences, a ticket and a scripted person.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "panels/fax/panels/direct_fax_panel.h"
#include "panels/fax/windows/fax_phonebook_windows.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/identity.h"
#include "platform/preferences.h"
#include "tests/support/phonebook_fixtures.h"
#include "tests/support/plugin_dialog_fixture.h"

namespace fax_test {

inline constexpr const char *kQueue = "FaxQueue";

class FaxPanelsTest : public vl::test::PluginDialogTest {
  protected:
    FaxPanelsTest() {
        std::filesystem::create_directories(folders.dir().file("machine"));
        std::string error;
        plugin = vl::LoadedPlugIn::Load(FAX_PANELS_BUNDLE_DIR, &error);
        EXPECT_NE(plugin, nullptr) << error;
        session.setCurrentPrinter(kQueue);
    }
    ~FaxPanelsTest() override {
        panels.clear();
        plugin.reset();
        vl::Preferences::DiscardPending();
    }

    // A device option as the device options panel stores it (all users).
    // nullopt removes it.
    void SetDeviceOption(const std::string &name, const std::optional<std::string> &value) {
        std::string key =
            std::string(kQueue) + "com.vantorel.kqd.printsettings.DeviceOption" + name;
        vl::SetAdministratorTest([](const std::string &) { return true; });
        EXPECT_TRUE(vl::Preferences::setValue(key, value, vl::kAnyApplication, vl::PrefUser::any,
                                              vl::PrefHost::current));
        EXPECT_TRUE(vl::Preferences::synchronize(vl::kAnyApplication, vl::PrefUser::any,
                                                 vl::PrefHost::current));
        vl::SetAdministratorTest({});
    }

    // Opens the dialog on the PPD with some defaults replaced ("VLReEnter" -> "On", ...).
    void Open(const std::map<std::string, std::string> &defaults = {}) {
        std::map<std::string, std::string> lines;
        for (const auto &[option, choice] : defaults)
            lines["Default" + option] = choice;
        ASSERT_NO_FATAL_FAILURE(OpenPanels(vl::test::PPDWith(folders.dir(), lines, "fax.ppd"), 2));
        fax = dynamic_cast<DirectFaxPDEPlugin *>(panels[1].get());
        ASSERT_NE(fax, nullptr);
    }

    FaxRecipientWindowsClass &Recipients() { return *fax->getRecipientWindows(); }

    UserFolders folders;
    vl::test::ScopedEnv machinePrefs_{"VL_SYSTEM_PREFERENCES_DIR", folders.dir().file("machine")};
    DirectFaxPDEPlugin *fax = nullptr;
};

// Script steps of the recipient window.
namespace steps {
using namespace vl::script;
inline std::vector<vl::ScriptAction> Fax(const std::string &name, const std::string &number) {
    return {pick(kDFCategoryPopup, kFaxCategoryFax), type(kDFNameEdit, name),
            type(kDFFaxNumberEdit, number), press(kDFAddToButton)};
}
inline std::vector<vl::ScriptAction> IPFax(const std::string &name, const std::string &address) {
    return {pick(kDFCategoryPopup, kFaxCategoryIPFax), type(kDFNameEdit, name),
            type(kDFFaxNumberEdit, address), press(kDFAddToButton)};
}
inline std::vector<vl::ScriptAction> SpeedDial(const std::string &number) {
    return {pick(kDFCategoryPopup, kFaxCategorySpeedDial), type(kDFSpeedDialEdit, number),
            press(kDFAddToButton)};
}
inline std::vector<vl::ScriptAction>
Join(std::initializer_list<std::vector<vl::ScriptAction>> parts) {
    std::vector<vl::ScriptAction> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
} // namespace steps

} // namespace fax_test

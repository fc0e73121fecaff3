// The fax plug-in loaded from its built bundle, with a print dialog around
// it: a fax queue, its PPD (with chosen restriction defaults), device-option
// preferences, a ticket and a scripted person.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "panels/fax/direct_fax_panel.h"
#include "panels/fax/fax_phonebook_windows.h"
#include "panels/fax/fax_recipient_windows.h"
#include "platform/identity.h"
#include "platform/plugin_loader.h"
#include "platform/preferences.h"
#include "platform/print_settings.h"
#include "platform/scripted_driver.h"
#include "tests/support/phonebook_fixtures.h"

namespace fax_test {

inline constexpr const char *kQueue = "FaxQueue";

// The driver's PPD with some defaults replaced ("VLReEnter" -> "On", ...).
inline std::string PPDWith(const TempDir &dir, const std::map<std::string, std::string> &defaults,
                           const std::string &name = "fax.ppd") {
    std::string text = ReadFile(VL_SOURCE_DIR "/ppd/vldirectfax.ppd");
    for (const auto &[option, choice] : defaults) {
        std::string line = "*Default" + option + ": ";
        size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << option;
        size_t end = text.find('\n', at);
        text.replace(at, end - at, line + choice);
    }
    std::string path = dir.file(name);
    WriteFile(path, text);
    return path;
}

class FaxPanelsTest : public ::testing::Test {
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

    // Opens the dialog on a PPD: panels made and restored.
    void Open(const std::map<std::string, std::string> &defaults = {}) {
        ppd = vl::OpenPPDFile(PPDWith(folders.dir(), defaults));
        ASSERT_NE(ppd, nullptr);
        callback = std::make_unique<vl::BasicPDECallback>(&session, &settings, ppd.get());
        panels = plugin->plugIn().PDEPanelsForType(vl::kPrintDialogPDEType, *callback);
        ASSERT_EQ(panels.size(), 2u);
        for (auto &panel : panels)
            ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
        fax = dynamic_cast<DirectFaxPDEPlugin *>(panels[1].get());
        ASSERT_NE(fax, nullptr);
    }

    // The dialog's print: every panel asked, then saved.
    bool Print() {
        vl::ScopedUIDriver use(driver);
        bool go = true;
        for (auto &panel : panels)
            go = go && panel->shouldPrint();
        if (go)
            for (auto &panel : panels)
                panel->saveValuesAndReturnError(nullptr);
        return go;
    }

    std::string Ticket(const std::string &name) const {
        return settings.value("com.vantorel.kqd.printsettings." + name).value_or("<none>");
    }
    // The alerts' informative texts (the filled message), in order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto &a : driver.alerts())
            out.push_back(a.alert.informativeText);
        return out;
    }
    FaxRecipientWindowsClass &Recipients() { return *fax->getRecipientWindows(); }

    UserFolders folders;
    vl::test::ScopedEnv machinePrefs_{"VL_SYSTEM_PREFERENCES_DIR", folders.dir().file("machine")};
    std::unique_ptr<vl::LoadedPlugIn> plugin;
    vl::PrintSession session;
    vl::PrintSettings settings;
    vl::PPDFilePtr ppd;
    std::unique_ptr<vl::BasicPDECallback> callback;
    std::vector<std::unique_ptr<vl::PDEPanel>> panels;
    DirectFaxPDEPlugin *fax = nullptr;
    vl::ScriptedDriver driver;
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

// A print dialog around one plug-in's panels, the base of the plug-ins' panel fixtures: the
// driver's PPD with chosen lines, a ticket, the panels made and restored, the dialog's print and
// a scripted person. The derived fixture loads the plug-in once its folders and environment are
// set, and clears the panels and the plug-in before they go.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/pde.h"
#include "platform/plugin_loader.h"
#include "platform/print_settings.h"
#include "platform/scripted_driver.h"
#include "tests/support/test_support.h"
#include "ticket/ticket_keys.h"

namespace vl::test {

// The driver's PPD with lines replaced ("DefaultVLReEnter" -> "On", "VLXPrintTypeSettings" ->
// "\"Tesmora00-A\"", ...), written to dir/name; an empty value drops the line.
inline std::string PPDWith(const TempDir &dir, const std::map<std::string, std::string> &lines,
                           const std::string &name) {
    std::string text = ReadFile(SourcePath("ppd/vldirectfax.ppd"));
    for (const auto &[keyword, value] : lines) {
        std::string head = "*" + keyword + ": ";
        size_t at = text.find(head);
        EXPECT_NE(at, std::string::npos) << keyword;
        size_t end = text.find('\n', at);
        text.replace(at, end - at + 1, value.empty() ? "" : head + value + "\n");
    }
    std::string path = dir.file(name);
    WriteFile(path, text);
    return path;
}

class PluginDialogTest : public ::testing::Test {
  protected:
    // Opens the dialog on a PPD: the plug-in's panels made and restored.
    void OpenPanels(const std::string &ppdPath, size_t expected) {
        ppd = OpenPPDFile(ppdPath);
        ASSERT_NE(ppd, nullptr);
        callback = std::make_unique<BasicPDECallback>(&session, &settings, ppd.get());
        panels = plugin->plugIn().PDEPanelsForType(kPrintDialogPDEType, *callback);
        ASSERT_EQ(panels.size(), expected);
        for (auto &panel : panels)
            ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    }

    // The dialog's print: every panel asked, then saved.
    bool Print() {
        ScopedUIDriver use(driver);
        bool go = true;
        for (auto &panel : panels)
            go = go && panel->shouldPrint();
        if (go)
            for (auto &panel : panels)
                panel->saveValuesAndReturnError(nullptr);
        return go;
    }

    std::string Ticket(const std::string &name) const {
        return settings.value(std::string(ticket::kKeyPrefix) + name).value_or("<none>");
    }
    // The alerts' informative texts (the filled message), in order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto &a : driver.alerts())
            out.push_back(a.alert.informativeText);
        return out;
    }

    std::unique_ptr<LoadedPlugIn> plugin;
    PrintSession session;
    PrintSettings settings;
    PPDFilePtr ppd;
    std::unique_ptr<BasicPDECallback> callback;
    std::vector<std::unique_ptr<PDEPanel>> panels;
    ScriptedDriver driver;
};

} // namespace vl::test

// A small plug-in module for the loader tests: one panel whose view comes
// from the bundle's nib and whose name from its string table.
#include <memory>

#include "platform/bundle.h"
#include "platform/nib.h"
#include "platform/pde.h"
#include "platform/print_settings.h"

namespace {

// Created for each print dialog request; it holds references to the bundle and the host, which
// must outlive it.
class TestPanel : public vl::PDEPanel {
  public:
    TestPanel(vl::Bundle &bundle, vl::PDECallback &host) : bundle_(bundle), host_(host) {}

    // Loads the nib at most once while it succeeds and then keeps the window; when loading fails,
    // it answers null and tries again on the next call.
    vl::Window *panelView() override {
        if (!view_)
            if (auto nib = vl::Nib::Load(bundle_, "TestPanel"))
                view_ = nib->takeWindow();
        return view_.get();
    }
    std::string panelName() override {
        return bundle_.localizedString("Panel Name", "no translation");
    }
    std::string panelKind() override { return "com.vantorel.test.PanelKind"; }
    // Stores widget 101's integer value, as a decimal string, under the test option key. It fails
    // when the view cannot be loaded or the host has no settings, and it leaves the error string
    // untouched.
    bool saveValuesAndReturnError(std::string *) override {
        vl::Window *view = panelView();
        vl::PrintSettings *settings = host_.printSettings();
        if (!view || !settings)
            return false;
        return settings->setValue("com.vantorel.kqd.printsettings.TestOptionTicket",
                                  std::to_string(view->findWidget(101)->intValue())) == vl::kNoErr;
    }
    bool restoreValuesAndReturnError(std::string *) override { return true; }

  private:
    vl::Bundle &bundle_;
    vl::PDECallback &host_;
    std::unique_ptr<vl::Window> view_;
};

class TestPlugIn : public vl::PDEPlugIn {
  public:
    // Panels are only offered after this call has set the bundle.
    bool initWithBundle(vl::Bundle &bundle) override {
        bundle_ = &bundle;
        return true;
    }
    std::vector<std::unique_ptr<vl::PDEPanel>> PDEPanelsForType(const std::string &type,
                                                                vl::PDECallback &host) override {
        std::vector<std::unique_ptr<vl::PDEPanel>> panels;
        // Only the print dialog type gets a panel, and only once a bundle is set; any other
        // request gets an empty list.
        if (type == vl::kPrintDialogPDEType && bundle_)
            panels.push_back(std::make_unique<TestPanel>(*bundle_, host));
        return panels;
    }

  private:
    vl::Bundle *bundle_ = nullptr;
};

} // namespace

VL_PDE_PLUGIN_FACTORY(TestPlugIn)

// Opens the device options panel for a PPD as the user who runs it, switches
// the fax module type and saves, as a person would in the dialog.
// Prints "enabled" or "disabled" (the panel's lists) on standard output;
// exit status 0 when the save answered success.
#include <iostream>
#include <string>

#include "host/print_host.h"
#include "panels/fax/panels/device_option_panel.h"
#include "panels/fax/panels/direct_fax_panel.h"

int main(int argc, char **argv) {
    vl::PrintHost host;
    std::string error;
    if (argc != 2 || !host.open({.ppdPath = argv[1]}, &error)) {
        std::cerr << "probe: " << error << "\n";
        return 2;
    }
    vl::PDEPanel *panel = host.panelOfKind(kDeviceOptionKind);
    vl::Widget *kit = panel ? panel->panelView()->findWidget(kOPTFaxModulePopup) : nullptr;
    if (!kit) {
        std::cerr << "probe: no device options panel\n";
        return 3;
    }
    std::cout << (kit->isEnabled() ? "enabled" : "disabled") << "\n";
    kit->setIntValue(kit->intValue() == 0 ? 1 : 0);
    kit->sendAction();
    return panel->saveValuesAndReturnError(&error) ? 0 : 1;
}

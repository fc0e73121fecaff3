// The module entry of the fax_panels bundle.
#include "panels/fax/panels/direct_fax_panel.h"

VL_PDE_PLUGIN_FACTORY(FaxSettingPDEPlugin)

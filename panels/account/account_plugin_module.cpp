// The module entry of the account_panels bundle.
#include "panels/account/account_panels.h"

VL_PDE_PLUGIN_FACTORY(PrintAccountPDEPlugIn)

// The framework as built into account_panels.
#include "panels/common/plugin_build.h"

const PluginBuild kPluginBuild = PluginBuild::AccountPanels;

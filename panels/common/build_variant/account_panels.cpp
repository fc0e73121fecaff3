// The framework as built into account_panels.
#include "plugin_build.h"

const PluginBuild kPluginBuild = PluginBuild::AccountPanels;

// The framework as built into fax_panels.
#include "plugin_build.h"

const PluginBuild kPluginBuild = PluginBuild::FaxPanels;

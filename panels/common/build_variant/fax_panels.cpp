// The framework as built into fax_panels.
#include "panels/common/plugin_build.h"

const PluginBuild kPluginBuild = PluginBuild::FaxPanels;

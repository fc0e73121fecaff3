// The framework as built into fax_panels.
#include "panels/common/plugin_build.h"

const vl::PluginBuild vl::kPluginBuild = vl::PluginBuild::FaxPanels;

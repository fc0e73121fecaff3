// Which plug-in the framework is linked into. The sources are shared; the
// library each plug-in links (panels_common or panels_common_account) defines
// this constant.
#pragma once

namespace vl {

enum class PluginBuild { FaxPanels, AccountPanels };

extern const PluginBuild kPluginBuild;

} // namespace vl

// Diagnostics of the platform and the panels: one line each, to standard
// error unless a test installs a sink.
#pragma once

#include <functional>
#include <string>

namespace vl {

void Log(const std::string &line);
// Installs a sink that receives each line instead of standard error; an
// empty function restores standard error.
void SetLogSink(std::function<void(const std::string &)> sink);

} // namespace vl

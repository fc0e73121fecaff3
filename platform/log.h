// Diagnostics of the platform and the panels, one line each. Internal lines
// go to the system log only, never to a person's terminal; a line a person
// must read goes to standard error as well. A test can install a sink that
// receives both instead.
#pragma once

#include <functional>
#include <string>

namespace vl {

// An internal diagnostic: the system log (debug priority), each distinct line
// once per process.
void Log(const std::string &line);
// A message for the person running the program: standard error and the
// system log (error priority).
void LogError(const std::string &line);
// Installs a sink that receives each line of both instead; an empty function
// restores the system log and standard error.
void SetLogSink(std::function<void(const std::string &)> sink);

} // namespace vl

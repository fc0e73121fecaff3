// Machine-wide settings: small "key=value" files in the machine-wide
// configuration folder (MachinePreferencesFolder()). Blank lines and lines
// starting with '#' are skipped; keys and values are trimmed of blanks.
#pragma once

#include <map>
#include <string>

namespace vl {

// The settings of a file's text.
std::map<std::string, std::string> ParseConfigText(const std::string &text);

// The settings of one file; empty when the file is missing or unreadable.
std::map<std::string, std::string> ReadConfigFile(const std::string &path);

// ReadConfigFile(MachinePreferencesFolder() + "/" + name).
std::map<std::string, std::string> ReadMachineConfig(const std::string &name);

} // namespace vl

/*
 * Reads key=value settings text line by line into a map. The file readers pass file contents to
 * ParseConfigText, and treat a missing or unreadable file as empty text.
 */
#include "platform/config_file.h"

#include <sstream>

#include "platform/folders.h"

namespace vl {

namespace {

std::string Trim(const std::string &s) {
    // Carriage returns count as blanks, so files with CRLF line endings parse the same as others.
    const size_t b = s.find_first_not_of(" \t\r");
    return b == std::string::npos ? std::string()
                                  : s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

} // namespace

std::map<std::string, std::string> ReadConfigFile(const std::string &path) {
    return ParseConfigText(ReadWholeFile(path).value_or(std::string()));
}

std::map<std::string, std::string> ParseConfigText(const std::string &text) {
    std::map<std::string, std::string> settings;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = Trim(line);
        // The split is at the first '=', so a value may contain '='. For example, "a = b=c" gives
        // key "a" and value "b=c".
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        // A key that appears again overwrites its earlier value.
        settings[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return settings;
}

std::map<std::string, std::string> ReadMachineConfig(const std::string &name) {
    return ReadConfigFile(JoinPath(MachinePreferencesFolder(), name));
}

} // namespace vl

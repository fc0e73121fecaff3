// The filter's machine-wide settings: one small key=value file,
// "job_filter.conf" in the machine-wide configuration folder
// (vl::MachinePreferencesFolder()). A missing file or key keeps the default.
#pragma once

#include <string>

namespace vl {

struct FilterSettings {
    std::string configFolder;      // where the file and the job-copy flag live
    std::string jobCopyFlagFile;   // its existence turns the job copy on
    std::string jobCopyFolder;     // JobCopyFolder: where "vl<time>.job" is made
    std::string specialPageFolder; // SpecialPageFolder: the only place command files come from
    std::string messageFolder;     // MessageFolder: <lang>.lproj/Localizable.strings
};

FilterSettings LoadFilterSettings(const std::string &configFolder);
// Loaded once per process.
const FilterSettings &GetFilterSettings();

} // namespace vl

#include "settings.h"

#include <fstream>

#include "folders.h"

FilterSettings LoadFilterSettings(const std::string &configFolder) {
    FilterSettings s;
    s.configFolder = configFolder;
    s.jobCopyFlagFile = configFolder + "/vljobcopy";
    s.jobCopyFolder = "/tmp";
    s.specialPageFolder = "/var/spool/vantorel/specialpage";
    s.messageFolder = "/usr/share/vantorel/job_filter";

    std::ifstream file(configFolder + "/job_filter.conf");
    std::string line;
    while (std::getline(file, line)) {
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (value.empty())
            continue;
        if (key == "JobCopyFolder")
            s.jobCopyFolder = value;
        else if (key == "SpecialPageFolder")
            s.specialPageFolder = value;
        else if (key == "MessageFolder")
            s.messageFolder = value;
    }
    return s;
}

const FilterSettings &GetFilterSettings() {
    static const FilterSettings settings = LoadFilterSettings(vl::MachinePreferencesFolder());
    return settings;
}

/*
 * Filter folder settings: fixed defaults, with three folders replaced by non-empty values from
 * job_filter.conf, loaded once per process from the machine preferences folder.
 */
#include "filter/settings.h"

#include "platform/config_file.h"
#include "platform/folders.h"

namespace vl {

FilterSettings LoadFilterSettings(const std::string &configFolder) {
    FilterSettings s;
    s.configFolder = configFolder;
    s.jobCopyFlagFile = configFolder + "/vljobcopy";
    s.jobCopyFolder = "/tmp";
    s.specialPageFolder = "/var/spool/vantorel/specialpage";
    s.messageFolder = VL_MESSAGE_FOLDER;

    const auto conf = ReadConfigFile(JoinPath(configFolder, "job_filter.conf"));
    // A key that is missing or empty keeps its default; other keys in the file go unread.
    for (auto [key, field] : {std::pair{"JobCopyFolder", &s.jobCopyFolder},
                              std::pair{"SpecialPageFolder", &s.specialPageFolder},
                              std::pair{"MessageFolder", &s.messageFolder}})
        if (auto it = conf.find(key); it != conf.end() && !it->second.empty())
            *field = it->second;
    return s;
}

const FilterSettings &GetFilterSettings() {
    // Loaded on the first call only, so later edits to the file are not seen.
    static const FilterSettings settings = LoadFilterSettings(MachinePreferencesFolder());
    return settings;
}

} // namespace vl

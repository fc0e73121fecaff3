// The office directory: a settings file, then (after a line "---") a search
// text on the first line and an entry's "attribute: value" lines, as a
// server could answer them.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "panels/fax/directory/directory_search.h"
#include "platform/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find("\n---\n");
    const std::string settingsText = input.substr(0, split);
    const std::string answer = split == std::string::npos ? std::string() : input.substr(split + 5);

    auto settings = vl::DirectoryFromSettings(vl::ParseConfigText(settingsText), "fuzz", nullptr);
    if (!settings)
        settings = vl::DirectorySettings{};
    std::istringstream lines(answer);
    std::string text;
    std::getline(lines, text);
    // The typed text never brings a filter character of its own.
    const std::string escaped = vl::EscapeFilterValue(text);
    if (escaped.find_first_of("*()") != std::string::npos)
        std::abort();
    (void)vl::DirectoryFilter(*settings, text);

    std::vector<std::pair<std::string, std::vector<std::string>>> values;
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
        if (!values.empty() && values.back().first == name)
            values.back().second.push_back(value);
        else
            values.push_back({name, {value}});
    }
    for (const vl::DirectoryPerson &p : vl::PeopleFromEntry(*settings, values)) {
        if (p.fax.empty() || p.fax.find_first_of(" -()") != std::string::npos ||
            p.fax.find('+', 1) != std::string::npos)
            std::abort();
        (void)vl::DirectoryPersonLine(p);
    }
    return 0;
}

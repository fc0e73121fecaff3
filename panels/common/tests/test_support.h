// Helpers of the framework tests: a temporary folder, environment variables
// for a scope, fixture paths, and a PPD opened with its defaults marked.
#pragma once

#include <cups/ppd.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/tests/temp_env.h"

inline std::string FixturePath(const std::string &name) {
    return std::string(VL_SOURCE_DIR) + "/panels/common/tests/fixtures/" + name;
}

// The platform tests' temporary folder and scoped environment variable.
using TempFolder = TempDir;
using ScopedEnvironment = ScopedEnv;

inline void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct OpenPPD {
    ppd_file_t *ppd;
    explicit OpenPPD(const std::string &path) : ppd(ppdOpenFile(path.c_str())) {
        ppdMarkDefaults(ppd);
    }
    ~OpenPPD() { ppdClose(ppd); }
    OpenPPD(const OpenPPD &) = delete;
    OpenPPD &operator=(const OpenPPD &) = delete;
};

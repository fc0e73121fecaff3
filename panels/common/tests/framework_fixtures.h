// Helpers of the framework tests: fixture paths, and a PPD opened with its
// defaults marked.
#pragma once

#include <cups/ppd.h>

#include <string>

#include "tests/support/test_support.h"

using vl::test::ReadFile;
using vl::test::ScopedEnv;
using vl::test::TempDir;
using vl::test::WriteFile;

inline std::string FixturePath(const std::string &name) {
    return vl::test::SourcePath("panels/common/tests/fixtures/" + name);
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

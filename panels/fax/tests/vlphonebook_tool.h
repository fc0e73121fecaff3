// Runs the vlphonebook program as a person would, with the test's user folders.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/phonebook_fixtures.h"

namespace fax_test {

struct ToolRun {
    int status;
    std::string out, err;
};

inline ToolRun Tool(const UserFolders &folders, const std::string &args) {
    std::string out = folders.dir().file("out.txt"), err = folders.dir().file("err.txt");
    std::string cmd = std::string(VLPHONEBOOK_PATH) + " " + args + " >" + out + " 2>" + err;
    int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(out), ReadFile(err)};
}

} // namespace fax_test

// Runs job_filter as a process, the way CUPS does: arguments, environment,
// raster on stdin or as a file; collects stdout, stderr and the exit status.
#pragma once

#include <cups/raster.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

using vl::test::ReadFile;
using vl::test::SourcePath;
using vl::test::TempDir;

struct FilterRun {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

struct FilterCall {
    std::string user = "tanaka";
    std::string title = "Quarterly report";
    std::string options;          // CUPS option string (argument 5)
    std::string rasterFile;       // argument 6 when not empty
    std::vector<std::string> env; // NAME=value, added to a clean environment
    std::string hostName;         // with hostsFile: run in own UTS and mount namespaces
    std::string hostsFile;        // bound over /etc/hosts in that namespace
    bool pendingTerm = false;     // SIGTERM arrives as soon as the handlers are set
    bool closedStdout = false;    // nobody reads stdout: every write is a broken pipe
};

std::string FilterPath();
FilterRun RunFilter(const FilterCall &call);
// True when this machine lets a child take its own host name and hosts file.
bool CanUseNamespaces();

// A small black-on-white CUPS raster page (8 bits, one colour, black).
void WriteSampleRaster(const std::string &path, unsigned width, unsigned height, unsigned dpi,
                       unsigned pages = 1);

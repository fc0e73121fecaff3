// job_filter: the CUPS filter of the direct-fax queue.
//   job_filter job user title copies options [filename]
// Writes the device job (PJL header, PDF pages, PJL trailer) to stdout.
#include <cstdio>
#include <exception>

#include "filter/job.h"

int main(int argc, char **argv) {
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "Usage: %s job user title copies options [filename]\n", argv[0]);
        return 1;
    }
    vl::InstallSignalHandlers();
    try {
        return vl::RunFilterJob(argc, argv);
    } catch (const std::exception &e) { // no memory, mostly
        fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
}

// The job's raster as job_filter reads it: the page output from the raster file (argument 6)
// to the PDF on standard output, with the sample PPD.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "filter/job.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("PPD", VL_SOURCE_DIR "/ppd/vldirectfax.ppd", 1);
    setenv("TMPDIR", vl::fuzz::ScratchFolder().c_str(), 1);
    // The PDF is not looked at; libFuzzer reports on its own copy of standard error.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string path = vl::fuzz::InputFile(data, size, "in.ras");
    char *argv[] = {const_cast<char *>("job_filter"),
                    const_cast<char *>("1"),
                    const_cast<char *>("user"),
                    const_cast<char *>("title"),
                    const_cast<char *>("1"),
                    const_cast<char *>(""),
                    path.data(),
                    nullptr};
    OutputPDFStream(7, argv);
    return 0;
}

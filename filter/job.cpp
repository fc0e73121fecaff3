#include "job.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

volatile sig_atomic_t CancelJob = 0;
volatile sig_atomic_t CancelJobForPipe = 0;

void LogMessage(const char *prefix, const char *format, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    fprintf(stderr, "%s: %s\n", prefix, text);
}

ppd_file_t *Initialize(int argc, char **argv, JobInfo &info)
{
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "Usage: %s job user title copies options [filename]\n", argv[0]);
        return nullptr;
    }
    info.jobId = atoi(argv[1]);
    info.user = argv[2];
    info.title = argv[3];
    info.numOptions = cupsParseOptions(argv[5], 0, &info.options);

    const char *path = getenv("PPD");
    ppd_file_t *ppd = path ? ppdOpenFile(path) : nullptr;
    if (!ppd)
        return nullptr;
    ppdMarkDefaults(ppd);
    cupsMarkOptions(ppd, info.numOptions, info.options);
    return ppd;
}

// Per-job state and services shared by the job flow and the page output.
// One process serves one job; the signal handlers only set the two flags.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include <cups/cups.h>
#include <cups/ppd.h>

extern volatile sig_atomic_t CancelJob;        // termination signal seen
extern volatile sig_atomic_t CancelJobForPipe; // broken pipe seen

namespace vl {
struct JobInfo {
    int jobId = 0;
    std::string user;
    std::string title;
    int numOptions = 0;
    cups_option_t *options = nullptr; // owned; freed by the destructor
    JobInfo() = default;
    JobInfo(const JobInfo &) = delete;
    JobInfo &operator=(const JobInfo &) = delete;
    ~JobInfo() { cupsFreeOptions(numOptions, options); }
};
} // namespace vl

// The job-copy file: open only when the flag file exists.
extern FILE *gJobFilefp;

// The header and trailer writers: each writes its bytes to the job-copy file
// (when open) and then to the stream, like fwrite, fputs, fputc, fprintf.
size_t VLfwrite(const void *data, size_t size, size_t count, FILE *stream);
int VLfputs(const char *text, FILE *stream);
int VLfputc(int c, FILE *stream);
int VLfprintf(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Makes stderr unbuffered and takes the message language from
// $APPLE_LANGUAGE, else $LANG. The language is this process's setting only.
void SetLocale();

namespace vl {

// SIGTERM sets CancelJob, SIGPIPE sets CancelJobForPipe; nothing else.
void InstallSignalHandlers();

// The whole job: header, page output, trailer. Returns the exit status:
// 0, 1 after a broken pipe, -1 (255) when the ticket names no recipient.
// Expects 6 or 7 arguments (the CUPS filter convention).
int RunFilterJob(int argc, char **argv);

} // namespace vl

// Writes "<prefix>: <text>\n" to stderr; the format is looked up in the
// message table by its own text, the text itself being the default.
void LogMessage(const char *prefix, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Checks the argument count, sets the locale, fills the job info and opens
// the PPD named by $PPD with defaults and job options marked. Returns the
// PPD (caller closes it) or nullptr on failure.
ppd_file_t *Initialize(int argc, char **argv, vl::JobInfo &info);

// The page output: CUPS raster pages to one PDF document on stdout, after the
// cover page when the job asks for one.
namespace vl {
struct CoverPage;
}
void OutputPDFStream(int argc, char **argv, const vl::CoverPage *cover = nullptr);

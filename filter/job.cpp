// The job flow: what reaches standard output, in which order, and the exit
// status. Sections: writers, messages and locale, signals, job-copy file,
// Initialize, the job.
#include "filter/job.h"

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filter/command_table.h"
#include "filter/cover_page.h"
#include "filter/host_identity.h"
#include "filter/messages.h"
#include "filter/settings.h"
#include "filter/ticket.h"
#include "ticket/device_values.h"

volatile sig_atomic_t CancelJob = 0;
volatile sig_atomic_t CancelJobForPipe = 0;
FILE *gJobFilefp = nullptr;

// ---- Writers ---------------------------------------------------------------

size_t VLfwrite(const void *data, size_t size, size_t count, FILE *stream) {
    if (gJobFilefp)
        fwrite(data, size, count, gJobFilefp);
    return fwrite(data, size, count, stream);
}

int VLfputs(const char *text, FILE *stream) {
    size_t length = std::strlen(text);
    return VLfwrite(text, 1, length, stream) == length ? 0 : EOF;
}

int VLfputc(int c, FILE *stream) {
    unsigned char byte = static_cast<unsigned char>(c);
    return VLfwrite(&byte, 1, 1, stream) == 1 ? byte : EOF;
}

int VLfprintf(FILE *stream, const char *format, ...) {
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    int length = vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (length < 0) {
        va_end(again);
        return length;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    return VLfwrite(text.data(), 1, static_cast<size_t>(length), stream) ==
                   static_cast<size_t>(length)
               ? length
               : -1;
}

// ---- Messages and locale ---------------------------------------------------

void LogMessage(const char *prefix, const char *format, ...) {
    char text[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, vl::LocalizedFormat(format), ap);
    va_end(ap);
    // A cut text must not end inside a UTF-8 character.
    size_t length = std::strlen(text);
    if (length == sizeof text - 1)
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            text[--length] = '\0';
    fprintf(stderr, "%s: %s\n", prefix, text);
}

void SetLocale() {
    setvbuf(stderr, nullptr, _IONBF, 0);
    const char *language = getenv("APPLE_LANGUAGE");
    if (!language)
        language = getenv("LANG");
    if (!language)
        return;
    // The language preference of this process only: a filter has no business
    // changing what other programs or users see.
    vl::SetMessageLanguage(language);
    setlocale(LC_MESSAGES, "");
}

// ---- Signals ---------------------------------------------------------------

namespace {

void SignalHandler(int) {
    CancelJob = 1;
}

void SignalPipeHandler(int) {
    CancelJobForPipe = 1;
}

} // namespace

void vl::InstallSignalHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the header and trailer writes go on after a signal
    action.sa_handler = SignalHandler;
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = SignalPipeHandler;
    sigaction(SIGPIPE, &action, nullptr);
    // A parent that blocked these would keep the job from ever seeing them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// ---- Job-copy file -----------------------------------------------------------

namespace {

// A copy of the header and trailer for diagnosis, made only while the flag
// file exists. The copy holds the job's secrets, so it is created afresh
// (never through an existing file or link) and readable by its owner only.
void OpenJobCopyFile() {
    const vl::FilterSettings &settings = vl::GetFilterSettings();
    if (access(settings.jobCopyFlagFile.c_str(), F_OK) != 0)
        return;
    char stamp[32];
    time_t now = time(nullptr);
    struct tm local;
    strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", localtime_r(&now, &local));
    std::string path = settings.jobCopyFolder + "/vl" + stamp + ".job";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        fprintf(stderr, "DEBUG: No job copy: %s: %s\n", path.c_str(), strerror(errno));
        return;
    }
    gJobFilefp = fdopen(fd, "wb");
    if (!gJobFilefp)
        close(fd);
}

void CloseJobCopyFile() {
    if (gJobFilefp) {
        fclose(gJobFilefp);
        gJobFilefp = nullptr;
    }
}

} // namespace

// ---- Initialize --------------------------------------------------------------

ppd_file_t *Initialize(int argc, char **argv, vl::JobInfo &info) {
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "Usage: %s job user title copies options [filename]\n", argv[0]);
        return nullptr;
    }
    SetLocale();
    info.jobId = vl::LeadingInt(argv[1]);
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

// ---- The job -------------------------------------------------------------------

namespace {

// The job's user and title come from any client and must not stop the job:
// what would leave its place in the header (a quote, a control character)
// is left out of them.
void LeaveOutBreakouts(char *text) {
    char *kept = text;
    for (const char *p = text; *p; ++p)
        if (*p != '"' && !vl::IsControlByte(*p))
            *kept++ = *p;
    while (*kept)
        *kept++ = '\0';
}

} // namespace

int vl::RunFilterJob(int argc, char **argv) {
    SetLocale();

    // Job names: the user (its first 32 bytes before validation are the
    // accounting login name) and the title.
    // Room 255: at most 254 bytes of name.
    ConvertUTF8ToEncoding(argv[2], StdUserName, sizeof StdUserName - 1);
    LeaveOutBreakouts(StdUserName);
    SpecialPageSetJobUser(argv[2]);
    std::memset(StdJBAUserName, 0, sizeof StdJBAUserName);
    std::memcpy(StdJBAUserName, StdUserName, sizeof StdJBAUserName - 1);
    std::memset(StdNUpInfo, 0, sizeof StdNUpInfo);
    InvalidateStdUserName();
    ConvertUTF8ToEncoding(argv[3], StdDocumentName, sizeof StdDocumentName - 1);
    LeaveOutBreakouts(StdDocumentName);

    const char *fileType = getenv("CUPS_FILETYPE");
    fprintf(stderr, "the file type being printed is:%s\n", fileType ? fileType : "");
    if (fileType && std::strcmp(fileType, "job-sheet") == 0)
        return 0;

    JobOptions jobArgs(argv[5]);
    if (!OpenSealedOptions(jobArgs))
        return -1; // nothing has reached standard output
    InvalidateStdDocumentNameForProductType(jobArgs);
    InializeDescriptionTable();
    OpenJobCopyFile();
    GetClientIPAddress();
    setvbuf(stderr, nullptr, _IONBF, 0);
    GetTicketFromPDE(jobArgs);
    if (ShouldCancelJobAndShowError() || HeaderValuesBreakOut())
        return -1; // nothing has reached standard output
    // The recipient items are gone once the header is written.
    CoverPage cover;
    const CoverRequest coverRequest = ReadCoverPage(jobArgs, dFaxSetting, cover);
    if (coverRequest == CoverRequest::Refused)
        return -1;

    OutputVPJLCommand();
    fflush(stdout); // the page output may write below stdio
    OutputPDFStream(argc, argv, coverRequest == CoverRequest::On ? &cover : nullptr);
    OutputVPJLTrailer();
    // Flush before deciding the status: a broken pipe shows up here.
    fflush(stdout);
    CloseJobCopyFile();
    return CancelJobForPipe ? 1 : 0;
}

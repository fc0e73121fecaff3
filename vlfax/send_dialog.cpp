/*
 * Runs the fax dialog for a "vlfax send" request and counts the document's pages for it. The
 * SendRequest overload checks the request, makes the application and hands a FaxDialogRequest,
 * with CountPages as its page counter, to the second overload. That overload opens and runs the
 * dialog under a QtDriver, then prints either the dry run's options or the job line, and records a
 * sent job in the fax journal. CountPages picks its method by the file's lower-cased suffix.
 */
#include "vlfax/send_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <ostream>

#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/qt_driver.h"
#include "platform/log.h"
#include "platform/ui_driver.h"
#include "vlfax/fax_history.h"

extern char **environ;

namespace vl {

namespace {

// The suffix after the last dot, lower-cased: "Scan.PDF" gives "pdf"; empty when there is no dot
// or a '/' follows the dot, as in "v1.2/file".
std::string LowerSuffix(const std::string &file) {
    size_t dot = file.rfind('.');
    if (dot == std::string::npos || file.find('/', dot) != std::string::npos)
        return {};
    std::string suffix = file.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return suffix;
}

// pdfinfo's report of the file; empty when it did not run or failed.
std::string PdfInfo(const std::string &file) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action gives it the write end
    // only, as its standard output.
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Arguments as a list: no shell sees the file name.
    const char *argv[] = {"pdfinfo", "--", file.c_str(), nullptr};
    pid_t pid;
    bool started =
        posix_spawnp(&pid, "pdfinfo", &actions, nullptr, const_cast<char **>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed, or read would never see end of file once
    // pdfinfo exits.
    close(out[1]);
    std::string report;
    char block[4096];
    // Reads until end of file and retries reads cut by a signal; any other error ends the loop.
    for (ssize_t n; started && (n = read(out[0], block, sizeof block)) != 0;) {
        if (n > 0)
            report.append(block, size_t(n));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    // Reaps the child and retries while a signal interrupts waitpid; the report counts only when
    // pdfinfo exited with 0.
    while (started && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report : "";
}

} // namespace

int CountPages(const std::string &file) {
    std::string suffix = LowerSuffix(file);
    if (suffix == "pdf") {
        std::string report = PdfInfo(file);
        // pdfinfo prints a line like "Pages:          12". at points at its "P", found at the
        // report's start or after a newline, so atoi six characters on skips the spaces and reads
        // 12; no such line, or no report, gives 0.
        size_t at = report.find("\nPages:");
        if (report.rfind("Pages:", 0) == 0)
            at = 0;
        else if (at != std::string::npos)
            ++at;
        return at == std::string::npos ? 0 : std::atoi(report.c_str() + at + 6);
    }
    if (suffix == "ps" || suffix == "eps") {
        std::ifstream in(file);
        // "%%Pages: (atend)" defers the count to the trailer, so the loop goes on to a later
        // %%Pages line; "%%Pages: 4" gives 4 from the text after its eight characters.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("%%Pages:", 0) == 0 && line.find("(atend)") == std::string::npos)
                if (int n = std::atoi(line.c_str() + 8); n > 0)
                    return n;
        return 0;
    }
    static const char *const kImages[] = {"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "pnm"};
    return std::find(std::begin(kImages), std::end(kImages), suffix) != std::end(kImages) ? 1 : 0;
}

int RunFaxDialog(const SendRequest &req, std::ostream &out, std::ostream &err) {
    // Options only the command line carries out are refused as usage errors, before any window
    // exists.
    if (std::string usage = CheckForDialog(req); !usage.empty()) {
        err << "vlfax send: " << usage << "\n";
        return 2;
    }
    std::unique_ptr<QApplication> app = MakeApplication();
    return RunFaxDialog({.file = req.file,
                         .queue = req.queue,
                         .ppd = req.ppd,
                         .title = req.title,
                         .dryRun = req.dryRun,
                         .countPages = CountPages},
                        out, err);
}

int RunFaxDialog(const FaxDialogRequest &request, std::ostream &out, std::ostream &err) {
    QtDriver driver;
    ScopedUIDriver use(driver);
    FaxDialog dialog(driver);
    std::string error;
    if (!dialog.open(request, &error)) {
        err << "vlfax: " << error << "\n";
        return 1;
    }
    if (!dialog.run())
        return 1;
    if (request.dryRun) {
        for (const auto &[option, value] : dialog.sentOptions())
            out << option << "=" << value << "\n";
        return 0;
    }
    out << dialog.jobLine() << "\n";
    // The job line is split at its last '-': "office-fax-17" gives queue "office-fax" and job 17.
    // The title falls back to the file name.
    std::string line = dialog.jobLine(), why;
    size_t dash = line.rfind('-');
    if (!AddToFaxJournal(SentFaxOf(line.substr(0, dash), std::atoi(line.c_str() + dash + 1),
                                   request.title.empty() ? request.file : request.title,
                                   dialog.ticket()),
                         &why))
        Log("the fax journal was not written: " + why);
    return 0;
}

} // namespace vl

/*
 * Starts job_filter as a child process the way CUPS does, with a chosen environment, and collects
 * its stdout, stderr and exit status. RunFilter builds the arguments and environment, forks, wires
 * /dev/null and two pipes to the child's standard streams, and optionally gives the child its own
 * host name and /etc/hosts, a pending SIGTERM, or no reader on stdout. The parent reads both pipes
 * together until they close, then waits for the exit. CanUseNamespaces probes once whether the
 * host setup works on this machine, and WriteSampleRaster makes small raster files for input.
 */
#include "filter/tests/filter_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// VL_BINARY_DIR is set by the build, so the tests run the filter they were built with.
std::string FilterPath() {
    return VL_BINARY_DIR "/filter/job_filter";
}

namespace {

// New UTS and mount namespaces; making the mounts private first keeps the bind over /etc/hosts out
// of the parent's mount tree. Any step that fails returns false.
bool EnterOwnHost(const std::string &hostName, const std::string &hostsFile) {
    return unshare(CLONE_NEWUTS | CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(hostsFile.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0 &&
           sethostname(hostName.data(), hostName.size()) == 0;
}

// Both pipes are read through one poll loop so a child filling one pipe while the other is waited
// on cannot stall; a pipe is closed at end of stream or on an error other than EINTR, and -1 marks
// it closed.
void Drain(int outFd, int errFd, FilterRun &run) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string *sinks[2] = {&run.out, &run.err};
    int open = 0;
    for (pollfd &p : fds)
        open += p.fd >= 0;
    char buffer[65536];
    while (open > 0) {
        // Waits without a timeout; a signal interrupting poll just restarts it.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; i++) {
            // POLLHUP and POLLERR are read too, so the read returning 0 closes the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open--;
            }
        }
    }
}

} // namespace

FilterRun RunFilter(const FilterCall &call) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe");
    // CUPS filter arguments: job id, user, title, copies, options, and the file when there is one;
    // without it the filter reads stdin, here /dev/null.
    std::vector<std::string> args = {FilterPath(), "42", call.user, call.title, "1", call.options};
    if (!call.rasterFile.empty())
        args.push_back(call.rasterFile);
    std::vector<std::string> env = call.env;
    // True when the call's environment already sets the variable, matched by its "NAME=" prefix.
    auto named = [&env](const char *name) {
        return std::any_of(env.begin(), env.end(),
                           [name](const std::string &e) { return e.starts_with(name); });
    };
    // The driver's PPD unless the call names another; the filter never reads
    // the machine's own settings: the test's folder goes along unless the
    // call names one.
    if (!named("PPD="))
        env.push_back("PPD=" + SourcePath("ppd/vldirectfax.ppd"));
    const char *machine = getenv("VL_SYSTEM_PREFERENCES_DIR");
    if (machine && !named("VL_SYSTEM_PREFERENCES_DIR="))
        env.push_back(std::string("VL_SYSTEM_PREFERENCES_DIR=") + machine);

    pid_t pid = fork();
    if (pid == 0) {
        // stdin is /dev/null, so a run without a raster file reads an empty input.
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child closes the read ends as well: if it held stdout's read end, writes would never
        // fail when the parent closes its own.
        for (int fd : {out[0], out[1], err[0], err[1], devnull})
            close(fd);
        // 126 tells a failed namespace setup apart from a failed exec (127).
        if (!call.hostsFile.empty() && !EnterOwnHost(call.hostName, call.hostsFile))
            _exit(126);
        // Blocking SIGTERM and sending it keeps it pending; the mask and the pending signal carry
        // across execve, so it arrives when the filter unblocks it.
        if (call.pendingTerm) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGTERM);
            sigprocmask(SIG_BLOCK, &set, nullptr);
            kill(getpid(), SIGTERM);
        }
        std::vector<char *> argv, envp;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // The environment is only what was gathered above, not the test process's own.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent's write ends must close, or Drain would never see the end of either pipe.
    close(out[1]);
    close(err[1]);
    // With no reader on stdout, the child's writes fail with a broken pipe.
    if (call.closedStdout) {
        close(out[0]);
        out[0] = -1;
    }
    FilterRun run;
    Drain(out[0], err[0], run);
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 when the child was ended by a signal.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool CanUseNamespaces() {
    // A function-local static runs the probe once per process.
    static const bool usable = [] {
        TempDir dir;
        dir.write("hosts", "127.0.0.1 localhost\n");
        pid_t pid = fork();
        // The probe runs in a child so the test process keeps its own host name and mounts.
        if (pid == 0)
            _exit(EnterOwnHost("probe", dir.file("hosts")) ? 0 : 1);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return usable;
}

void WriteSampleRaster(const std::string &path, unsigned width, unsigned height, unsigned dpi,
                       unsigned pages) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    cups_raster_t *ras = cupsRasterOpen(fd, CUPS_RASTER_WRITE_COMPRESSED);
    for (unsigned page = 0; page < pages; page++) {
        cups_page_header2_t h{};
        h.HWResolution[0] = h.HWResolution[1] = dpi;
        // Page size in points is pixels × 72 / dpi: 170 × 220 pixels at 20 dpi give 612 × 792.
        h.PageSize[0] = width * 72 / dpi;
        h.PageSize[1] = height * 72 / dpi;
        h.NumCopies = 1;
        h.cupsWidth = width;
        h.cupsHeight = height;
        h.cupsBitsPerColor = 8;
        h.cupsBitsPerPixel = 8;
        // One byte per pixel, so a line is width bytes.
        h.cupsBytesPerLine = width;
        h.cupsColorOrder = CUPS_ORDER_CHUNKED;
        h.cupsColorSpace = CUPS_CSPACE_K;
        h.cupsNumColors = 1;
        cupsRasterWriteHeader2(ras, &h);
        std::vector<unsigned char> line(width);
        for (unsigned y = 0; y < height; y++) {
            // A frame, and one bar per page number so the pages differ.
            bool edge = y < 4 || y + 4 >= height;
            // The bar starts at a quarter of the height and is 8 × (page + 1) rows tall: 8 on the
            // first page, 16 on the second.
            bool bar = y >= height / 4 && y < height / 4 + 8 * (page + 1);
            for (unsigned x = 0; x < width; x++)
                line[x] =
                    edge || x < 4 || x + 4 >= width || (bar && x > width / 4 && x < width * 3 / 4)
                        ? 255
                        : 0;
            cupsRasterWritePixels(ras, line.data(), width);
        }
    }
    cupsRasterClose(ras);
    close(fd);
}

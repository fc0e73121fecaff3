// job_filter as the print system runs it: the device stream is a PJL header,
// one PDF document and the PJL trailer, whatever happens to the pages.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>

#include "tests/e2e/device_stream.h"
#include "tests/support/page_test_util.h"

using namespace pagetest;
using namespace e2e;

namespace {

// The driver's PPD from the source tree, given to job_filter through the PPD variable.
const std::string kPpd = std::string(VL_SOURCE_DIR) + "/ppd/vldirectfax.ppd";

// status is the exit code, or 128 plus the signal number; out is job_filter's stdout and err its
// stderr.
struct Job {
    int status = -1;
    std::string out, err;
};

// Starts job_filter with one recipient; stdin from `input`. `watch` sees
// stderr as it grows and may act on the running process.
Job RunJobFilter(const fs::path &dir, const fs::path &input, const std::string &ppd,
                 const std::function<void(const std::string &, pid_t)> &watch = {}) {
    // stdout goes to a file in the test directory, deleted after reading so the empty-directory
    // checks only see job_filter's own leftovers.
    const fs::path out = dir / "job.out";
    // stderr comes through a pipe so the parent can read it while the filter is still running.
    int errPipe[2];
    if (pipe(errPipe) != 0)
        return {};
    // job_filter's options argument: a ticket with one recipient.
    const std::string options = kTicket + "DFRecipientListCountTicket=1 " + kTicket +
                                "DFRecipientListItemKeyTicket0=0123456";
    // Flushing before fork stops the child from writing the parent's buffered output a second
    // time.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // An empty ppd unsets PPD, which the NoPpd case needs.
        ppd.empty() ? unsetenv("PPD") : setenv("PPD", ppd.c_str(), 1);
        // TMPDIR points into the test directory, so the is_empty checks catch temporary files the
        // filter leaves behind.
        setenv("TMPDIR", dir.c_str(), 1);
        dup2(open(input.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(errPipe[1], 2);
        close(errPipe[0]);
        // The arguments follow the filter calling order: job id, user, title, copies, options; the
        // input comes on stdin.
        execl(JOB_FILTER, "job_filter", "9", "alice", "Quarterly report", "1", options.c_str(),
              nullptr);
        // Reached only when exec fails; _exit skips the parent's copied atexit handlers and
        // buffers.
        _exit(127);
    }
    // The parent must close its write end, or read would never return 0 after the child exits.
    close(errPipe[1]);
    Job job;
    char buf[4096];
    ssize_t n;
    while ((n = read(errPipe[0], buf, sizeof buf)) > 0) {
        job.err.append(buf, std::size_t(n));
        // watch gets all of stderr read so far after each chunk, not just the new bytes.
        if (watch)
            watch(job.err, pid);
    }
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Example: a filter killed by SIGTERM (15) gives 143.
    job.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    job.out = ReadFile(out);
    fs::remove(out);
    return job;
}

struct JobCase {
    const char *name;
    std::vector<PageSpec> pages;
    bool withPpd;
    int pdfPages; // -1: nothing between header and trailer
    const char *message;
};

void PrintTo(const JobCase &c, std::ostream *os) {
    *os << c.name;
}

class JobPages : public testing::TestWithParam<JobCase> {};

TEST_P(JobPages, HeaderPdfTrailer) {
    const JobCase &c = GetParam();
    TempDir dir;
    const fs::path raster = fs::path(dir.path()) / "in.ras", pdf = fs::path(dir.path()) / "out.pdf";
    WriteRaster(raster, c.pages);
    const Job job = RunJobFilter(dir.path(), raster, c.withPpd ? kPpd : "");
    EXPECT_EQ(job.status, 0) << job.err;
    const Stream s = Split(job.out);
    EXPECT_EQ(s.header.rfind("\x1b%-12345X@PJL JOB MODE=DIRECTFAX\r\n", 0), 0u)
        << job.out.substr(0, 200);
    EXPECT_EQ(s.trailer, kTrailer);
    EXPECT_TRUE(Has(job.err, c.message)) << job.err;
    // Here the PDF part must be empty: header and trailer present, no document between them.
    if (c.pdfPages < 0) {
        EXPECT_EQ(s.pdf, "");
    } else {
        std::ofstream(pdf, std::ios::binary) << s.pdf;
        EXPECT_TRUE(
            Has(Shell("qpdf --check " + pdf.string()), "No syntax or stream encoding errors"));
        EXPECT_EQ(atoi(Shell("qpdf --show-npages " + pdf.string()).c_str()), c.pdfPages);
    }
    fs::remove(raster);
    fs::remove(pdf);
    // The raster and PDF were removed just above, so anything left came from the filter.
    EXPECT_TRUE(fs::is_empty(dir.path())) << "temporary files left behind";
}

// Three gray pages make a three-page PDF; an RGB page is refused and still yields a PDF with no
// pages; without a PPD no PDF is written at all.
INSTANTIATE_TEST_SUITE_P(
    Jobs, JobPages,
    testing::Values(
        JobCase{"ThreePages", {PageSpec{}, PageSpec{}, PageSpec{}}, true, 3, "PAGE: 0 1\nINFO"},
        JobCase{
            "Rgb", {PageSpec{40, 30, CUPS_CSPACE_RGB, 8, 3}}, true, 0, "ERROR: No pages found!\n"},
        JobCase{
            "NoPpd", {PageSpec{}}, false, -1, "ERROR: Cannot do common driver initialization\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JobPages, MissingLinesStayBlack) {
    TempDir dir;
    PageSpec shortPage;
    // Only the first 11 lines of the page are written to the raster.
    shortPage.linesWritten = 11;
    const fs::path raster = fs::path(dir.path()) / "in.ras", pdf = fs::path(dir.path()) / "out.pdf";
    WriteRaster(raster, {shortPage});
    const Job job = RunJobFilter(dir.path(), raster, kPpd);
    std::ofstream(pdf, std::ios::binary) << Split(job.out).pdf;
    EXPECT_EQ(WrongPixels(pdf, 1, shortPage, 0, true, 11), 0) << job.err;
}

// The termination signal in the middle of a page: the pages before it are
// sent, then the trailer, and the job still ends with status 0.
TEST(JobPages, TerminationMidPageSendsThePagesDone) {
    TempDir dir;
    const fs::path raster = fs::path(dir.path()) / "in.ras", pdf = fs::path(dir.path()) / "out.pdf";
    // Six large pages, so the filter is still busy when the signal arrives.
    WriteRaster(raster, std::vector<PageSpec>(6, PageSpec{1200, 4000}));
    bool sent = false;
    // Sends SIGTERM once, when stderr first shows page 1 at 3%.
    const Job job = RunJobFilter(dir.path(), raster, kPpd, [&](const std::string &err, pid_t pid) {
        if (!sent && Has(err, "INFO: Printing page 1, 3% complete"))
            sent = kill(pid, SIGTERM) == 0;
    });
    ASSERT_TRUE(sent) << job.err;
    EXPECT_EQ(job.status, 0);
    EXPECT_TRUE(Has(job.err, "ERROR: Cancel Job\n")) << job.err;
    const Stream s = Split(job.out);
    EXPECT_EQ(s.trailer, kTrailer);
    std::ofstream(pdf, std::ios::binary) << s.pdf;
    ASSERT_TRUE(Has(Shell("qpdf --check " + pdf.string()), "No syntax or stream encoding errors"));
    // Pages whose every line was recorded; one cut short is not sent (the
    // signal may also land between two pages).
    int begun = 0;
    // Counts the PAGE lines; ++at steps past each match so it is not found again.
    for (std::size_t at = 0; (at = job.err.find("\nPAGE: ", at)) != std::string::npos; ++at)
        ++begun;
    const int pages = atoi(Shell("qpdf --show-npages " + pdf.string()).c_str());
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, 6);
    // The page in progress at the signal may be dropped, so the PDF holds the pages begun or one
    // fewer.
    EXPECT_TRUE(pages == begun - 1 || pages == begun) << pages << " of " << begun;
    fs::remove(raster);
    fs::remove(pdf);
    EXPECT_TRUE(fs::is_empty(dir.path())) << "temporary files left behind";
}

} // namespace

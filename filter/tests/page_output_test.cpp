// The page output run as a process: real raster in, PDF on stdout, CUPS
// filter lines on stderr, no temporary file left behind.
#include <gtest/gtest.h>

#include "filter/job.h"
#include "filter/raster_pdf.h"
#include "tests/support/page_test_util.h"

using namespace pagetest;

namespace {

const std::string kPpd = std::string(VL_SOURCE_DIR) + "/ppd/vldirectfax.ppd";

struct PageRun : testing::Test {
    TempDir dir;
    fs::path raster = fs::path(dir.path()) / "in.ras", pdf = fs::path(dir.path()) / "out.pdf",
             tmp = fs::path(dir.path()) / "tmp";

    // Runs OutputPDFStream with the CUPS filter arguments, the raster on stdin.
    Output Run(std::vector<std::string> args = {"job_filter", "7", "alice", "Report", "1", ""},
               const std::string &ppd = kPpd) {
        fs::create_directory(tmp);
        Output o = RunChild(dir.path(), raster, {{"PPD", ppd}, {"TMPDIR", tmp.string()}}, [&] {
            std::vector<char *> argv;
            for (auto &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            OutputPDFStream(int(args.size()), argv.data());
        });
        std::ofstream(pdf, std::ios::binary) << o.out;
        EXPECT_TRUE(fs::is_empty(tmp)) << "temporary files left behind";
        return o;
    }

    int Pages() { return atoi(Shell("qpdf --show-npages " + pdf.string()).c_str()); }
    bool Valid() {
        return Shell("qpdf --check " + pdf.string()).find("No syntax or stream encoding errors") !=
               std::string::npos;
    }
};

TEST_F(PageRun, ThreePagesGiveThreePdfPagesWithTheirPixels) {
    const std::vector<PageSpec> pages = {PageSpec{}, PageSpec{64, 20}, PageSpec{33, 47}};
    WriteRaster(raster, pages);
    const Output o = Run();
    EXPECT_EQ(o.status, 0);
    ASSERT_TRUE(Valid()) << o.err;
    EXPECT_EQ(Pages(), 3);
    for (const char *line :
         {"PAGE: 0 1\n", "PAGE: 1 1\n", "PAGE: 2 1\n", "DEBUG: cupsBytesPerLine=64\n",
          "INFO: Printing page 2, 0% complete...\n", "DEBUG: Starting page - [0 0 64 20]...\n",
          "DEBUG: raster_width = 33 raster_height = 47 raster_depth = 1\n"})
        EXPECT_TRUE(Has(o.err, line)) << line << " missing from\n" << o.err;
    EXPECT_FALSE(Has(o.err, "ERROR"));
    EXPECT_TRUE(Has(Shell("pdfinfo -f 1 -l 3 " + pdf.string()), "Page    2 size:  64 x 20 pts"));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(WrongPixels(pdf, p + 1, pages[p], p, true), 0) << "page " << p;
}

TEST_F(PageRun, InputFileArgumentIsRead) {
    WriteRaster(raster, {PageSpec{}});
    const fs::path named = fs::path(dir.path()) / "named.ras";
    fs::rename(raster, named);
    raster.clear();
    const Output o = Run({"job_filter", "7", "alice", "Report", "1", "", named.string()});
    EXPECT_EQ(Pages(), 1) << o.err;
}

// A white-space page keeps white white; a black-space page is inverted.
TEST_F(PageRun, WhiteColorSpaceStaysWhite) {
    PageSpec white;
    white.colorSpace = CUPS_CSPACE_W;
    WriteRaster(raster, {white, PageSpec{}});
    const Output o = Run();
    ASSERT_EQ(Pages(), 2) << o.err;
    EXPECT_EQ(WrongPixels(pdf, 1, white, 0, false), 0);
    EXPECT_EQ(WrongPixels(pdf, 2, PageSpec{}, 1, true), 0);
}

// Missing lines (the stream ends inside the page) hold 255: black in the
// black space, paper in the white one.
TEST_F(PageRun, MissingLinesStayBlackOrWhiteAsTheColorSpaceSays) {
    for (cups_cspace_t space : {CUPS_CSPACE_K, CUPS_CSPACE_W}) {
        PageSpec shortPage;
        shortPage.linesWritten = 18;
        shortPage.colorSpace = space;
        WriteRaster(raster, {shortPage});
        const Output o = Run();
        ASSERT_EQ(Pages(), 1) << o.err;
        EXPECT_EQ(WrongPixels(pdf, 1, shortPage, 0, space == CUPS_CSPACE_K, 18), 0) << space;
    }
}

struct FormatCase {
    const char *name;
    PageSpec page;
    const char *format; // as the error names it
};

void PrintTo(const FormatCase &c, std::ostream *os) {
    *os << c.name;
}

class UnsupportedFormat : public testing::WithParamInterface<FormatCase>, public PageRun {};

// The pages before it are sent, the rest are not, and the error says why.
TEST_P(UnsupportedFormat, EndsThePagesWithAnError) {
    WriteRaster(raster, {PageSpec{}, GetParam().page, PageSpec{}});
    const Output o = Run();
    ASSERT_TRUE(Valid()) << o.err;
    EXPECT_EQ(Pages(), 1);
    // Numbered like the "PAGE:" line of the same page.
    EXPECT_TRUE(
        Has(o.err, std::string("PAGE: 1 1\nERROR: Page 1 cannot be faxed: ") + GetParam().format))
        << o.err;
    EXPECT_TRUE(Has(o.err, "(8-bit grey only); 1 of 3 pages are sent\n")) << o.err;
    EXPECT_FALSE(Has(o.err, "PAGE: 2"));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, UnsupportedFormat,
    testing::Values(FormatCase{"Rgb",
                               {40, 30, CUPS_CSPACE_RGB, 8, 3},
                               "8 bits per color, color order 0, color space 1, 3 colors"},
                    FormatCase{"OneBit",
                               {40, 30, CUPS_CSPACE_K, 1, 1},
                               "1 bits per color, color order 0, color space 3"},
                    FormatCase{"Banded",
                               {40, 30, CUPS_CSPACE_K, 8, 1, CUPS_ORDER_BANDED},
                               "8 bits per color, color order 1, color space 3"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PageRun, RgbFirstPageGivesPdfWithoutPages) {
    WriteRaster(raster, {PageSpec{40, 30, CUPS_CSPACE_RGB, 8, 3}});
    const Output o = Run();
    ASSERT_TRUE(Valid()) << o.err;
    EXPECT_EQ(Pages(), 0);
    EXPECT_TRUE(Has(o.err, "ERROR: No pages found!\n")) << o.err;
}

struct FailureCase {
    const char *name;
    std::vector<std::string> args;
    std::string ppd;
    std::vector<std::string> messages;
    bool emptyPdf; // the document had begun: a PDF without pages is sent
};

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

class PageFailure : public testing::WithParamInterface<FailureCase>, public PageRun {};

// Failures before any page: no page on stdout, the reasons on stderr.
TEST_P(PageFailure, SendsNoPageAndSaysWhy) {
    WriteRaster(raster, {PageSpec{}});
    const Output o = Run(GetParam().args, GetParam().ppd);
    if (GetParam().emptyPdf) {
        EXPECT_TRUE(Valid());
        EXPECT_EQ(Pages(), 0);
    } else {
        EXPECT_EQ(o.out, "");
    }
    for (const auto &m : GetParam().messages)
        EXPECT_TRUE(Has(o.err, m)) << m << " missing from\n" << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PageFailure,
    testing::Values(FailureCase{"NoPpd",
                                {"job_filter", "7", "alice", "Report", "1", ""},
                                "/nonexistent.ppd",
                                {"ERROR: Cannot do common driver initialization\n",
                                 "ERROR: contents parameter is NULL\n"},
                                false},
                    FailureCase{"ArgumentCount",
                                {"job_filter", "7", "alice", "Report", "1"},
                                kPpd,
                                {"Usage: job_filter job user title copies options [filename]\n",
                                 "ERROR: Cannot do common driver initialization\n"},
                                false},
                    FailureCase{"MissingInputFile",
                                {"job_filter", "7", "alice", "Report", "1", "", "/nonexistent.ras"},
                                kPpd,
                                {"ERROR: Unable to open raster file - No such file or directory\n",
                                 "ERROR: No pages found!\n"},
                                true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PageRun, EmptyInputGivesPdfWithoutPages) {
    std::ofstream(raster).close();
    const Output o = Run();
    EXPECT_TRUE(Has(o.err, "ERROR: Unable to open raster file")) << o.err;
    EXPECT_TRUE(Valid());
    EXPECT_EQ(Pages(), 0);
}

TEST_F(PageRun, CancelBeforeThePagesSendsNone) {
    WriteRaster(raster, {PageSpec{}, PageSpec{}});
    fs::create_directory(tmp);
    const Output o = RunChild(dir.path(), raster, {{"PPD", kPpd}, {"TMPDIR", tmp.string()}}, [] {
        CancelJob = 1;
        char *argv[] = {(char *)"job_filter", (char *)"7", (char *)"u", (char *)"t",
                        (char *)"1",          (char *)"",  nullptr};
        OutputPDFStream(6, argv);
    });
    std::ofstream(pdf, std::ios::binary) << o.out;
    EXPECT_TRUE(Has(o.err, "ERROR: Cancel Job\n")) << o.err;
    EXPECT_EQ(Pages(), 0);
    EXPECT_TRUE(fs::is_empty(tmp));
}

// The PDF pass on record files written by hand.
struct RecordRun : PageRun {
    Output Records(const std::string &records) {
        const fs::path file = fs::path(dir.path()) / "records";
        std::ofstream(file, std::ios::binary) << records;
        fs::create_directory(tmp);
        Output o = RunChild(dir.path(), {}, {{"TMPDIR", tmp.string()}},
                            [&] { CreatePDFDocument(file.c_str(), 0, nullptr); });
        std::ofstream(pdf, std::ios::binary) << o.out;
        EXPECT_TRUE(fs::is_empty(tmp));
        return o;
    }
};

std::string Line(std::size_t n, char fill) {
    return "LINE " + std::to_string(n) + "\n" + std::string(n, fill);
}

TEST_F(RecordRun, OverlongLineIsCutAndTheNextRecordStillRead) {
    // 4 x 3 image: the second LINE brings 10 bytes where 8 fit.
    const Output o = Records(
        "DOCUMENT\nPAGE 0 0 4 3\nRASTER 4 3 1\n" + Line(4, '\0') + Line(10, '\x80') +
        "ENDPAGE\n  # a comment\n\tPAGE 0 0 4 3 # trailing comment\nRASTER 4 3 1\nENDPAGE\n");
    ASSERT_TRUE(Valid()) << o.err;
    EXPECT_EQ(Pages(), 2);
    // Object 3 is the first page's image; qpdf undoes Flate and the predictor.
    const std::string rows = Shell("qpdf --show-object=3 --filtered-stream-data " + pdf.string());
    EXPECT_EQ(rows, std::string(4, '\0') + std::string(8, '\x80'));
    EXPECT_FALSE(Has(o.err, "ERROR")) << o.err;
}

struct RecordCase {
    const char *name;
    std::string records;
    int pages; // -1: nothing sent
    std::vector<std::string> present, absent;
};

void PrintTo(const RecordCase &c, std::ostream *os) {
    *os << c.name;
}

class RecordCases : public testing::WithParamInterface<RecordCase>, public RecordRun {};

// Whatever the sizes, a valid document or none, and never a crash.
TEST_P(RecordCases, GiveTheirPages) {
    const RecordCase &c = GetParam();
    const Output o = Records(c.records);
    EXPECT_EQ(o.status, 0) << o.err;
    if (c.pages < 0) {
        EXPECT_EQ(o.out, "");
    } else {
        EXPECT_TRUE(Valid()) << o.err;
        EXPECT_EQ(Pages(), c.pages);
    }
    for (const auto &m : c.present)
        EXPECT_TRUE(Has(o.err, m)) << m << " missing from\n" << o.err;
    for (const auto &m : c.absent)
        EXPECT_FALSE(Has(o.err, m)) << m << " in\n" << o.err;
}

// Bytes of a "LINE" that belong to no raster buffer, shaped like records.
const std::string kRecordLikePixels = "\nPAGE 0 0 9 9\nRASTER 9 9 1\nENDPAGE\n";

INSTANTIATE_TEST_SUITE_P(
    Records, RecordCases,
    testing::Values(
        RecordCase{"OnePixel",
                   "DOCUMENT\nPAGE 0 0 1 1\nRASTER 1 1 1\n" + Line(1, '\x10') + "ENDPAGE\n",
                   1,
                   {"DEBUG: raster_width = 1 raster_height = 1 raster_depth = 1\n"},
                   {"ERROR"}},
        RecordCase{"VeryWide",
                   "DOCUMENT\nPAGE 0 0 30000 2\nRASTER 30000 2 1\n" + Line(30000, '\x10') +
                       Line(30000, '\x20') + "ENDPAGE\n",
                   1,
                   {"DEBUG: Drawing image on page...\n"},
                   {"ERROR"}},
        RecordCase{"PageOfHeightZero",
                   "DOCUMENT\nPAGE 0 0 40 0\nRASTER 40 0 1\n" + Line(40, 'x') + "ENDPAGE\n",
                   1,
                   {"ERROR: raster_data is NULL\n"},
                   {}},
        RecordCase{"RasterOfHeightZero",
                   "DOCUMENT\nPAGE 0 0 40 30\nRASTER 40 0 1\n" + Line(40, 'x') + "ENDPAGE\n",
                   1,
                   {"ERROR: raster_data is NULL\n"},
                   {}},
        RecordCase{"ThreeSamplesAPixel",
                   "DOCUMENT\nPAGE 0 0 4 3\nRASTER 4 3 3\n" + Line(12, '\x10') + "ENDPAGE\n",
                   1,
                   {"ERROR: raster_data is NULL\n"},
                   {}},
        // No raster buffer (the page has no size): the bytes still belong to LINE.
        RecordCase{"LineBytesAreNeverReadAsRecords",
                   "DOCUMENT\nPAGE 0 0 0 0\nRASTER 4 3 1\nLINE " +
                       std::to_string(kRecordLikePixels.size()) + "\n" + kRecordLikePixels +
                       "ENDPAGE\n",
                   1,
                   {"ERROR: raster_data is NULL\n"},
                   {"[0 0 9 9]"}},
        // A page cut short (a cancel in the raster pass) is left out.
        RecordCase{"PageWithoutEnd",
                   "DOCUMENT\nPAGE 0 0 4 3\nRASTER 4 3 1\n" + Line(4, 'x'),
                   0,
                   {"ERROR: No pages found!\n"},
                   {}},
        RecordCase{"WithoutDocumentNothingIsSent",
                   "PAGE 0 0 4 3\nRASTER 4 3 1\nENDPAGE\n",
                   -1,
                   {"ERROR: contents parameter is NULL\n"},
                   {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The PDF temporary file stays owner-only while it holds the document: the
// child is held writing to a full pipe while the file still exists.
TEST_F(RecordRun, PdfTemporaryFileIsOwnerOnly) {
    const unsigned w = 300, h = 300;
    std::string records = "DOCUMENT\nPAGE 0 0 300 300\nRASTER 300 300 1\n";
    std::uint32_t seed = 7;
    for (unsigned y = 0; y < h; ++y) {
        std::string line(w, '\0');
        for (auto &c : line)
            c = char((seed = seed * 1103515245 + 12345) >> 23);
        records += "LINE 300\n" + line;
    }
    records += "ENDPAGE\n";
    const fs::path file = fs::path(dir.path()) / "records";
    std::ofstream(file, std::ios::binary) << records;
    fs::create_directory(tmp);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TMPDIR", tmp.c_str(), 1);
        dup2(out[1], 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        CreatePDFDocument(file.c_str(), 0, nullptr);
        fflush(nullptr);
        _exit(0);
    }
    close(out[1]);
    char first[4096];
    ASSERT_GT(read(out[0], first, sizeof first), 0); // the copy to stdout has begun
    int files = 0;
    for (const auto &entry : fs::directory_iterator(tmp)) {
        ++files;
        EXPECT_EQ(entry.status().permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    EXPECT_EQ(files, 1);
    while (read(out[0], first, sizeof first) > 0) {
    }
    close(out[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(RecordRun, MissingRecordFile) {
    fs::create_directory(tmp);
    const Output o = RunChild(dir.path(), {}, {{"TMPDIR", tmp.string()}}, [&] {
        CreatePDFDocument((fs::path(dir.path()) / "none").c_str(), 0, nullptr);
    });
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(Has(o.err, "ERROR: Cannot do cupsFileOpen from a raster print job\n"));
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST(WriteRecord, ValueCannotStartARecordOfItsOwn) {
    TempDir dir;
    const fs::path file = fs::path(dir.path()) / "r";
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_TRUE(WriteRecord(f, "TITLE", "Q3\nPAGE 0 0 1 1\rx"));
    ASSERT_TRUE(WriteRecord(f, "AUTHOR", std::string(5000, 'a')));
    fclose(f);
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "TITLE Q3 PAGE 0 0 1 1 x\n");
    EXPECT_EQ(text.size() - text.find('\n') - 1, kMaxRecordLine);
}

} // namespace

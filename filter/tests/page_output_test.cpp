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

// ---- Pages of two values -------------------------------------------------------

std::uint8_t BlackAndWhite(unsigned x, unsigned y, int page) {
    return Sample(x, y, page) < 128 ? 0 : 255;
}
std::uint8_t TwoGreys(unsigned x, unsigned y, int page) {
    return Sample(x, y, page) < 128 ? 60 : 210;
}
// Black and white but for the last pixel of the last line of a 40 x 30 page.
std::uint8_t ThirdValueAtTheEnd(unsigned x, unsigned y, int page) {
    return x == 39 && y == 29 ? 128 : BlackAndWhite(x, y, page);
}
std::uint8_t Zero(unsigned, unsigned, int) {
    return 0;
}
std::uint8_t Full(unsigned, unsigned, int) {
    return 255;
}

struct LevelCase {
    const char *name;
    PageSpec page;
    int bits; // of the page's image
};

void PrintTo(const LevelCase &c, std::ostream *os) {
    *os << c.name;
}

class PageLevels : public testing::WithParamInterface<LevelCase>, public PageRun {};

// A page whose pixels hold two values at most goes out one bit a pixel, any
// other at eight; either way every pixel keeps its value.
TEST_P(PageLevels, KeepEveryPixel) {
    const PageSpec &page = GetParam().page;
    WriteRaster(raster, {page});
    const Output o = Run();
    ASSERT_TRUE(Valid()) << o.err;
    ASSERT_EQ(Pages(), 1) << o.err;
    EXPECT_TRUE(
        Has(o.out, "/DeviceGray /BitsPerComponent " + std::to_string(GetParam().bits) + " "));
    EXPECT_EQ(WrongPixels(pdf, 1, page, 0, page.colorSpace == CUPS_CSPACE_K, page.linesWritten), 0);
}

PageSpec Filled(std::uint8_t (*fill)(unsigned, unsigned, int), cups_cspace_t space = CUPS_CSPACE_K,
                unsigned linesWritten = ~0u) {
    PageSpec page;
    page.fill = fill, page.colorSpace = space, page.linesWritten = linesWritten;
    return page;
}

INSTANTIATE_TEST_SUITE_P(
    Values, PageLevels,
    testing::Values(LevelCase{"BlackAndWhite", Filled(BlackAndWhite), 1},
                    LevelCase{"TwoGreysInWhiteSpace", Filled(TwoGreys, CUPS_CSPACE_W), 1},
                    LevelCase{"ThirdValueInTheLastLine", Filled(ThirdValueAtTheEnd), 8},
                    LevelCase{"AllWhite", Filled(Zero), 1},
                    LevelCase{"AllWhiteInWhiteSpace", Filled(Full, CUPS_CSPACE_W), 1},
                    // Missing lines hold 255: black and white stays two values...
                    LevelCase{"ShortBlackAndWhite", Filled(BlackAndWhite, CUPS_CSPACE_K, 18), 1},
                    // ...two greys become three.
                    LevelCase{"ShortTwoGreys", Filled(TwoGreys, CUPS_CSPACE_K, 18), 8}),
    [](const auto &info) { return std::string(info.param.name); });

// Pages of unusual shapes still give a valid page each.
struct ShapeCase {
    const char *name;
    PageSpec page;
};

void PrintTo(const ShapeCase &c, std::ostream *os) {
    *os << c.name;
}

class PageShapes : public testing::WithParamInterface<ShapeCase>, public PageRun {};

TEST_P(PageShapes, GiveTheirPixels) {
    WriteRaster(raster, {GetParam().page});
    const Output o = Run();
    ASSERT_TRUE(Valid()) << o.err;
    EXPECT_EQ(Pages(), 1);
    EXPECT_FALSE(Has(o.err, "ERROR")) << o.err;
    EXPECT_TRUE(Has(o.err, "DEBUG: Drawing image on page...\n")) << o.err;
    if (GetParam().page.width * GetParam().page.height < 100000) {
        EXPECT_EQ(WrongPixels(pdf, 1, GetParam().page, 0, true), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PageShapes,
                         testing::Values(ShapeCase{"OnePixel", {1, 1}},
                                         ShapeCase{"OneLine", {300, 1}},
                                         // The widest the PPD allows (12750 pixels a side).
                                         ShapeCase{"VeryWide", {12750, 2}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Nothing of the PDF waits in a temporary file: the pages go to stdout as
// they are done, and the temporary folder stays empty while they do.
TEST_F(PageRun, PagesGoStraightToStdout) {
    // Noise, stored as it is: the pipe fills long before the last page.
    {
        const int fd = open(raster.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        cups_raster_t *r = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
        cups_page_header2_t h{};
        h.HWResolution[0] = h.HWResolution[1] = 72;
        h.PageSize[0] = h.PageSize[1] = h.cupsWidth = h.cupsHeight = h.cupsBytesPerLine = 1200;
        h.NumCopies = h.cupsNumColors = 1;
        h.cupsBitsPerColor = h.cupsBitsPerPixel = 8;
        h.cupsColorSpace = CUPS_CSPACE_K;
        std::vector<std::uint8_t> line(1200);
        std::uint32_t seed = 7;
        for (int p = 0; p < 4; ++p) {
            cupsRasterWriteHeader2(r, &h);
            for (int y = 0; y < 1200; ++y) {
                for (auto &b : line)
                    b = std::uint8_t((seed = seed * 1103515245 + 12345) >> 23);
                cupsRasterWritePixels(r, line.data(), 1200);
            }
        }
        cupsRasterClose(r);
        close(fd);
    }
    fs::create_directory(tmp);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TMPDIR", tmp.c_str(), 1);
        setenv("PPD", kPpd.c_str(), 1);
        dup2(open(raster.c_str(), O_RDONLY), 0);
        dup2(out[1], 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        char *argv[] = {(char *)"job_filter", (char *)"7", (char *)"u", (char *)"t",
                        (char *)"1",          (char *)"",  nullptr};
        OutputPDFStream(6, argv);
        fflush(nullptr);
        _exit(0);
    }
    close(out[1]);
    char first[4096];
    ASSERT_GT(read(out[0], first, sizeof first), 0); // the document has begun
    EXPECT_TRUE(fs::is_empty(tmp));
    std::string rest;
    ssize_t n;
    while ((n = read(out[0], first, sizeof first)) > 0)
        rest.append(first, std::size_t(n));
    close(out[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_GT(rest.size(), 3u * 1200 * 1200); // all four pages came
    EXPECT_TRUE(fs::is_empty(tmp));
}

// ---- Hostile page headers ---------------------------------------------------

// A raster of one small page, then one page whose header `edit` changes,
// with `lines` lines of pixels (often none: the header alone claims it all).
void WriteHostileRaster(const fs::path &path, cups_mode_t mode,
                        const std::function<void(cups_page_header2_t &)> &edit, unsigned lines) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    cups_raster_t *r = cupsRasterOpen(fd, mode);
    cups_page_header2_t h{};
    h.HWResolution[0] = h.HWResolution[1] = 72;
    h.PageSize[0] = 40, h.PageSize[1] = 30;
    h.NumCopies = 1;
    h.cupsWidth = 40, h.cupsHeight = 30;
    h.cupsBitsPerColor = h.cupsBitsPerPixel = 8;
    h.cupsBytesPerLine = 40;
    h.cupsColorSpace = CUPS_CSPACE_K;
    h.cupsNumColors = 1;
    std::vector<std::uint8_t> line(40, 0x55);
    cupsRasterWriteHeader2(r, &h);
    for (int y = 0; y < 30; ++y)
        cupsRasterWritePixels(r, line.data(), 40);
    edit(h);
    cupsRasterWriteHeader2(r, &h);
    line.assign(lines ? h.cupsBytesPerLine : 0, 0);
    for (unsigned y = 0; y < lines; ++y)
        cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine);
    cupsRasterClose(r);
    close(fd);
}

void Size(cups_page_header2_t &h, unsigned width, unsigned height, unsigned bitsPerPixel = 8) {
    h.cupsWidth = width, h.cupsHeight = height;
    h.cupsBitsPerPixel = bitsPerPixel;
    h.cupsBytesPerLine = (width * bitsPerPixel + 7) / 8;
    h.PageSize[0] = width, h.PageSize[1] = height;
}

struct HostileCase {
    const char *name;
    cups_mode_t mode;
    std::function<void(cups_page_header2_t &)> edit;
    unsigned lines;
    std::string message; // after "PAGE: 1 1\nERROR: Page 1 cannot be faxed: "
    int pages = 1;
    std::string page = "1 1"; // of the page refused
};

void PrintTo(const HostileCase &c, std::ostream *os) {
    *os << c.name;
}

class HostileHeader : public testing::WithParamInterface<HostileCase>, public PageRun {};

// The page before it is sent, the header and end of the document are
// written, the page is refused from its header with an error, and no page
// costs more memory than the largest the device takes.
TEST_P(HostileHeader, IsRefusedBeforeItCostsAnything) {
    const HostileCase &c = GetParam();
    WriteHostileRaster(raster, c.mode, c.edit, c.lines);
    const Output o = Run();
    ASSERT_TRUE(Valid()) << o.err;
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_TRUE(Has(o.err, "PAGE: " + c.page + "\nERROR: Page " + c.page.substr(0, 1) +
                               " cannot be faxed: " + c.message))
        << o.err;
    EXPECT_FALSE(Has(o.err, "PAGE: 2"));
}

const std::string kTooLarge = "(at most 12750 pixels a side and 105187500 a page); pages sent: 1";

INSTANTIATE_TEST_SUITE_P(
    Headers, HostileHeader,
    testing::Values(
        // 1,800 bytes claiming 400 MB of black page.
        HostileCase{"HugeHeaderOnly", CUPS_RASTER_WRITE, [](auto &h) { Size(h, 20000, 20000); }, 0,
                    "20000 x 20000 pixels, 20000 bytes a line " + kTooLarge},
        // Run-length coded: a few KB that decode to gigabytes.
        HostileCase{"HugeCompressed", CUPS_RASTER_WRITE_COMPRESSED,
                    [](auto &h) { Size(h, 20000, 20000); }, 20000,
                    "20000 x 20000 pixels, 20000 bytes a line " + kTooLarge},
        // Apple raster has no black space: its first page is refused, and
        // counting the pages stops at a page larger than any accepted one.
        HostileCase{"HugeAppleRaster", CUPS_RASTER_WRITE_APPLE,
                    [](auto &h) { Size(h, 16000, 16000); }, 16000,
                    "8 bits per color, color order 0, color space 18, 1 colors (8-bit grey only); "
                    "0 of 2 pages are sent",
                    0, "0 0"},
        // Within the sides, too many pixels in all.
        HostileCase{"TooManyPixels", CUPS_RASTER_WRITE, [](auto &h) { Size(h, 12000, 12000); }, 0,
                    "12000 x 12000 pixels, 12000 bytes a line " + kTooLarge},
        // A line length libcups takes as it stands.
        HostileCase{"HugeLineLength", CUPS_RASTER_WRITE,
                    [](auto &h) {
                        Size(h, 100, 1);
                        h.cupsBytesPerLine = 2000000000;
                    },
                    0, "100 x 1 pixels, 2000000000 bytes a line " + kTooLarge},
        HostileCase{"LineLongerThanItsPixels", CUPS_RASTER_WRITE,
                    [](auto &h) { h.cupsBytesPerLine = 41; }, 30,
                    "8 bits per color, color order 0, color space 3, 1 colors (8-bit grey only); "
                    "1 of 2 pages are sent"},
        // Enum fields hold what the stream says.
        HostileCase{"ColorOrderOutOfRange", CUPS_RASTER_WRITE,
                    [](auto &h) {
                        const unsigned order = 256;
                        memcpy(&h.cupsColorOrder, &order, sizeof order);
                    },
                    30,
                    "8 bits per color, color order 256, color space 3, 1 colors (8-bit grey "
                    "only); 1 of 2 pages are sent"},
        HostileCase{"ColorSpaceOutOfRange", CUPS_RASTER_WRITE,
                    [](auto &h) {
                        const unsigned space = 1000;
                        memcpy(&h.cupsColorSpace, &space, sizeof space);
                    },
                    30,
                    "8 bits per color, color order 0, color space 1000, 1 colors (8-bit grey "
                    "only); 1 of 2 pages are sent"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageLimits, FollowThePpdUnderAFixedCeiling) {
    ppd_file_t *ppd = ppdOpenFile(kPpd.c_str());
    ASSERT_NE(ppd, nullptr);
    // Tabloid, 792 x 1224 points, at 600 dpi with a quarter to spare a side.
    const vl::PageLimits limits = vl::PageLimitsFromPpd(ppd);
    EXPECT_EQ(limits.maxSide, 12750u);
    EXPECT_EQ(limits.maxPixels, 105187500u);
    ppdClose(ppd);

    TempDir dir;
    const std::string bare =
        dir.write("bare.ppd", "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: "
                              "\"1.0\"\n*LanguageVersion: English\n*LanguageEncoding: "
                              "ISOLatin1\n*PCFileName: \"X.PPD\"\n*Manufacturer: \"X\"\n"
                              "*Product: \"(X)\"\n*ModelName: \"X\"\n*ShortNickName: \"X\"\n"
                              "*NickName: \"X\"\n*PSVersion: \"(3010.000) 0\"\n");
    ppd = ppdOpenFile(bare.c_str());
    ASSERT_NE(ppd, nullptr);
    const vl::PageLimits ceiling = vl::PageLimitsFromPpd(ppd);
    EXPECT_EQ(ceiling.maxSide, vl::PageLimits{}.maxSide);
    EXPECT_EQ(ceiling.maxPixels, vl::PageLimits{}.maxPixels);
    ppdClose(ppd);
}

} // namespace

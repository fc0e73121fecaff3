// The whole chain through the real cupsfilter: a PDF, the driver's PPD and
// the job's ticket in; cups-filters makes the raster, job_filter the device
// stream. The PDF inside is checked against the raster it came from.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <regex>

#include "tests/e2e/device_stream.h"
#include "tests/support/page_test_util.h"

using namespace pagetest;
using namespace e2e;

namespace {

struct RasterPage {
    cups_page_header2_t header{};
    std::vector<std::uint8_t> pixels;
};

std::vector<RasterPage> ReadRaster(const fs::path &path) {
    std::vector<RasterPage> pages;
    const int fd = open(path.c_str(), O_RDONLY);
    cups_raster_t *r = cupsRasterOpen(fd, CUPS_RASTER_READ);
    RasterPage page;
    while (r && cupsRasterReadHeader2(r, &page.header)) {
        page.pixels.resize(std::size_t(page.header.cupsBytesPerLine) * page.header.cupsHeight);
        for (unsigned y = 0; y < page.header.cupsHeight; ++y)
            cupsRasterReadPixels(r,
                                 page.pixels.data() + std::size_t(y) * page.header.cupsBytesPerLine,
                                 page.header.cupsBytesPerLine);
        pages.push_back(page);
    }
    cupsRasterClose(r);
    close(fd);
    return pages;
}

struct Resolution {
    const char *choice; // VLFaxResolution
    int ticket;         // the panel's fax resolution value
    unsigned dpi;
    const char *header; // header lines the choice gives
};

void PrintTo(const Resolution &r, std::ostream *os) {
    *os << r.choice;
}

class Cupsfilter : public testing::TestWithParam<Resolution> {
  protected:
    TempDir dir;
    fs::path ppd = fs::path(dir.path()) / "fax.ppd";

    void SetUp() override {
        // The test PPD names the built filter by its path.
        std::string text = ReadFile(std::string(VL_SOURCE_DIR) + "/ppd/vldirectfax.ppd");
        text = std::regex_replace(text, std::regex(" 0 job_filter\""),
                                  std::string(" 0 ") + JOB_FILTER + "\"");
        std::ofstream(ppd) << text;
    }

    std::string Run(const std::string &type, const fs::path &out, int *status) {
        const Resolution &r = GetParam();
        // stdout to the file, stderr to the log.
        // cupsfilter lives in /usr/sbin, outside a plain user's PATH on Debian.
        const std::string command =
            "(PATH=\"$PATH:/usr/sbin\" cupsfilter -p " + ppd.string() + " -e -m " + type +
            " -t 'Fax test' -o VLFaxResolution=" + r.choice + " -o " + kTicket +
            "DFRecipientListCountTicket=1 -o " + kTicket +
            "DFRecipientListItemKeyTicket0=0312345678 -o " + kTicket +
            "DFFaxResolutionPopupListTicket=" + std::to_string(r.ticket) + " " + VL_SOURCE_DIR +
            "/tests/fixtures/pages/sample.pdf 2>&1 >" + out.string() + ")";
        return Shell(command, status);
    }
};

// Output pixel (X, Y) of a page rendered W x H shows the raster sample under
// it, or one two output pixels (half a sample) away where it sits on an edge:
// pdftoppm spreads the rounding of the page width over the rows and columns.
long WrongPixels(const RasterPage &page, const std::vector<std::uint8_t> &px, unsigned cropX,
                 unsigned cropY, unsigned cropW, unsigned cropH, double pageW, double pageH) {
    const unsigned w = page.header.cupsWidth, h = page.header.cupsHeight;
    // The source column (row) of each output column (row), and of the
    // output pixels two either side of it.
    auto sources = [](unsigned from, unsigned count, double scale, unsigned n) {
        std::vector<std::array<unsigned, 3>> s(count);
        for (unsigned i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k)
                s[i][k] = std::min<unsigned>(
                    n - 1,
                    unsigned(std::max(0.0, std::floor((from + i + 0.5 + 2.0 * (k - 1)) * scale))));
        return s;
    };
    const auto sx = sources(cropX, cropW, w / pageW, w), sy = sources(cropY, cropH, h / pageH, h);
    auto sample = [&](unsigned x, unsigned y) { return page.pixels[std::size_t(y) * w + x]; };
    long wrong = 0;
    for (unsigned y = 0; y < cropH; ++y)
        for (unsigned x = 0; x < cropW; ++x) {
            const int v = 255 - px[std::size_t(y) * cropW + x];
            if (sample(sx[x][1], sy[y][1]) == v)
                continue;
            bool match = false;
            for (unsigned ry : sy[y])
                for (unsigned rx : sx[x])
                    match = match || sample(rx, ry) == v;
            wrong += !match;
        }
    return wrong;
}

TEST_P(Cupsfilter, SamplePdfBecomesTheDeviceStream) {
    const Resolution &r = GetParam();
    int status = -1;
    const fs::path rasterFile = fs::path(dir.path()) / "sample.ras",
                   streamFile = fs::path(dir.path()) / "stream.bin",
                   pdf = fs::path(dir.path()) / "pages.pdf";
    std::string log = Run("application/vnd.cups-raster", rasterFile, &status);
    ASSERT_EQ(status, 0) << log;
    log = Run("printer/fax", streamFile, &status);
    ASSERT_EQ(status, 0) << log;
    for (const char *line : {"PAGE: 0 1", "PAGE: 1 1", "PAGE: 2 1"})
        EXPECT_TRUE(Has(log, line)) << log;

    // The raster cups-filters made from the PPD's choices.
    const auto raster = ReadRaster(rasterFile);
    ASSERT_EQ(raster.size(), 3u);
    for (const auto &page : raster) {
        EXPECT_EQ(page.header.cupsBitsPerColor, 8u);
        EXPECT_EQ(page.header.cupsNumColors, 1u);
        EXPECT_EQ(page.header.cupsColorSpace, CUPS_CSPACE_K);
        EXPECT_EQ(page.header.HWResolution[0], r.dpi);
    }

    // Header, PDF, trailer.
    const Stream stream = Split(ReadFile(streamFile));
    ASSERT_EQ(stream.trailer, kTrailer);
    EXPECT_EQ(stream.header.rfind("\x1b%-12345X@PJL JOB MODE=DIRECTFAX\r\n", 0), 0u);
    EXPECT_TRUE(Has(stream.header, r.header)) << stream.header;
    EXPECT_TRUE(Has(stream.header, "0312345678")) << stream.header;
    std::ofstream(pdf, std::ios::binary) << stream.pdf;

    const std::string check = Shell("qpdf --check " + pdf.string(), &status);
    EXPECT_EQ(status, 0) << check;
    const std::string info = Shell("pdfinfo -f 1 -l 3 " + pdf.string());
    EXPECT_TRUE(Has(info, "Pages:           3")) << info;
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(Has(info, "Page    " + std::to_string(p) + " size:  595 x 842 pts")) << info;

    // Render at no less than 4 output pixels a sample (pdftoppm smooths
    // below that) a strip of each page, top to bottom: the heading, the rule
    // and the start of every text line. The cost is in scaling the whole
    // image, whatever the strip's size, so one strip a page.
    for (int p = 0; p < 3; ++p) {
        const RasterPage &page = raster[p];
        const double pageW = page.header.PageSize[0], pageH = page.header.PageSize[1];
        const int dpi = int(std::ceil(4.0 * page.header.cupsWidth * 72 / pageW)) + 1;
        const double outW = pageW * dpi / 72, outH = pageH * dpi / 72;
        const unsigned cropX = unsigned(outW * 0.08), cropW = 1200, cropH = unsigned(outH);
        unsigned w = 0, h = 0;
        const auto px = Render(pdf, p + 1, dpi, w, h,
                               "-x " + std::to_string(cropX) + " -y 0 -W " + std::to_string(cropW) +
                                   " -H " + std::to_string(cropH));
        ASSERT_EQ(w, cropW);
        ASSERT_EQ(h, cropH);
        const long black = std::count(px.begin(), px.end(), 0);
        EXPECT_GT(black, 10000) << "strip without text: page " << p;
        EXPECT_LT(black, long(px.size()) / 2) << "mostly black: page " << p;
        EXPECT_EQ(WrongPixels(page, px, cropX, 0, cropW, cropH, outW, outH), 0) << "page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Resolutions, Cupsfilter,
    testing::Values(Resolution{"Normal", 1, 200,
                               "@PJL SET RESOLUTION=200\r\n@PJL SET JOBATTR=\"@FARE=NORMAL\"\r\n"},
                    Resolution{
                        "SuperFine", 3, 400,
                        "@PJL SET RESOLUTION=400\r\n@PJL SET JOBATTR=\"@FARE=SUPERFINE\"\r\n"}),
    [](const auto &info) { return std::string(info.param.choice); });

} // namespace

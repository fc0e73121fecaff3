// The whole chain through the real cupsfilter: a PDF, the driver's PPD and
// the job's ticket in; cups-filters makes the raster, job_filter the device
// stream. The PDF inside is checked against the raster it came from.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "page_test_util.h"

using namespace pagetest;

namespace {

const std::string kTicket = "com.vantorel.kqd.printsettings.";
const std::string kTrailer = "\x1b%-12345X@PJL EOJ\n";
const std::string kEnterPdf = "@PJL ENTER LANGUAGE=PDF\n";

bool Has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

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
    fs::path ppd = dir.path / "fax.ppd";

    void SetUp() override {
        // The test PPD names the built filter by its path.
        std::string text = ReadAll(std::string(VL_SOURCE_DIR) + "/ppd/vldirectfax.ppd");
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
    auto source = [](double out, double scale, unsigned n) {
        return std::min<unsigned>(n - 1, unsigned(std::max(0.0, std::floor(out * scale))));
    };
    long wrong = 0;
    for (unsigned y = 0; y < cropH; ++y)
        for (unsigned x = 0; x < cropW; ++x) {
            const int v = px[std::size_t(y) * cropW + x];
            bool match = false;
            for (double dy : {-2.0, 0.0, 2.0})
                for (double dx : {-2.0, 0.0, 2.0}) {
                    const unsigned sx = source(cropX + x + 0.5 + dx, w / pageW, w);
                    const unsigned sy = source(cropY + y + 0.5 + dy, h / pageH, h);
                    match = match || v == 255 - page.pixels[std::size_t(sy) * w + sx];
                }
            wrong += !match;
        }
    return wrong;
}

TEST_P(Cupsfilter, SamplePdfBecomesTheDeviceStream) {
    const Resolution &r = GetParam();
    int status = -1;
    const fs::path rasterFile = dir.path / "sample.ras", streamFile = dir.path / "stream.bin",
                   pdf = dir.path / "pages.pdf";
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
    const std::string stream = ReadAll(streamFile);
    const std::size_t body = stream.find(kEnterPdf), end = stream.rfind(kTrailer);
    ASSERT_NE(body, std::string::npos);
    ASSERT_EQ(end + kTrailer.size(), stream.size());
    const std::string header = stream.substr(0, body);
    EXPECT_EQ(header.rfind("\x1b%-12345X@PJL JOB MODE=DIRECTFAX\r\n", 0), 0u);
    EXPECT_TRUE(Has(header, r.header)) << header;
    EXPECT_TRUE(Has(header, "0312345678")) << header;
    std::ofstream(pdf, std::ios::binary)
        << stream.substr(body + kEnterPdf.size(), end - body - kEnterPdf.size());

    const std::string check = Shell("qpdf --check " + pdf.string(), &status);
    EXPECT_EQ(status, 0) << check;
    const std::string info = Shell("pdfinfo -f 1 -l 3 " + pdf.string());
    EXPECT_TRUE(Has(info, "Pages:           3")) << info;
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(Has(info, "Page    " + std::to_string(p) + " size:  595 x 842 pts")) << info;

    // Render at no less than 4 output pixels a sample (pdftoppm smooths
    // below that) two regions of each page: the heading and the text.
    for (int p = 0; p < 3; ++p) {
        const RasterPage &page = raster[p];
        const double pageW = page.header.PageSize[0], pageH = page.header.PageSize[1];
        const int dpi = int(std::ceil(4.0 * page.header.cupsWidth * 72 / pageW)) + 1;
        const double outW = pageW * dpi / 72, outH = pageH * dpi / 72;
        for (auto [fx, fy] : {std::pair{0.08, 0.05}, std::pair{0.3, 0.5}}) {
            const unsigned cropX = unsigned(outW * fx), cropY = unsigned(outH * fy), cropW = 1200,
                           cropH = 900;
            const fs::path prefix = dir.path / "crop";
            Shell("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(p + 1) +
                  " -l " + std::to_string(p + 1) + " -x " + std::to_string(cropX) + " -y " +
                  std::to_string(cropY) + " -W " + std::to_string(cropW) + " -H " +
                  std::to_string(cropH) + " -singlefile " + pdf.string() + " " + prefix.string());
            std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
            std::string magic;
            unsigned w = 0, h = 0, max = 0;
            in >> magic >> w >> h >> max;
            in.get();
            ASSERT_EQ(w, cropW);
            ASSERT_EQ(h, cropH);
            std::vector<std::uint8_t> px(std::size_t(w) * h);
            in.read(reinterpret_cast<char *>(px.data()), px.size());
            const long black = std::count(px.begin(), px.end(), 0);
            EXPECT_GT(black, 1000) << "region without text: page " << p;
            EXPECT_LT(black, long(px.size()) / 2) << "mostly black: page " << p;
            EXPECT_EQ(WrongPixels(page, px, cropX, cropY, cropW, cropH, outW, outH), 0)
                << "page " << p << " region " << fx << "," << fy;
        }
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

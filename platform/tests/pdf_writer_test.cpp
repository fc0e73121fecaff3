#include "platform/pdf_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

// The process, file and rendering helpers of the page output tests.
#include "tests/support/page_test_util.h"

namespace {

namespace fs = std::filesystem;
using pagetest::ReadFile;
using pagetest::Render;
using pagetest::Shell;
using pagetest::TempDir;

// Sample (x, y) of test page p: a ramp with solid bars, different per page.
std::uint8_t Sample(std::size_t x, std::size_t y, int p) {
    if (x % 9 == 0)
        return 0;
    if (y % 7 == 0)
        return 255;
    return static_cast<std::uint8_t>(x * 7 + y * 13 + p * 50);
}

struct Case {
    const char *name;
    bool predictor, disposable;
    std::size_t padding; // extra bytes a row
    bool invert;         // decode [1 0]
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class PdfWriterPages : public testing::TestWithParam<Case> {};

// Pages at 1 pt a pixel render back to their exact samples at 4x: below
// that pdftoppm smooths images whatever /Interpolate says.
TEST_P(PdfWriterPages, ValidDocumentRendersItsSamples) {
    const Case c = GetParam();
    TempDir dir;
    const std::size_t w = 37, h = 23;
    const fs::path file = fs::path(dir.path()) / "out.pdf";
    PdfWriter::Options options;
    options.rowFilters = c.predictor ? PdfWriter::kAllRowFilters : 0;
    options.deterministic = true;
    std::string first;
    for (int round = 0; round < 2; ++round) {
        PdfWriter pdf(options);
        ASSERT_TRUE(pdf.BeginDocument(file));
        for (int p = 0; p < 3; ++p) {
            const std::size_t stride = w + c.padding;
            std::vector<std::uint8_t> data(stride * h + (c.disposable ? h : 0), 0xAA);
            for (std::size_t y = 0; y < h; ++y)
                for (std::size_t x = 0; x < w; ++x)
                    data[y * stride + x] = Sample(x, y, p);
            PdfGrayImage image{data.data(), data.size(), w, h, stride, {0, 1}, c.disposable};
            if (c.invert)
                image.decode[0] = 1, image.decode[1] = 0;
            const PdfRect box{0, 0, double(w), double(h)};
            ASSERT_TRUE(pdf.BeginPage(box));
            ASSERT_TRUE(pdf.DrawImage(image, box));
            ASSERT_TRUE(pdf.EndPage());
        }
        EXPECT_EQ(pdf.PageCount(), 3);
        ASSERT_TRUE(pdf.EndDocument());
        if (round == 0)
            first = ReadFile(file);
    }
    EXPECT_EQ(first, ReadFile(file)) << "deterministic output differs";

    int status = -1;
    const std::string check = Shell("qpdf --check " + file.string(), &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    const std::string info = Shell("pdfinfo " + file.string());
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       37 x 23 pts"), std::string::npos) << info;

    constexpr int kScale = 4;
    for (int p = 0; p < 3; ++p) {
        unsigned rw = 0, rh = 0;
        const auto px = Render(file, p + 1, 72 * kScale, rw, rh);
        ASSERT_EQ(rw, w * kScale);
        ASSERT_EQ(rh, h * kScale);
        int wrong = 0;
        for (unsigned y = 0; y < rh; ++y)
            for (unsigned x = 0; x < rw; ++x) {
                const int sample = Sample(x / kScale, y / kScale, p);
                wrong += px[std::size_t(y) * rw + x] != (c.invert ? 255 - sample : sample);
            }
        EXPECT_EQ(wrong, 0) << "page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PdfWriterPages,
                         testing::Values(Case{"Plain", false, false, 0, true},
                                         Case{"Predictor", true, false, 0, true},
                                         Case{"PredictorInPlace", true, true, 0, false},
                                         Case{"PaddedRows", false, false, 5, true},
                                         Case{"PaddedRowsPredictor", true, true, 5, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Noise is stored as it is; a page of text is Flate compressed. Either way
// the stream gives back the samples.
TEST(PdfWriter, FlateOnlyWhereItPays) {
    TempDir dir;
    const std::size_t w = 1200, h = 1000;
    std::vector<std::uint8_t> noise(w * h), text(w * h, 0);
    std::uint32_t seed = 12345;
    for (auto &b : noise)
        b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 23);
    for (std::size_t y = 100; y < h; y += 40)
        std::fill_n(text.begin() + y * w + 50, 900, 255);
    for (const auto *data : {&noise, &text}) {
        const fs::path file = fs::path(dir.path()) / "img.pdf";
        {
            PdfWriter pdf;
            ASSERT_TRUE(pdf.BeginDocument(file));
            ASSERT_TRUE(pdf.BeginPage({0, 0, 600, 500}));
            auto copy = *data;
            ASSERT_TRUE(
                pdf.DrawImage({copy.data(), copy.size(), w, h, w, {1, 0}, true}, {0, 0, 600, 500}));
            ASSERT_TRUE(pdf.EndPage());
            ASSERT_TRUE(pdf.EndDocument());
        }
        const std::string dict = Shell("qpdf --show-object=3 " + file.string());
        EXPECT_EQ(dict.find("/FlateDecode") != std::string::npos, data == &text) << dict;
        EXPECT_NE(dict.find("/Decode [ 1 0 ]"), std::string::npos) << dict;
        const std::string samples =
            Shell("qpdf --show-object=3 --filtered-stream-data " + file.string());
        EXPECT_TRUE(samples == std::string(data->begin(), data->end()));
        EXPECT_LT(fs::file_size(file), data == &text ? w * h / 50 : w * h + 1000);
    }
}

TEST(PdfWriter, DocumentWithoutPagesIsValid) {
    TempDir dir;
    const fs::path file = fs::path(dir.path()) / "empty.pdf";
    PdfWriter pdf;
    ASSERT_TRUE(pdf.BeginDocument(file));
    ASSERT_TRUE(pdf.EndDocument());
    int status = -1;
    const std::string check = Shell("qpdf --check " + file.string(), &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(Shell("qpdf --show-npages " + file.string()), "0\n");
}

TEST(PdfWriter, RefusesCallsOutOfOrderAndImagesItCannotRead) {
    TempDir dir;
    PdfWriter pdf;
    std::vector<std::uint8_t> data(118, 0);
    const PdfRect box{0, 0, 10, 10};
    EXPECT_FALSE(pdf.BeginPage(box)) << "no document yet";
    EXPECT_FALSE(pdf.BeginDocument((fs::path(dir.path()) / "missing" / "x.pdf").string()));
    ASSERT_TRUE(pdf.BeginDocument((fs::path(dir.path()) / "x.pdf").string()));
    EXPECT_FALSE(pdf.DrawImage({data.data(), data.size(), 10, 10, 10}, box)) << "no page yet";
    ASSERT_TRUE(pdf.BeginPage(box));
    EXPECT_FALSE(pdf.BeginPage(box)) << "page already open";
    EXPECT_FALSE(pdf.DrawImage({data.data(), 99, 10, 10, 10}, box)) << "one byte short";
    EXPECT_FALSE(pdf.DrawImage({data.data(), 117, 10, 10, 12}, box))
        << "one byte short of the last row";
    EXPECT_FALSE(pdf.DrawImage({data.data(), data.size(), 10, 10, 9}, box)) << "rows overlap";
    EXPECT_FALSE(pdf.DrawImage({data.data(), data.size(), 0, 10, 10}, box)) << "empty image";
    EXPECT_FALSE(pdf.DrawImage({data.data(), data.size(), 10, 0, 10}, box)) << "no rows";
    EXPECT_FALSE(pdf.DrawImage({nullptr, 0, 10, 10, 10}, box));
    EXPECT_TRUE(pdf.DrawImage({data.data(), 118, 10, 10, 12}, box))
        << "last row needs only its width";
    ASSERT_TRUE(pdf.EndPage());
    EXPECT_FALSE(pdf.EndPage());
    ASSERT_TRUE(pdf.EndDocument());
    EXPECT_EQ(Shell("qpdf --check " + (fs::path(dir.path()) / "x.pdf").string()).find("ERROR"),
              std::string::npos);
}

TEST(PdfWriter, KeepsThePermissionsOfAnExistingFile) {
    TempDir dir;
    const fs::path file = fs::path(dir.path()) / "private.pdf";
    std::ofstream(file).put('x');
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    PdfWriter pdf;
    ASSERT_TRUE(pdf.BeginDocument(file));
    ASSERT_TRUE(pdf.EndDocument());
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(file).rfind("%PDF-1.4", 0), 0u);
}

TEST(PdfWriter, UnfinishedDocumentIsClosedValid) {
    TempDir dir;
    const fs::path file = fs::path(dir.path()) / "open.pdf";
    {
        PdfWriter pdf;
        ASSERT_TRUE(pdf.BeginDocument(file));
        ASSERT_TRUE(pdf.BeginPage({0, 0, 100, 50}));
    }
    int status = -1;
    const std::string check = Shell("qpdf --check " + file.string(), &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(Shell("pdfinfo " + file.string()).find("Page size:       100 x 50 pts"),
              std::string::npos);
}

TEST(PdfWriter, WriteFailureIsReported) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    PdfWriter pdf;
    std::vector<std::uint8_t> data(1 << 20, 7);
    ASSERT_TRUE(pdf.BeginDocument("/dev/full"));
    (void)pdf.BeginPage({0, 0, 1024, 1024});
    (void)pdf.DrawImage({data.data(), data.size(), 1024, 1024, 1024}, {0, 0, 1024, 1024});
    (void)pdf.EndPage();
    EXPECT_FALSE(pdf.EndDocument());
}

} // namespace

/*
 * Tests the PDF writer end to end. Each test builds grey images in memory and drives PdfWriter
 * through BeginDocument, BeginPage, DrawImage, EndPage and EndDocument in that order. The
 * resulting file is then checked with qpdf, pdfinfo and the rendering helper, all run through the
 * shell. The parameterised suite varies row padding, predictor use, buffer reuse, inversion and
 * 1-bit packing, and it renders every page back to compare each pixel with Expected. The other
 * tests cover when Flate is used, how PdfRowGatherer packs rows, refused calls and arguments, kept
 * file permissions, a writer destroyed mid-document, and a failing write.
 */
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
    // Column bars take precedence over row bars: at (0, 0) both tests hold and the sample is 0.
    if (x % 9 == 0)
        return 0;
    if (y % 7 == 0)
        return 255;
    // The cast wraps the ramp modulo 256, and p * 50 shifts it per page: at (1, 1) page 0 gives 7
    // + 13 = 20 and page 1 gives 70.
    return static_cast<std::uint8_t>(x * 7 + y * 13 + p * 50);
}

// Cases are listed positionally in INSTANTIATE_TEST_SUITE_P, so the field order here is the order
// there; bilevel and levels take their defaults when a case omits them.
struct Case {
    const char *name;
    // predictor turns on all row filters; a disposable case also gives the writer h spare bytes
    // past the rows, one a row.
    bool predictor, disposable;
    std::size_t padding; // extra bytes a row
    bool invert;         // decode [1 0]
    bool bilevel = false;
    // Indexed by the bit, so levels[0] is what bit 0 shows and levels[1] what bit 1 shows.
    std::uint8_t levels[2] = {0, 255}; // of a bilevel image
};

// Makes gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// What the image shows at (x, y): the sample, or for a bilevel image the
// level of its bit, 1 where the sample is 128 or more.
std::uint8_t Expected(const Case &c, std::size_t x, std::size_t y, int p) {
    const std::uint8_t sample = Sample(x, y, p);
    // The bool picks the level: sample 200 shows levels[1], sample 20 shows levels[0].
    return c.bilevel ? c.levels[sample >= 128] : sample;
}

// Bit x of a packed row, the first pixel the high bit.
void SetBit(std::uint8_t *row, std::size_t x, bool bit) {
    // % binds tighter than >>, so x = 10 gives mask 0x80 >> 2 = 0x20 in byte 1.
    const auto mask = static_cast<std::uint8_t>(0x80 >> x % 8);
    // Only the addressed bit changes; the other bits of the byte, including padding bits past the
    // width, keep their old value.
    row[x / 8] = static_cast<std::uint8_t>(bit ? row[x / 8] | mask : row[x / 8] & ~mask);
}

std::size_t Count(const std::string &text, const std::string &part) {
    std::size_t n = 0;
    // Counting resumes after each match, so matches do not overlap: "aa" occurs twice in "aaaa".
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++n;
    return n;
}

class PdfWriterPages : public testing::TestWithParam<Case> {};

// Pages at 1 pt a pixel render back to their exact samples at 4x: below
// that pdftoppm smooths images whatever /Interpolate says.
TEST_P(PdfWriterPages, ValidDocumentRendersItsSamples) {
    const Case c = GetParam();
    TempDir dir;
    // 37 is not a multiple of 8, so a 1-bit row takes (37 + 7) / 8 = 5 bytes, with 3 bits unused.
    const std::size_t w = 37, h = 23;
    const fs::path file = fs::path(dir.path()) / "out.pdf";
    PdfWriter::Options options;
    // 0 stores rows without a predictor; kAllRowFilters lets the writer use them.
    options.rowFilters = c.predictor ? PdfWriter::kAllRowFilters : 0;
    // Needed for the byte-for-byte comparison of the two rounds.
    options.deterministic = true;
    std::string first;
    // Two writers produce the same document at the same path; the bytes of round 0 are kept in
    // first before round 1 overwrites the file.
    for (int round = 0; round < 2; ++round) {
        PdfWriter pdf(options);
        ASSERT_TRUE(pdf.BeginDocument(file));
        for (int p = 0; p < 3; ++p) {
            // Stride is 37 bytes, or 5 for 1-bit rows, plus padding: PaddedRows uses 42 and
            // BilevelInPlacePadded uses 10.
            const std::size_t stride = (c.bilevel ? (w + 7) / 8 : w) + c.padding;
            // The 0xAA filler leaves padding and spare bytes nonzero, so an image that read them
            // would show stray values.
            std::vector<std::uint8_t> data(stride * h + (c.disposable ? h : 0), 0xAA);
            for (std::size_t y = 0; y < h; ++y)
                for (std::size_t x = 0; x < w; ++x)
                    if (c.bilevel) // the bits past the width stay as they were
                        SetBit(&data[y * stride], x, Sample(x, y, p) >= 128);
                    else
                        data[y * stride + x] = Sample(x, y, p);
            // Positional fields: data, size, width, height, bytes per row, decode {0, 1},
            // disposable.
            PdfGrayImage image{data.data(), data.size(), w, h, stride, {0, 1}, c.disposable};
            image.bilevel = c.bilevel;
            image.levels[0] = c.levels[0], image.levels[1] = c.levels[1];
            if (c.invert)
                image.decode[0] = 1, image.decode[1] = 0;
            // The box matches the pixel size, so each pixel is 1 pt, or 4 device pixels a side at
            // the render resolution used below.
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
    // The same options and inputs must give identical bytes.
    EXPECT_EQ(first, ReadFile(file)) << "deterministic output differs";

    int status = -1;
    // Both conditions are required: qpdf must exit with status 0 and must also print its clean
    // report.
    const std::string check = Shell("qpdf --check " + file.string(), &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    // Each of the 3 pages must carry exactly one image dictionary of the expected depth; the
    // trailing space makes the match end right after the number.
    EXPECT_EQ(Count(first, c.bilevel ? "/DeviceGray /BitsPerComponent 1 "
                                     : "/DeviceGray /BitsPerComponent 8 "),
              3u);
    const std::string info = Shell("pdfinfo " + file.string());
    // pdfinfo pads its labels, so the spacing here must match exactly.
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       37 x 23 pts"), std::string::npos) << info;

    constexpr int kScale = 4;
    for (int p = 0; p < 3; ++p) {
        unsigned rw = 0, rh = 0;
        // 72 * 4 = 288 dpi, so a 37 x 23 pt page must render to 148 x 92 one-byte grey pixels.
        const auto px = Render(file, p + 1, 72 * kScale, rw, rh);
        ASSERT_EQ(rw, w * kScale);
        ASSERT_EQ(rh, h * kScale);
        int wrong = 0;
        for (unsigned y = 0; y < rh; ++y)
            for (unsigned x = 0; x < rw; ++x) {
                // Each source pixel covers a 4 x 4 block, so integer division maps device pixel 7
                // back to source pixel 1.
                const int sample = Expected(c, x / kScale, y / kScale, p);
                // Mismatches are counted rather than asserted one by one, so a broken page
                // produces one failure message.
                wrong += px[std::size_t(y) * rw + x] != (c.invert ? 255 - sample : sample);
            }
        EXPECT_EQ(wrong, 0) << "page " << p;
    }
}

// Fields in order: name, predictor, disposable, padding, invert, then bilevel and levels where
// given.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PdfWriterPages,
    testing::Values(Case{"Plain", false, false, 0, true}, Case{"Predictor", true, false, 0, true},
                    Case{"PredictorInPlace", true, true, 0, false},
                    Case{"PaddedRows", false, false, 5, true},
                    Case{"PaddedRowsPredictor", true, true, 5, true},
                    Case{"Bilevel", true, true, 0, true, true},
                    Case{"BilevelInPlacePadded", true, true, 5, false, true},
                    // Levels that are not black and white keep their grey.
                    Case{"BilevelGreys", false, false, 3, true, true, {60, 210}},
                    Case{"BilevelGreysPredictor", true, false, 0, false, true, {210, 60}}),
    [](const auto &info) { return std::string(info.param.name); });

// Noise is stored as it is, at eight bits or one; a page of text is Flate
// compressed. Either way the stream gives back the samples.
TEST(PdfWriter, FlateOnlyWhereItPays) {
    TempDir dir;
    // 1200 x 1000 pixels are drawn into a 600 x 500 pt box, which is 2 pixels a point.
    const std::size_t w = 1200, h = 1000;
    std::vector<std::uint8_t> noise(w * h), text(w * h, 0);
    std::uint32_t seed = 12345;
    // A 32-bit linear congruential step that wraps on overflow; the shift and the cast keep bits
    // 23 to 30 of the state.
    for (auto &b : noise)
        b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 23);
    // White bars 900 pixels long every 40 rows from row 100, on black: long runs that Flate
    // shrinks well.
    for (std::size_t y = 100; y < h; y += 40)
        std::fill_n(text.begin() + y * w + 50, 900, 255);
    // The first w / 8 * h = 150000 noise bytes are reused as packed 1-bit rows of 150 bytes each.
    const std::vector<std::uint8_t> noiseBits(noise.begin(), noise.begin() + w / 8 * h);
    // data is a reference; the three vectors it binds to below outlive the loop.
    struct Image {
        const std::vector<std::uint8_t> &data;
        bool bilevel, flate;
    };
    for (const Image &c :
         {Image{noise, false, false}, Image{text, false, true}, Image{noiseBits, true, false}}) {
        const fs::path file = fs::path(dir.path()) / "img.pdf";
        {
            PdfWriter pdf;
            ASSERT_TRUE(pdf.BeginDocument(file));
            ASSERT_TRUE(pdf.BeginPage({0, 0, 600, 500}));
            // The image is passed as disposable, so the writer gets this copy, and c.data stays
            // intact for the sample comparison.
            auto copy = c.data;
            // Decode {1, 0} must appear in the dictionary as /Decode [ 1 0 ].
            PdfGrayImage image{copy.data(), copy.size(), w, h, c.bilevel ? w / 8 : w, {1, 0}, true};
            image.bilevel = c.bilevel;
            ASSERT_TRUE(pdf.DrawImage(image, {0, 0, 600, 500}));
            ASSERT_TRUE(pdf.EndPage());
            ASSERT_TRUE(pdf.EndDocument());
        }
        // The check expects the image to be object 3 in this one-page document.
        const std::string dict = Shell("qpdf --show-object=3 " + file.string());
        EXPECT_EQ(dict.find("/FlateDecode") != std::string::npos, c.flate) << dict;
        EXPECT_EQ(dict.find("/BitsPerComponent 1") != std::string::npos, c.bilevel) << dict;
        EXPECT_NE(dict.find("/Decode [ 1 0 ]"), std::string::npos) << dict;
        const std::string samples =
            Shell("qpdf --show-object=3 --filtered-stream-data " + file.string());
        // With filters removed, the stream must equal the input bytes; the inversion lives only in
        // /Decode.
        EXPECT_TRUE(samples == std::string(c.data.begin(), c.data.end()));
        // Text must come out under 1200 * 1000 / 50 = 24000 bytes; an image stored as is may add
        // at most 1000 bytes around its samples.
        EXPECT_LT(fs::file_size(file), c.flate ? w * h / 50 : c.data.size() + 1000);
    }
}

// Rows gathered one by one stay packed while they hold two values at most; a
// third, however late, brings every row back at 8 bits as it was. Either way
// the image shows the rows given, then 255 in the rows not given.
TEST(PdfRowGatherer, PacksTwoValuesAndUnpacksAtAThird) {
    using Rows = std::vector<std::vector<std::uint8_t>>;
    struct GatherCase {
        const char *name;
        std::size_t height;
        Rows rows; // as wide as the image
        bool bilevel;
    };
    // Only 200 and 7 occur, so a gatherer given just these rows keeps them packed.
    const std::vector<std::uint8_t> text = {200, 7, 7, 200, 200, 200, 7, 7, 7, 200, 7, 200, 7};
    std::vector<std::uint8_t> late = text, blank(text.size(), 200);
    // late matches text except for a 128 in its last pixel, which makes a third value arrive in
    // the final pixel of the final row.
    late.back() = 128;
    // The bilevel field is what image.bilevel must be after Fill. It is true only where the given
    // rows and the 255 fill together hold at most two values: MissingRowsOfBlack has 0 and 255,
    // while MissingRowsAThirdValue adds 128.
    for (const GatherCase &c : {
             GatherCase{"TwoGreys", 3, {text, blank, text}, true},
             GatherCase{"ThirdInTheLastPixel", 4, {text, text, text, late}, false},
             GatherCase{"ThirdInTheFirstRow", 2, {{0, 1, 2}, {2, 2, 2}}, false},
             GatherCase{"OneWide", 4, {{0}, {255}, {0}, {7}}, false},
             GatherCase{
                 "AllZero", 2, {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}}, true},
             GatherCase{"MissingRowsOfBlack", 5, {{0, 255, 0, 0, 0, 0, 0, 0, 0}}, true},
             GatherCase{"MissingRowsAThirdValue", 5, {{0, 128, 0, 0, 0, 0, 0, 0, 0}}, false},
         }) {
        const std::size_t w = c.rows[0].size();
        // Starts as all 255, the value Fill puts into rows that were never added.
        Rows want(c.height, std::vector<std::uint8_t>(w, 255));
        // One byte a row more than 8-bit rows need, filled with 0xEE.
        std::vector<std::uint8_t> buffer((w + 1) * c.height, 0xEE);
        PdfRowGatherer rows;
        ASSERT_TRUE(rows.Start(buffer.data(), buffer.size(), w, c.height));
        for (std::size_t y = 0; y < c.rows.size(); ++y) {
            want[y] = c.rows[y];
            // Row() gives the place for the next row and Add() commits it, so each row is written
            // through that pointer before Add.
            memcpy(rows.Row(), want[y].data(), w);
            rows.Add();
        }
        // Rows that were never added are completed with 255 up to the full height.
        rows.Fill(255);
        const PdfGrayImage image = rows.Image(0, 1);
        EXPECT_EQ(image.bilevel, c.bilevel) << c.name;
        // The image points into the caller's buffer rather than a copy, and it is marked
        // disposable.
        EXPECT_EQ(image.data, buffer.data());
        EXPECT_TRUE(image.disposable);
        for (std::size_t y = 0; y < c.height; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t *row = image.data + y * image.bytesPerRow;
                // 1-bit rows are read high bit first and mapped through levels, so the test
                // accepts any pair of levels in either order as long as the shown values match.
                const int shown = c.bilevel ? image.levels[row[x / 8] >> (7 - x % 8) & 1] : row[x];
                EXPECT_EQ(shown, want[y][x]) << c.name << " at " << x << ", " << y;
            }
    }
    // A buffer one byte short of the rows takes none.
    std::vector<std::uint8_t> small(11, 0xEE);
    PdfRowGatherer rows;
    // 3 x 4 at 8 bits needs 12 bytes, but only 11 are given.
    EXPECT_FALSE(rows.Start(small.data(), small.size(), 3, 4));
    // Row and Add are still called after the refused Start; the check below requires that none of
    // the 11 bytes change.
    for (int y = 0; y < 4; ++y) {
        memset(rows.Row(), y, 3);
        rows.Add();
    }
    rows.Fill(255);
    EXPECT_EQ(small, std::vector<std::uint8_t>(11, 0xEE));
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
    // show-npages prints the count followed by a newline.
    EXPECT_EQ(Shell("qpdf --show-npages " + file.string()), "0\n");
}

TEST(PdfWriter, RefusesCallsOutOfOrderAndImagesItCannotRead) {
    TempDir dir;
    PdfWriter pdf;
    // 118 = 9 rows at stride 12 plus a last row of 10 bytes, the largest layout accepted below.
    std::vector<std::uint8_t> data(118, 0);
    const PdfRect box{0, 0, 10, 10};
    EXPECT_FALSE(pdf.BeginPage(box)) << "no document yet";
    // A missing parent folder makes BeginDocument fail; afterwards the same writer still accepts a
    // valid path.
    EXPECT_FALSE(pdf.BeginDocument((fs::path(dir.path()) / "missing" / "x.pdf").string()));
    ASSERT_TRUE(pdf.BeginDocument((fs::path(dir.path()) / "x.pdf").string()));
    EXPECT_FALSE(pdf.DrawImage({data.data(), data.size(), 10, 10, 10}, box)) << "no page yet";
    ASSERT_TRUE(pdf.BeginPage(box));
    EXPECT_FALSE(pdf.BeginPage(box)) << "page already open";
    // 10 x 10 at stride 10 needs 100 bytes, and only 99 are given.
    EXPECT_FALSE(pdf.DrawImage({data.data(), 99, 10, 10, 10}, box)) << "one byte short";
    // Stride 12 needs 9 * 12 + 10 = 118 bytes, and only 117 are given.
    EXPECT_FALSE(pdf.DrawImage({data.data(), 117, 10, 10, 12}, box))
        << "one byte short of the last row";
    // A stride of 9 is less than the width of 10.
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
    // Creates an existing file with mode 0600; the writer must keep that mode when it replaces the
    // contents.
    std::ofstream(file).put('x');
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    PdfWriter pdf;
    ASSERT_TRUE(pdf.BeginDocument(file));
    ASSERT_TRUE(pdf.EndDocument());
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The contents were replaced: the file now starts with the PDF header.
    EXPECT_EQ(ReadFile(file).rfind("%PDF-1.4", 0), 0u);
}

TEST(PdfWriter, UnfinishedDocumentIsClosedValid) {
    TempDir dir;
    const fs::path file = fs::path(dir.path()) / "open.pdf";
    {
        // The writer goes out of scope with a page and the document still open; the file must
        // still pass qpdf and report the page size.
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
    // Writes to /dev/full fail with no space left, so only a write error can make EndDocument
    // fail.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    PdfWriter pdf;
    // 1 << 20 = 1048576 bytes, exactly 1024 x 1024 pixels at one byte each.
    std::vector<std::uint8_t> data(1 << 20, 7);
    ASSERT_TRUE(pdf.BeginDocument("/dev/full"));
    (void)pdf.BeginPage({0, 0, 1024, 1024});
    (void)pdf.DrawImage({data.data(), data.size(), 1024, 1024, 1024}, {0, 0, 1024, 1024});
    (void)pdf.EndPage();
    // The results of the calls in between are ignored; the failure must surface no later than
    // EndDocument.
    EXPECT_FALSE(pdf.EndDocument());
}

} // namespace

#include "platform/pdf_writer.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

namespace {

constexpr int kCatalogId = 1;
constexpr int kPagesId = 2;

// Numbers as PDF writes them: no exponent, at most four decimals.
std::string Num(double v) {
    char text[64];
    snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Box(const PdfRect &r) {
    std::string box = "[";
    box += Num(r.x) + " " + Num(r.y) + " " + Num(r.x + r.width) + " " + Num(r.y + r.height) + "]";
    return box;
}

// Sum of the bytes read as signed: the usual measure of how well a
// filtered row will compress.
std::uint64_t Cost(const std::uint8_t *d, std::size_t n) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += d[i] < 128 ? d[i] : 256 - d[i];
    return sum;
}

std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Row `row` (w bytes) filtered with PNG filter `type` into out[0, w), one
// byte a pixel; `above` is null for the first row (taken as zeros).
void ApplyFilter(int type, const std::uint8_t *row, const std::uint8_t *above, std::size_t w,
                 std::uint8_t *out) {
    static const std::uint8_t zeros[1] = {0};
    auto up = [&](std::size_t x) { return above ? above[x] : zeros[0]; };
    switch (type) {
    case 0:
        memcpy(out, row, w);
        break;
    case 1:
        out[0] = row[0];
        for (std::size_t x = 1; x < w; ++x)
            out[x] = static_cast<std::uint8_t>(row[x] - row[x - 1]);
        break;
    case 2:
        if (!above) {
            memcpy(out, row, w);
            break;
        }
        for (std::size_t x = 0; x < w; ++x)
            out[x] = static_cast<std::uint8_t>(row[x] - above[x]);
        break;
    case 3:
        out[0] = static_cast<std::uint8_t>(row[0] - (up(0) >> 1));
        for (std::size_t x = 1; x < w; ++x)
            out[x] = static_cast<std::uint8_t>(row[x] - ((row[x - 1] + up(x)) >> 1));
        break;
    default:
        out[0] = static_cast<std::uint8_t>(row[0] - up(0));
        for (std::size_t x = 1; x < w; ++x)
            out[x] = static_cast<std::uint8_t>(row[x] - Paeth(row[x - 1], up(x), up(x - 1)));
        break;
    }
}

// The filter of `allowed` whose output has the smallest cost: its tag in
// out[0], the row after it; `scratch` holds w bytes. On a tie None, then Up:
// fax pages come out 1 to 3% smaller than when the filter of the row above
// stays, and a row's filter depends on nothing but the row and the one above
// (the rows may be filtered bottom first). A cost of 0 (a row that repeats
// the one above, or a blank one) cannot be beaten and ends the search.
void FilterRow(const std::uint8_t *row, const std::uint8_t *above, std::size_t w, unsigned allowed,
               std::uint8_t *out, std::uint8_t *scratch) {
    if (allowed == kPdfNoneOrUp && above) {
        // The usual choice, both costs in one pass and one write.
        // Sums of 256 bytes at most fit 16 bits, which keeps the loop wide.
        std::uint64_t none = 0, up = 0;
        for (std::size_t x0 = 0; x0 < w; x0 += 256) {
            std::uint16_t blockNone = 0, blockUp = 0;
            for (std::size_t x = x0, end = std::min(w, x0 + 256); x < end; ++x) {
                const std::uint8_t n = row[x], d = static_cast<std::uint8_t>(row[x] - above[x]);
                blockNone += std::min<std::uint8_t>(n, static_cast<std::uint8_t>(-n));
                blockUp += std::min<std::uint8_t>(d, static_cast<std::uint8_t>(-d));
            }
            none += blockNone, up += blockUp;
        }
        const int type = up < none ? 2 : 0;
        out[0] = static_cast<std::uint8_t>(type);
        ApplyFilter(type, row, above, w, out + 1);
        return;
    }
    std::uint8_t *best = out + 1, *next = scratch;
    std::uint64_t bestCost = 0;
    bool any = false;
    for (const int type : {0, 2, 1, 4, 3}) { // the cheapest and likeliest first
        if (!(allowed & (1u << type)))
            continue;
        ApplyFilter(type, row, above, w, next);
        const std::uint64_t cost = Cost(next, w);
        if (!any || cost < bestCost) {
            std::swap(best, next);
            bestCost = cost, any = true;
            out[0] = static_cast<std::uint8_t>(type);
            if (cost == 0)
                break;
        }
    }
    if (best != out + 1)
        memcpy(out + 1, best, w);
}

// Eight samples to eight bits, the first the highest: 1 where the sample is
// the byte repeated in `ones`.
std::uint8_t PackEight(const std::uint8_t *samples, std::uint64_t ones) {
    std::uint64_t v;
    memcpy(&v, samples, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    v ^= ones; // the bytes that were `one` are now 0
    constexpr std::uint64_t kLow = 0x7f7f7f7f7f7f7f7full;
    const std::uint64_t zero = ~(((v & kLow) + kLow) | v | kLow); // 0x80 in each zero byte
    // Gathers bit 8k (sample k) to bit 63 - k; no two products meet.
    return static_cast<std::uint8_t>((zero >> 7) * 0x8040201008040201ull >> 56);
}

} // namespace

PdfWriter::PdfWriter() : PdfWriter(Options{}) {}

PdfWriter::PdfWriter(Options options) : options_(options), encoder_(options) {}

PdfWriter::~PdfWriter() {
    if (file_) {
        if (inPage_)
            (void)EndPage();
        (void)EndDocument();
    }
}

bool PdfWriter::BeginDocument(const std::string &path) {
    return !file_ && Start(fopen(path.c_str(), "wbe"));
}

bool PdfWriter::BeginDocument(int fd) {
    if (file_)
        return false;
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE *file = copy >= 0 ? fdopen(copy, "wb") : nullptr;
    if (!file && copy >= 0)
        close(copy);
    return Start(file);
}

bool PdfWriter::Start(std::FILE *file) {
    file_ = file;
    if (!file_)
        return false;
    // Images go out in large blocks; the buffer only gathers the small objects.
    constexpr std::size_t kFileBuffer = 1 << 18;
    if (!fileBuffer_)
        fileBuffer_ = std::make_unique_for_overwrite<char[]>(kFileBuffer);
    setvbuf(file_, fileBuffer_.get(), _IOFBF, kFileBuffer);
    failed_ = false;
    offset_ = 0;
    offsets_.assign(3, 0); // free head, catalogue, page tree
    pageIds_.clear();
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    StartObject(kCatalogId);
    Write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    return !failed_;
}

bool PdfWriter::BeginPage(const PdfRect &mediaBox) {
    if (!file_ || inPage_ || failed_)
        return false;
    inPage_ = true;
    mediaBox_ = mediaBox;
    content_.clear();
    pageImages_.clear();
    return true;
}

bool PdfWriter::DrawImage(const PdfGrayImage &image, const PdfRect &into) {
    return inPage_ && !failed_ && encoder_.Encode(image) && DrawImage(encoder_, into);
}

bool PdfWriter::DrawImage(const PdfImageEncoder &encoded, const PdfRect &into) {
    if (!inPage_ || failed_ || !encoded.encoded_)
        return false;
    const PdfGrayImage &image = encoded.image_;
    const PdfImageEncoder::Rows &rows = encoded.rows_;
    const std::string bits = image.bilevel ? "1" : "8";
    // A bilevel image's 0 and 1 decode to the greys of its two levels.
    double decode[2] = {image.decode[0], image.decode[1]};
    if (image.bilevel)
        for (int i = 0; i < 2; ++i)
            decode[i] =
                image.decode[0] + (image.decode[1] - image.decode[0]) * image.levels[i] / 255;
    const int id = NewObject();
    std::string dict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) +
                       " /Height " + std::to_string(image.height) +
                       " /ColorSpace /DeviceGray /BitsPerComponent " + bits;
    if (decode[0] != 0 || decode[1] != 1)
        dict += " /Decode [" + Num(decode[0]) + " " + Num(decode[1]) + "]";
    if (encoded.flate_) {
        dict += " /Filter /FlateDecode";
        if (encoded.predictor_)
            dict += " /DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent " + bits +
                    " /Columns " + std::to_string(image.width) + " >>";
    }
    const std::size_t length = encoded.flate_ ? encoded.compressedSize_ : rows.bytes * rows.height;
    dict += " /Length " + std::to_string(length) + " >>\nstream\n";
    StartObject(id);
    Write(dict);
    if (encoded.flate_)
        Write(encoded.compressed_.data.get(), encoded.compressedSize_);
    else if (rows.stride == rows.bytes)
        Write(rows.data, length);
    else
        for (std::size_t y = 0; y < rows.height; ++y)
            Write(rows.data + y * rows.stride, rows.bytes);
    Write("\nendstream\nendobj\n");

    content_ += "q " + Num(into.width) + " 0 0 " + Num(into.height) + " " + Num(into.x) + " " +
                Num(into.y) + " cm /Im" + std::to_string(pageImages_.size()) + " Do Q\n";
    pageImages_.push_back(id);
    return !failed_;
}

bool PdfWriter::EndPage() {
    if (!inPage_)
        return false;
    inPage_ = false;
    if (failed_)
        return false;
    const int contentId = NewObject();
    StartObject(contentId);
    Write("<< /Length " + std::to_string(content_.size()) + " >>\nstream\n" + content_ +
          "endstream\nendobj\n");

    std::string xobjects;
    for (std::size_t i = 0; i < pageImages_.size(); ++i)
        xobjects += " /Im" + std::to_string(i) + " " + std::to_string(pageImages_[i]) + " 0 R";
    const int pageId = NewObject();
    StartObject(pageId);
    Write("<< /Type /Page /Parent 2 0 R /MediaBox " + Box(mediaBox_) +
          " /Resources << /XObject <<" + xobjects + " >> >> /Contents " +
          std::to_string(contentId) + " 0 R >>\nendobj\n");
    pageIds_.push_back(pageId);
    return !failed_;
}

bool PdfWriter::EndDocument() {
    if (!file_)
        return false;
    if (inPage_)
        (void)EndPage();

    std::string kids;
    for (int id : pageIds_)
        kids.append(" ").append(std::to_string(id)).append(" 0 R");
    StartObject(kPagesId);
    Write("<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pageIds_.size()) +
          " >>\nendobj\n");

    const std::uint64_t xref = offset_;
    std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        snprintf(entry, sizeof entry, "%010" PRIu64 " 00000 n \n", offsets_[i]);
        table += entry;
    }
    Write(table);

    std::uint8_t id[16] = {0x56, 0x4c, 0x46, 0x41, 0x58, 0x2d, 0x50, 0x44,
                           0x46, 0x2d, 0x57, 0x72, 0x69, 0x74, 0x65, 0x72};
    if (!options_.deterministic) {
        std::random_device random;
        for (auto &b : id)
            b = static_cast<std::uint8_t>(random());
    }
    std::string hex;
    for (auto b : id) {
        snprintf(entry, sizeof entry, "%02X", b);
        hex += entry;
    }
    Write("trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root 1 0 R /ID [<" + hex +
          "> <" + hex + ">] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");

    if (fclose(file_) != 0)
        failed_ = true;
    file_ = nullptr;
    return !failed_;
}

bool PdfRowGatherer::Start(std::uint8_t *buffer, std::size_t size, std::size_t width,
                           std::size_t height) {
    const bool fits = width == 0 || size / width >= height;
    buffer_ = buffer, size_ = size, width_ = width, height_ = fits ? height : 0, added_ = 0;
    count_ = 0;
    if (width > lineCapacity_)
        line_ = std::make_unique_for_overwrite<std::uint8_t[]>(lineCapacity_ = width);
    return fits;
}

void PdfRowGatherer::Add() {
    if (added_ == height_)
        return;
    if (count_ > 2) {
        ++added_;
        return;
    }
    const std::uint8_t *line = line_.get();
    std::size_t x = 0;
    for (; x < width_ && count_ < 2; ++x)
        if (count_ == 0 || line[x] != value_[0])
            value_[count_++] = line[x];
    std::uint8_t other = 0;
    for (const std::uint8_t a = value_[0], b = value_[1]; x < width_; ++x)
        other |= (line[x] != a) & (line[x] != b);
    if (other) {
        Unpack();
        count_ = 3;
        memcpy(Row(), line, width_);
        ++added_;
        return;
    }
    // 1 where the sample is not the first value.
    const std::size_t bytes = (width_ + 7) / 8;
    std::uint8_t *bits = buffer_ + added_ * bytes;
    const std::uint64_t first = value_[0] * 0x0101010101010101ull;
    for (x = 0; x + 8 <= width_; x += 8)
        bits[x / 8] = static_cast<std::uint8_t>(~PackEight(line + x, first));
    if (x < width_) {
        std::uint8_t last = 0;
        for (std::size_t i = x; i < width_; ++i)
            last |= static_cast<std::uint8_t>((line[i] != value_[0]) << (7 - (i - x)));
        bits[bytes - 1] = last;
    }
    ++added_;
}

// Rows [0, added_) from bits back to samples in place, last byte first: the
// samples of byte j of row y start at or after the byte itself, so they only
// cover bytes already unpacked.
void PdfRowGatherer::Unpack() {
    const std::size_t bytes = (width_ + 7) / 8;
    for (std::size_t y = added_; y-- > 0;) {
        std::uint8_t *row = buffer_ + y * width_;
        for (std::size_t j = bytes; j-- > 0;) {
            const std::uint8_t bits = buffer_[y * bytes + j];
            for (std::size_t x = std::min(width_, 8 * j + 8); x-- > 8 * j;)
                row[x] = value_[bits >> (7 - (x - 8 * j)) & 1];
        }
    }
}

void PdfRowGatherer::Fill(std::uint8_t value) {
    while (added_ < height_) {
        memset(Row(), value, width_);
        Add();
    }
}

PdfGrayImage PdfRowGatherer::Image(double decode0, double decode1) const {
    const bool bilevel = count_ <= 2;
    PdfGrayImage image{
        buffer_, size_, width_, height_, bilevel ? (width_ + 7) / 8 : width_, {decode0, decode1},
        true};
    image.bilevel = bilevel;
    image.levels[0] = value_[0];
    // One value: every bit is 0, and 1 is any other.
    image.levels[1] = count_ == 2 ? value_[1] : static_cast<std::uint8_t>(255 - value_[0]);
    return image;
}

PdfImageEncoder::PdfImageEncoder(PdfOptions options) : options_(options) {}

PdfImageEncoder::~PdfImageEncoder() {
    if (compressor_)
        libdeflate_free_compressor(compressor_);
}

bool PdfImageEncoder::Encode(const PdfGrayImage &image) {
    encoded_ = false;
    const std::size_t rowBytes = image.bilevel ? (image.width + 7) / 8 : image.width;
    if (!image.data || image.width == 0 || image.height == 0 || image.bytesPerRow < rowBytes ||
        image.size < rowBytes || (image.size - rowBytes) / image.bytesPerRow < image.height - 1)
        return false;
    if (!compressor_)
        compressor_ = libdeflate_alloc_compressor(options_.level);
    if (!compressor_)
        return false;
    image_ = image;
    rows_ = {image.data, image.bytesPerRow, rowBytes, image.height,
             image.disposable ? image.size : 0};
    compressedSize_ = 0;
    Choose();
    encoded_ = !flate_ || compressedSize_ != 0 || Compress();
    return encoded_;
}

// Grows without clearing: only the bytes compression writes become resident.
std::uint8_t *PdfImageEncoder::Buffer::Reserve(std::size_t n) {
    if (n > capacity) {
        data.reset();
        data = std::make_unique_for_overwrite<std::uint8_t[]>(n);
        capacity = n;
    }
    return data.get();
}

int PdfWriter::NewObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
}

void PdfWriter::StartObject(int id) {
    offsets_[id] = offset_;
    Write(std::to_string(id) + " 0 obj\n");
}

void PdfWriter::Write(const void *data, std::size_t size) {
    if (failed_)
        return;
    if (fwrite(data, 1, size, file_) != size)
        failed_ = true;
    offset_ += size;
}

// Rows [y0, y1) as the stream carries them: packed, and with the predictor
// each row a PNG filter tag followed by the filtered bytes.
void PdfImageEncoder::EncodeRows(std::size_t y0, std::size_t y1, bool predictor,
                                 std::uint8_t *out) {
    const std::size_t n = rows_.bytes;
    for (std::size_t y = y0; y < y1; ++y) {
        const std::uint8_t *row = rows_.data + y * rows_.stride;
        if (!predictor) {
            memcpy(out, row, n);
            out += n;
            continue;
        }
        FilterRow(row, y ? row - rows_.stride : nullptr, n, options_.rowFilters, out,
                  rowScratch_.Reserve(n));
        out += n + 1;
    }
}

std::size_t PdfImageEncoder::Deflate(const std::uint8_t *in, std::size_t n, Buffer &out) {
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, n);
    return libdeflate_zlib_compress(compressor_, in, n, out.Reserve(bound), bound);
}

// Row filters or none, Flate or the samples as they are: whichever makes the
// stream smaller. A small image is tried both ways in full and the smaller
// stream kept; of a larger one an eighth of the rows, in bands spread over it,
// tell (on fax pages within 0.5% of trying in full, for a fifth less time).
// On fax pages the filters win on some and lose on others; Flate pays on
// nearly every page, not on noise or photographs.
void PdfImageEncoder::Choose() {
    constexpr std::size_t kBands = 8, kBandBytes = 1 << 16;
    const std::size_t n = rows_.bytes, h = rows_.height, plain = n * h;
    const bool filters = options_.rowFilters != 0;
    predictor_ = false;
    if ((n + 1) * h <= kBandBytes) {
        EncodeRows(0, h, false, packed_.Reserve(plain));
        compressedSize_ = Deflate(packed_.data.get(), plain, compressed_);
        if (filters) {
            EncodeRows(0, h, true, packed_.Reserve((n + 1) * h));
            const std::size_t filtered = Deflate(packed_.data.get(), (n + 1) * h, trial_);
            if (filtered != 0 && filtered < compressedSize_) {
                std::swap(compressed_, trial_);
                compressedSize_ = filtered, predictor_ = true;
            }
        }
        flate_ = compressedSize_ < plain;
        return;
    }
    const std::size_t rows = std::clamp<std::size_t>(
        h / (8 * kBands), 1, std::max<std::size_t>(1, kBandBytes / (n + 1)));
    std::uint8_t *band = packed_.Reserve(rows * (n + 1));
    std::size_t in = 0, none = 0, filtered = 0;
    for (std::size_t b = 0; b < kBands; ++b) {
        const std::size_t y0 = b * h / kBands, y1 = std::min(h, y0 + rows);
        EncodeRows(y0, y1, false, band);
        none += Deflate(band, (y1 - y0) * n, trial_);
        if (filters) {
            EncodeRows(y0, y1, true, band);
            filtered += Deflate(band, (y1 - y0) * (n + 1), trial_);
        }
        in += (y1 - y0) * n;
    }
    predictor_ = filters && filtered < none;
    flate_ = (predictor_ ? filtered : none) < in - in / 8;
}

// Fills compressed_ with the zlib stream of all the rows.
bool PdfImageEncoder::Compress() {
    const std::size_t n = rows_.bytes, h = rows_.height;
    const std::uint8_t *input = rows_.data;
    std::size_t size = n * h;
    if (predictor_ && rows_.stride == n && rows_.room / (n + 1) >= h) {
        // In place, bottom row first: row y moves up to y * (n + 1), past the
        // end of row y - 1, which it still needs unchanged as its "above".
        std::uint8_t *buf = rows_.data;
        std::uint8_t *filtered = rowScratch_.Reserve(2 * n + 1), *scratch = filtered + n + 1;
        for (std::size_t y = h; y-- > 0;) {
            const std::uint8_t *row = buf + y * n;
            FilterRow(row, y ? row - n : nullptr, n, options_.rowFilters, filtered, scratch);
            memcpy(buf + y * (n + 1), filtered, n + 1); // overlaps row y: filtered first
        }
        size = (n + 1) * h;
    } else if (predictor_ || rows_.stride != n) {
        size = (n + predictor_) * h;
        EncodeRows(0, h, predictor_, packed_.Reserve(size));
        input = packed_.data.get();
    }
    compressedSize_ = Deflate(input, size, compressed_);
    return compressedSize_ != 0;
}

// PdfWriter: our stand-in for the platform's 2-D graphics PDF context, cut
// down to what the fax filter draws: pages holding grey images, of 8-bit
// samples or of one bit a pixel standing for two grey levels.
//
// Call order: BeginDocument, then any number of BeginPage / DrawImage... /
// EndPage, then EndDocument. Objects are written as they are made, so memory
// stays at one compressed image whatever the page count; the document is
// written front to back and never seeks. Images are Flate
// compressed, with or without row filters as whichever comes out smaller on
// their rows (a sample of them when large), unless that shows Flate would not
// pay (noise), in which case they are stored as they are. Every call returns
// false once a write has failed; EndDocument reports whether the file as a
// whole was written and closed cleanly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct PdfRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// A DeviceGray image, rows top first: 8-bit samples, or with `bilevel` one
// bit a pixel. `data` is borrowed for the call and must hold `size` >=
// bytesPerRow * (height - 1) + the bytes of a row.
// With `disposable` the caller is done with the bytes: the writer may rewrite
// all `size` of them, which spares it a copy of the image for the row filters
// when rows are packed and `size` >= (bytes of a row + 1) * height.
struct PdfGrayImage {
    std::uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t width = 0, height = 0, bytesPerRow = 0;
    double decode[2] = {0, 1}; // [1 0] makes sample 0 white and 255 black
    bool disposable = false;
    // Packed bits, the first pixel the high bit of its byte: 0 stands for the
    // 8-bit sample levels[0] and 1 for levels[1], each keeping its grey
    // through the decode array.
    bool bilevel = false;
    std::uint8_t levels[2] = {0, 255};
};

// Gathers an 8-bit image row by row into a caller's buffer, as a raster is
// read: packed one bit a pixel while its rows hold two values at most (fax
// pages do), so only an eighth of the buffer is touched; at the row that
// brings a third value the rows before are unpacked in place, and it goes on
// at eight bits. No row is read twice.
class PdfRowGatherer {
  public:
    // `buffer` holds `size` bytes: false, and no row taken, when that is less
    // than width * height; one more a row spares the encoder a copy for the
    // row filters.
    [[nodiscard]] bool Start(std::uint8_t *buffer, std::size_t size, std::size_t width,
                             std::size_t height);
    // Where the next row's `width` samples are to be written.
    std::uint8_t *Row() {
        return count_ > 2 && added_ < height_ ? buffer_ + added_ * width_ : line_.get();
    }
    // Takes the row written at Row(); rows beyond the height are not taken.
    void Add();
    // The rows not added hold `value`.
    void Fill(std::uint8_t value);
    // The image in the buffer once every row is in, disposable: encoding it
    // rewrites the buffer.
    PdfGrayImage Image(double decode0, double decode1) const;

  private:
    void Unpack();
    std::uint8_t *buffer_ = nullptr;
    std::size_t size_ = 0, width_ = 0, height_ = 0, added_ = 0;
    int count_ = 0; // values seen; 3 stands for more than two
    std::uint8_t value_[2] = {};
    std::unique_ptr<std::uint8_t[]> line_;
    std::size_t lineCapacity_ = 0;
};

// PNG row filters (1 << type: None 0, Sub 1, Up 2, Average 3, Paeth 4).
constexpr unsigned kPdfAllRowFilters = 0x1f;
// None or Up: on fax pages Sub, Average and Paeth cost time and most often
// make the document larger.
constexpr unsigned kPdfNoneOrUp = 0x05;

struct PdfOptions {
    // libdeflate level 1..12: 7 makes fax pages about 3% smaller than 6 does
    // (smaller than zlib's 6) for about a third more time.
    int level = 7;
    // The PNG filters each row may use before Flate, the one with the smallest
    // sum of absolute differences chosen per row; 0: no predictor. An image
    // takes them only where they make it smaller than no predictor does.
    unsigned rowFilters = kPdfNoneOrUp;
    bool deterministic = false; // fixed document ID: byte-identical output
};

// Turns an image into the bytes of its stream: row filters where they pay and
// Flate, or the samples as they are when Flate would not pay. Independent of
// any document, so a page can be encoded on one thread while another writes
// the page before.
class PdfImageEncoder {
  public:
    explicit PdfImageEncoder(PdfOptions options = {});
    ~PdfImageEncoder();
    PdfImageEncoder(const PdfImageEncoder &) = delete;
    PdfImageEncoder &operator=(const PdfImageEncoder &) = delete;

    // False for an image it cannot read (see PdfGrayImage) or without memory.
    // The result, and the image's bytes when stored, serve until the next call.
    [[nodiscard]] bool Encode(const PdfGrayImage &image);

  private:
    friend class PdfWriter;
    struct Buffer {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t capacity = 0;
        std::uint8_t *Reserve(std::size_t n);
    };
    // The samples to encode: `bytes` a row (one or eight bits a pixel), rows
    // `stride` apart; `room` bytes from `data` may be rewritten (0: none).
    struct Rows {
        std::uint8_t *data = nullptr;
        std::size_t stride = 0, bytes = 0, height = 0, room = 0;
    };
    void EncodeRows(std::size_t y0, std::size_t y1, bool predictor, std::uint8_t *out);
    std::size_t Deflate(const std::uint8_t *in, std::size_t n, Buffer &out);
    void Choose();
    bool Compress();

    PdfOptions options_;
    Buffer packed_, compressed_, trial_, rowScratch_;
    struct libdeflate_compressor *compressor_ = nullptr;
    PdfGrayImage image_; // the last image encoded
    Rows rows_;          // its samples, as the stream carries them when stored
    bool encoded_ = false, flate_ = false, predictor_ = false;
    std::size_t compressedSize_ = 0;
};

class PdfWriter {
  public:
    using Options = PdfOptions;
    static constexpr unsigned kAllRowFilters = kPdfAllRowFilters;
    static constexpr unsigned kNoneOrUp = kPdfNoneOrUp;

    PdfWriter();
    explicit PdfWriter(Options options);
    ~PdfWriter(); // an unfinished document is closed as it stands
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // Creates or truncates `path`; an existing file keeps its permission bits.
    [[nodiscard]] bool BeginDocument(const std::string &path);
    // Writes to a copy of `fd` from where it stands (a pipe or stdout will do):
    // the document never seeks back.
    [[nodiscard]] bool BeginDocument(int fd);
    [[nodiscard]] bool BeginPage(const PdfRect &mediaBox);
    [[nodiscard]] bool DrawImage(const PdfGrayImage &image, const PdfRect &into);
    // An image encoded before, maybe on another thread.
    [[nodiscard]] bool DrawImage(const PdfImageEncoder &encoded, const PdfRect &into);
    [[nodiscard]] bool EndPage();
    [[nodiscard]] bool EndDocument();

    int PageCount() const { return static_cast<int>(pageIds_.size()); }
    // Makes the page written last the document's first (the page tree, not
    // the file, gives the order): a page drawn once the others are counted.
    void MoveLastPageFirst() {
        if (!pageIds_.empty())
            std::rotate(pageIds_.begin(), pageIds_.end() - 1, pageIds_.end());
    }

  private:
    bool Start(std::FILE *file);
    int NewObject();
    void StartObject(int id);
    void Write(const void *data, std::size_t size);
    void Write(const std::string &text) { Write(text.data(), text.size()); }
    Options options_;
    std::FILE *file_ = nullptr;
    bool failed_ = false;
    bool inPage_ = false;
    std::uint64_t offset_ = 0;
    std::vector<std::uint64_t> offsets_; // by object number; 0 is the free head
    std::vector<int> pageIds_;
    std::vector<int> pageImages_; // image objects of the open page
    PdfRect mediaBox_;
    std::string content_; // content stream of the open page
    PdfImageEncoder encoder_;
    std::unique_ptr<char[]> fileBuffer_;
};

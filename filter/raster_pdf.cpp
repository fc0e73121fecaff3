// Raster to PDF in one pass. The main thread reads each page into one of two
// page buffers and hands it to a worker thread, which encodes (filters and
// compresses) and writes it while the next page is read: two pages in flight
// at most. When the worker is still busy with the page before, the main
// thread encodes the page it has read itself, and the worker only writes it.
// Every message comes from the main thread, so their order never depends on
// how fast the worker is.
#include "filter/raster_pdf.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <cups/raster.h>
#include <unistd.h>

#include "filter/cover_page.h"
#include "filter/job.h"
#include "platform/pdf_writer.h"

namespace vl {
namespace {

// ---- Input -------------------------------------------------------------------

// libcups asks for a line at a time: the raster is read in large blocks.
constexpr std::size_t kInputBlock = 1 << 20;

struct Input {
    int fd;
    std::unique_ptr<std::uint8_t[]> block =
        std::make_unique_for_overwrite<std::uint8_t[]>(kInputBlock);
    std::size_t at = 0, end = 0;

    static ssize_t ReadSome(int fd, void *to, std::size_t n) {
        ssize_t got;
        while ((got = read(fd, to, n)) < 0 && errno == EINTR) {
        }
        return got;
    }

    static ssize_t Read(void *context, unsigned char *to, std::size_t n) {
        Input &in = *static_cast<Input *>(context);
        if (in.at == in.end) {
            if (n >= kInputBlock)
                return ReadSome(in.fd, to, n);
            const ssize_t got = ReadSome(in.fd, in.block.get(), kInputBlock);
            if (got <= 0)
                return got;
            in.at = 0, in.end = std::size_t(got);
        }
        const std::size_t take = std::min(n, in.end - in.at);
        memcpy(to, in.block.get() + in.at, take);
        in.at += take;
        return ssize_t(take);
    }
};

struct RasterCloser {
    void operator()(cups_raster_t *r) const { cupsRasterClose(r); }
};
using Raster = std::unique_ptr<cups_raster_t, RasterCloser>;

// ---- Page headers ------------------------------------------------------------

// The header fields the output uses, as plain integers: the enum fields of a
// raster header may hold any value.
struct PageHeader {
    unsigned width, height, bytesPerLine, bitsPerColor, colorOrder, colorSpace, numColors, copies;
    unsigned margins[2], pageSize[2], resolution[2];
};

template <typename Field> unsigned Plain(const Field &field) {
    static_assert(sizeof(Field) == sizeof(unsigned));
    unsigned value;
    memcpy(&value, &field, sizeof value);
    return value;
}

PageHeader Fields(const cups_page_header2_t &h) {
    return {h.cupsWidth,
            h.cupsHeight,
            h.cupsBytesPerLine,
            h.cupsBitsPerColor,
            Plain(h.cupsColorOrder),
            Plain(h.cupsColorSpace),
            h.cupsNumColors,
            h.NumCopies,
            {h.Margins[0], h.Margins[1]},
            {h.PageSize[0], h.PageSize[1]},
            {h.HWResolution[0], h.HWResolution[1]}};
}

// 8-bit grey in the white or black space, one byte a pixel.
bool Faxable(const PageHeader &p) {
    return p.bitsPerColor == 8 && p.colorOrder == CUPS_ORDER_CHUNKED &&
           (p.colorSpace == CUPS_CSPACE_W || p.colorSpace == CUPS_CSPACE_K) &&
           p.bytesPerLine == p.width;
}

// Not empty and no larger than the limits in pixels, whatever its format;
// lines of at most 8 bytes a pixel.
bool WithinLimits(const PageHeader &p, const PageLimits &limits) {
    return p.width > 0 && p.height > 0 && p.width <= limits.maxSide && p.height <= limits.maxSide &&
           std::uint64_t(p.width) * p.height <= limits.maxPixels &&
           p.bytesPerLine <= 8ull * p.width;
}

// The pages of the stream from the current one on, counted by reading past
// their lines while each is within the limits (planar pages have a line a
// colour: no page is read past more than 8 bytes a pixel).
int CountPages(cups_raster_t *raster, cups_page_header2_t &header, const PageLimits &limits) {
    int pages = 1;
    for (;;) {
        const PageHeader p = Fields(header);
        if (!WithinLimits(p, limits))
            return pages;
        const std::uint64_t budget = 8ull * p.width * p.height;
        std::vector<std::uint8_t> line(p.bytesPerLine);
        std::uint64_t read = 0;
        while (read <= budget && !CancelJob &&
               cupsRasterReadPixels(raster, line.data(), p.bytesPerLine))
            read += p.bytesPerLine;
        if (read > budget || CancelJob || !cupsRasterReadHeader2(raster, &header))
            return pages;
        ++pages;
    }
}

// ---- Pages in flight ---------------------------------------------------------

struct Page {
    int index = -1;
    PdfRect box;
    bool white = false;
    std::unique_ptr<std::uint8_t[]> pixels; // a spare byte a row for the row filters
    PdfRowGatherer rows;                    // the lines into the pixels as they are read
    std::size_t capacity = 0;
    PdfImageEncoder encoder;
    bool encoded = false, encodedWell = false; // encoded on the main thread
    bool busy = false;                         // with the worker
    bool drawn = false;                        // set by the worker
    bool reported = true;                      // its end said on stderr

    // White space: 255 is white; black space: 255 is black.
    void Encode() {
        encodedWell = encoder.Encode(rows.Image(white ? 0.0 : 1.0, white ? 1.0 : 0.0));
        encoded = true;
    }
};

bool DrawPage(PdfWriter &pdf, Page &page) {
    if (!page.encoded)
        page.Encode();
    if (!pdf.BeginPage(page.box))
        return false;
    const bool drawn = page.encodedWell && pdf.DrawImage(page.encoder, page.box);
    return pdf.EndPage() && drawn;
}

// The worker: draws the pages handed to it, in order. Without a thread (none
// could be started) each page is drawn as it is handed over.
class PageWorker {
  public:
    explicit PageWorker(PdfWriter &pdf) : pdf_(pdf) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error &) {
        }
    }
    ~PageWorker() { Stop(); }
    PageWorker(const PageWorker &) = delete;
    PageWorker &operator=(const PageWorker &) = delete;

    void Submit(Page &page) {
        page.reported = false;
        if (!thread_.joinable()) {
            page.drawn = DrawPage(pdf_, page);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            page.busy = true;
            queue_.push_back(&page);
        }
        changed_.notify_all();
    }

    // Whether a page waits for the worker or is in its hands.
    bool Busy() {
        std::lock_guard lock(mutex_);
        return !queue_.empty();
    }

    // Until the worker is done with the page.
    void Wait(const Page &page) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !page.busy; });
    }

    // Once the pages handed over are drawn.
    void Stop() {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

  private:
    void Run() {
        for (;;) {
            Page *page;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                page = queue_.front();
            }
            const bool drawn = DrawPage(pdf_, *page);
            {
                std::lock_guard lock(mutex_);
                queue_.pop_front();
                page->drawn = drawn;
                page->busy = false;
            }
            changed_.notify_all();
        }
    }

    PdfWriter &pdf_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Page *> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// Says how a drawn page ended; false when it could not be drawn, which ends
// the pages (the document can no longer be written, or memory ran out).
bool ReportDrawn(Page &page) {
    if (page.reported)
        return true;
    page.reported = true;
    if (page.drawn)
        fputs("DEBUG: Drawing image on page...\n", stderr);
    else
        LogMessage("ERROR", "Unable to draw the image of the page");
    fputs("DEBUG: Ending page...\n", stderr);
    return page.drawn;
}

// ---- Reading the pages -------------------------------------------------------

// Sizes the page's buffer (reused when large enough) and its place on paper.
bool StartPage(Page &page, const PageHeader &p, int index) {
    const std::size_t size = (std::size_t(p.width) + 1) * p.height;
    if (size > page.capacity) {
        page.pixels.reset();
        page.pixels.reset(new (std::nothrow) std::uint8_t[size]);
        page.capacity = page.pixels ? size : 0;
        if (!page.pixels) {
            LogMessage("ERROR", "Unable to allocate %u bytes!", unsigned(size));
            return false;
        }
    }
    page.index = index;
    page.encoded = false;
    page.white = p.colorSpace == CUPS_CSPACE_W;
    // A page without a size is as large as its pixels at their resolution.
    page.box = {double(p.margins[0]), double(p.margins[1]), double(p.pageSize[0]),
                double(p.pageSize[1])};
    if (p.pageSize[0] == 0 || p.pageSize[1] == 0)
        page.box.width = p.width * 72.0 / std::max(1u, p.resolution[0]),
        page.box.height = p.height * 72.0 / std::max(1u, p.resolution[1]);
    return true;
}

// Reads the page's lines, with a progress line every 128; lines missing at
// the end of the input stay 255. False on a cancel: the page is not sent.
bool ReadLines(cups_raster_t *raster, const PageHeader &p, Page &page) {
    if (!page.rows.Start(page.pixels.get(), page.capacity, p.width, p.height)) {
        LogMessage("ERROR", "Unable to draw the image of the page"); // StartPage sized it
        return false;
    }
    for (unsigned i = 0; i < p.height; ++i) {
        if (CancelJob) {
            LogMessage("ERROR", "Cancel Job");
            return false;
        }
        if (i % 128 == 0)
            LogMessage("INFO", "Printing page %d, %.0f%% complete...", page.index,
                       100.0 * i / p.height);
        if (!cupsRasterReadPixels(raster, page.rows.Row(), p.bytesPerLine))
            break;
        page.rows.Add();
    }
    page.rows.Fill(255);
    fprintf(stderr, "DEBUG: Starting page - [%g %g %g %g]...\n", page.box.x, page.box.y,
            page.box.width, page.box.height);
    fprintf(stderr, "DEBUG: raster_width = %d raster_height = %d raster_depth = %d\n", int(p.width),
            int(p.height), 1);
    return true;
}

// Reads the pages and hands each to the worker; ends at the end of the input,
// at the first page that cannot be sent (saying why), at a cancel, or once a
// page could not be drawn.
void ReadPages(cups_raster_t *raster, const PageLimits &limits, PageWorker &worker,
               Page (&pages)[2],
               const std::function<void(const Page &, const PageHeader &)> &first) {
    cups_page_header2_t header;
    for (int j = 0; cupsRasterReadHeader2(raster, &header); ++j) {
        if (CancelJob) {
            LogMessage("ERROR", "Cancel Job");
            return;
        }
        const PageHeader p = Fields(header);
        fprintf(stderr, "DEBUG: cupsBytesPerLine=%u\n", p.bytesPerLine);
        // The page two back gives up its buffer, and says how it ended.
        Page &page = pages[j % 2];
        worker.Wait(page);
        if (!ReportDrawn(page))
            return;
        fprintf(stderr, "PAGE: %d %d\n", j, int(p.copies));
        if (!WithinLimits(p, limits)) {
            LogMessage("ERROR",
                       "Page %d cannot be faxed: %u x %u pixels, %u bytes a line (at most %u "
                       "pixels a side and %llu a page); pages sent: %d",
                       j, p.width, p.height, p.bytesPerLine, limits.maxSide,
                       static_cast<unsigned long long>(limits.maxPixels), j);
            return;
        }
        if (!Faxable(p)) {
            // The pages from here on cannot be sent: say so rather than let
            // the fax go out short as if all was well. The page is numbered
            // as in the "PAGE:" line just written; the count of pages sent
            // tells the user plainly whatever the numbering.
            const int total = j + CountPages(raster, header, limits);
            LogMessage("ERROR",
                       "Page %d cannot be faxed: %u bits per color, color order %u, color space "
                       "%u, %u colors (8-bit grey only); %d of %d pages are sent",
                       j, p.bitsPerColor, p.colorOrder, p.colorSpace, p.numColors, j, total);
            return;
        }
        if (!StartPage(page, p, j))
            return;
        if (j == 0 && first)
            first(page, p);
        if (!ReadLines(raster, p, page))
            return;
        // Both cores compress: the page the worker is still busy with, and this one.
        if (worker.Busy())
            page.Encode();
        worker.Submit(page);
    }
}

// The cover, drawn at the first page's size and resolution while the pages
// are read, finished once they are counted, and put in front of them.
void AddCover(PdfWriter &pdf, CoverDrawing &drawing, const PageHeader &first, Page &page) {
    const int index = pdf.PageCount();
    if (index == 0 || CancelJob)
        return;
    fprintf(stderr, "PAGE: %d 1\n", index);
    if (!StartPage(page, first, index))
        return;
    page.reported = false;
    PdfGrayImage image;
    if (!drawing.Finish(index + 1, page.pixels.get(), page.capacity, image)) {
        LogMessage("ERROR", "Unable to draw the cover page");
        return;
    }
    page.encodedWell = page.encoder.Encode(image);
    page.encoded = true;
    page.drawn = DrawPage(pdf, page);
    if (ReportDrawn(page))
        pdf.MoveLastPageFirst();
}

} // namespace

int RasterToPdf(int rasterFd, int pdfFd, const PageLimits &limits, const CoverPage *cover) {
    PdfWriter pdf;
    if (!pdf.BeginDocument(pdfFd)) {
        LogMessage("ERROR", "Unable to write the PDF file - %s", strerror(errno));
        return -1;
    }

    if (rasterFd >= 0) {
        Input input{rasterFd};
        Raster raster(cupsRasterOpenIO(Input::Read, &input, CUPS_RASTER_READ));
        if (!raster) {
            LogMessage("ERROR", "Unable to open raster file - %s", strerror(errno));
        } else {
            Page pages[2];
            PageHeader first{};
            std::unique_ptr<CoverDrawing> drawing;
            PageWorker worker(pdf);
            ReadPages(raster.get(), limits, worker, pages,
                      [&](const Page &page, const PageHeader &p) {
                          first = p;
                          if (cover)
                              drawing = std::make_unique<CoverDrawing>(
                                  *cover, p.width, p.height, page.box.width, page.box.height);
                      });
            worker.Stop();
            const bool inOrder = pages[0].index < pages[1].index;
            const bool drawn =
                ReportDrawn(pages[inOrder ? 0 : 1]) && ReportDrawn(pages[inOrder ? 1 : 0]);
            if (drawing && drawn)
                AddCover(pdf, *drawing, first, pages[0]);
        }
    }

    const int pages = pdf.PageCount();
    if (!pdf.EndDocument()) {
        LogMessage("ERROR", "Unable to write the PDF file - %s", strerror(errno));
        return -1;
    }
    if (pages == 0)
        LogMessage("ERROR", "No pages found!");
    return pages;
}

} // namespace vl

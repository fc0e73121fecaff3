// CUPS raster pages to one PDF document, in one pass: the main thread reads
// page N + 1 while one worker thread compresses and writes page N.
#pragma once

#include <cstdint>

#include <cups/ppd.h>

namespace vl {

struct CoverPage;

// What one page may claim. A page beyond it is refused from its header,
// before anything is allocated for it. The defaults are the fixed ceiling.
struct PageLimits {
    std::uint32_t maxSide = 30000;          // pixels, either direction
    std::uint64_t maxPixels = 256ull << 20; // width x height (one byte a pixel)
};

// The largest page the PPD offers, in either orientation, at the highest
// resolution it names, with a margin; never above the fixed ceiling.
PageLimits PageLimitsFromPpd(ppd_file_t *ppd);

// Reads CUPS raster pages from `rasterFd` (-1: none, the document stays
// empty) and writes them as one PDF document to `pdfFd` as they are done,
// never seeking. Messages go to stderr in CUPS filter form. With a `cover`,
// it is drawn after the pages and made the document's first page. Returns the
// pages in the document, or -1 when it could not be written.
int RasterToPdf(int rasterFd, int pdfFd, const PageLimits &limits,
                const CoverPage *cover = nullptr);

} // namespace vl

// Reads a CUPS raster and writes each page as one PDF image, on one thread,
// with nothing else around it: the floor the filter is measured against.
//   page_floor [-l level] [-f filters] [-8] [-r] raster out.pdf
//   -f  PNG row filters to choose from, as a bit mask (1 << type; 0: none,
//       4: Up only, 31: all)   -8  every page 8 bits a pixel, even of two
//       values, read in one call   -r  read the raster only
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/pdf_writer.h"

int main(int argc, char **argv) {
    PdfWriter::Options options;
    bool readOnly = false, eightBits = false;
    int opt;
    while ((opt = getopt(argc, argv, "l:f:8r")) != -1) {
        if (opt == 'l')
            options.level = atoi(optarg);
        else if (opt == 'f')
            options.rowFilters = unsigned(strtoul(optarg, nullptr, 0));
        else if (opt == '8')
            eightBits = true;
        else if (opt == 'r')
            readOnly = true;
        else
            return 2;
    }
    if (argc - optind != 2) {
        fprintf(stderr, "usage: page_floor [-l level] [-f filters] [-8] [-r] raster out.pdf\n");
        return 2;
    }
    int fd = open(argv[optind], O_RDONLY);
    cups_raster_t *ras = fd < 0 ? nullptr : cupsRasterOpen(fd, CUPS_RASTER_READ);
    if (!ras)
        return 1;
    PdfWriter pdf(options);
    if (!readOnly && !pdf.BeginDocument(argv[optind + 1]))
        return 1;
    cups_page_header2_t h;
    std::unique_ptr<unsigned char[]> page;
    std::size_t capacity = 0;
    PdfRowGatherer rows;
    while (cupsRasterReadHeader2(ras, &h)) {
        const std::size_t size =
            (std::size_t(h.cupsBytesPerLine) + 1) * h.cupsHeight; // room for the row filters
        if (size > capacity) // one buffer for all pages, as the filter keeps its own
            page = std::make_unique_for_overwrite<unsigned char[]>(capacity = size);
        PdfGrayImage image{page.get(),         size,   h.cupsWidth, h.cupsHeight,
                           h.cupsBytesPerLine, {1, 0}, true};
        if (eightBits) {
            // The whole page in one call: one read of the file when uncompressed.
            cupsRasterReadPixels(ras, page.get(), h.cupsBytesPerLine * h.cupsHeight);
        } else {
            // Line by line, as the filter reads: 8-bit grey pages only.
            if (h.cupsBytesPerLine != h.cupsWidth ||
                !rows.Start(page.get(), size, h.cupsWidth, h.cupsHeight)) {
                fprintf(stderr, "page_floor: not an 8-bit grey page (try -8)\n");
                return 1;
            }
            for (unsigned y = 0; y < h.cupsHeight; ++y) {
                cupsRasterReadPixels(ras, rows.Row(), h.cupsBytesPerLine);
                rows.Add();
            }
            image = rows.Image(1, 0);
        }
        if (readOnly)
            continue;
        PdfRect box{0, 0, double(h.PageSize[0]), double(h.PageSize[1])};
        if (!pdf.BeginPage(box) || !pdf.DrawImage(image, box) || !pdf.EndPage())
            return 1;
    }
    cupsRasterClose(ras);
    close(fd);
    return readOnly || pdf.EndDocument() ? 0 : 1;
}

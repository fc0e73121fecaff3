// Writes a CUPS raster of 8-bit grey noise (incompressible pages).
//   noise_raster pages dpi out.ras      (A4 pages)
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: noise_raster pages dpi out.ras\n");
        return 2;
    }
    // atoi gives 0 for a text that is not a number, so a page count like that writes no pages.
    const unsigned pages = unsigned(atoi(argv[1])), dpi = unsigned(atoi(argv[2]));
    const int fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    cups_raster_t *r = fd < 0 ? nullptr : cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    if (!r)
        return 1;
    cups_page_header2_t h{};
    h.HWResolution[0] = h.HWResolution[1] = dpi;
    h.PageSize[0] = 595;
    h.PageSize[1] = 842;
    h.NumCopies = 1;
    // Points to pixels, rounded down: 595 pt at 200 dpi gives 595 × 200 / 72 = 1652.
    h.cupsWidth = 595 * dpi / 72;
    h.cupsHeight = 842 * dpi / 72;
    h.cupsBitsPerColor = h.cupsBitsPerPixel = 8;
    // One 8-bit grey sample a pixel, so a line is as many bytes as pixels.
    h.cupsBytesPerLine = h.cupsWidth;
    h.cupsColorSpace = CUPS_CSPACE_K;
    h.cupsNumColors = 1;
    std::vector<std::uint8_t> line(h.cupsBytesPerLine);
    // A fixed seed, so every run writes the same bytes.
    std::uint64_t s = 88172645463325252ull;
    for (unsigned p = 0; p < pages; ++p) {
        cupsRasterWriteHeader2(r, &h);
        for (unsigned y = 0; y < h.cupsHeight; ++y) {
            for (auto &b : line) {
                // A xorshift step; each pixel takes bits 32 to 39 of the state.
                s ^= s << 13, s ^= s >> 7, s ^= s << 17;
                b = std::uint8_t(s >> 32);
            }
            cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine);
        }
    }
    cupsRasterClose(r);
    close(fd);
    return 0;
}

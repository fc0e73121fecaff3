// Helpers of the page output tests: real CUPS raster files, the page output
// run in a child process with its own stdin/stdout/stderr, and the checks on
// the PDF it wrote (qpdf, pdfinfo, pdftoppm).
#pragma once

#include <cups/raster.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace pagetest {

namespace fs = std::filesystem;

using vl::test::ReadFile;
using vl::test::TempDir;

inline std::string Shell(const std::string &command, int *status = nullptr) {
    std::string out;
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int rc = pclose(p);
        if (status)
            *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
}

inline bool Has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Page `page` (from 1) of `pdf` rendered in grey by pdftoppm at `dpi`;
// `crop` may add pdftoppm's "-x X -y Y -W W -H H". w and h stay 0 when
// nothing rendered.
inline std::vector<std::uint8_t> Render(const fs::path &pdf, int page, double dpi, unsigned &w,
                                        unsigned &h, const std::string &crop = "") {
    const fs::path prefix = pdf.parent_path() / "render";
    Shell("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
          std::to_string(page) + " " + crop + " -singlefile " + pdf.string() + " " +
          prefix.string());
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    unsigned max = 0;
    w = h = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::vector<std::uint8_t> px(std::size_t(w) * h);
    in.read(reinterpret_cast<char *>(px.data()), std::streamsize(px.size()));
    fs::remove(prefix.string() + ".pgm");
    return px;
}

// Sample of test page `page` at (x, y): bars of black and white with a ramp.
inline std::uint8_t Sample(unsigned x, unsigned y, int page) {
    if ((x + page) % 11 == 0)
        return 255;
    if (y % 7 == 0)
        return 0;
    return static_cast<std::uint8_t>(x * 5 + y * 9 + page * 40);
}

struct PageSpec {
    unsigned width = 40, height = 30; // pixels; the page is as many points
    cups_cspace_t colorSpace = CUPS_CSPACE_K;
    unsigned bits = 8, colors = 1;
    cups_order_t order = CUPS_ORDER_CHUNKED;
    unsigned linesWritten = ~0u; // fewer than height leaves lines missing
    std::uint8_t (*fill)(unsigned x, unsigned y, int page) = Sample; // the bytes of its lines
};

// Writes a real CUPS raster stream; every page at 72 dpi, so 1 pixel = 1 pt.
inline void WriteRaster(const fs::path &path, const std::vector<PageSpec> &pages) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    cups_raster_t *r = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const PageSpec &s = pages[p];
        cups_page_header2_t h{};
        h.HWResolution[0] = h.HWResolution[1] = 72;
        h.PageSize[0] = s.width;
        h.PageSize[1] = s.height;
        h.NumCopies = 1;
        h.cupsWidth = s.width;
        h.cupsHeight = s.height;
        h.cupsBitsPerColor = s.bits;
        h.cupsBitsPerPixel = s.order == CUPS_ORDER_CHUNKED ? s.bits * s.colors : s.bits;
        h.cupsBytesPerLine = (s.width * h.cupsBitsPerPixel + 7) / 8;
        h.cupsColorOrder = s.order;
        h.cupsColorSpace = s.colorSpace;
        h.cupsNumColors = s.colors;
        cupsRasterWriteHeader2(r, &h);
        std::vector<std::uint8_t> line(h.cupsBytesPerLine);
        for (unsigned y = 0; y < s.height && y < s.linesWritten; ++y) {
            for (unsigned x = 0; x < line.size(); ++x)
                line[x] = s.fill(x, y, int(p));
            cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine);
        }
    }
    cupsRasterClose(r);
    close(fd);
}

struct Output {
    int status = -1;
    std::string out, err;
};

// Runs `body` in a child with stdin from `input` (may be empty: /dev/null),
// TMPDIR and the given environment set, and collects what it wrote.
inline Output RunChild(const fs::path &dir, const fs::path &input,
                       const std::vector<std::pair<std::string, std::string>> &env,
                       const std::function<void()> &body) {
    const fs::path out = dir / "child.out", err = dir / "child.err";
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto &[name, value] : env)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        body();
        fflush(nullptr);
        _exit(0);
    }
    Output o;
    int status = 0;
    waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = ReadFile(out);
    o.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return o;
}

// Renders every page at 4x (pdftoppm smooths below that) and compares each
// pixel with its raster sample; `invert` for decode [1 0]. Returns the
// number of wrong pixels, or -1 when the page did not render at that size.
// Rows from `missingFrom` on were never sent and hold 255.
inline long WrongPixels(const fs::path &pdf, int page, const PageSpec &layout, int samplePage,
                        bool invert, unsigned missingFrom = ~0u) {
    unsigned w = 0, h = 0;
    const auto px = Render(pdf, page, 288, w, h);
    if (w != layout.width * 4 || h != layout.height * 4)
        return -1;
    long wrong = 0;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            int want = y / 4 >= missingFrom ? 255 : layout.fill(x / 4, y / 4, samplePage);
            if (invert)
                want = 255 - want;
            wrong += px[std::size_t(y) * w + x] != want;
        }
    return wrong;
}

} // namespace pagetest

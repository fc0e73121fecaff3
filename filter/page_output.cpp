// Raster pass: CUPS raster in, document record file out, then the PDF pass.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include "job.h"
#include "raster_pdf.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;

// A CUPS temporary file, closed and removed when the holder goes.
struct TempFile {
    char path[1024] = "";
    int fd = -1;
    TempFile() { fd = cupsTempFd(path, sizeof path); }
    ~TempFile()
    {
        if (fd >= 0)
            close(fd), unlink(path);
    }
};

struct RasterCloser {
    void operator()(cups_raster_t *r) const { cupsRasterClose(r); }
};
using Raster = std::unique_ptr<cups_raster_t, RasterCloser>;

std::unique_ptr<std::uint8_t[]> Allocate(std::size_t n)
{
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[n]);
    if (!buffer)
        LogMessage("ERROR", "Unable to allocate %u bytes!", static_cast<unsigned>(n));
    return buffer;
}

// Copies the raster to `copy` to count the pages. Lines are gathered into
// blocks so the copy is written in large pieces. Returns the page count, or
// -1 after a failure that stops the page output.
int CopyPass(int inputFd, int copyFd)
{
    Raster in(cupsRasterOpen(inputFd, CUPS_RASTER_READ));
    Raster out(in ? cupsRasterOpen(copyFd, CUPS_RASTER_WRITE) : nullptr);
    if (!out) {
        LogMessage("ERROR", "Unable to open raster file - %s", strerror(errno));
        return -1;
    }
    int pages = 0;
    cups_page_header2_t header;
    while (cupsRasterReadHeader2(in.get(), &header)) {
        const std::size_t line = header.cupsBytesPerLine;
        const std::size_t linesPerBlock = std::max<std::size_t>(1, kBlock / line);
        auto block = Allocate(line * std::min<std::size_t>(linesPerBlock, header.cupsHeight));
        if (!block)
            return -1;
        ++pages;
        cupsRasterWriteHeader2(out.get(), &header);
        std::size_t lines = 0; // gathered in the block
        bool more = true;
        for (unsigned y = 0; y < header.cupsHeight && more; ++y) {
            more = cupsRasterReadPixels(in.get(), block.get() + lines * line, header.cupsBytesPerLine) != 0;
            lines += more;
            if (lines == linesPerBlock || !more || y + 1 == header.cupsHeight) {
                cupsRasterWritePixels(out.get(), block.get(), static_cast<unsigned>(lines * line));
                lines = 0;
            }
        }
    }
    return pages;
}

// Steps 2 to 8: from the job's raster to the record file.
void RasterPass(int argc, char **argv, std::FILE *records)
{
    JobInfo info;
    std::unique_ptr<ppd_file_t, decltype(&ppdClose)> ppd(Initialize(argc, argv, info), ppdClose);
    if (!ppd) {
        LogMessage("ERROR", "Cannot do common driver initialization");
        return;
    }
    WriteRecord(records, "DOCUMENT");
    WriteRecord(records, "AUTHOR", info.user);
    WriteRecord(records, "TITLE", info.title);

    int inputFd = 0;
    if (argc == 7 && (inputFd = open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
        LogMessage("ERROR", "Unable to open raster file - %s", strerror(errno));
        return;
    }
    struct CloseInput {
        int fd;
        ~CloseInput()
        {
            if (fd > 0)
                close(fd);
        }
    } closeInput{inputFd};

    TempFile copy;
    if (copy.fd < 0) {
        LogMessage("ERROR", "Unable to open raster file - %s", strerror(errno));
        return;
    }
    const int pages = CopyPass(inputFd, copy.fd);
    if (pages < 0)
        return;

    if (lseek(copy.fd, 0, SEEK_SET) != 0) {
        LogMessage("ERROR", "Cannot do cupsFileOpen from a raster print - %s", strerror(errno));
        return;
    }
    Raster in(cupsRasterOpen(copy.fd, CUPS_RASTER_READ));
    if (!in) {
        LogMessage("ERROR", "Unable to open raster file - %s", strerror(errno));
        return;
    }

    cups_page_header2_t header;
    for (int j = 0; j < pages; ++j) {
        if (!cupsRasterReadHeader2(in.get(), &header))
            break;
        if (CancelJob) {
            LogMessage("ERROR", "Cancel Job");
            return;
        }
        fprintf(stderr, "DEBUG: cupsBytesPerLine=%u\n", header.cupsBytesPerLine);
        auto line = Allocate(header.cupsBytesPerLine);
        if (!line)
            return;
        fprintf(stderr, "PAGE: %d %d\n", j, int(header.NumCopies));

        if (header.cupsBitsPerColor != 8 || header.cupsColorOrder != CUPS_ORDER_CHUNKED ||
            (header.cupsColorSpace != CUPS_CSPACE_W && header.cupsColorSpace != CUPS_CSPACE_K)) {
            // The pages from here on cannot be sent: say so rather than let
            // the fax go out short as if all was well.
            LogMessage("ERROR",
                       "Page %d cannot be faxed: %u bits per color, color order %u, color space %u, "
                       "%u colors (8-bit grey only); the remaining pages are not sent",
                       j + 1, header.cupsBitsPerColor, header.cupsColorOrder, header.cupsColorSpace,
                       header.cupsNumColors);
            break;
        }
        char text[128];
        snprintf(text, sizeof text, "%u %u %u %u", header.Margins[0], header.Margins[1], header.PageSize[0],
                 header.PageSize[1]);
        WriteRecord(records, "PAGE", text);
        snprintf(text, sizeof text, "%u %u %u %u", header.cupsWidth, header.cupsHeight, header.cupsNumColors,
                 header.cupsColorSpace);
        WriteRecord(records, "RASTER", text);

        for (unsigned i = 0; i < header.cupsHeight; ++i) {
            if (CancelJob) {
                LogMessage("ERROR", "Cancel Job");
                return;
            }
            if (i % 128 == 0)
                LogMessage("INFO", "Printing page %d, %.0f%% complete...", j, 100.0 * i / header.cupsHeight);
            if (!cupsRasterReadPixels(in.get(), line.get(), header.cupsBytesPerLine))
                break;
            snprintf(text, sizeof text, "%d", int(header.cupsBytesPerLine));
            if (!WriteRecord(records, "LINE", text) ||
                fwrite(line.get(), 1, header.cupsBytesPerLine, records) != header.cupsBytesPerLine)
                break;
        }
        line.reset();
        WriteRecord(records, "ENDPAGE");
    }
}

} // namespace

void OutputPDFStream(int argc, char **argv)
{
    // 1. The document record file.
    TempFile recordFile;
    std::FILE *records = recordFile.fd >= 0 ? fdopen(dup(recordFile.fd), "w+") : nullptr;
    if (!records) {
        LogMessage("ERROR", "Unable to create temporary file - %s", strerror(errno));
    } else {
        setvbuf(records, nullptr, _IOFBF, kBlock);
        RasterPass(argc, argv, records);
        if (fclose(records) != 0)
            LogMessage("ERROR", "Unable to write temporary file - %s", strerror(errno));
    }
    // 9. The PDF pass on whatever records were written.
    CreatePDFDocument(recordFile.path, argc, argv);
}

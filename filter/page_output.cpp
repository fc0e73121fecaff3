// Raster pass: CUPS raster in, document record file out, then the PDF pass.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include "filter/job.h"
#include "filter/raster_pdf.h"

namespace {

struct RasterCloser {
    void operator()(cups_raster_t *r) const { cupsRasterClose(r); }
};
using Raster = std::unique_ptr<cups_raster_t, RasterCloser>;

std::unique_ptr<std::uint8_t[]> Allocate(std::size_t n) {
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[n]);
    if (!buffer)
        LogMessage("ERROR", "Unable to allocate %u bytes!", static_cast<unsigned>(n));
    return buffer;
}

// Gives back the space of the copy read so far (the raster is read there
// directly, so the file offset is what was consumed): the record file then
// reuses it, and the two files never need the whole raster twice over.
void ReleaseRead(int fd) {
    const off_t done = lseek(fd, 0, SEEK_CUR) & ~off_t(kBlock - 1);
    if (done > 0)
        (void)fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, done);
}

// Lines gathered for one read or write of a temporary file.
std::size_t LinesPerBlock(const cups_page_header2_t &header) {
    // At least one line, even for a page without lines.
    return std::max<std::size_t>(
        1,
        std::min<std::size_t>(kBlock / std::max(1u, header.cupsBytesPerLine), header.cupsHeight));
}

// Copies the raster to `copyFd` to count the pages; `lines` gets the lines
// copied of each page. The copy is written in large blocks. False after a
// failure that stops the page output.
bool CopyPass(int inputFd, int copyFd, std::vector<unsigned> &lines) {
    Raster in(cupsRasterOpen(inputFd, CUPS_RASTER_READ));
    Raster out(in ? cupsRasterOpen(copyFd, CUPS_RASTER_WRITE) : nullptr);
    if (!out) {
        LogMessage("ERROR", "Unable to open raster file - %s", strerror(errno));
        return false;
    }
    cups_page_header2_t header;
    while (cupsRasterReadHeader2(in.get(), &header)) {
        const std::size_t line = header.cupsBytesPerLine, perBlock = LinesPerBlock(header);
        auto block = Allocate(line * perBlock);
        if (!block)
            return false;
        bool wrote = cupsRasterWriteHeader2(out.get(), &header) != 0;
        unsigned copied = 0;
        std::size_t gathered = 0;
        for (bool more = copied < header.cupsHeight; more;) {
            more = cupsRasterReadPixels(in.get(), block.get() + gathered * line,
                                        header.cupsBytesPerLine) != 0;
            gathered += more;
            copied += more;
            more = more && copied < header.cupsHeight;
            if (gathered == perBlock || !more) {
                wrote = wrote && cupsRasterWritePixels(out.get(), block.get(),
                                                       static_cast<unsigned>(gathered * line)) ==
                                     gathered * line;
                gathered = 0;
            }
        }
        if (!wrote) { // a full disk must not make a short fax
            LogMessage("ERROR", "Unable to write temporary file - %s", strerror(errno));
            return false;
        }
        lines.push_back(copied);
    }
    return true;
}

// From the job's raster to the record file: the PPD, the copy that counts
// the pages, then one PAGE/RASTER/LINE.../ENDPAGE group a page.
void RasterPass(int argc, char **argv, std::FILE *records) {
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
        ~CloseInput() {
            if (fd > 0)
                close(fd);
        }
    } closeInput{inputFd};

    TempFile copy;
    if (copy.fd < 0) {
        LogMessage("ERROR", "Unable to open raster file - %s", strerror(errno));
        return;
    }
    std::vector<unsigned> copied; // lines of each page
    if (!CopyPass(inputFd, copy.fd, copied))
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
    const int pages = static_cast<int>(copied.size());
    for (int j = 0; j < pages; ++j) {
        if (!cupsRasterReadHeader2(in.get(), &header))
            break;
        if (CancelJob) {
            LogMessage("ERROR", "Cancel Job");
            return;
        }
        fprintf(stderr, "DEBUG: cupsBytesPerLine=%u\n", header.cupsBytesPerLine);
        // Lines are read a block at a time: the copy holds exactly copied[j].
        const std::size_t line = header.cupsBytesPerLine, perBlock = LinesPerBlock(header);
        auto block = Allocate(line * perBlock);
        if (!block)
            return;
        fprintf(stderr, "PAGE: %d %d\n", j, int(header.NumCopies));

        if (header.cupsBitsPerColor != 8 || header.cupsColorOrder != CUPS_ORDER_CHUNKED ||
            (header.cupsColorSpace != CUPS_CSPACE_W && header.cupsColorSpace != CUPS_CSPACE_K)) {
            // The pages from here on cannot be sent: say so rather than let
            // the fax go out short as if all was well. The page is numbered
            // as in the "PAGE:" line just written; the count of pages sent
            // tells the user plainly whatever the numbering.
            LogMessage(
                "ERROR",
                "Page %d cannot be faxed: %u bits per color, color order %u, color space %u, "
                "%u colors (8-bit grey only); %d of %d pages are sent",
                j, header.cupsBitsPerColor, header.cupsColorOrder, header.cupsColorSpace,
                header.cupsNumColors, j, pages);
            break;
        }
        char text[128];
        snprintf(text, sizeof text, "%u %u %u %u", header.Margins[0], header.Margins[1],
                 header.PageSize[0], header.PageSize[1]);
        WriteRecord(records, "PAGE", text);
        snprintf(text, sizeof text, "%u %u %u %u", header.cupsWidth, header.cupsHeight,
                 header.cupsNumColors, header.cupsColorSpace);
        WriteRecord(records, "RASTER", text);
        snprintf(text, sizeof text, "%d", int(header.cupsBytesPerLine));

        for (unsigned i = 0; i < header.cupsHeight; ++i) {
            if (CancelJob) {
                LogMessage("ERROR", "Cancel Job");
                return;
            }
            if (i % 128 == 0)
                LogMessage("INFO", "Printing page %d, %.0f%% complete...", j,
                           100.0 * i / header.cupsHeight);
            if (i == copied[j])
                break; // the input ended inside this page
            const std::size_t at = i % perBlock;
            if (at == 0) {
                const std::size_t n = std::min<std::size_t>(perBlock, copied[j] - i);
                if (!cupsRasterReadPixels(in.get(), block.get(), static_cast<unsigned>(n * line)))
                    break;
                ReleaseRead(copy.fd);
            }
            if (!WriteRecord(records, "LINE", text) ||
                fwrite(block.get() + at * line, 1, line, records) != line)
                break;
        }
        block.reset();
        WriteRecord(records, "ENDPAGE");
    }
}

} // namespace

void OutputPDFStream(int argc, char **argv) {
    // The document record file, filled by the raster pass.
    TempFile recordFile;
    auto recordBuffer = std::make_unique_for_overwrite<char[]>(kBlock); // outlives the stream
    std::FILE *records = recordFile.fd >= 0 ? fdopen(dup(recordFile.fd), "w+") : nullptr;
    if (!records) {
        LogMessage("ERROR", "Unable to create temporary file - %s", strerror(errno));
    } else {
        setvbuf(records, recordBuffer.get(), _IOFBF, kBlock);
        RasterPass(argc, argv, records);
        if (fclose(records) != 0)
            LogMessage("ERROR", "Unable to write temporary file - %s", strerror(errno));
    }
    // The PDF pass on whatever records were written.
    CreatePDFDocument(recordFile.path, argc, argv);
}

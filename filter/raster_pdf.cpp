// PDF pass: the document record file in, one PDF document out on stdout.
#include "filter/raster_pdf.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include "filter/job.h"
#include "platform/pdf_writer.h"

namespace {

struct FileCloser {
    void operator()(std::FILE *f) const { fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct RasterRelease {
    void operator()(std::uint8_t *data) const { ProviderReleaseData(nullptr, data); }
};
using RasterBuffer = std::unique_ptr<std::uint8_t, RasterRelease>;

// One record line under the configuration-line rules: leading blanks skipped,
// "#" starts a comment ("\#" is a plain "#"), first word the keyword, the rest
// the value. Over-long lines are cut and their rest skipped. False at the end.
bool ReadRecord(std::FILE *file, std::string &keyword, std::string &value) {
    std::string line;
    for (;;) {
        line.clear();
        int c;
        while ((c = getc_unlocked(file)) != EOF && c != '\n')
            if (line.size() < kMaxRecordLine - 1)
                line += static_cast<char>(c);
        if (c == EOF && line.empty())
            return false;

        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '#') {
                line.erase(i, 1);
            } else if (line[i] == '#') {
                line.resize(i);
                break;
            }
        }
        auto blank = [](char ch) { return isspace(static_cast<unsigned char>(ch)) != 0; };
        std::size_t start = 0;
        while (start < line.size() && blank(line[start]))
            ++start;
        std::size_t end = line.size();
        while (end > start && blank(line[end - 1]))
            --end;
        if (start == end)
            continue;
        std::size_t split = start;
        while (split < end && !blank(line[split]))
            ++split;
        keyword.assign(line, start, split - start);
        while (split < end && blank(line[split]))
            ++split;
        value.assign(line, split, end - split);
        return true;
    }
}

// Sends the finished PDF to stdout after the header the job flow wrote there.
void CopyToStdout(int fd) {
    auto block = std::make_unique_for_overwrite<char[]>(kBlock);
    if (lseek(fd, 0, SEEK_SET) != 0)
        return;
    ssize_t n;
    while ((n = read(fd, block.get(), kBlock)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0 && fwrite(block.get(), 1, static_cast<std::size_t>(n), stdout) !=
                         static_cast<std::size_t>(n))
            break; // broken pipe: the job flow reports it in the exit status
    fflush(stdout);
}

} // namespace

TempFile::TempFile() {
    fd = cupsTempFd(path, sizeof path);
}

TempFile::~TempFile() {
    if (fd >= 0)
        close(fd), unlink(path);
}

void ProviderReleaseData(void *, const void *data) {
    free(const_cast<void *>(data));
}

bool WriteRecord(std::FILE *file, const char *keyword, const std::string &value) {
    std::string line = keyword;
    if (!value.empty()) {
        line += ' ';
        for (char c : value)
            line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    }
    if (line.size() > kMaxRecordLine - 1)
        line.resize(kMaxRecordLine - 1);
    line += '\n';
    return fwrite(line.data(), 1, line.size(), file) == line.size();
}

void CreatePDFDocument(const char *recordFilePath, int, char **) {
    // The PDF temporary file, owner-only as created, for the whole pass.
    const TempFile pdfFile;
    if (pdfFile.fd < 0) {
        LogMessage("ERROR", "Cancel open a raste print job");
        return;
    }

    // The record file.
    auto recordBuffer = std::make_unique_for_overwrite<char[]>(kBlock); // outlives the stream
    File records(fopen(recordFilePath, "re"));
    if (!records) {
        LogMessage("ERROR", "Cannot do cupsFileOpen from a raster print job");
        return;
    }
    setvbuf(records.get(), recordBuffer.get(), _IOFBF, kBlock);

    // Records to the end of the file. A page is drawn whole at "ENDPAGE",
    // so a page cut short by a cancel never reaches the document.
    std::unique_ptr<PdfWriter> pdf;
    PdfRect page;
    bool pageOpen = false;
    RasterBuffer raster;
    std::size_t width = 0, height = 0, written = 0, room = 0;
    int colorSpace = CUPS_CSPACE_K;
    std::string keyword, value;
    while (ReadRecord(records.get(), keyword, value)) {
        if (keyword == "DOCUMENT") {
            if (pdf)
                continue;
            pdf = std::make_unique<PdfWriter>();
            if (!pdf->BeginDocument(pdfFile.path)) {
                LogMessage("ERROR", "cf_fileurl parameter is NULL");
                pdf.reset();
                continue;
            }
            fprintf(stderr, "DEBUG: Writing \"%s\"...\n", pdfFile.path);
        } else if (keyword == "PAGE" && !value.empty() && pdf) {
            unsigned v[4];
            if (sscanf(value.c_str(), "%u %u %u %u", &v[0], &v[1], &v[2], &v[3]) < 4)
                continue;
            page = {double(v[0]), double(v[1]), double(v[2]), double(v[3])};
            pageOpen = true;
            fprintf(stderr, "DEBUG: Starting page - [%g %g %g %g]...\n", page.x, page.y, page.width,
                    page.height);
        } else if (keyword == "RASTER" && !value.empty() && page.width > 0 && page.height > 0) {
            unsigned w, h, depth, space = CUPS_CSPACE_K;
            if (sscanf(value.c_str(), "%u %u %u %u", &w, &h, &depth, &space) < 3 || depth != 1 ||
                w == 0 || h == 0)
                continue;
            // One spare byte a row lets the writer filter the rows in place.
            const std::size_t size = std::size_t(w) * h, spare = size + h;
            // Lines never recorded stay 255; the fill waits for "ENDPAGE", so
            // a page written whole is touched once.
            raster.reset(static_cast<std::uint8_t *>(malloc(spare)));
            if (!raster)
                continue;
            width = w, height = h, written = 0, room = size;
            colorSpace = static_cast<int>(space);
        } else if (keyword == "LINE" && !value.empty()) {
            // The bytes always follow the record: skip what does not fit, even
            // with no buffer at all, so pixels are never read as records.
            const long long n = std::max(0LL, strtoll(value.c_str(), nullptr, 10));
            const std::size_t fits = raster ? std::min<std::size_t>(n, room - written) : 0;
            if (fits && fread(raster.get() + written, 1, fits, records.get()) != fits)
                break;
            written += fits;
            if (n > static_cast<long long>(fits) && fseeko(records.get(), n - fits, SEEK_CUR) != 0)
                break;
        } else if (keyword == "ENDPAGE" && pdf && pageOpen) {
            pageOpen = false;
            (void)pdf->BeginPage(page); // write failures surface at EndDocument
            if (!raster) {
                LogMessage("ERROR", "raster_data is NULL");
            } else {
                fprintf(stderr, "DEBUG: raster_width = %d raster_height = %d raster_depth = %d\n",
                        int(width), int(height), 1);
                memset(raster.get() + written, 255, room - written);
                // White space: 255 is white; black space: 255 is black.
                const bool white = colorSpace == CUPS_CSPACE_W;
                PdfGrayImage image{raster.get(), room + height,
                                   width,        height,
                                   width,        {white ? 0.0 : 1.0, white ? 1.0 : 0.0},
                                   true};
                if (pdf->DrawImage(image, page))
                    fputs("DEBUG: Drawing image on page...\n", stderr);
                else
                    LogMessage("ERROR", "Unable to draw the image of the page");
                raster.reset();
            }
            fputs("DEBUG: Ending page...\n", stderr);
            (void)pdf->EndPage();
        }
    }

    // Send the document.
    if (!pdf) {
        LogMessage("ERROR", "contents parameter is NULL");
        return;
    }
    const int pages = pdf->PageCount();
    if (!pdf->EndDocument()) {
        LogMessage("ERROR", "Unable to write the PDF file - %s", strerror(errno));
        return;
    }
    CopyToStdout(pdfFile.fd);
    if (pages == 0)
        LogMessage("ERROR", "No pages found!");
}

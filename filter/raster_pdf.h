// The two passes of the page output, joined by the document record file:
//   DOCUMENT / AUTHOR s / TITLE s / PAGE x y w h / RASTER w h depth [colorspace]
//   / LINE n + n raw bytes / ENDPAGE
// each record line ending in LF, no end record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Buffer size of the temporary files and of the copy to stdout.
constexpr std::size_t kBlock = 1 << 20;

// A CUPS temporary file (owner-only), closed and removed when the holder goes.
struct TempFile {
    char path[1024] = "";
    int fd = -1;
    TempFile();
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
};

// The PDF pass: reads the record file and writes the PDF to stdout.
void CreatePDFDocument(const char *recordFilePath, int argc, char **argv);

// Frees a page's raster buffer once the image is done with it.
void ProviderReleaseData(void *info, const void *data);

// Longest record line, LF included.
constexpr std::size_t kMaxRecordLine = 1023;

// Writes one record line; control characters in the value (a job title with
// a line break) become blanks and the line is cut to kMaxRecordLine, so a
// value can never start a record of its own. Returns false on a write error.
bool WriteRecord(std::FILE *file, const char *keyword, const std::string &value = {});

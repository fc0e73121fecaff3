// The device stream job_filter writes: a PJL header ending in the language
// switch, one PDF document, the PJL trailer.
#pragma once

#include <string>

namespace e2e {

const std::string kTicket = "com.vantorel.kqd.printsettings.";
const std::string kEnterPdf = "@PJL ENTER LANGUAGE=PDF\n";
const std::string kTrailer = "\x1b%-12345X@PJL EOJ\n";

struct Stream {
    std::string header, pdf, trailer; // all empty when the stream has no such parts
};

// Splits the device stream at the language switch and the trailer.
inline Stream Split(const std::string &out) {
    Stream s;
    const std::size_t body = out.find(kEnterPdf);
    const std::size_t end = out.rfind(kTrailer);
    if (body == std::string::npos || end == std::string::npos || end < body)
        return s;
    s.header = out.substr(0, body + kEnterPdf.size());
    s.pdf = out.substr(body + kEnterPdf.size(), end - body - kEnterPdf.size());
    s.trailer = out.substr(end);
    return s;
}

} // namespace e2e

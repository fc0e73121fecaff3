// The cover page: an optional first page of the fax, drawn from the job's
// cover options (ticket/cover_options.h) and the recipient items, at the
// size and resolution of the document's first page, through the same page
// encoder as the raster pages.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/pdf_writer.h"

namespace vl {

class JobOptions;

struct CoverRecipient {
    std::string name, number;
};

struct CoverPage {
    std::string subject, message;
    std::string toCompany; // for a single recipient
    std::string fromName, fromCompany, fromFax, fromPhone, fromEmail;
    std::vector<CoverRecipient> to;
    std::string language; // "ja_JP.UTF-8" and the like: labels and date
    std::time_t when = 0;
};

enum class CoverRequest { Off, On, Refused };

// Off when the job asks for no cover. Refused, with an ERROR line naming the
// option and what is wrong (never its value), when a text is not UTF-8,
// holds a control character or is too long. `items` are the recipient items:
// only their number and name are taken.
CoverRequest ReadCoverPage(const JobOptions &options, const std::vector<std::string> &items,
                           CoverPage &cover);

// Draws the cover for a fax of `totalPages` pages (this one included) into
// `rows` (started at `width` x `height`): 255 is white, 0 black, nothing in
// between. `paperWidth` and `paperHeight` are in points. False when the
// drawing library fails (memory).
bool DrawCoverPage(const CoverPage &cover, int totalPages, unsigned width, unsigned height,
                   double paperWidth, double paperHeight, PdfRowGatherer &rows);

} // namespace vl

// The cover page: an optional first page of the fax, drawn from the job's
// cover options (ticket/cover_options.h) and the recipient items, at the
// size and resolution of the document's first page, through the same page
// encoder as the raster pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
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

// Draws the cover at `width` x `height` pixels (`paperWidth` x `paperHeight`
// points) on a thread of its own from construction on, while the pages are
// read; the page count, known last, is drawn when Finish gives it.
class CoverDrawing {
  public:
    CoverDrawing(const CoverPage &cover, unsigned width, unsigned height, double paperWidth,
                 double paperHeight);
    ~CoverDrawing(); // an unfinished drawing is dropped
    CoverDrawing(const CoverDrawing &) = delete;
    CoverDrawing &operator=(const CoverDrawing &) = delete;

    // Draws "N pages including this cover" for `totalPages` (the cover
    // included) and gives the cover in `image`: one bit a pixel, 1 ink on
    // white, its rows packed into `buffer` (`size` bytes, at least a row's
    // bytes times the height; one more a row spares the encoder a copy),
    // which it borrows. False when the buffer is too small or the drawing
    // library failed (memory). Once only.
    bool Finish(int totalPages, std::uint8_t *buffer, std::size_t size, PdfGrayImage &image);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vl

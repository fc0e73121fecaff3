// The cover page: reading and checking its options, then drawing it with
// cairo and pango into a 1-bit surface, handed to the page encoder
// row by row. Sections: reading, date, drawing.
#include "filter/cover_page.h"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <locale.h>
#include <memory>
#include <system_error>
#include <thread>

#include <sys/mman.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include "filter/job.h"
#include "filter/messages.h"
#include "filter/ticket.h"
#include "platform/base64.h"
#include "ticket/cover_options.h"

namespace vl {
namespace {

// ---- Reading -------------------------------------------------------------------

// The dialled number and the name of a recipient item; the other fields
// (mailbox, F-code, their passwords, relay) are never read.
CoverRecipient FromItem(const std::string &item) {
    CoverRecipient r;
    if (item.starts_with("FAEN=") || item.starts_with("SFEN="))
        r.number = item.substr(5, item.find('{') == std::string::npos ? std::string::npos
                                                                      : item.find('{') - 5);
    const std::size_t at = item.find("{7");
    const std::size_t end = at == std::string::npos ? at : item.find('}', at);
    if (end == std::string::npos)
        return r;
    unsigned bits = 0, buffer = 0;
    for (std::size_t i = at + 2; i < end; ++i) {
        const int v = Base64Value(item[i]);
        if (v < 0)
            break;
        buffer = buffer << 6 | unsigned(v);
        if ((bits += 6) >= 8)
            r.name += char((buffer >> (bits -= 8)) & 0xff);
    }
    // A name the panels cut inside a character, or not UTF-8 at all, shows
    // as its number alone.
    if (cover::CheckCoverText(r.name, {"", 64, false}) != cover::TextProblem::None)
        r.name.clear();
    return r;
}

const char *ProblemText(cover::TextProblem problem) {
    switch (problem) {
    case cover::TextProblem::NotUtf8:
        return "is not UTF-8 text";
    default:
        return "holds a control character";
    }
}

// Line breaks as line feeds alone.
std::string UnixLines(std::string text) {
    std::erase(text, '\r');
    return text;
}

} // namespace

CoverRequest ReadCoverPage(const JobOptions &options, const std::vector<std::string> &items,
                           CoverPage &cover) {
    if (!cover::IsOn(options.get(cover::kCoverPage)))
        return CoverRequest::Off;
    std::string *fields[] = {&cover.subject,   &cover.message,     &cover.toCompany,
                             &cover.fromName,  &cover.fromCompany, &cover.fromFax,
                             &cover.fromPhone, &cover.fromEmail};
    static_assert(std::size(fields) == std::size(cover::kTextRules));
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const cover::TextRule &rule = cover::kTextRules[i];
        const char *value = options.get(rule.option);
        if (!value)
            continue;
        const cover::TextProblem problem = cover::CheckCoverText(value, rule);
        if (problem == cover::TextProblem::TooLong) {
            LogMessage("ERROR",
                       "The cover page option %s is too long (at most %u characters). Nothing "
                       "was sent.",
                       rule.option, unsigned(rule.maxCharacters));
            return CoverRequest::Refused;
        }
        if (problem != cover::TextProblem::None) {
            LogMessage("ERROR", "The cover page option %s %s. Nothing was sent.", rule.option,
                       LocalizedFormat(ProblemText(problem)));
            return CoverRequest::Refused;
        }
        *fields[i] = UnixLines(value);
    }
    for (const std::string &item : items)
        cover.to.push_back(FromItem(item));
    const char *language = getenv("APPLE_LANGUAGE");
    if (!language)
        language = getenv("LANG");
    cover.language = language ? language : "";
    cover.when = time(nullptr);
    return CoverRequest::On;
}

namespace {

// ---- Date --------------------------------------------------------------------

// The date as the person's locale writes it; where that locale is not
// installed, a form of the language's own, else the international one.
std::string FormatDate(const std::string &language, std::time_t when) {
    struct tm local;
    localtime_r(&when, &local);
    char text[128] = "";
    if (!language.empty() && language != "C" && language != "POSIX") {
        if (locale_t loc = newlocale(LC_TIME_MASK, language.c_str(), locale_t(0))) {
            const std::size_t n = strftime_l(text, sizeof text, "%x", &local, loc);
            freelocale(loc);
            if (n > 0)
                return text;
        }
    }
    const std::string lang = language.substr(0, 2);
    if (lang == "ja" || lang == "zh")
        snprintf(text, sizeof text, "%d\xe5\xb9\xb4%d\xe6\x9c\x88%d\xe6\x97\xa5",
                 local.tm_year + 1900, local.tm_mon + 1, local.tm_mday); // Y年M月D日
    else if (lang == "en") {
        static const char *const kMonths[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
        if (language.starts_with("en_US") || language == "en")
            snprintf(text, sizeof text, "%s %d, %d", kMonths[local.tm_mon], local.tm_mday,
                     local.tm_year + 1900);
        else
            snprintf(text, sizeof text, "%d %s %d", local.tm_mday, kMonths[local.tm_mon],
                     local.tm_year + 1900);
    } else
        strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// ---- Drawing -------------------------------------------------------------------

constexpr double kMargin = 54;     // points
constexpr double kLabelWidth = 96; // the labels' column
constexpr double kOutline = 0.5;   // points: outlined text reads as bold
constexpr char kFamilies[] = "DejaVu Sans, Noto Sans CJK JP";

std::string Format(const char *format, int n) {
    char text[256];
    snprintf(text, sizeof text, LocalizedFormat(format), n);
    return text;
}

// fontconfig from the caches of the system's font folders, without its rule
// files: reading those costs more than drawing the whole cover at 200 dpi, and
// the cover names its families. The full set-up stays where FONTCONFIG_FILE
// names one, or where these folders hold no fonts.
void LoadFonts() {
    static const char kConfig[] = "<fontconfig><dir>/usr/share/fonts</dir>"
                                  "<dir>/usr/local/share/fonts</dir>"
                                  "<cachedir>/var/cache/fontconfig</cachedir></fontconfig>";
    if (getenv("FONTCONFIG_FILE"))
        return;
    FcConfig *config = FcConfigCreate();
    if (!config)
        return;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(kConfig),
                                       FcFalse) &&
        FcConfigBuildFonts(config)) {
        const FcFontSet *fonts = FcConfigGetFonts(config, FcSetSystem);
        if (fonts && fonts->nfont > 0)
            FcConfigSetCurrent(config); // which keeps a reference
    }
    FcConfigDestroy(config);
}

template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
template <typename T, void (*Free)(T *)> using Owned = std::unique_ptr<T, Deleter<T, Free>>;

void FreeObject(PangoLayout *layout) {
    g_object_unref(layout);
}

class Painter {
  public:
    Painter(cairo_t *cr, double width, const std::string &language) : cr_(cr), width_(width) {
        context_ = pango_cairo_create_context(cr);
        pango_cairo_context_set_resolution(context_, 72); // sizes in points = user units
        Owned<cairo_font_options_t, cairo_font_options_destroy> fonts(cairo_font_options_create());
        // Black and white like the raster pages: a fax has no grey.
        cairo_font_options_set_antialias(fonts.get(), CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_metrics(fonts.get(), CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context_, fonts.get());
        if (!language.empty()) {
            std::string tag = language.substr(0, language.find('.'));
            std::replace(tag.begin(), tag.end(), '_', '-');
            pango_context_set_language(context_, pango_language_from_string(tag.c_str()));
        }
    }
    ~Painter() { g_object_unref(context_); }
    Painter(const Painter &) = delete;
    Painter &operator=(const Painter &) = delete;

    // A layout of `text` at `size` points, wrapped to `width`.
    Owned<PangoLayout, FreeObject> Layout(const std::string &text, double size, bool bold,
                                          double width) {
        Owned<PangoLayout, FreeObject> layout(pango_layout_new(context_));
        PangoFontDescription *font = pango_font_description_from_string(kFamilies);
        pango_font_description_set_size(font, int(size * PANGO_SCALE));
        pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_layout_set_font_description(layout.get(), font);
        pango_font_description_free(font);
        pango_layout_set_width(layout.get(), int(width * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_text(layout.get(), text.c_str(), int(text.size()));
        return layout;
    }

    static double Height(PangoLayout *layout) {
        int w, h;
        pango_layout_get_size(layout, &w, &h);
        return double(h) / PANGO_SCALE;
    }

    // Draws at (x, y) and gives the height. `outlined` thickens the glyphs
    // with an outline: bold in every script without a bold face of its own
    // (opening a CJK one costs more than drawing the rest of the cover).
    double Show(PangoLayout *layout, double x, double y, bool outlined = false) {
        cairo_move_to(cr_, x, y);
        if (outlined) {
            pango_cairo_layout_path(cr_, layout);
            cairo_set_line_width(cr_, kOutline);
            cairo_fill_preserve(cr_);
            cairo_stroke(cr_);
        } else {
            pango_cairo_show_layout(cr_, layout);
        }
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        inkBottom_ = std::max(inkBottom_, y + double(ink.y + ink.height) / PANGO_SCALE +
                                              (outlined ? kOutline / 2 : 0));
        return Height(layout);
    }

    double Text(const std::string &text, double x, double y, double size, bool outlined,
                double width) {
        return Show(Layout(text, size, false, width).get(), x, y, outlined);
    }

    void Rule(double y, double thickness) {
        cairo_rectangle(cr_, kMargin, y, width_ - 2 * kMargin, thickness);
        cairo_fill(cr_);
        inkBottom_ = std::max(inkBottom_, y + thickness);
    }

    // How far down the page anything was drawn.
    double InkBottom() const { return inkBottom_; }

    // A labelled block: the label in the left column, the lines beside it.
    double Row(const char *label, const std::string &lines, double y) {
        const double column = width_ - 2 * kMargin - kLabelWidth;
        const double left = Text(LocalizedFormat(label), kMargin, y, 12, true, kLabelWidth - 8);
        const double right = Text(lines, kMargin + kLabelWidth, y, 12, false, column);
        return y + std::max(left, right) + 10;
    }

    // The names joined, as many as fit in `lines` lines, then "and N more".
    std::string Names(const std::vector<CoverRecipient> &to, int lines) {
        const double column = width_ - 2 * kMargin - kLabelWidth;
        const double most = lines * Height(Layout("X", 12, false, column).get()) + 1;
        std::string shown;
        std::size_t i = 0;
        for (; i < to.size(); ++i) {
            const std::string &name = to[i].name.empty() ? to[i].number : to[i].name;
            std::string next = shown.empty() ? name : shown + ", " + name;
            const std::size_t rest = to.size() - i - 1;
            const std::string tail = rest ? " " + Format("and %d more", int(rest)) : "";
            if (i > 0 && Height(Layout(next + tail, 12, false, column).get()) > most)
                break;
            shown = std::move(next);
        }
        if (i < to.size())
            shown += " " + Format("and %d more", int(to.size() - i));
        return shown;
    }

  private:
    cairo_t *cr_;
    double width_;
    double inkBottom_ = 0;
    PangoContext *context_;
};

std::string Lines(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string &part : parts)
        if (!part.empty())
            text += (text.empty() ? "" : "\n") + part;
    return text;
}

std::string Labelled(const char *label, const std::string &value) {
    return value.empty() ? value : std::string(LocalizedFormat(label)) + " " + value;
}

// The message below `y`, cut with a mark above the bottom margin.
void DrawMessage(Painter &p, const std::string &text, double y, double inner, double height) {
    auto mark =
        p.Layout(LocalizedFormat("[The message is cut here: it does not fit on this page.]"), 10,
                 false, inner);
    const double bottom = height - kMargin;
    auto message = p.Layout(text, 12, false, inner);
    if (y + Painter::Height(message.get()) <= bottom) {
        p.Show(message.get(), kMargin, y);
        return;
    }
    // The lines that fit, the last ending in an ellipsis.
    const double room = bottom - y - Painter::Height(mark.get()) - 6;
    std::size_t end = 0;
    PangoLayoutIter *line = pango_layout_get_iter(message.get());
    do {
        PangoRectangle extents;
        pango_layout_iter_get_line_extents(line, nullptr, &extents);
        if (double(extents.y + extents.height) / PANGO_SCALE > room)
            break;
        const PangoLayoutLine *current = pango_layout_iter_get_line_readonly(line);
        end = std::size_t(current->start_index + current->length);
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    if (end > 0) {
        std::string shown = text.substr(0, end);
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' '))
            shown.pop_back();
        y += p.Text(shown + "\u2026", kMargin, y, 12, false, inner) + 6;
    }
    p.Show(mark.get(), kMargin, y, true);
}

// Draws all but the page count first; `totalPages` waits for it. Gives in
// `inkBottom` how far down the page anything was drawn.
bool Draw(cairo_t *cr, const CoverPage &c, const std::function<int()> &totalPages, double width,
          double height, double &inkBottom) {
    Painter p(cr, width, c.language);
    const double inner = width - 2 * kMargin;

    // Title and date.
    double y = kMargin;
    auto title = p.Layout(LocalizedFormat("FAX"), 44, true, inner);
    auto date = p.Layout(FormatDate(c.language, c.when), 12, false, inner);
    pango_layout_set_alignment(date.get(), PANGO_ALIGN_RIGHT);
    const double titleHeight = Painter::Height(title.get());
    p.Show(title.get(), kMargin, y);
    p.Show(date.get(), kMargin, y + titleHeight - Painter::Height(date.get()) - 6);
    y += titleHeight + 6;
    p.Rule(y, 2);
    y += 16;

    // To, From, Subject, pages.
    std::string to;
    if (c.to.size() == 1)
        to = Lines({c.to[0].name, c.toCompany, Labelled("Fax:", c.to[0].number)});
    else
        to = p.Names(c.to, 3);
    y = p.Row("To:", to, y);
    y = p.Row("From:",
              Lines({c.fromName, c.fromCompany, Labelled("Fax:", c.fromFax),
                     Labelled("Phone:", c.fromPhone), Labelled("E-mail:", c.fromEmail)}),
              y);
    if (!c.subject.empty())
        y = p.Row("Subject:", c.subject, y);
    const double pagesY = y;
    y = p.Row("Pages:", "", y); // one line, as the count takes
    y += 4;
    p.Rule(y, 1);
    y += 16;

    // The message, cut with a mark above the bottom margin.
    if (!c.message.empty())
        DrawMessage(p, c.message, y, inner, height);
    const int pages = totalPages();
    if (pages <= 0)
        return false;
    p.Row("", Format("%d pages including this cover", pages), pagesY);
    inkBottom = p.InkBottom();
    return true;
}

// The surface's memory, zero from the start, in huge pages where the system
// gives them: a 600 dpi page is 4 MB, thousands of page faults otherwise.
class SurfaceMemory {
  public:
    explicit SurfaceMemory(std::size_t size) : size_(size + kHuge) {
        map_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map_ == MAP_FAILED)
            return;
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(map_);
        data_ = static_cast<unsigned char *>(map_) + ((kHuge - at % kHuge) % kHuge);
        madvise(data_, size, MADV_HUGEPAGE); // a hint: without it, small pages
    }
    ~SurfaceMemory() {
        if (map_ != MAP_FAILED)
            munmap(map_, size_);
    }
    SurfaceMemory(const SurfaceMemory &) = delete;
    SurfaceMemory &operator=(const SurfaceMemory &) = delete;
    unsigned char *data() const { return data_; }

  private:
    static constexpr std::size_t kHuge = 2u << 20;
    std::size_t size_;
    void *map_ = MAP_FAILED;
    unsigned char *data_ = nullptr;
};

} // namespace

struct CoverDrawing::State {
    std::unique_ptr<SurfaceMemory> memory;
    Owned<cairo_surface_t, cairo_surface_destroy> surface; // drawn in memory
    std::promise<int> pages;
    std::thread thread;
    bool drawn = false;
    unsigned inkRows = 0; // the rows below are white
};

CoverDrawing::CoverDrawing(const CoverPage &cover, unsigned width, unsigned height,
                           double paperWidth, double paperHeight)
    : state_(std::make_unique<State>()) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A1, int(width));
    if (stride <= 0)
        return;
    state_->memory = std::make_unique<SurfaceMemory>(std::size_t(stride) * height);
    if (!state_->memory->data())
        return;
    state_->surface.reset(cairo_image_surface_create_for_data(
        state_->memory->data(), CAIRO_FORMAT_A1, int(width), int(height), stride));
    if (cairo_surface_status(state_->surface.get()) != CAIRO_STATUS_SUCCESS)
        return;
    auto draw = [this, cover, paperWidth, paperHeight,
                 pages = state_->pages.get_future()]() mutable {
        LoadFonts();
        cairo_surface_t *surface = state_->surface.get();
        const int height = cairo_image_surface_get_height(surface);
        const double scale = height / paperHeight;
        Owned<cairo_t, cairo_destroy> cr(cairo_create(surface));
        cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
        cairo_scale(cr.get(), cairo_image_surface_get_width(surface) / paperWidth, scale);
        double bottom = 0;
        const bool drawn = Draw(
            cr.get(), cover, [&pages] { return pages.get(); }, paperWidth, paperHeight, bottom);
        state_->drawn = drawn && cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
        // A point to spare for rounding.
        state_->inkRows =
            unsigned(std::clamp(std::ceil((bottom + 1) * scale), 0.0, double(height)));
    };
    try {
        state_->thread = std::thread(std::move(draw));
    } catch (const std::system_error &) {
        draw(); // waits for a count that never comes otherwise
    }
}

CoverDrawing::~CoverDrawing() {
    if (state_->thread.joinable()) {
        try {
            state_->pages.set_value(0);
        } catch (const std::future_error &) { // Finish gave it
        }
        state_->thread.join();
    }
}

bool CoverDrawing::Finish(int totalPages, std::uint8_t *buffer, std::size_t size,
                          PdfGrayImage &image) {
    if (!state_->thread.joinable())
        return false;
    state_->pages.set_value(totalPages);
    state_->thread.join();
    if (!state_->drawn)
        return false;
    cairo_surface_t *surface = state_->surface.get();
    cairo_surface_flush(surface);
    const std::uint8_t *data = cairo_image_surface_get_data(surface);
    const std::size_t stride = std::size_t(cairo_image_surface_get_stride(surface));
    const std::size_t width = std::size_t(cairo_image_surface_get_width(surface));
    const std::size_t height = std::size_t(cairo_image_surface_get_height(surface));
    const std::size_t bytes = (width + 7) / 8;
    if (bytes == 0 || size / bytes < height)
        return false;
    // The surface keeps 32-bit units in the machine's byte order, the first
    // pixel the lowest bit where that is little-endian; a PDF byte has the
    // first pixel in its highest bit.
    const auto pdfOrder = [](std::uint64_t v) {
        if constexpr (std::endian::native == std::endian::little) {
            v = (v >> 1 & 0x5555555555555555ull) | (v & 0x5555555555555555ull) << 1;
            v = (v >> 2 & 0x3333333333333333ull) | (v & 0x3333333333333333ull) << 2;
            v = (v >> 4 & 0x0f0f0f0f0f0f0f0full) | (v & 0x0f0f0f0f0f0f0f0full) << 4;
        }
        return v;
    };
    const std::uint8_t lastMask = std::uint8_t(0xff00 >> (width % 8 ? width % 8 : 8));
    for (std::size_t y = 0; y < state_->inkRows; ++y) {
        const std::uint8_t *in = data + y * stride;
        std::uint8_t *out = buffer + y * bytes;
        std::size_t x = 0;
        for (std::uint64_t v; x + 8 <= bytes; x += 8) {
            memcpy(&v, in + x, 8);
            v = pdfOrder(v);
            memcpy(out + x, &v, 8);
        }
        if (x < bytes) {
            std::uint64_t v = 0;
            memcpy(&v, in + x, bytes - x);
            v = pdfOrder(v);
            memcpy(out + x, &v, bytes - x);
        }
        out[bytes - 1] &= lastMask;
    }
    // White below the ink, never read from the surface.
    memset(buffer + state_->inkRows * bytes, 0, (height - state_->inkRows) * bytes);
    // 0 stands for white (255) and 1 for ink (0), as the raster pages' white space.
    image = {buffer, size, width, height, bytes, {0, 1}, true};
    image.bilevel = true;
    image.levels[0] = 255;
    image.levels[1] = 0;
    return true;
}

} // namespace vl

// fontconfig keeps what it loads for the life of the process; the leak
// checker of the test build is told so, and nothing else.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// The page output of the job: its PPD and its raster input, then the pages
// as one PDF document on stdout.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <cups/ppd.h>
#include <fcntl.h>
#include <unistd.h>

#include "filter/job.h"
#include "filter/raster_pdf.h"

namespace {

// Room above the largest page the PPD offers, a side: 5/4.
constexpr std::uint64_t kMarginIn = 5, kMarginOf = 4;

// The highest resolution the PPD names: "Resolution" choices ("600dpi",
// "600x300dpi"), "HWResolution" in any choice's code, the default resolution.
unsigned HighestResolution(ppd_file_t *ppd) {
    unsigned best = 0;
    auto take = [&best](const char *text, const char *format) {
        unsigned x = 0, y = 0;
        if (sscanf(text, format, &x, &y) >= 1)
            best = std::max({best, x, y});
    };
    for (ppd_option_t *option = ppdFirstOption(ppd); option; option = ppdNextOption(ppd))
        for (int i = 0; i < option->num_choices; ++i) {
            const ppd_choice_t &choice = option->choices[i];
            if (strcmp(option->keyword, "Resolution") == 0)
                take(choice.choice, "%ux%u");
            const char *code = choice.code ? strstr(choice.code, "HWResolution") : nullptr;
            if (code && (code = strchr(code, '[')) != nullptr)
                take(code + 1, "%u %u");
        }
    if (ppd_attr_t *attr = ppdFindAttr(ppd, "DefaultResolution", nullptr); attr && attr->value)
        take(attr->value, "%ux%u");
    return best;
}

// The raster input: the file of argument 6, else stdin. -1 when the file
// cannot be opened (said on stderr).
int OpenInput(int argc, char **argv) {
    if (argc != 7)
        return STDIN_FILENO;
    const int fd = open(argv[6], O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        LogMessage("ERROR", "Unable to open raster file - %s", strerror(errno));
    return fd;
}

} // namespace

vl::PageLimits vl::PageLimitsFromPpd(ppd_file_t *ppd) {
    PageLimits limits;
    std::uint64_t side = 0, area = 0; // points
    // Both clamped far above any sheet (7 m; 10000 dpi), so nothing overflows.
    auto points = [](double v) { return std::uint64_t(std::lround(std::clamp(v, 0.0, 20000.0))); };
    auto take = [&](double width, double length) {
        const std::uint64_t w = points(width), l = points(length);
        side = std::max({side, w, l});
        area = std::max(area, w * l);
    };
    for (int i = 0; i < ppd->num_sizes; ++i)
        take(ppd->sizes[i].width, ppd->sizes[i].length);
    if (ppd->variable_sizes)
        take(ppd->custom_max[0], ppd->custom_max[1]);
    // Pixels at the resolution, with the margin, rounded up.
    const std::uint64_t dpi = std::min(HighestResolution(ppd), 10000u);
    const std::uint64_t perSide = 72 * kMarginOf, perArea = perSide * perSide;
    if (side > 0 && dpi > 0) {
        limits.maxSide = std::uint32_t(std::min<std::uint64_t>(
            limits.maxSide, (side * dpi * kMarginIn + perSide - 1) / perSide));
        limits.maxPixels = std::min(
            limits.maxPixels, (area * dpi * dpi * kMarginIn * kMarginIn + perArea - 1) / perArea);
    }
    return limits;
}

void OutputPDFStream(int argc, char **argv, const vl::CoverPage *cover) {
    vl::JobInfo info;
    std::unique_ptr<ppd_file_t, decltype(&ppdClose)> ppd(Initialize(argc, argv, info), ppdClose);
    if (!ppd) {
        LogMessage("ERROR", "Cannot do common driver initialization");
        LogMessage("ERROR", "contents parameter is NULL"); // no document was begun
        return;
    }
    const int input = OpenInput(argc, argv);
    vl::RasterToPdf(input, STDOUT_FILENO, vl::PageLimitsFromPpd(ppd.get()), cover);
    if (input > STDIN_FILENO)
        close(input);
}

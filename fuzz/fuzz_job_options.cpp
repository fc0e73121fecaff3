// Job options (the filter's argument 5): parsed and read into the ticket.
#include <cstdint>
#include <string>

#include "filter/ticket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    vl::JobOptions options(text.c_str());
    GetTicketFromPDE(options);
    return 0;
}

// String tables (.strings).
#include <cstdint>
#include <string>

#include "platform/bundle.h"

// Any bytes go to the table parser; only a crash or sanitizer report fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    (void)vl::ParseStringsTable(std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}

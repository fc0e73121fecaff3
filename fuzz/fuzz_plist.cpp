// Property lists: a list that reads writes out and reads again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto value = vl::ReadPlistString(std::string(reinterpret_cast<const char *>(data), size));
    if (value && !vl::ReadPlistString(vl::WritePlistString(*value)))
        std::abort();
    return 0;
}

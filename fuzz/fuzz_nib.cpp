// Nibs: parsing any text gives windows or a reason, never a fault.
#include <cstdint>
#include <string>

#include "platform/nib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string error;
    auto nib =
        vl::Nib::Parse(std::string(reinterpret_cast<const char *>(data), size), "Fuzz", &error);
    if (nib)
        (void)nib->takeWindow();
    return 0;
}

// The constraint cache file, read section by section into the constraint hash.
#include <cstdint>
#include <sstream>
#include <string>

#include "panels/common/quick_vppd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (const char *section : {"S", kPrintFeaturePDETiger}) {
        vl::ConstraintHash hash;
        CQuickVPPD reader(&hash, section);
        std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
        in >> reader;
    }
    return 0;
}

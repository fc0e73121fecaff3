// Helpers the fuzz targets share.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "platform/ui_driver.h"

namespace vl::fuzz {

// A private folder for the run, made once.
inline const std::string &ScratchFolder() {
    static const std::string folder = [] {
        std::string t = "/tmp/vl_fuzz.XXXXXX";
        if (!mkdtemp(t.data()))
            std::abort();
        return t;
    }();
    return folder;
}

// The input as a file in the scratch folder (the readers under test take paths).
inline std::string InputFile(const uint8_t *data, size_t size, const char *name) {
    std::string path = ScratchFolder() + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    return path;
}

// Alerts of the model are answered at once and not shown.
inline void QuietAlerts() {
    static vl::NullDriver driver;
    static vl::ScopedUIDriver use(driver);
}

// A book that passes its check must write and read back, still passing: what every save needs.
inline void RequireRoundTrip(const FaxPhonebookModel &model) {
    ABIFDataPtr ds(ABIFData_Create()), back(ABIFData_Create());
    std::string bytes;
    if (!model.writeMyFaxRecordsTo(ds.get()) || WriteGAP(ds.get(), bytes) != 0)
        return; // refused before writing (a password too long once encoded): allowed
    if (ReadGAP(bytes, back.get()) != 0)
        std::abort();
    FaxPhonebookModel reread;
    reread.addMyFaxRecordsFrom(back.get());
    if (!reread.describeFirstFault().empty())
        std::abort();
}

} // namespace vl::fuzz

// Phone book files ("gap"): reading never fails unsafely, and a book that passes its check
// writes and reads back valid.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ABIFDataPtr ds(ABIFData_Create());
    if (ReadGAP(std::string_view(reinterpret_cast<const char *>(data), size), ds.get()) != 0)
        return 0;
    FaxPhonebookModel model;
    model.addMyFaxRecordsFrom(ds.get());
    if (!model.checkGAPIsValidate())
        return 0;
    vl::fuzz::RequireRoundTrip(model);
    return 0;
}

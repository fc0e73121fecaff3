// CSV address books, both kinds (EWS and VSABF): the import and its checks, then the entries
// made from the records; a book that passes its check writes and reads back valid.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "panels/fax/exchange/abif_csv.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vl::fuzz::QuietAlerts();
    const std::string path = vl::fuzz::InputFile(data, size, "in.csv");
    ABIFDataPtr ds(ABIFData_Create());
    int32_t format = 0, kind = 0;
    if (Abif_Import(nullptr, path.c_str(), kAbifImportMode_CSV, ds.get(), &format, &kind) != 0)
        return 0;
    FaxPhonebookModel model;
    ABIF_VSABF v;
    for (int32_t i = 0, n = ABIFData_GetCount_VSABFCVS(ds.get()); i < n; ++i)
        if (ABIFData_GetAt_VSABFCVS(ds.get(), i, &v) == 0) {
            Record e = FaxPhonebookModel::initFax();
            FaxPhonebookModel::FillinData(e, v, format);
            model.addFaxRecordsToPBByType(std::move(e), kFaxRecordIndividual);
        }
    ABIF_EWSCVS r;
    for (int32_t i = 0, n = ABIFData_GetCount_EWSCVS(ds.get()); i < n; ++i)
        if (ABIFData_GetAt_EWSCVS(ds.get(), i, &r) == 0) {
            Record e = FaxPhonebookModel::initFax();
            FaxPhonebookModel::FillinData(e, r, format);
            model.addFaxRecordsToPBByType(std::move(e), kFaxRecordIndividual);
        }
    if (model.describeFirstFault().empty())
        vl::fuzz::RequireRoundTrip(model);
    return 0;
}

// Address-book files ("fad"): read, check and add to an empty book through the import; a book
// the import accepts writes and reads back valid.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vl::fuzz::QuietAlerts();
    ABIFDataPtr ds(ABIFData_Create());
    if (ReadGAD(std::string_view(reinterpret_cast<const char *>(data), size), ds.get()) != 0)
        return 0;
    FaxPhonebookModel model;
    if (!vl::AddExchangeCards(model, vl::AddressBookCards(ds.get())).accepted())
        return 0;
    if (model.describeFirstFault().empty())
        vl::fuzz::RequireRoundTrip(model);
    return 0;
}

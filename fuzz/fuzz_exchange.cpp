// vCard and LDIF files: the readers, then the import into a book; a book the import accepts
// writes and reads back valid, and exports again without fault.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vl::fuzz::QuietAlerts();
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (bool vcard : {true, false}) {
        vl::ExchangeFile file = vcard ? vl::ReadVCards(bytes) : vl::ReadLdif(bytes);
        FaxPhonebookModel model;
        vl::ImportReport report = vl::AddExchangeCards(model, file);
        (void)report.text();
        if (!report.accepted())
            continue;
        vl::fuzz::RequireRoundTrip(model);
        for (auto format :
             {vl::ExchangeFormat::vCard, vl::ExchangeFormat::ldif, vl::ExchangeFormat::ewsCsv})
            (void)vl::ExportPhonebook(*model.getAddrsByType(kFaxRecordIndividual),
                                      *model.getAddrsByType(kFaxRecordGroup), format, true);
    }
    return 0;
}

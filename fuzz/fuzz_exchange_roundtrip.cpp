// Any vCard or LDIF file: what an import accepts is saved, and the saved book goes out as vCard
// and as LDIF and comes back as the same book. A value cut or changed on the way (by the file,
// a writer or a reader) stops the run.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support_exchange.h"
#include "panels/fax/exchange/contact_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vl::fuzz::QuietAlerts();
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (bool vcard : {true, false}) {
        FaxPhonebookModel imported;
        vl::ImportReport first =
            vl::AddExchangeCards(imported, vcard ? vl::ReadVCards(bytes) : vl::ReadLdif(bytes));
        if (!first.accepted())
            continue;
        FaxPhonebookModel saved;
        if (!vl::fuzz::SavedAndRead(imported, saved))
            continue; // refused before writing (a password too long once encoded): allowed
        vl::fuzz::RequireSameBook(imported, saved, "save");
        for (auto format : {vl::ExchangeFormat::vCard, vl::ExchangeFormat::ldif}) {
            const char *name = format == vl::ExchangeFormat::vCard ? "vCard" : "LDIF";
            vl::ExportResult out = vl::ExportPhonebook(
                *saved.getAddrsByType(kFaxRecordIndividual), *saved.getAddrsByType(kFaxRecordGroup),
                format, true, {.driverFields = true}); // the whole entry
            if (!out.refused.empty())
                vl::fuzz::Fail(std::string(name) + " refused " + out.refused.front());
            FaxPhonebookModel again;
            vl::ImportReport second = vl::AddExchangeCards(
                again, format == vl::ExchangeFormat::vCard ? vl::ReadVCards(out.bytes)
                                                           : vl::ReadLdif(out.bytes));
            if (!second.accepted())
                vl::fuzz::Fail(std::string(name) + " import refused its own export:\n" +
                               second.text() + out.bytes);
            vl::fuzz::RequireSameBook(saved, again, name, out.bytes);
        }
    }
    return 0;
}

// Helpers of the exchange round-trip targets: comparing books and saving one as its file would.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"

namespace vl::fuzz {

// Stops the run with what differs, so that a finding says which field broke.
[[noreturn]] inline void Fail(const std::string &what) {
    std::fprintf(stderr, "round trip: %s\n", what.c_str());
    std::abort();
}

// Every key of either entry holds the same text and the same list (an absent list is empty).
inline void RequireSameEntry(const Record &a, const Record &b, const std::string &where,
                             const std::set<std::string> &skip = {}) {
    std::set<std::string> keys;
    for (const Record *r : {&a, &b})
        for (const auto &[key, value] : r->values())
            keys.insert(key);
    for (const std::string &key : keys) {
        if (skip.count(key))
            continue;
        const Record::List none;
        const Record::List &la = a.list(key) ? *a.list(key) : none;
        const Record::List &lb = b.list(key) ? *b.list(key) : none;
        if (a.text(key) != b.text(key) || la != lb)
            Fail(where + ": " + key + " \"" + a.text(key) + "\" became \"" + b.text(key) + "\"");
    }
}

// `file`: what went between the two books, shown when they differ.
inline void RequireSameBook(FaxPhonebookModel &a, FaxPhonebookModel &b, const std::string &where,
                            const std::string &file = {}) {
    for (int type : {kFaxRecordIndividual, kFaxRecordGroup}) {
        const std::vector<Record> &x = *a.getAddrsByType(type), &y = *b.getAddrsByType(type);
        if (x.size() != y.size())
            Fail(where + ": " + std::to_string(x.size()) + " entries became " +
                 std::to_string(y.size()) + "\n" + file);
        for (size_t i = 0; i < x.size(); ++i)
            RequireSameEntry(x[i], y[i], where + " entry " + std::to_string(i + 1) + "\n" + file);
    }
}

// The book as its file would give it back; false when the save refuses it before writing.
inline bool SavedAndRead(const FaxPhonebookModel &model, FaxPhonebookModel &reread) {
    ABIFDataPtr ds(ABIFData_Create()), back(ABIFData_Create());
    std::string bytes;
    if (!model.writeMyFaxRecordsTo(ds.get()) || WriteGAP(ds.get(), bytes) != 0)
        return false;
    if (ReadGAP(bytes, back.get()) != 0)
        Fail("the written book does not read");
    reread.addMyFaxRecordsFrom(back.get());
    if (std::string fault = reread.describeFirstFault(); !fault.empty())
        Fail("the written book fails its check: " + fault);
    return true;
}

} // namespace vl::fuzz

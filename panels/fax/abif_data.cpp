/*
 * Keeps six lists of fax address-book records in an opaque data set that is reached only through
 * C-style functions. A null data set makes every call answer kABIF_NoDataSet, or 0 for counts, so
 * a failed ABIFData_Create can be passed on without checks. Each list keeps its records in
 * insertion order up to its limit, and adding past the limit keeps only the records that fit.
 * Records are copied in when added and copied out by index.
 */
#include "abif_data.h"

#include <deque>
#include <new>

namespace {

// Holds one record type with its cap, which the data set gives each list at construction.
template <typename T> struct RecordList {
    std::deque<T> items; // records are large: no reallocation copies
    int32_t limit;

    int32_t count() const { return static_cast<int32_t>(items.size()); }

    // A null out only checks the index, which must lie in 0..count()-1.
    int32_t getAt(int32_t index, T *out) const {
        if (index < 0 || index >= count())
            return kABIF_IndexOutOfRange;
        if (out)
            *out = items[static_cast<size_t>(index)];
        return kABIF_NoErr;
    }

    // A count of 0 with null records succeeds and adds nothing. A negative limit, or one below the
    // current count, leaves no room. With limit 10, 8 held and n 5, room is 2 and taken is 2, so 2
    // records are appended and kABIF_LimitReached is returned.
    int32_t add(int32_t n, const T *records) {
        if (n < 0)
            return kABIF_BadPath;
        if (n > 0 && !records)
            return kABIF_BadPath;
        int32_t room = limit > count() ? limit - count() : 0;
        int32_t taken = n < room ? n : room;
        items.insert(items.end(), records, records + taken);
        return taken < n ? kABIF_LimitReached : kABIF_NoErr;
    }
};

} // namespace

// Each list starts empty, with its limit taken from its kABIF_Max constant.
struct ABIFDATA {
    RecordList<ABIF_MYFAX> myFax{{}, kABIF_MaxMyFax};
    RecordList<ABIF_MYFAX_GROUP> myFaxGroup{{}, kABIF_MaxMyFaxGroup};
    RecordList<ABIF_EWSCVS> ewsCsv{{}, kABIF_MaxEWSCVS};
    RecordList<ABIF_VSABF> vsabfCsv{{}, kABIF_MaxVSABF};
    RecordList<ABIF_GAD> gadFax{{}, kABIF_MaxGADFax};
    RecordList<ABIF_GAD_GROUP> gadFaxGroup{{}, kABIF_MaxGADFaxGroup};
};

// Any value not listed, including positive codes, maps to "unknown status".
const char *ABIFStatusText(int32_t status) {
    switch (status) {
    case kABIF_NoErr:
        return "success";
    case kABIF_LimitReached:
        return "record limit reached, records beyond it were dropped";
    case kABIF_IndexOutOfRange:
        return "index out of range";
    case kABIF_BadPath:
        return "no path, path not usable, or file cannot be opened";
    case kABIF_BadFormat:
        return "file header or record structure invalid";
    case kABIF_NoDataSet:
        return "no data set";
    case kABIF_IOError:
        return "file could not be written or read completely";
    case kABIF_CSVBadRecord:
        return "a CSV record breaks the format";
    case kABIF_CSVSkipRecord:
        return "CSV record of an address type that is not imported";
    case kABIF_CSVBadDataFormat:
        return "CSV header or column names not of the expected form, or an integrity check failed";
    case kABIF_CSVBadDataVersion:
        return "CSV data version not supported";
    case kABIF_CSVBadHeader:
        return "CSV first line has the wrong number of fields";
    default:
        return "unknown status";
    }
}

// nothrow new answers nullptr when memory runs out instead of throwing across the C-style
// interface.
ABIFDATA *ABIFData_Create() {
    return new (std::nothrow) ABIFDATA;
}

void ABIFData_Delete(ABIFDATA *ds) {
    delete ds;
}

int32_t ABIFData_SetLimit_MyFax(ABIFDATA *ds, int32_t limit) {
    if (!ds)
        return kABIF_NoDataSet;
    // Lowering the limit drops no records that are already held; it only stops later adds.
    ds->myFax.limit = limit;
    return kABIF_NoErr;
}

int32_t ABIFData_SetLimit_MyFaxGroup(ABIFDATA *ds, int32_t limit) {
    if (!ds)
        return kABIF_NoDataSet;
    ds->myFaxGroup.limit = limit;
    return kABIF_NoErr;
}

// Generates the count, get and add functions for one list. An allocation failure while inserting
// is reported as kABIF_IOError, so bad_alloc never leaves the interface.
#define ABIF_LIST_FUNCTIONS(Suffix, Member, Type)                                                  \
    int32_t ABIFData_GetCount_##Suffix(const ABIFDATA *ds) {                                       \
        return ds ? ds->Member.count() : 0;                                                        \
    }                                                                                              \
    int32_t ABIFData_GetAt_##Suffix(const ABIFDATA *ds, int32_t index, Type *out) {                \
        return ds ? ds->Member.getAt(index, out) : kABIF_NoDataSet;                                \
    }                                                                                              \
    int32_t ABIFData_Add_##Suffix(ABIFDATA *ds, int32_t count, const Type *records) {              \
        if (!ds)                                                                                   \
            return kABIF_NoDataSet;                                                                \
        try {                                                                                      \
            return ds->Member.add(count, records);                                                 \
        } catch (const std::bad_alloc &) {                                                         \
            return kABIF_IOError;                                                                  \
        }                                                                                          \
    }

// Each suffix is bound to its own member and record type here, so EWSCVS is the ewsCsv list and
// VSABFCVS is the vsabfCsv list.
ABIF_LIST_FUNCTIONS(MyFax, myFax, ABIF_MYFAX)
ABIF_LIST_FUNCTIONS(MyFaxGroup, myFaxGroup, ABIF_MYFAX_GROUP)
ABIF_LIST_FUNCTIONS(GADFax, gadFax, ABIF_GAD)
ABIF_LIST_FUNCTIONS(GADFaxGroup, gadFaxGroup, ABIF_GAD_GROUP)
ABIF_LIST_FUNCTIONS(EWSCVS, ewsCsv, ABIF_EWSCVS)
ABIF_LIST_FUNCTIONS(VSABFCVS, vsabfCsv, ABIF_VSABF)

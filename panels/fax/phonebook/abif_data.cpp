/*
 * Keeps six capped lists of fixed-width address-book records in memory, each record packed into a
 * compact zero-run form and unpacked on demand. PutCount and GetCount write and read
 * variable-length counts, PackRecord turns a record into alternating literal and zero-run counts,
 * and UnpackRecord rebuilds the exact byte image. RecordList<T> holds one list's packed bytes plus
 * where each record starts, and the ABIFData_ functions, mostly generated by ABIF_LIST_FUNCTIONS,
 * reach the lists of a handle made by ABIFData_Create. A null handle gives kABIF_NoDataSet, or a
 * count of 0.
 */
#include "panels/fax/phonebook/abif_data.h"

#include <algorithm>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// Records are kept packed: text fields are mostly their zero tails, so runs of zero bytes are
// stored as counts. A full phone book then takes a few megabytes instead of some thirty.
void PutCount(std::string &out, size_t n) {
    // Seven bits per byte, low bits first, high bit set while more follow: 300 is written as 0xAC
    // 0x02.
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7f) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

size_t GetCount(const unsigned char *&p, const unsigned char *end) {
    size_t n = 0;
    // Stops at a byte without the high bit, at end of input, or after ten bytes; a count cut short
    // by end of input keeps the bits read so far.
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        unsigned char b = *p++;
        n |= static_cast<size_t>(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
    }
    return n;
}

// Alternating counts: bytes up to the next zero (then the bytes), and zero bytes.
void PackRecord(const unsigned char *p, size_t size, std::string &out) {
    // Every pass writes one pair, literal count then zero count, either of which may be 0; "AB"
    // followed by three zero bytes packs as 0x02 'A' 'B' 0x03.
    for (size_t i = 0; i < size;) {
        const void *zero = std::memchr(p + i, 0, size - i);
        // With no zero left the rest of the record is literal, and the zero count that follows is
        // 0.
        size_t literal = (zero ? static_cast<const unsigned char *>(zero) - p : size) - i;
        PutCount(out, literal);
        out.append(reinterpret_cast<const char *>(p + i), literal);
        i += literal;
        size_t j = i;
        // Skips zero runs eight bytes at a time before finishing byte by byte.
        for (uint64_t word; j + 8 <= size; j += 8) {
            std::memcpy(&word, p + j, 8);
            if (word)
                break;
        }
        while (j < size && p[j] == 0)
            ++j;
        PutCount(out, j - i);
        i = j;
    }
}

void UnpackRecord(std::string_view packed, unsigned char *p, size_t size) {
    auto q = reinterpret_cast<const unsigned char *>(packed.data());
    const unsigned char *end = q + packed.size();
    size_t i = 0;
    while (i < size && q < end) {
        // Counts are clamped to the room left in the record and the bytes left in the input, so
        // damaged input cannot write past the record.
        size_t literal = std::min({GetCount(q, end), size - i, static_cast<size_t>(end - q)});
        std::memcpy(p + i, q, literal);
        q += literal;
        i += literal;
        size_t zeros = std::min(GetCount(q, end), size - i);
        std::memset(p + i, 0, zeros);
        i += zeros;
    }
    // Any part of the record not covered by the input is zeroed.
    std::memset(p + i, 0, size - i);
}

template <typename T> struct RecordList {
    static_assert(std::is_trivially_copyable_v<T>);
    std::string packed;         // the records, packed, one after another
    std::vector<size_t> starts; // where each record begins in `packed`
    // Maximum record count; add takes records only while count is below it.
    int32_t limit;

    int32_t count() const { return static_cast<int32_t>(starts.size()); }

    int32_t getAt(int32_t index, T *out) const {
        if (index < 0 || index >= count())
            return kABIF_IndexOutOfRange;
        if (out) {
            size_t i = static_cast<size_t>(index);
            // A record ends where the next one starts, or at the end of packed for the last
            // record.
            size_t end = i + 1 < starts.size() ? starts[i + 1] : packed.size();
            UnpackRecord(std::string_view(packed).substr(starts[i], end - starts[i]),
                         reinterpret_cast<unsigned char *>(out), sizeof(T));
        }
        return kABIF_NoErr;
    }

    // Takes as many records as fit: with limit 9999, count 9998 and n 3, one record is added and
    // kABIF_LimitReached is returned. A limit at or below the count leaves room 0, and the records
    // already held stay.
    int32_t add(int32_t n, const T *records) {
        if (n < 0)
            return kABIF_BadPath;
        if (n > 0 && !records)
            return kABIF_BadPath;
        int32_t room = limit > count() ? limit - count() : 0;
        int32_t taken = n < room ? n : room;
        size_t oldSize = packed.size(), oldCount = starts.size();
        // If packing throws, both packed and starts are cut back to their sizes before the call,
        // so they stay in step.
        try {
            for (int32_t k = 0; k < taken; ++k) {
                starts.push_back(packed.size());
                PackRecord(reinterpret_cast<const unsigned char *>(&records[k]), sizeof(T), packed);
            }
        } catch (...) {
            packed.resize(oldSize);
            starts.resize(oldCount);
            throw;
        }
        return taken < n ? kABIF_LimitReached : kABIF_NoErr;
    }
};

} // namespace

struct ABIFDATA {
    // Each list starts with its limit from the header; only MyFax and MyFaxGroup limits can be
    // changed later.
    RecordList<ABIF_MYFAX> myFax{{}, {}, kABIF_MaxMyFax};
    RecordList<ABIF_MYFAX_GROUP> myFaxGroup{{}, {}, kABIF_MaxMyFaxGroup};
    RecordList<ABIF_EWSCVS> ewsCsv{{}, {}, kABIF_MaxEWSCVS};
    RecordList<ABIF_VSABF> vsabfCsv{{}, {}, kABIF_MaxVSABF};
    RecordList<ABIF_GAD> gadFax{{}, {}, kABIF_MaxGADFax};
    RecordList<ABIF_GAD_GROUP> gadFaxGroup{{}, {}, kABIF_MaxGADFaxGroup};
};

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

ABIFDATA *ABIFData_Create() {
    // Returns null when allocation fails; every function given a null handle returns
    // kABIF_NoDataSet, or 0 for counts.
    return new (std::nothrow) ABIFDATA;
}

void ABIFData_Delete(ABIFDATA *ds) {
    delete ds;
}

int32_t ABIFData_SetLimit_MyFax(ABIFDATA *ds, int32_t limit) {
    if (!ds)
        return kABIF_NoDataSet;
    // Takes effect on the next add; records already held are kept.
    ds->myFax.limit = limit;
    return kABIF_NoErr;
}

int32_t ABIFData_SetLimit_MyFaxGroup(ABIFDATA *ds, int32_t limit) {
    if (!ds)
        return kABIF_NoDataSet;
    ds->myFaxGroup.limit = limit;
    return kABIF_NoErr;
}

// Generates count, read and append for one list; an allocation failure while appending is reported
// as kABIF_IOError, with the list rolled back by add.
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

ABIF_LIST_FUNCTIONS(MyFax, myFax, ABIF_MYFAX)
ABIF_LIST_FUNCTIONS(MyFaxGroup, myFaxGroup, ABIF_MYFAX_GROUP)
ABIF_LIST_FUNCTIONS(GADFax, gadFax, ABIF_GAD)
ABIF_LIST_FUNCTIONS(GADFaxGroup, gadFaxGroup, ABIF_GAD_GROUP)
ABIF_LIST_FUNCTIONS(EWSCVS, ewsCsv, ABIF_EWSCVS)
ABIF_LIST_FUNCTIONS(VSABFCVS, vsabfCsv, ABIF_VSABF)

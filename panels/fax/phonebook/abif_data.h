// Address-book data set: fixed-width records of the phone book ("gap"),
// address-book ("fad") and CSV files, kept in six limited lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Status codes of the data set, the files and the CSV reader.
enum : int32_t {
    kABIF_NoErr = 0,
    kABIF_LimitReached = 0x20000002, // records beyond the limit were dropped
    kABIF_IndexOutOfRange = 0x20000005,
    kABIF_BadPath = 0x20000006,   // no path, unusable path, cannot open, negative count
    kABIF_BadFormat = 0x20000008, // header or record structure invalid
    kABIF_NoDataSet = 0x2000000a,
    kABIF_IOError = 0x20000102, // not written or read completely
    kABIF_CSVBadRecord = 0x20000103,
    kABIF_CSVSkipRecord = 0x20000104,
    kABIF_CSVBadDataFormat = 0x20000106,
    kABIF_CSVBadDataVersion = 0x20000107,
    kABIF_CSVBadHeader = 0x20000108,
};

// Meaning of a status code, for messages to people.
const char *ABIFStatusText(int32_t status);

typedef char16_t UniChar;

// Phone book individual; field order is the order of the phone book file.
typedef struct tag_ABIF_MYFAX {
    char Id[11];
    char Name[121];
    char Address[129];
    char Company[178];
    char Memo[763];
    char CommMode[3];
    char TimeStamp[14];
    char Furigana[21];
    char AddressType[3];
    char SIPFAXAddress[129];
    char Tel[139];
    char Email[257];
    char LineType[3];
    char SecureorRelay[3];
    char MailBoxId[21];
    char MailBoxPassword[21]; // plain text here, encoded in the file
    char Rlyprn[3];
    char RlyID[21];
    char RlyNum[4];
    char RlyDest[121][5];
    char FCode[22];
    char FCodePassword[29]; // plain text here, encoded in the file
} ABIF_MYFAX;
static_assert(sizeof(ABIF_MYFAX) == 2500);

typedef struct tag_ABIF_MYFAX_GROUP {
    char Id[11];
    char GroupName[121];
    char TimeStamp[14];
    char EntryNum[21];
    char Member[51][21];
    char Furigana[21];
} ABIF_MYFAX_GROUP;
static_assert(sizeof(ABIF_MYFAX_GROUP) == 1259);

// Address-book individual: UTF-16 texts, widths in units including the terminator.
typedef struct tag_ABIF_GAD {
    uint16_t Id;
    UniChar Name[42];
    UniChar Address[102];
    UniChar Company[66];
    UniChar Memo[258];
    uint16_t CommMode;
    int64_t Time; // seconds since 1970-01-01 UTC
    UniChar Furigana[102];
} ABIF_GAD;

typedef struct tag_ABIF_GAD_GROUP {
    uint16_t Id;
    UniChar Name[34];
    int64_t Time;
    uint16_t MemberNum;
    uint16_t Member[202];
} ABIF_GAD_GROUP;

// One EWS CSV record; widths exclude the terminator.
typedef struct tag_ABIF_EWSCVS {
    char MFDN[10 + 1];
    char MFCN[54 + 1];
    char MFADDRT[6 + 1];
    char MFCMODE[1 + 1];
    char MFFAX[100 + 1];
    char MFLINE[1 + 1];
    char MFMBOX[1 + 1];
    char MFMBOXID[3 + 1];
    char MFMBOXPS[8 + 1];
    char MFRLY[1 + 1];
    char MFRLYPRN[1 + 1];
    char MFRLYID[2 + 1];
    char MFRLYNUM[48 + 1];
    char MFFCODE[20 + 1];
    char MFPCODE[28 + 1];
    char MFIPFAX[128 + 1];
    char MFIPFAXCMODE[1 + 1];
    char MFIPFAXMBOX[1 + 1];
    char MFIPFAXMBOXPS[8 + 1];
    char MFIPFAXMBOXID[3 + 1];
    char MFIPFAXRLY[1 + 1];
    char MFIPFAXRLYID[2 + 1];
    char MFIPFAXRLYNUM[48 + 1];
    char MFIPFAXRLYPRN[1 + 1];
    char MFIPFAXFCODE[20 + 1];
    char MFIPFAXPCODE[28 + 1];
} ABIF_EWSCVS;

// One VSABF CSV record; widths exclude the terminator.
typedef struct tag_ABIF_VSABF {
    char VtlAddressBookId[4 + 1];
    char DisplayName[128 + 1];
    char FirstName[32 + 1];
    char LastName[32 + 1];
    char IsDL[1 + 1];
    char FaxNumber[128 + 1];
    char Company[64 + 1];
    char EmailAddress[128 + 1];
    char ScanServerAddress[64 + 1];
} ABIF_VSABF;

namespace vl {

// Text fields: copy cut to the width less one, the rest zeroed; read up to the terminator.
template <size_t N> inline void ABIFSetText(char (&field)[N], std::string_view text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    std::memset(field + n, 0, N - n);
}
template <size_t N> inline std::string_view ABIFText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != '\0')
        ++n;
    return {field, n};
}

} // namespace vl

struct ABIFDATA;

// Limits the data set is created with.
enum : int32_t {
    kABIF_MaxMyFax = 9999,
    kABIF_MaxMyFaxGroup = 5000,
    kABIF_MaxEWSCVS = 10000,
    kABIF_MaxVSABF = 10000,
    kABIF_MaxGADFax = 9999,
    kABIF_MaxGADFaxGroup = 5000,
};

ABIFDATA *ABIFData_Create();
void ABIFData_Delete(ABIFDATA *ds);

// Owning handle for callers that prefer RAII.
struct ABIFDataDeleter {
    void operator()(ABIFDATA *ds) const { ABIFData_Delete(ds); }
};

[[nodiscard]] int32_t ABIFData_SetLimit_MyFax(ABIFDATA *ds, int32_t limit);
[[nodiscard]] int32_t ABIFData_SetLimit_MyFaxGroup(ABIFDATA *ds, int32_t limit);

int32_t ABIFData_GetCount_MyFax(const ABIFDATA *ds);
int32_t ABIFData_GetCount_MyFaxGroup(const ABIFDATA *ds);
int32_t ABIFData_GetCount_GADFax(const ABIFDATA *ds);
int32_t ABIFData_GetCount_GADFaxGroup(const ABIFDATA *ds);
int32_t ABIFData_GetCount_EWSCVS(const ABIFDATA *ds);
int32_t ABIFData_GetCount_VSABFCVS(const ABIFDATA *ds);

[[nodiscard]] int32_t ABIFData_GetAt_MyFax(const ABIFDATA *ds, int32_t index, ABIF_MYFAX *out);
[[nodiscard]] int32_t ABIFData_GetAt_MyFaxGroup(const ABIFDATA *ds, int32_t index,
                                                ABIF_MYFAX_GROUP *out);
[[nodiscard]] int32_t ABIFData_GetAt_GADFax(const ABIFDATA *ds, int32_t index, ABIF_GAD *out);
[[nodiscard]] int32_t ABIFData_GetAt_GADFaxGroup(const ABIFDATA *ds, int32_t index,
                                                 ABIF_GAD_GROUP *out);
[[nodiscard]] int32_t ABIFData_GetAt_EWSCVS(const ABIFDATA *ds, int32_t index, ABIF_EWSCVS *out);
[[nodiscard]] int32_t ABIFData_GetAt_VSABFCVS(const ABIFDATA *ds, int32_t index, ABIF_VSABF *out);

// Appending: a negative count is 0x20000006; records past the limit are dropped with 0x20000002.
[[nodiscard]] int32_t ABIFData_Add_MyFax(ABIFDATA *ds, int32_t count, const ABIF_MYFAX *records);
[[nodiscard]] int32_t ABIFData_Add_MyFaxGroup(ABIFDATA *ds, int32_t count,
                                              const ABIF_MYFAX_GROUP *records);
[[nodiscard]] int32_t ABIFData_Add_GADFax(ABIFDATA *ds, int32_t count, const ABIF_GAD *records);
[[nodiscard]] int32_t ABIFData_Add_GADFaxGroup(ABIFDATA *ds, int32_t count,
                                               const ABIF_GAD_GROUP *records);
[[nodiscard]] int32_t ABIFData_Add_EWSCVS(ABIFDATA *ds, int32_t count, const ABIF_EWSCVS *records);
[[nodiscard]] int32_t ABIFData_Add_VSABFCVS(ABIFDATA *ds, int32_t count, const ABIF_VSABF *records);

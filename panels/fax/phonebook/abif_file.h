// Phone book files ("gap"), address-book files ("fad") and the phone book folder.
//
// Phone book file: a byte stream of texts, each ended by a one-byte tag (GADTag);
// numbers are decimal texts; the two passwords are stored cipher-encrypted and base64-encoded.
// Address-book file: the same structure in 16-bit little-endian units, read only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "panels/common/pde_text.h"
#include "panels/fax/phonebook/abif_data.h"

enum GADTag : uint16_t {
    kGADTag_Individual = 1,
    kGADTag_Group = 2,
    kGADTag_FieldEnd = 3,
    kGADTag_RecordEnd = 4, // also ends the header
};

inline constexpr std::string_view kGAPFileMagic = "VANTOREL_DMP_ADDRESS_BOOK_VL_1000";
inline constexpr std::string_view kGADFileMagic = "VANTOREL_AIO_ADDRESS_BOOK_1000";

// The phone book folder inside the user's library folder, created when missing; no trailing slash.
// Empty when the library folder cannot be found or a folder cannot be made.
std::optional<std::string> AbifGAPFile_GetFileDirectory();

// Creates folder `name` inside `parent`; an existing folder is no error. 0 or errno.
int CreateFolder(const std::string &parent, std::u16string_view name);

// `path` may be null (no path). `options` is not used.
[[nodiscard]] int32_t AbifGAPFile_Read(const char *path, ABIFDATA *ds, int options);
[[nodiscard]] int32_t AbifGAPFile_Write(const char *path, ABIFDATA *ds, int options);
[[nodiscard]] int32_t AbifGADFile_Read(const char *path, ABIFDATA *ds, int options);

// Writes the data set's phone book lists, or the header alone without a data set. The new file
// replaces the old one only once it is complete, so a failed write leaves the old book whole.
[[nodiscard]] int32_t GADFileWrite(const std::string &utf8Path, const ABIFDATA *ds);

// Reads a whole file into bytes: 0x20000006 when it cannot be opened, 0x20000102 on a read error.
[[nodiscard]] int32_t ABIFReadWholeFile(const char *path, std::string &bytes);

// Parsing and building in memory (what the file functions run on the file's bytes).
[[nodiscard]] int32_t ReadGAP(std::string_view bytes, ABIFDATA *ds);
[[nodiscard]] int32_t ReadGAD(std::string_view bytes, ABIFDATA *ds);
[[nodiscard]] int32_t WriteGAP(const ABIFDATA *ds, std::string &out);

// UTF-16 conversions of this layer; every one cuts to the destination size less one and terminates.
size_t UniCharLength(const UniChar *text, size_t size);
void UniCharFromASCII(UniChar *dst, size_t size, std::string_view ascii);
void ASCIIFromUniChar(char *dst, size_t size, const UniChar *text, size_t textSize);
void UTF8FromASCII(char *dst, size_t size, std::string_view ascii);
void UniCharFromUTF8(UniChar *dst, size_t size, std::string_view utf8);
namespace vl {
std::string UTF8FromUniChar(const UniChar *text, size_t size);
}

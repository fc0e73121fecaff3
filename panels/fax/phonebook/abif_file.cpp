// Phone book and address-book files.
//
// Sections: stream primitives; phone book records; address-book records;
// whole files; UTF-16 conversions; the phone book folder.
#include "panels/fax/phonebook/abif_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <optional>

#include "panels/fax/phonebook/fax_secret.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/folders.h"
#include "platform/text_encoding.h"

// ---- Stream primitives ----------------------------------------------------------------------
// A failing read sets the stream's fail state; every later step then fails.

namespace {

struct GADStream {
    std::string_view data;
    size_t pos = 0;
    bool fail = false;

    bool atEnd() const { return pos >= data.size(); }
};

bool GADRead(GADStream &s, void *dst, size_t n) {
    if (s.fail || s.data.size() - s.pos < n) {
        s.fail = true;
        return false;
    }
    std::memcpy(dst, s.data.data() + s.pos, n);
    s.pos += n;
    return true;
}

int GADReadTag(GADStream &s) {
    uint8_t b = 0;
    return GADRead(s, &b, 1) ? b : -1;
}

int GADReadTag16(GADStream &s) {
    uint8_t b[2];
    return GADRead(s, b, 2) ? b[0] | (b[1] << 8) : -1;
}

bool GADAssertTag(GADStream &s, int tag) {
    if (GADReadTag(s) != tag)
        s.fail = true;
    return !s.fail;
}

bool GADAssertTag16(GADStream &s, int tag) {
    if (GADReadTag16(s) != tag)
        s.fail = true;
    return !s.fail;
}

// Reads a text up to its field-end tag; bytes beyond size - 1 are skipped.
bool GADReadStr(GADStream &s, char *dst, size_t size) {
    if (s.fail)
        return false;
    size_t kept = 0;
    for (;;) {
        int b = GADReadTag(s);
        if (b < 0)
            break;
        if (b == kGADTag_FieldEnd)
            break;
        if (kept + 1 < size)
            dst[kept++] = static_cast<char>(b);
    }
    if (size)
        dst[kept] = '\0';
    return !s.fail;
}

// The same on 16-bit units, ended by the unit 3.
bool GADReadStr(GADStream &s, UniChar *dst, size_t size) {
    if (s.fail)
        return false;
    size_t kept = 0;
    for (;;) {
        int u = GADReadTag16(s);
        if (u < 0)
            break;
        if (u == kGADTag_FieldEnd)
            break;
        if (kept + 1 < size)
            dst[kept++] = static_cast<UniChar>(u);
    }
    if (size)
        dst[kept] = 0;
    return !s.fail;
}

// Reads `count` 16-bit numbers, keeping the first `size`.
bool GADReadArray(GADStream &s, uint16_t *dst, size_t count, size_t size) {
    for (size_t i = 0; i < count && !s.fail; ++i) {
        int u = GADReadTag16(s);
        if (u >= 0 && i < size)
            dst[i] = static_cast<uint16_t>(u);
    }
    return !s.fail;
}

bool GADReadInt64(GADStream &s, int64_t &value) {
    uint8_t b[8];
    if (!GADRead(s, b, 8))
        return false;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    value = static_cast<int64_t>(v);
    return true;
}

void GADWriteStr(std::string &out, std::string_view text) {
    out.append(text);
    out.push_back(static_cast<char>(kGADTag_FieldEnd));
}

template <size_t N> bool GADReadField(GADStream &s, char (&field)[N]) {
    return GADReadStr(s, field, N);
}

// ---- Phone book records -----------------------------------------------------------------------

constexpr size_t kRelaySlots = sizeof(ABIF_MYFAX::RlyDest) / sizeof(ABIF_MYFAX::RlyDest[0]);
constexpr size_t kMemberSlots =
    sizeof(ABIF_MYFAX_GROUP::Member) / sizeof(ABIF_MYFAX_GROUP::Member[0]);

template <size_t N> bool IsOneCharacter(const char (&field)[N]) {
    return vl::ABIFText(field).size() == 1;
}

// A stored password is decoded into its field; one that does not decode is kept as stored.
template <size_t N> void DecodePasswordField(char (&field)[N]) {
    std::string_view stored = vl::ABIFText(field);
    if (stored.empty())
        return;
    if (auto plain = DecodeStoredSecret(stored))
        vl::ABIFSetText(field, *plain);
}

bool GAPReadRecord(GADStream &s, ABIF_MYFAX &r) {
    std::memset(&r, 0, sizeof r);
    GADReadField(s, r.Id);
    GADReadField(s, r.Name);
    GADReadField(s, r.Address);
    GADReadField(s, r.Company);
    GADReadField(s, r.Memo);
    GADReadField(s, r.CommMode);
    GADReadField(s, r.TimeStamp);
    GADReadField(s, r.Furigana);
    GADReadField(s, r.AddressType);
    GADReadField(s, r.SIPFAXAddress);
    GADReadField(s, r.Tel);
    GADReadField(s, r.Email);
    GADReadField(s, r.LineType);
    GADReadField(s, r.SecureorRelay);
    GADReadField(s, r.MailBoxId);
    GADReadField(s, r.MailBoxPassword);
    GADReadField(s, r.Rlyprn);
    GADReadField(s, r.RlyID);
    GADReadField(s, r.RlyNum);
    if (s.fail)
        return false;
    int64_t relays = vl::LeadingNumber(vl::ABIFText(r.RlyNum));
    if (relays < 0)
        relays = 0;
    if (static_cast<uint64_t>(relays) > kRelaySlots)
        return s.fail = true, false;
    for (int64_t i = 0; i < relays; ++i)
        GADReadField(s, r.RlyDest[i]);
    GADReadField(s, r.FCode);
    GADReadField(s, r.FCodePassword);
    if (!GADAssertTag(s, kGADTag_RecordEnd))
        return false;

    if (!vl::IsAllDigits(vl::ABIFText(r.Id)) || !IsOneCharacter(r.CommMode) ||
        !IsOneCharacter(r.AddressType) || !IsOneCharacter(r.LineType) ||
        !IsOneCharacter(r.SecureorRelay) || !IsOneCharacter(r.Rlyprn) ||
        vl::ABIFText(r.FCode).size() > 20)
        vl::ABIFSetText(r.Id, "0");
    DecodePasswordField(r.MailBoxPassword);
    DecodePasswordField(r.FCodePassword);
    return true;
}

bool HasCornerBracket(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\x81' && (text[i + 1] == '\x75' || text[i + 1] == '\x76'))
            return true;
    return false;
}

bool GAPReadRecord(GADStream &s, ABIF_MYFAX_GROUP &g) {
    std::memset(&g, 0, sizeof g);
    GADReadField(s, g.Id);
    GADReadField(s, g.GroupName);
    GADReadField(s, g.TimeStamp);
    GADReadField(s, g.EntryNum);
    if (s.fail)
        return false;
    int64_t members = vl::LeadingNumber(vl::ABIFText(g.EntryNum));
    if (members < 0)
        members = 0;
    if (static_cast<uint64_t>(members) > kMemberSlots)
        return s.fail = true, false;
    for (int64_t i = 0; i < members; ++i)
        GADReadField(s, g.Member[i]);
    GADReadField(s, g.Furigana);
    if (!GADAssertTag(s, kGADTag_RecordEnd))
        return false;

    bool bad = HasCornerBracket(vl::ABIFText(g.Id)) || (members > 0 && g.Member[0][0] == '\0');
    for (int64_t i = 0; i < members && !bad; ++i)
        bad = HasCornerBracket(vl::ABIFText(g.Member[i]));
    if (bad)
        vl::ABIFSetText(g.Id, "0");
    return true;
}

// The encoded password must fit its field, or it could not be read back.
template <size_t N> bool WritePasswordField(std::string &out, const char (&field)[N]) {
    std::string_view plain = vl::ABIFText(field);
    if (plain.empty()) {
        GADWriteStr(out, {});
        return true;
    }
    auto stored = EncodeStoredSecret(plain);
    if (!stored || stored->size() > N - 1)
        return false;
    GADWriteStr(out, *stored);
    return true;
}

bool GAPWriteRecord(std::string &out, const ABIF_MYFAX &r) {
    int64_t relays = vl::LeadingNumber(vl::ABIFText(r.RlyNum));
    if (relays < 0)
        relays = 0;
    if (static_cast<uint64_t>(relays) > kRelaySlots)
        return false;
    out.push_back(static_cast<char>(kGADTag_Individual));
    for (std::string_view text :
         {vl::ABIFText(r.Id), vl::ABIFText(r.Name), vl::ABIFText(r.Address),
          vl::ABIFText(r.Company), vl::ABIFText(r.Memo), vl::ABIFText(r.CommMode),
          vl::ABIFText(r.TimeStamp), vl::ABIFText(r.Furigana), vl::ABIFText(r.AddressType),
          vl::ABIFText(r.SIPFAXAddress), vl::ABIFText(r.Tel), vl::ABIFText(r.Email),
          vl::ABIFText(r.LineType), vl::ABIFText(r.SecureorRelay), vl::ABIFText(r.MailBoxId)})
        GADWriteStr(out, text);
    if (!WritePasswordField(out, r.MailBoxPassword))
        return false;
    GADWriteStr(out, vl::ABIFText(r.Rlyprn));
    GADWriteStr(out, vl::ABIFText(r.RlyID));
    GADWriteStr(out, vl::ABIFText(r.RlyNum));
    for (int64_t i = 0; i < relays; ++i)
        GADWriteStr(out, vl::ABIFText(r.RlyDest[i]));
    GADWriteStr(out, vl::ABIFText(r.FCode));
    if (!WritePasswordField(out, r.FCodePassword))
        return false;
    out.push_back(static_cast<char>(kGADTag_RecordEnd));
    return true;
}

bool GAPWriteRecord(std::string &out, const ABIF_MYFAX_GROUP &g) {
    int64_t members = vl::LeadingNumber(vl::ABIFText(g.EntryNum));
    if (members < 0)
        members = 0;
    if (static_cast<uint64_t>(members) > kMemberSlots)
        return false;
    out.push_back(static_cast<char>(kGADTag_Group));
    GADWriteStr(out, vl::ABIFText(g.Id));
    GADWriteStr(out, vl::ABIFText(g.GroupName));
    GADWriteStr(out, vl::ABIFText(g.TimeStamp));
    GADWriteStr(out, vl::ABIFText(g.EntryNum));
    for (int64_t i = 0; i < members; ++i)
        GADWriteStr(out, vl::ABIFText(g.Member[i]));
    GADWriteStr(out, vl::ABIFText(g.Furigana));
    out.push_back(static_cast<char>(kGADTag_RecordEnd));
    return true;
}

// ---- Address-book records ---------------------------------------------------------------------

bool GADReadRecord(GADStream &s, ABIF_GAD &r) {
    std::memset(&r, 0, sizeof r);
    r.Id = static_cast<uint16_t>(GADReadTag16(s));
    GADAssertTag16(s, kGADTag_FieldEnd);
    GADReadStr(s, r.Name, std::size(r.Name));
    GADReadStr(s, r.Address, std::size(r.Address));
    GADReadStr(s, r.Company, std::size(r.Company));
    GADReadStr(s, r.Memo, std::size(r.Memo));
    r.CommMode = static_cast<uint16_t>(GADReadTag16(s));
    GADAssertTag16(s, kGADTag_FieldEnd);
    GADReadInt64(s, r.Time);
    GADAssertTag16(s, kGADTag_FieldEnd);
    GADReadStr(s, r.Furigana, std::size(r.Furigana));
    GADAssertTag16(s, kGADTag_RecordEnd);
    return !s.fail;
}

bool GADReadRecord(GADStream &s, ABIF_GAD_GROUP &g) {
    std::memset(&g, 0, sizeof g);
    g.Id = static_cast<uint16_t>(GADReadTag16(s));
    GADAssertTag16(s, kGADTag_FieldEnd);
    GADReadStr(s, g.Name, std::size(g.Name));
    GADReadInt64(s, g.Time);
    GADAssertTag16(s, kGADTag_FieldEnd);
    int count = GADReadTag16(s);
    GADAssertTag16(s, kGADTag_FieldEnd);
    if (s.fail)
        return false;
    GADReadArray(s, g.Member, static_cast<size_t>(count), std::size(g.Member));
    g.MemberNum = static_cast<uint16_t>(
        count < static_cast<int>(std::size(g.Member)) ? count : std::size(g.Member));
    GADAssertTag16(s, kGADTag_FieldEnd);
    GADAssertTag16(s, kGADTag_RecordEnd);
    return !s.fail;
}

// ---- Whole files ------------------------------------------------------------------------------

} // namespace

int32_t ABIFReadWholeFile(const char *path, std::string &bytes) {
    if (access(path, R_OK) != 0)
        return kABIF_BadPath;
    try {
        std::optional<std::string> read = vl::ReadWholeFile(path);
        if (!read)
            return kABIF_IOError;
        bytes = std::move(*read);
    } catch (const std::bad_alloc &) {
        return kABIF_IOError;
    }
    return kABIF_NoErr;
}

namespace {

int32_t CheckPathAndDataSet(const char *path, const ABIFDATA *ds) {
    if (!path)
        return kABIF_BadPath;
    if (!ds)
        return kABIF_NoDataSet;
    if (!*path || !vl::IsValidUTF8(path))
        return kABIF_BadPath;
    return kABIF_NoErr;
}

} // namespace

int32_t ReadGAP(std::string_view bytes, ABIFDATA *ds) {
    if (!ds)
        return kABIF_NoDataSet;
    GADStream s{bytes};
    char header[256];
    size_t kept = 0;
    for (int b; (b = GADReadTag(s)) != kGADTag_RecordEnd;) {
        if (b < 0)
            return kABIF_BadFormat;
        if (kept + 1 < sizeof header)
            header[kept++] = static_cast<char>(b);
    }
    std::string_view text(header, kept);
    // The last digit of the version is not compared.
    if (text.size() != kGAPFileMagic.size() ||
        text.substr(0, text.size() - 1) != kGAPFileMagic.substr(0, kGAPFileMagic.size() - 1))
        return kABIF_BadFormat;

    while (!s.atEnd()) {
        int tag = GADReadTag(s);
        if (tag == kGADTag_Individual) {
            ABIF_MYFAX r;
            if (!GAPReadRecord(s, r))
                return kABIF_BadFormat;
            (void)ABIFData_Add_MyFax(ds, 1, &r); // past the limit: dropped without error
        } else if (tag == kGADTag_Group) {
            ABIF_MYFAX_GROUP g;
            if (!GAPReadRecord(s, g))
                return kABIF_BadFormat;
            (void)ABIFData_Add_MyFaxGroup(ds, 1, &g);
        } else {
            return kABIF_BadFormat;
        }
    }
    return kABIF_NoErr;
}

int32_t ReadGAD(std::string_view bytes, ABIFDATA *ds) {
    if (!ds)
        return kABIF_NoDataSet;
    GADStream s{bytes};
    char header[256];
    size_t kept = 0;
    for (int u; (u = GADReadTag16(s)) != kGADTag_RecordEnd;) {
        if (u < 0)
            return kABIF_BadFormat;
        if (kept + 1 < sizeof header)
            header[kept++] = static_cast<char>(u & 0xff);
    }
    if (std::string_view(header, kept) != kGADFileMagic)
        return kABIF_BadFormat;

    while (!s.atEnd()) {
        int tag = GADReadTag16(s);
        if (tag == kGADTag_Individual) {
            ABIF_GAD r;
            if (!GADReadRecord(s, r))
                return kABIF_BadFormat;
            (void)ABIFData_Add_GADFax(ds, 1, &r);
        } else if (tag == kGADTag_Group) {
            ABIF_GAD_GROUP g;
            if (!GADReadRecord(s, g))
                return kABIF_BadFormat;
            (void)ABIFData_Add_GADFaxGroup(ds, 1, &g);
        } else {
            return kABIF_BadFormat;
        }
    }
    return kABIF_NoErr;
}

int32_t WriteGAP(const ABIFDATA *ds, std::string &out) {
    try {
        out.clear();
        out.append(kGAPFileMagic);
        out.push_back(static_cast<char>(kGADTag_RecordEnd));
        ABIF_MYFAX r;
        for (int32_t i = 0, n = ABIFData_GetCount_MyFax(ds); i < n; ++i)
            if (ABIFData_GetAt_MyFax(ds, i, &r) != kABIF_NoErr || !GAPWriteRecord(out, r))
                return kABIF_BadFormat;
        ABIF_MYFAX_GROUP g;
        for (int32_t i = 0, n = ABIFData_GetCount_MyFaxGroup(ds); i < n; ++i)
            if (ABIFData_GetAt_MyFaxGroup(ds, i, &g) != kABIF_NoErr || !GAPWriteRecord(out, g))
                return kABIF_BadFormat;
    } catch (const std::bad_alloc &) {
        return kABIF_IOError;
    }
    return kABIF_NoErr;
}

int32_t GADFileWrite(const std::string &utf8Path, const ABIFDATA *ds) {
    std::string content;
    if (int32_t status = WriteGAP(ds, content))
        return status;
    // Written beside the old book and renamed over it once complete: a failure leaves the old book.
    // Private: the book holds mailbox and F-code passwords.
    return vl::WritePrivateFileAtomically(utf8Path, content) ? kABIF_NoErr : kABIF_IOError;
}

int32_t AbifGAPFile_Read(const char *path, ABIFDATA *ds, int /*options*/) {
    if (int32_t status = CheckPathAndDataSet(path, ds))
        return status;
    std::string bytes;
    if (int32_t status = ABIFReadWholeFile(path, bytes))
        return status;
    return ReadGAP(bytes, ds);
}

int32_t AbifGAPFile_Write(const char *path, ABIFDATA *ds, int /*options*/) {
    if (int32_t status = CheckPathAndDataSet(path, ds))
        return status;
    return GADFileWrite(path, ds);
}

int32_t AbifGADFile_Read(const char *path, ABIFDATA *ds, int /*options*/) {
    if (int32_t status = CheckPathAndDataSet(path, ds))
        return status;
    std::string bytes;
    if (int32_t status = ABIFReadWholeFile(path, bytes))
        return status;
    return ReadGAD(bytes, ds);
}

// ---- UTF-16 conversions -----------------------------------------------------------------------

size_t UniCharLength(const UniChar *text, size_t size) {
    size_t n = 0;
    while (text && n < size && text[n])
        ++n;
    return n;
}

void UniCharFromASCII(UniChar *dst, size_t size, std::string_view ascii) {
    if (!size)
        return;
    size_t n = std::min(ascii.size(), size - 1);
    for (size_t i = 0; i < n; ++i)
        dst[i] = static_cast<unsigned char>(ascii[i]);
    dst[n] = 0;
}

void ASCIIFromUniChar(char *dst, size_t size, const UniChar *text, size_t textSize) {
    if (!size)
        return;
    size_t n = std::min(UniCharLength(text, textSize), size - 1);
    for (size_t i = 0; i < n; ++i)
        dst[i] = static_cast<char>(text[i] & 0xff);
    dst[n] = '\0';
}

void UTF8FromASCII(char *dst, size_t size, std::string_view ascii) {
    if (!size)
        return;
    size_t n = std::min(ascii.size(), size - 1);
    ascii.copy(dst, n);
    dst[n] = '\0';
}

void UniCharFromUTF8(UniChar *dst, size_t size, std::string_view utf8) {
    if (!size)
        return;
    // Trailing bytes that do not decode are dropped until the rest decodes.
    std::optional<std::u16string> decoded;
    for (size_t n = utf8.size() + 1; n-- > 0 && !decoded;)
        decoded = vl::UTF8ToUTF16(std::string(utf8.substr(0, n)));
    std::u16string units = decoded.value_or(std::u16string());
    size_t n = std::min(units.size(), size - 1);
    if (n > 0 && n < units.size() && units[n - 1] >= 0xd800 && units[n - 1] <= 0xdbff)
        --n; // a surrogate pair is not cut in two
    std::copy_n(units.data(), n, dst);
    dst[n] = 0;
}

std::string vl::UTF8FromUniChar(const UniChar *text, size_t size) {
    std::u16string units(text ? text : u"", UniCharLength(text, size));
    // A lone surrogate has no UTF-8 form.
    for (size_t i = 0; i < units.size(); ++i) {
        bool high = units[i] >= 0xd800 && units[i] <= 0xdbff;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff)
            ++i;
        else if (high || (units[i] >= 0xdc00 && units[i] <= 0xdfff))
            units[i] = 0xfffd;
    }
    return vl::UTF16ToUTF8(units).value_or(std::string());
}

// ---- The phone book folder --------------------------------------------------------------------

int CreateFolder(const std::string &parent, std::u16string_view name) {
    std::string path = vl::JoinPath(parent, vl::UTF8FromUniChar(name.data(), name.size()));
    return vl::CreateFolder(path) ? 0 : (errno ? errno : EIO);
}

std::optional<std::string> AbifGAPFile_GetFileDirectory() {
    std::string library = vl::ApplicationSupportFolder();
    if (library.empty() || !vl::CreateFolder(library))
        return std::nullopt;
    std::string vendor = vl::JoinPath(library, "Vantorel");
    if (CreateFolder(library, u"Vantorel") != 0)
        return std::nullopt;
    // The phone books hold people's numbers and passcodes: the folder is its owner's alone
    // (one made group-writable before is closed again).
    chmod(vendor.c_str(), 0700);
    std::string product = vl::JoinPath(vendor, "VL");
    if (CreateFolder(vendor, u"VL") != 0 || CreateFolder(product, u"MFP_D-FAX") != 0)
        return std::nullopt;
    return vl::JoinPath(product, "MFP_D-FAX");
}

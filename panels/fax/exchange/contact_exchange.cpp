// The mapping table, the import of cards into the book with its report, and the export.
#include "panels/fax/exchange/contact_exchange.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "panels/fax/exchange/abif_csv.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/phonebook/fax_secret.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/folders.h"

namespace vl {

// clang-format off
// The one mapping between the phone book and the exchange formats. Our own fields travel as
// X-VL- properties in vCard and as the vlFax attributes (with the auxiliary objectClass vlFaxEntry,
// schema in resources/ldap/vlfax.ldif) in LDIF.
//   key                  kind                    group  vCard                  TYPE       LDIF
constexpr ExchangeField kExchangeFields[] = {
    {Name_Key,            ExchangeKind::text,     false, "FN",                  nullptr,   "cn"},
    {Address_Key,         ExchangeKind::fax,      false, "TEL",                 "fax",     "facsimileTelephoneNumber"},
    {Address_Key,         ExchangeKind::ipFax,    false, "IMPP",                "x-ipfax", "vlFaxIPFaxAddress"},
    {Company_Key,         ExchangeKind::text,     false, "ORG",                 nullptr,   "o"},
    {Email_Key,           ExchangeKind::text,     false, "EMAIL",               nullptr,   "mail"},
    {Tel_Key,             ExchangeKind::text,     false, "TEL",                 "voice",   "telephoneNumber"},
    {Memo_Key,            ExchangeKind::text,     false, "NOTE",                nullptr,   "description"},
    {Furigana_Key,        ExchangeKind::text,     false, "X-VL-FURIGANA",       nullptr,   "vlFaxFurigana"},
    {TimeStamp_Key,       ExchangeKind::text,     false, "X-VL-TIMESTAMP",      nullptr,   "vlFaxTimeStamp"},
    {LineType_Key,        ExchangeKind::text,     false, "X-VL-LINETYPE",       nullptr,   "vlFaxLineType"},
    {CommMode_Key,        ExchangeKind::text,     false, "X-VL-COMMMODE",       nullptr,   "vlFaxCommMode"},
    {SecureorRelay_Key,   ExchangeKind::text,     false, "X-VL-SECUREORRELAY",  nullptr,   "vlFaxSecureOrRelay"},
    {MailBoxId_Key,       ExchangeKind::text,     false, "X-VL-MAILBOXID",      nullptr,   "vlFaxMailBoxId"},
    {MailBoxPassword_Key, ExchangeKind::secret,   false, "X-VL-MAILBOXPASSWORD",nullptr,   "vlFaxMailBoxPassword"},
    {Rlyprn_Key,          ExchangeKind::text,     false, "X-VL-RELAYPRINT",     nullptr,   "vlFaxRelayPrint"},
    {RlyID_Key,           ExchangeKind::text,     false, "X-VL-RELAYSTATION",   nullptr,   "vlFaxRelayStation"},
    {RlyNum_Key,          ExchangeKind::text,     false, "X-VL-RELAYCOUNT",     nullptr,   "vlFaxRelayCount"},
    {RlyDestList_Key,     ExchangeKind::list,     false, "X-VL-RELAYDEST",      nullptr,   "vlFaxRelayDestination"},
    {FCode_Key,           ExchangeKind::text,     false, "X-VL-FCODE",          nullptr,   "vlFaxFCode"},
    {FCodePassword_Key,   ExchangeKind::secret,   false, "X-VL-FCODEPASSWORD",  nullptr,   "vlFaxFCodePassword"},
    {GroupName_Key,       ExchangeKind::text,     true,  "FN",                  nullptr,   "cn"},
    {Furigana_Key,        ExchangeKind::text,     true,  "X-VL-FURIGANA",       nullptr,   "vlFaxFurigana"},
    {TimeStamp_Key,       ExchangeKind::text,     true,  "X-VL-TIMESTAMP",      nullptr,   "vlFaxTimeStamp"},
    {EntryList_Key,       ExchangeKind::members,  true,  "MEMBER",              nullptr,   "member"},
    // Read only: other spellings of the same fields.
    {EntryList_Key,       ExchangeKind::members,  true,  "X-ADDRESSBOOKSERVER-MEMBER", nullptr, "uniqueMember"},
    {Name_Key,            ExchangeKind::text,     false, nullptr,               nullptr,   "displayName"},
    {Company_Key,         ExchangeKind::text,     false, nullptr,               nullptr,   "organizationName"},
    {Tel_Key,             ExchangeKind::text,     false, nullptr,               nullptr,   "homePhone"},
    {Tel_Key,             ExchangeKind::text,     false, nullptr,               nullptr,   "mobile"},
    {Address_Key,         ExchangeKind::fax,      false, nullptr,               nullptr,   "fax"},
    // Written by the LDIF writer for numbers the telephone-number syntax refuses.
    {Address_Key,         ExchangeKind::fax,      false, nullptr,               nullptr,   "vlFaxNumber"},
    {Tel_Key,             ExchangeKind::text,     false, nullptr,               nullptr,   "vlFaxTelephone"},
};
// clang-format on
std::span<const ExchangeField> ExchangeFields() {
    // Returns the whole mapping table, primary rows first and the read-only spellings after them,
    // so callers that take the first match get the written spelling.
    return kExchangeFields;
}

namespace {

// Compares two strings of equal length byte by byte, folding ASCII case with tolower on unsigned
// bytes; strings of different length never match, so "TEL" and "TELX" differ.
bool SameAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Picks the table row for a vCard property among the rows of the asked kind (group or individual).
// A row with a TYPE matches only when that TYPE is among the given types, and it wins at once. A
// typeless row is kept as the answer if no typed row matches. Example: TEL with TYPE fax gives the
// fax address row. TEL with TYPE voice gives the telephone row. TEL with only TYPE cell matches no
// row and reaches the fallback below. IMPP without x-ipfax gives nullptr.
const ExchangeField *FindVCardField(std::string_view property,
                                    const std::vector<std::string> &types, bool group) {
    // The first typeless row met in table order; later typeless rows with the same property never
    // replace it.
    const ExchangeField *any = nullptr;
    for (const ExchangeField &f : kExchangeFields) {
        if (f.group != group || !f.vcard || !SameAscii(f.vcard, property))
            continue;
        if (!f.vcardType) {
            if (!any)
                any = &f;
        } else if (std::find(types.begin(), types.end(), f.vcardType) != types.end()) {
            return &f;
        }
    }
    // Only reached when no typed row matched the given types.
    if (any)
        return any;
    // A TEL without a fax type is a telephone number; an IMPP without ours is not a fax.
    if (SameAscii(property, "TEL") && !group)
        for (const ExchangeField &f : kExchangeFields)
            if (std::string_view(f.key) == Tel_Key)
                return &f;
    // Unknown properties, and IMPP lacking the x-ipfax type, come back as nullptr, which callers
    // take as a property to skip.
    return nullptr;
}

// Returns the first row in table order whose LDIF name matches without case and whose group flag
// matches. "cn" therefore maps to the name for an individual and to the group name for a group.
// The read-only rows after the primary ones only supply extra spellings such as "mobile" or
// "vlFaxNumber".
const ExchangeField *FindLdifField(std::string_view attribute, bool group) {
    for (const ExchangeField &f : kExchangeFields)
        if (f.group == group && f.ldif && SameAscii(f.ldif, attribute))
            return &f;
    return nullptr;
}

// Files one decoded value into the card according to the row's kind. Fax and IP fax values are
// collected as separate numbers, one entry each later, and empty ones are dropped. Member
// references are kept even when empty. List values are appended. For text and secret fields the
// first value wins.
void AddExchangeValue(ExchangeCard &card, const ExchangeField &field, std::string value) {
    switch (field.kind) {
    case ExchangeKind::fax:
        if (!value.empty())
            card.faxes.push_back(std::move(value));
        return;
    case ExchangeKind::ipFax:
        if (!value.empty())
            card.ipFaxes.push_back(std::move(value));
        return;
    case ExchangeKind::members:
        card.members.push_back(std::move(value));
        return;
    // The list is copied out, extended and set back, so three X-VL-RELAYDEST lines give a list of
    // three in file order.
    case ExchangeKind::list: {
        Record::List list =
            card.fields.list(field.key) ? *card.fields.list(field.key) : Record::List{};
        list.push_back(std::move(value));
        card.fields.setList(field.key, std::move(list));
        return;
    }
    case ExchangeKind::text:
    case ExchangeKind::secret:
        // A second value for a single-valued field is not kept. The note names the property by its
        // vCard spelling, or by its LDIF one for read-only rows that have no vCard name.
        if (card.fields.has(field.key)) {
            AddExchangeNote(card, std::string("another ") +
                                      (field.vcard ? field.vcard : field.ldif) + " value \"" +
                                      value + "\" not kept (one " + field.key + " per entry)");
            return;
        }
        card.fields.set(field.key, std::move(value));
        return;
    }
}

// Notes are capped at kMaxCardNotes per card; past the cap only a count is kept. The import report
// shows that count as "N more values not kept".
void AddExchangeNote(ExchangeCard &card, std::string note) {
    if (card.notes.size() < kMaxCardNotes)
        card.notes.push_back(std::move(note));
    else
        ++card.notesLeftOut;
}

namespace exchange_detail {

namespace {

// SHA-1, only for name-based UUIDs (not for anything secret).
std::array<uint8_t, 20> Sha1(std::string_view data) {
    // The standard SHA-1 initial hash words; the output is used only to build name-based UUIDs.
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // Padding: a 0x80 byte, then zeros until the length is 56 modulo 64, then the message length
    // in bits as 8 big-endian bytes. Example: 3 bytes become 3+1+52+8 = 64, a single block.
    std::string m(data);
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    m += '\x80';
    while (m.size() % 64 != 56)
        m += '\0';
    for (int i = 7; i >= 0; --i)
        m += static_cast<char>(bits >> (i * 8));
    auto rol = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    // Each 64-byte block is read as sixteen big-endian words and expanded to eighty by the
    // rotate-by-one schedule.
    for (size_t at = 0; at < m.size(); at += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = static_cast<uint32_t>(static_cast<uint8_t>(m[at + 4 * i])) << 24 |
                   static_cast<uint32_t>(static_cast<uint8_t>(m[at + 4 * i + 1])) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(m[at + 4 * i + 2])) << 8 |
                   static_cast<uint8_t>(m[at + 4 * i + 3]);
        for (int i = 16; i < 80; ++i)
            w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        // Eighty rounds in four stages of twenty, each stage with its own mixing function and
        // constant, as SHA-1 defines them.
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20)
                f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40)
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60)
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else
                f = b ^ c ^ d, k = 0xCA62C1D6;
            uint32_t t = rol(a, 5) + f + e + k + w[i];
            e = d, d = c, c = rol(b, 30), b = a, a = t;
        }
        // The block's result is added into the running hash, so every block depends on all earlier
        // ones.
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    std::array<uint8_t, 20> out;
    // The five words are written out big-endian, giving the 20-byte digest.
    for (int i = 0; i < 20; ++i)
        out[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return out;
}

} // namespace

// Builds a name-based UUID in the shape of version 5. The hashed name is the 16 namespace bytes,
// then "group" or "individual", then Id, name, group name, address and address type, each after a
// NUL. The NUL keeps "ab"+"c" apart from "a"+"bc". Only the first 16 of the 20 digest bytes are
// used. The result is a "urn:uuid:" string with five hyphen-separated groups.
std::string VCardUid(const Record &entry) {
    // A name-based (version 5) UUID of what identifies the entry in its book and does not change
    // from one export to the next: kind, Id, name and address. The Id alone is the same in every
    // book (individual 1 of each), so two books' cards would take each other's place in an
    // address book keyed by UID; with the name and number they differ unless they are the same
    // contact. No UID is stored in the book, so the same entry gets the same UID every time.
    // Namespace 6b1f3c52-9d4e-4a07-b258-1e9370c42d81 (ours); name: kind, then the fields, each
    // after a NUL.
    static const uint8_t kNamespace[16] = {0x6b, 0x1f, 0x3c, 0x52, 0x9d, 0x4e, 0x4a, 0x07,
                                           0xb2, 0x58, 0x1e, 0x93, 0x70, 0xc4, 0x2d, 0x81};
    std::string id = entry.text(Id_Key);
    std::string name = std::string(reinterpret_cast<const char *>(kNamespace), 16);
    // An Id starting with 'G' is taken as a group; any other Id, empty included, counts as an
    // individual.
    name += (!id.empty() && id[0] == 'G') ? "group" : "individual";
    for (const char *key : {Id_Key, Name_Key, GroupName_Key, Address_Key, AddressType_Key})
        name += '\0' + entry.text(key);
    std::array<uint8_t, 20> d = Sha1(name);
    // The top nibble of byte 6 becomes 5, the version, and the top two bits of byte 8 become 10,
    // the variant. The other bits stay as the digest gave them.
    d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x50);
    d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80);
    static const char kHex[] = "0123456789abcdef";
    std::string out = "urn:uuid:";
    // Hyphens go before bytes 4, 6, 8 and 10, giving hex groups of 8, 4, 4, 4 and 12 digits.
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kHex[d[i] >> 4];
        out += kHex[d[i] & 0x0F];
    }
    return out;
}

// Individuals are named by Id, so an Id of 12 under a base of o=book gives "uid=fax12,o=book".
// Groups are named by their group name with DN special characters escaped.
std::string LdifDn(const Record &entry, const std::string &base) {
    const std::string &id = entry.text(Id_Key);
    if (id.empty() || id[0] != 'G')
        return "uid=fax" + id + "," + base;
    // groupOfNames allows no uid: a group is named by its name, unique in the book.
    const std::string &name = entry.text(GroupName_Key);
    std::string rdn;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (std::string_view(",+\"\\<>;=").find(c) != std::string_view::npos ||
            (i == 0 && (c == ' ' || c == '#')) || (i + 1 == name.size() && c == ' '))
            rdn += '\\';
        rdn += c;
    }
    return "cn=" + rdn + "," + base;
}

// True only for a non-empty value made of letters, digits and the listed punctuation. "03-1234"
// passes; "*123", "#5" and "" do not. The export counts numbers that fail here.
bool LdifPrintable(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view(" '()+,-./:=?").find(c) != std::string_view::npos;
    });
}

// Encrypts a secret for writing to a file. If encoding fails the field is written empty rather
// than in plain text.
std::string SecretForFile(const std::string &plain) {
    return EncodeStoredSecret(plain).value_or("");
}

} // namespace exchange_detail

// ---- Import -------------------------------------------------------------------------------------

std::string ImportReport::text() const {
    // Indexed by the Outcome's numeric value, so the order of these words follows the order of the
    // enumerators.
    static const char *const kOutcome[] = {"added",   "merged",  "skipped as duplicate",
                                           "skipped", "refused", "note"};
    std::string out;
    // A file-level error comes first, then one line per item, then the totals.
    if (!fileError.empty())
        out += "refused: " + fileError + "\n";
    for (const Item &i : items) {
        out += i.line ? "line " + std::to_string(i.line) + " " : std::string();
        out += "\"" + i.who + "\": " + kOutcome[static_cast<int>(i.outcome)];
        out += i.what.empty() ? "\n" : ": " + i.what + "\n";
    }
    out += std::to_string(added) + " added, " + std::to_string(groupsAdded) + " groups added, " +
           std::to_string(merged) + " merged, " + std::to_string(duplicates) +
           " duplicates skipped, " + std::to_string(skipped) + " skipped, " +
           std::to_string(refused) + " refused; ";
    // An accepted report that was not written is reported as a dry run; a report that was not
    // accepted writes nothing.
    out += written      ? "the phone book was saved\n"
           : accepted() ? "nothing written (dry run)\n"
                        : "nothing written\n";
    return out;
}

namespace {

// Copies one value into a record, keeping its shape: a list becomes a list field and anything else
// a text field.
void Put(Record &r, const std::string &key, const Record::Value &value) {
    if (const auto *list = std::get_if<Record::List>(&value))
        r.setList(key, *list);
    else
        r.set(key, std::get<std::string>(value));
}

// Two individuals are duplicates only when name, address and address type all match. The same name
// and number stored once as fax and once as IP fax give two different keys.
std::string DuplicateKey(const Record &e) {
    return e.text(Name_Key) + '\0' + e.text(Address_Key) + '\0' + e.text(AddressType_Key);
}

// Normalises a card reference or member reference so that a member line and the card it points at
// meet in one map key. The text is lowercased. A blank right before ',' or '=' is dropped, and
// blanks right after one are dropped too. Example: "CN=Ann , O=Book" becomes "cn=ann,o=book". A
// leading "urn:uuid:" is stripped after lowercasing, so "URN:UUID:ab" and "ab" match.
std::string NormalRef(std::string ref) {
    // DNs compare without case and without blanks around their separators; UIDs with or
    // without their "urn:uuid:".
    std::string out;
    for (size_t i = 0; i < ref.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ref[i])));
        if (c == ' ' && ((!out.empty() && (out.back() == ',' || out.back() == '=')) ||
                         (i + 1 < ref.size() && (ref[i + 1] == ',' || ref[i + 1] == '='))))
            continue;
        out += c;
    }
    if (out.rfind("urn:uuid:", 0) == 0)
        out.erase(0, 9);
    return out;
}

// Holds the import state across all cards of one file. Individuals must be planned first: they
// fill idsByRef and whyNoIds, which group cards then use to turn member references into Ids. The
// existing map starts with the book's individuals and grows with each addition, so a number
// repeated in the file is caught as a duplicate.
struct Planner {
    FaxPhonebookModel &book; // a scratch book holding the current entries
    bool secretsEncrypted;
    ImportReport report;
    // One card can yield several Ids, one per fax number and IP fax address, and a group member
    // reference takes all of them.
    std::unordered_map<std::string, std::vector<std::string>> idsByRef; // reference -> Ids
    std::unordered_map<std::string, std::string> whyNoIds; // reference -> why it has none
    std::unordered_map<std::string, std::string> existing; // duplicate key -> Id
    // Number of numbers refused because the book was full; only the first gets its own item.
    int overLimit = 0;

    void item(ImportReport::Outcome o, const ExchangeCard &c, const std::string &who,
              std::string what) {
        report.items.push_back({o, c.line, who, std::move(what)});
    }
    // Every refusal passes through here, so the refused count and the items stay in step.
    void refuse(const ExchangeCard &c, const std::string &who, std::string why) {
        ++report.refused;
        item(ImportReport::Outcome::refused, c, who, std::move(why));
    }

    // Control characters (the phone book file's tags among them) are refused in every field.
    bool plainText(const Record &e, const ExchangeCard &c, const std::string &who) {
        // Checks every text value and every list element. A single byte below 0x20, such as a tab
        // or a newline, refuses the whole card.
        for (const auto &[key, value] : e.values()) {
            const auto *list = std::get_if<Record::List>(&value);
            for (const std::string &text :
                 list ? *list : Record::List{std::get<std::string>(value)})
                if (std::any_of(text.begin(), text.end(),
                                [](char ch) { return static_cast<unsigned char>(ch) < 0x20; })) {
                    refuse(c, who, key + ": holds a control character");
                    return false;
                }
        }
        return true;
    }

    // Secrets arrive encrypted; the entry holds them plain.
    bool decryptSecrets(Record &e, const ExchangeCard &c, const std::string &who) {
        // Only the two password fields are decrypted. An empty one is skipped. If one fails to
        // decrypt, the card is refused and no entry is made from it.
        for (const char *key : {MailBoxPassword_Key, FCodePassword_Key}) {
            const std::string &stored = e.text(key);
            if (stored.empty())
                continue;
            auto plain = DecodeStoredSecret(stored);
            if (!plain) {
                refuse(c, who, std::string(key) + ": does not decrypt with this computer's key");
                return false;
            }
            e.set(key, *plain);
        }
        return true;
    }

    // Turns one individual card into zero or more book entries, one per fax number and then one
    // per IP fax address. Each entry shares the card's other fields. A card with no numbers is
    // skipped, and the reason is kept so that a group naming it can say why it was left out.
    void individual(const ExchangeCard &c) {
        std::string who = c.fields.text(Name_Key);
        if (!c.error.empty())
            return refuse(c, who, c.error);
        if (c.faxes.empty() && c.ipFaxes.empty()) {
            ++report.skipped;
            whyNoIds[NormalRef(c.ref)] = "has no fax number";
            return item(ImportReport::Outcome::skipped, c, who, "no fax number");
        }
        // Starts from the book's default entry, so fields the card lacks keep their defaults and
        // the card's fields override them.
        Record base = FaxPhonebookModel::initFax();
        for (const auto &[key, value] : c.fields.values())
            Put(base, key, value);
        // The relay count is derived from the destination list. For example, three X-VL-RELAYDEST
        // values set the count to "3", whatever count the card carried.
        if (const Record::List *dests = base.list(RlyDestList_Key); dests && !dests->empty())
            base.set(RlyNum_Key, std::to_string(dests->size()));
        if (!plainText(base, c, who) || (secretsEncrypted && !decryptSecrets(base, c, who)))
            return;
        // Created even if every number of the card is later refused. A group naming it then finds
        // an empty list and leaves the member out.
        auto &ids = idsByRef[NormalRef(c.ref)];
        auto one = [&](const std::string &given, const char *type) {
            // Type "4" (IP fax) keeps the address as given; other addresses are first converted to
            // their dialled form. The diallable check and the duplicate key both use that
            // converted form.
            const std::string address = type[0] == '4' ? given : vl::DialledFaxNumber(given);
            if (type[0] != '4' && !vl::IsDiallableFaxNumber(address))
                return refuse(c, who,
                              "fax " + given + ": a fax number needs a digit and no letters");
            Record e = base;
            e.set(Address_Key, address);
            e.set(AddressType_Key, type);
            e.set(SIPFAXAddress_Key, type[0] == '4' ? address : "");
            std::string kind = type[0] == '4' ? "IP fax " : "fax ";
            if (std::string why = FaxPhonebookModel::describeEntryFault(e, kFaxRecordIndividual);
                !why.empty())
                return refuse(c, who, kind + address + ": " + why);
            // A duplicate is not added, but its existing Id is still recorded for the card, so a
            // group in the same file that names this card gets the entry already in the book.
            if (auto it = existing.find(DuplicateKey(e)); it != existing.end()) {
                ++report.duplicates;
                ids.push_back(it->second);
                return item(ImportReport::Outcome::duplicate, c, who,
                            kind + address + ": same name, number and address type as Id " +
                                it->second);
            }
            // Past the limit, the first such number gets a refusal item and later ones only raise
            // the refused count. AddExchangeCards adds one summary item for the rest.
            if (book.getFaxCountByType(kFaxRecordIndividual) >= kMaxPhonebookIndividuals) {
                if (overLimit++ == 0)
                    refuse(c, who,
                           kind + address + ": the phone book holds at most " +
                               std::to_string(kMaxPhonebookIndividuals) + " individuals");
                else
                    ++report.refused;
                return;
            }
            // The key is taken before the record is moved into the book and is then mapped to the
            // new Id. A later card with the same name, number and type counts as a duplicate.
            std::string key = DuplicateKey(e);
            std::string id = book.addFaxRecordsToPBByType(std::move(e), kFaxRecordIndividual);
            existing[std::move(key)] = id;
            ids.push_back(id);
            ++report.added;
            item(ImportReport::Outcome::added, c, who, kind + address + " as Id " + id);
        };
        for (const std::string &f : c.faxes)
            one(f, "0");
        for (const std::string &f : c.ipFaxes)
            one(f, "4");
        // The card's notes follow its entries in the report, with the count of notes past the cap
        // last.
        for (const std::string &n : c.notes)
            item(ImportReport::Outcome::note, c, who, n);
        if (c.notesLeftOut)
            item(ImportReport::Outcome::note, c, who,
                 std::to_string(c.notesLeftOut) + " more values not kept");
    }

    // Turns a group card into a new group, or merges it into a book group of exactly the same
    // name. Members are resolved only through idsByRef, so a member that is neither in this file
    // nor an individual card that was added or matched is left out with a note.
    void group(const ExchangeCard &c) {
        std::string who = c.fields.text(GroupName_Key);
        if (!c.error.empty())
            return refuse(c, who, c.error);
        Record::List members;
        // Ids already taken are skipped, so a card named twice, or two references to the same
        // entry, add one member each.
        std::unordered_set<std::string> seen; // a member named again costs a look-up, no walk
        for (const std::string &ref : c.members) {
            auto it = idsByRef.find(NormalRef(ref));
            if (it == idsByRef.end() || it->second.empty()) {
                auto why = whyNoIds.find(NormalRef(ref));
                item(ImportReport::Outcome::note, c, who,
                     "member " + ref + " left out: " +
                         (why != whyNoIds.end() ? why->second : std::string("not in the file")));
                continue;
            }
            for (const std::string &id : it->second)
                if (seen.insert(id).second)
                    members.push_back(id);
        }
        // A card that listed members but got none of them is skipped. A card that listed no
        // members at all goes on and becomes an empty group.
        if (!c.members.empty() && members.empty()) {
            ++report.skipped;
            return item(ImportReport::Outcome::skipped, c, who, "none of its members arrived");
        }
        auto &groups = *book.getAddrsByType(kFaxRecordGroup);
        auto same = std::find_if(groups.begin(), groups.end(),
                                 [&](const Record &g) { return g.text(GroupName_Key) == who; });
        // The merge keeps the existing members in order and appends new Ids not already present.
        // Example: existing {1,2} with incoming {2,3} gives {1,2,3}, reported as 1 member added.
        if (same != groups.end()) {
            Record::List merged =
                same->list(EntryList_Key) ? *same->list(EntryList_Key) : Record::List{};
            size_t before = merged.size();
            std::unordered_set<std::string> in(merged.begin(), merged.end());
            for (const std::string &id : members)
                if (in.insert(id).second)
                    merged.push_back(id);
            if (merged.size() == before) {
                ++report.duplicates;
                return item(ImportReport::Outcome::duplicate, c, who,
                            "same group name as " + same->text(Id_Key) + ", no new members");
            }
            // The limit is checked on the merged list, so a merge that would overflow changes
            // nothing in the group.
            if (merged.size() > static_cast<size_t>(kMaxPhonebookGroupMembers))
                return refuse(c, who,
                              "merged into " + same->text(Id_Key) + " it would hold " +
                                  std::to_string(merged.size()) + " members; at most " +
                                  std::to_string(kMaxPhonebookGroupMembers));
            same->set(EntryNum_Key, std::to_string(merged.size()));
            same->setList(EntryList_Key, std::move(merged));
            ++report.merged;
            return item(
                ImportReport::Outcome::merged, c, who,
                "same group name: " + std::to_string(same->list(EntryList_Key)->size() - before) +
                    " members added to " + same->text(Id_Key));
        }
        // A new group takes the default group record, overlaid with the card's fields, then its
        // members and member count.
        Record g = FaxPhonebookModel::initFaxGroup();
        for (const auto &[key, value] : c.fields.values())
            Put(g, key, value);
        if (!plainText(g, c, who))
            return;
        // The member count is set even for zero members, but the list field is set only when there
        // are members.
        g.set(EntryNum_Key, std::to_string(members.size()));
        if (!members.empty())
            g.setList(EntryList_Key, members);
        if (members.size() > static_cast<size_t>(kMaxPhonebookGroupMembers))
            return refuse(c, who,
                          std::to_string(members.size()) + " members; a group holds at most " +
                              std::to_string(kMaxPhonebookGroupMembers));
        if (std::string why = FaxPhonebookModel::describeEntryFault(g, kFaxRecordGroup);
            !why.empty())
            return refuse(c, who, why);
        // Checked after the entry checks, so a group that is both faulty and over the limit is
        // reported for its fault.
        if (book.getFaxCountByType(kFaxRecordGroup) >= kMaxPhonebookGroups)
            return refuse(c, who,
                          "the phone book holds at most " + std::to_string(kMaxPhonebookGroups) +
                              " groups");
        std::string id = book.addFaxRecordsToPBByType(std::move(g), kFaxRecordGroup);
        ++report.groupsAdded;
        item(ImportReport::Outcome::added, c, who,
             "as " + id + " with " + std::to_string(members.size()) + " members");
    }
};

} // namespace

// Plans every card on a scratch copy of the book. The copy replaces the model's contents only if
// the report is still accepted after the whole-book check. On a file error nothing is planned and
// the book is untouched.
ImportReport AddExchangeCards(FaxPhonebookModel &model, const ExchangeFile &file) {
    ImportReport report;
    if (!file.error.empty()) {
        report.fileError = file.error;
        return report;
    }
    // Work on a copy, so that a refusal leaves the book as it was.
    FaxPhonebookModel scratch;
    for (int type : {kFaxRecordIndividual, kFaxRecordGroup})
        for (const Record &r : *model.getAddrsByType(type))
            scratch.addAddrsFromPBByType(r, type);
    // The maps start empty; existing is filled from the model's individuals next, which match
    // those just copied into the scratch book.
    Planner p{scratch, file.secretsEncrypted, {}, {}, {}, {}};
    for (const Record &r : *model.getAddrsByType(kFaxRecordIndividual))
        p.existing.emplace(DuplicateKey(r), r.text(Id_Key));
    // All individuals before any group, so a group card can name individuals that come after it in
    // the file.
    for (const ExchangeCard &c : file.cards)
        if (!c.group)
            p.individual(c);
    for (const ExchangeCard &c : file.cards)
        if (c.group)
            p.group(c);
    // The over-limit refusals beyond the first were already counted in refused; this item only
    // reports them and adds nothing to the count.
    if (p.overLimit > 1)
        p.report.items.push_back({ImportReport::Outcome::refused, 0, "",
                                  std::to_string(p.overLimit - 1) + " more do not fit either"});
    // The whole book must pass as a saved one would.
    if (p.report.accepted()) {
        // The scratch book is checked as a whole, as a saved book would be. A fault found here
        // refuses the import even when each card passed on its own.
        if (std::string fault = scratch.describeFirstFault(); !fault.empty()) {
            ++p.report.refused;
            p.report.items.push_back({ImportReport::Outcome::refused, 0, "", fault});
        }
    }
    if (p.report.accepted()) {
        // The model is cleared and filled from the scratch book, individuals before groups, so the
        // model matches the planned book.
        model.clearPhonebookData();
        for (int type : {kFaxRecordIndividual, kFaxRecordGroup})
            for (const Record &r : *scratch.getAddrsByType(type))
                model.addAddrsFromPBByType(r, type);
    }
    return p.report;
}

// Skips a UTF-8 byte order mark and leading whitespace, then looks for BEGIN:VCARD in any case.
bool LooksLikeVCard(std::string_view b) {
    if (b.rfind("\xEF\xBB\xBF", 0) == 0)
        b.remove_prefix(3);
    while (!b.empty() && std::isspace(static_cast<unsigned char>(b.front())))
        b.remove_prefix(1);
    return b.size() >= 11 && SameAscii(b.substr(0, 11), "BEGIN:VCARD");
}

// Lines that are empty, hold only a carriage return, are comments, or start with a blank
// (continuation lines) are passed over. Only the first remaining line decides, and a file of
// nothing else is not LDIF.
bool LooksLikeLdif(std::string_view b) {
    // The first line that is neither blank nor a comment names the version or a DN.
    size_t at = 0;
    while (at < b.size()) {
        size_t end = b.find('\n', at);
        std::string_view line = b.substr(at, end == std::string_view::npos ? b.npos : end - at);
        at = end == std::string_view::npos ? b.size() : end + 1;
        if (line.empty() || line == "\r" || line[0] == '#' || line[0] == ' ')
            continue;
        return (line.size() >= 8 && SameAscii(line.substr(0, 8), "version:")) ||
               (line.size() >= 3 && SameAscii(line.substr(0, 3), "dn:"));
    }
    return false;
}

// Reads the file, chooses a reader by content, applies the cards to the model and saves the book
// unless dryRun is set. With dryRun the accepted changes stay in the model in memory but are not
// saved. The model's entries are copied before the import so that a failed save can restore them.
ImportReport ImportContactsFile(FaxPhonebookModel &model, const std::string &path, bool dryRun) {
    ImportReport report;
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        report.fileError = "cannot read " + path;
        return report;
    }
    ExchangeFile file;
    // By content; a ".fad" that is none of the kinds is a damaged address book, not a CSV file.
    if (LooksLikeAddressBook(*bytes) || path.ends_with(".fad"))
        file = ReadAddressBookCards(path);
    else if (LooksLikeVCard(*bytes))
        file = ReadVCards(*bytes);
    else if (LooksLikeLdif(*bytes))
        file = ReadLdif(*bytes);
    else
        file = ReadCsvCards(path);
    // Taken before AddExchangeCards, which replaces the model's contents when the import is
    // accepted.
    std::vector<Record> people = *model.getAddrsByType(kFaxRecordIndividual);
    std::vector<Record> groups = *model.getAddrsByType(kFaxRecordGroup);
    report = AddExchangeCards(model, file);
    if (report.accepted() && !dryRun) {
        report.written = model.resaveFaxPhonebookData();
        if (!report.written) {
            // The book in memory goes back to what the file still holds.
            report.fileError = model.saveRefusal().empty()
                                   ? "the phone book could not be saved"
                                   : "the phone book was not saved: " + model.saveRefusal();
            // Restored individuals first and groups second, the same order AddExchangeCards uses
            // to fill the book.
            model.clearPhonebookData();
            for (const Record &r : people)
                model.addAddrsFromPBByType(r, kFaxRecordIndividual);
            for (const Record &r : groups)
                model.addAddrsFromPBByType(r, kFaxRecordGroup);
        }
    }
    return report;
}

// Reads the device's CSV export through the ABIF importer and turns each decoded record into a
// card. Import failures become a file error with a message chosen by status. Records that fail to
// decode are passed over.
ExchangeFile ReadCsvCards(const std::string &path) {
    ExchangeFile file;
    file.secretsEncrypted = false;
    ABIFDataPtr ds(ABIFData_Create());
    int32_t dataFormat = 0, kind = 0, records = 0;
    std::string fault;
    int32_t status = Abif_Import(nullptr, path.c_str(), kAbifImportMode_CSV, ds.get(), &dataFormat,
                                 &kind, &records, &fault);
    if (status != kABIF_NoErr) {
        file.error =
            path + ": " +
            (status == kABIF_CSVBadHeader
                 ? "this CSV file is not the device's address-book export (its first line is "
                   "not the export's header): export the address book from the device's web "
                   "page, or import a vCard or LDIF file"
             : status == kABIF_CSVBadDataFormat
                 ? "the CSV file is not of a known data format (header, column names "
                   "or an integrity check)"
             : status == kABIF_CSVBadDataVersion
                 ? "the data version of the CSV file is not supported"
             : status == kABIF_CSVBadRecord ? "a record of the CSV file breaks its format" +
                                                  (fault.empty() ? "" : " (" + fault + ")")
                                            : ABIFStatusText(status));
        return file;
    }
    // The address goes to ipFaxes when the address type is "4" and to faxes otherwise. Id,
    // address, address type, SIP address and RecodeType are not copied, because the import sets
    // those itself for each entry it makes.
    auto add = [&](const Record &e) {
        ExchangeCard c;
        const std::string &address = e.text(Address_Key);
        if (!address.empty())
            (e.text(AddressType_Key) == "4" ? c.ipFaxes : c.faxes).push_back(address);
        for (const auto &[key, value] : e.values())
            if (key != Id_Key && key != Address_Key && key != AddressType_Key &&
                key != SIPFAXAddress_Key && key != RecodeType_Key)
                Put(c.fields, key, value);
        file.cards.push_back(std::move(c));
    };
    // The two CSV kinds have their own record types and accessors, but both are filled into a
    // default fax entry the same way.
    if (kind == kAbifCSVKind_VSABF) {
        ABIF_VSABF r;
        for (int32_t i = 0, n = ABIFData_GetCount_VSABFCVS(ds.get()); i < n; ++i)
            if (ABIFData_GetAt_VSABFCVS(ds.get(), i, &r) == kABIF_NoErr) {
                Record e = FaxPhonebookModel::initFax();
                FaxPhonebookModel::FillinData(e, r, dataFormat);
                add(e);
            }
    } else {
        ABIF_EWSCVS r;
        for (int32_t i = 0, n = ABIFData_GetCount_EWSCVS(ds.get()); i < n; ++i)
            if (ABIFData_GetAt_EWSCVS(ds.get(), i, &r) == kABIF_NoErr) {
                Record e = FaxPhonebookModel::initFax();
                FaxPhonebookModel::FillinData(e, r, dataFormat);
                add(e);
            }
    }
    // More records reported than cards read marks the whole file in error, and AddExchangeCards
    // then adds nothing from it.
    if (records > static_cast<int>(file.cards.size()))
        file.error = path + " holds " + std::to_string(records) +
                     " records; the phone book holds at most " +
                     std::to_string(kMaxPhonebookIndividuals) + " individuals";
    return file;
}

// ---- Export -------------------------------------------------------------------------------------

namespace {

// EWS CSV of data format 6 (UTF-8 names), which the device loads and our CSV import reads.
std::string WriteEwsCsv(const std::vector<Record> &people, const std::vector<Record> &groups,
                        std::vector<std::string> &leftOut, std::vector<std::string> &refused);

// Example: CountOf(1, "entry", "entries") gives "1 entry", and 3 gives "3 entries".
std::string CountOf(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

// Writes the book in the chosen format and lists what did not travel. CSV export reports its own
// losses and refusals. For LDIF without driver fields it counts individuals whose telephone
// number, or whose non-IP fax address, fails LdifPrintable. Without secrets it counts individuals
// holding either password.
ExportResult ExportPhonebook(const std::vector<Record> &individuals,
                             const std::vector<Record> &groups, ExchangeFormat format,
                             bool withSecrets, const LdifOptions &ldif) {
    ExportResult r;
    if (format == ExchangeFormat::ewsCsv) {
        r.bytes = WriteEwsCsv(individuals, groups, r.leftOut, r.refused);
        return r;
    }
    r.bytes = format == ExchangeFormat::ldif
                  ? WriteLdif(individuals, groups, withSecrets, ldif)
                  : WriteVCards(individuals, groups, withSecrets, format == ExchangeFormat::vCard3);
    if (format == ExchangeFormat::ldif && !ldif.driverFields) {
        size_t n = std::count_if(individuals.begin(), individuals.end(), [](const Record &e) {
            return (!e.text(Tel_Key).empty() && !exchange_detail::LdifPrintable(e.text(Tel_Key))) ||
                   (e.text(AddressType_Key) != "4" &&
                    !exchange_detail::LdifPrintable(e.text(Address_Key)));
        });
        if (n)
            r.leftOut.push_back("numbers a directory does not take as telephone numbers (such as # "
                                "or *) of " +
                                CountOf(n, "entry", "entries") +
                                " (give --with-driver-fields to keep them)");
    }
    if (!withSecrets) {
        size_t n = std::count_if(individuals.begin(), individuals.end(), [](const Record &e) {
            return !e.text(MailBoxPassword_Key).empty() || !e.text(FCodePassword_Key).empty();
        });
        if (n)
            r.leftOut.push_back("passwords of " + CountOf(n, "entry", "entries") +
                                " (give --with-secrets to export them encrypted)");
    }
    return r;
}

namespace {

// A cell is quoted only when it holds a comma, quote, CR or LF; quotes inside are doubled.
// Example: a"b,c becomes "a""b,c".
std::string EwsField(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Writes a header line and a column-name line, then one row per individual with cells placed by
// column name, then a closing "*" line. Entries whose name cannot be cut safely, or whose number
// is not a plain cell, are refused. Fields the format cannot carry are counted per reason.
std::string WriteEwsCsv(const std::vector<Record> &people, const std::vector<Record> &groups,
                        std::vector<std::string> &leftOut, std::vector<std::string> &refused) {
    static const CFieldDataCheckWithFileFormat5x columns;
    const auto &names = columns.ColumnNames();
    std::string csv = "*VLPB,vlphonebook,6,5,UTF-8\r\n";
    // Column names are written from index 1; the name at index 0 is not a column of the file.
    for (size_t i = 1; i < names.size(); ++i)
        csv += std::string(i > 1 ? "," : "") + std::string(names[i]);
    csv += "\r\n";
    std::map<std::string, size_t> lost; // what could not travel -> entries
    std::vector<std::string> cut;
    for (const Record &e : people) {
        // Cells are keyed by column name; std::less<> lets the find below take the names directly.
        std::map<std::string, std::string, std::less<>> row;
        const bool ip = e.text(AddressType_Key) == "4";
        const std::string p = ip ? "MFIPFAX" : "MF"; // column prefix of the address type
        auto refuse = [&](const std::string &why) {
            refused.push_back("Id " + e.text(Id_Key) + " \"" + e.text(Name_Key) + "\": " + why);
        };
        // The column holds 18 characters in 54 bytes; the cut is made here, between
        // characters, and reported, so that what the file holds is what comes back.
        std::string name = FirstUTF8Characters(e.text(Name_Key), kEwsNameCharacters, kEwsNameBytes);
        // Only a name that was actually cut is checked again. If the cut name would make the entry
        // faulty, the entry is refused, not written with a name the book would reject.
        if (name != e.text(Name_Key)) {
            Record asCut = e;
            asCut.set(Name_Key, name);
            if (std::string why =
                    FaxPhonebookModel::describeEntryFault(asCut, kFaxRecordIndividual);
                !why.empty()) {
                refuse("name (MFCN): cut to the 18 characters the column holds, " + why);
                continue;
            }
            cut.push_back(e.text(Id_Key));
        }
        if (!IsPlainNumberCell(e.text(Address_Key))) {
            refuse(std::string(ip ? "IP fax address (MFIPFAX)" : "fax number (MFFAX)") +
                   ": begins with " + e.text(Address_Key).substr(0, 1) +
                   " and holds more than a number: a spreadsheet would run it as a formula, and "
                   "the device reads the column as it stands");
            continue;
        }
        row["MFCN"] = EwsTextCell(name);
        row["MFADDRT"] = ip ? "IPFAX" : "FAX";
        row[ip ? "MFIPFAX" : "MFFAX"] = e.text(Address_Key);
        // The CSV's communication modes 1 and 2 are the book's 2 and 1; line type 1 is "2".
        const std::string &mode = e.text(CommMode_Key);
        // Book mode "1" becomes "2", "2" becomes "1", and anything else becomes "0".
        std::string csvMode = mode == "1" ? "2" : mode == "2" ? "1" : "0";
        // IP fax rows have no CSV mode 2, so book mode 1 is written as 0 and counted as lost.
        if (ip && csvMode == "2") {
            csvMode = "0";
            ++lost["communication mode 1 of IP fax entries (written as 0)"];
        }
        row[ip ? "MFIPFAXCMODE" : "MFCMODE"] = csvMode;
        if (!ip)
            row["MFLINE"] = e.text(LineType_Key) == "1" ? "2" : "0";
        const std::string secure = e.text(SecureorRelay_Key);
        row[p + "MBOX"] = secure == "1" ? "1" : "0";
        row[p + "RLY"] = "0";
        if (secure == "1")
            row[p + "MBOXID"] = e.text(MailBoxId_Key);
        // Relay is written only when there is at least one destination and each is a 2-character
        // code. The codes are joined and base64-encoded, so {"01","02"} is encoded from "0102".
        // Otherwise the relay flag stays "0" and the settings are counted as lost.
        if (secure == "2") {
            std::string codes;
            bool pairs = true;
            if (const Record::List *dests = e.list(RlyDestList_Key))
                for (const std::string &d : *dests) {
                    pairs = pairs && d.size() == 2;
                    codes += d;
                }
            if (pairs && !codes.empty()) {
                row[p + "RLY"] = "1";
                row[p + "RLYPRN"] = e.text(Rlyprn_Key) == "1" ? "1" : "0";
                row[p + "RLYID"] = e.text(RlyID_Key);
                row[p + "RLYNUM"] = Base64Encode(codes);
            } else {
                ++lost["relay settings whose destinations are not 2-character codes"];
            }
        }
        row[p + "FCODE"] = e.text(FCode_Key);
        // The cell holds the number and the F-code of the entry's own type, joined by a tab and
        // base64-encoded. The other type's pair is built from empty cells.
        std::string a = row["MFFAX"] + "\t" + row["MFFCODE"];
        std::string b = row["MFIPFAX"] + "\t" + row["MFIPFAXFCODE"];
        row["MFENCSTR"] = Base64Encode(ip ? b : a);
        // Each of these fields that is non-empty costs one count for its reason; the format has no
        // column for it.
        for (auto [key, what] : {std::pair{Company_Key, "company"},
                                 {Tel_Key, "telephone"},
                                 {Memo_Key, "memo"},
                                 {Email_Key, "e-mail"},
                                 {Furigana_Key, "reading"},
                                 {TimeStamp_Key, "time stamp"}})
            if (!e.text(key).empty())
                ++lost[what];
        if (!e.text(MailBoxPassword_Key).empty() || !e.text(FCodePassword_Key).empty())
            ++lost["passwords (the format would carry them unencrypted)"];
        // Cells are written in the header's column order, and columns with no value in the row
        // stay empty.
        for (size_t i = 1; i < names.size(); ++i) {
            auto it = row.find(names[i]);
            csv += std::string(i > 1 ? "," : "") + (it == row.end() ? "" : EwsField(it->second));
        }
        csv += "\r\n";
    }
    csv += "*\r\n";
    // One line per reason, in the map's sorted order, each with the number of entries it touched.
    for (const auto &[what, n] : lost)
        leftOut.push_back(what + ": " + CountOf(n, "entry", "entries"));
    // Groups are never written in this format; only their count is reported.
    if (!groups.empty())
        leftOut.push_back("groups: " + CountOf(groups.size(), "group", "groups") +
                          " (the format has no groups)");
    if (!cut.empty()) {
        std::string ids;
        for (const std::string &id : cut)
            ids += (ids.empty() ? "" : ", ") + id;
        leftOut.push_back("names cut to 18 characters (54 bytes): Ids " + ids);
    }
    return csv;
}

} // namespace

} // namespace vl

// vCard reader (versions 2.1, 3.0 and 4.0) and writer (3.0 and 4.0).
//
// A small reader of our own: the packaged vCard library parses 4.0 only and refuses 3.0 and
// 2.1 cards (quoted-printable, charsets and bare type parameters among them), which most phones
// and older address books still write.
#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "panels/common/pde_text.h"
#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/fax_secret.h"
#include "platform/text_encoding.h"

namespace vl {

namespace {

// ASCII-only case mapping. The cast to unsigned char keeps bytes of UTF-8 text from reaching
// toupper as negative values; those bytes come back unchanged.
std::string Upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only s is lowered, so prefix must already be lower case. StartsWithNoCase("SIP:200", "sip:") is
// true, but a prefix of "SIP:" never matches.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Lower(std::string(s.substr(0, prefix.size()))) == prefix;
}

// text is one logical line with its folds joined. number is the physical line it began on, counted
// from 1.
struct Line {
    std::string text;
    int number;
};

// Physical lines to logical ones, one at a time: folded lines are joined, and so are
// quoted-printable values that end in a soft line break. Only the line at hand is kept, so a
// reader holds one property, not the file, beside the bytes.
class LogicalLines {
  public:
    // The reader does not own the bytes, so they must outlive it and every copy. A copy keeps its
    // own position, which lets CardProperties read a card again from where BEGIN left off.
    explicit LogicalLines(std::string_view bytes) : bytes_(bytes) {}

    // Returns false only when no bytes are left. Otherwise it takes one physical line and keeps
    // appending the lines after it while they continue it.
    bool next(Line &l) {
        std::string_view first;
        if (!physical(first))
            return false;
        // The first physical line's number is used, so an error points at where the property
        // begins, not at its last fold.
        l.number = number_;
        l.text.assign(first);
        size_t colon = l.text.find(':');
        // A value is soft-broken only if QUOTED-PRINTABLE appears before the first colon, in any
        // case. "NOTE;ENCODING=quoted-printable:Hel=" qualifies; a plain NOTE ending in '=' does
        // not.
        bool qp = colon != std::string::npos &&
                  Upper(l.text.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
        std::string_view more;
        // mark is the position before each physical read, so a line that turns out not to continue
        // can be handed back.
        for (size_t mark = at_; at_ < bytes_.size(); mark = at_) {
            int number = number_;
            if (!physical(more))
                break;
            // The soft break is tested before folding. "Hel=" followed by "lo" gives "Hello", and
            // a following line that starts with a space is appended with its space kept.
            if (qp && !l.text.empty() && l.text.back() == '=') {
                l.text.pop_back();
                l.text += more;
            } else if (!more.empty() && (more[0] == ' ' || more[0] == '\t')) {
                // One leading space or tab is dropped and the rest appended. "FN:Jo" followed by "
                // hn" gives "FN:John".
                l.text += more.substr(1);
            } else {
                // Position and count are both rewound, so the next call reads this line again
                // under its own number.
                at_ = mark; // not a continuation: the next logical line begins here
                number_ = number;
                break;
            }
        }
        return true;
    }

  private:
    // A line ends at CR, LF or CRLF. A CR directly followed by LF is taken as a single break, and
    // a lone CR also ends a line.
    bool physical(std::string_view &line) {
        if (at_ >= bytes_.size())
            return false;
        size_t end = bytes_.find_first_of("\r\n", at_);
        if (end == std::string_view::npos)
            end = bytes_.size();
        line = bytes_.substr(at_, end - at_);
        ++number_;
        at_ = end;
        if (at_ < bytes_.size() && bytes_[at_] == '\r')
            ++at_;
        if (at_ < bytes_.size() && bytes_[at_] == '\n')
            ++at_;
        return true;
    }

    std::string_view bytes_;
    size_t at_ = 0;
    int number_ = 0;
};

struct Property {
    std::string name;               // upper case, without its group prefix
    std::vector<std::string> types; // lower case
    std::string encoding, charset, valueKind;
    std::string value; // raw, still escaped
    int line;
};

// The name and parameters end at the first colon outside double quotes. The quotes themselves are
// dropped. For "item1.TEL;TYPE=\"work,fax\":+1 555" the name is TEL, the types are work and fax,
// and the value is "+1 555". Without any such colon the result is nullopt.
std::optional<Property> ParseProperty(const Line &l) {
    Property p;
    p.line = l.number;
    bool quoted = false;
    size_t colon = std::string::npos;
    for (size_t i = 0; i < l.text.size(); ++i) {
        if (l.text[i] == '"')
            quoted = !quoted;
        else if (l.text[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos)
        return std::nullopt;
    // Everything after that colon is the value, so colons inside it, as in "sip:a@b", stay.
    p.value = l.text.substr(colon + 1);
    std::vector<std::string> parts;
    std::string part;
    quoted = false;
    for (char c : l.text.substr(0, colon)) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            parts.push_back(std::exchange(part, {}));
        else
            part += c;
    }
    parts.push_back(part);
    // With no dot, find gives npos and npos + 1 wraps to 0, so the whole name is kept.
    // "item1.EMAIL" gives EMAIL.
    p.name = Upper(parts[0].substr(parts[0].find('.') + 1));
    for (size_t i = 1; i < parts.size(); ++i) {
        size_t eq = parts[i].find('=');
        std::string key = eq == std::string::npos ? "" : Upper(parts[i].substr(0, eq));
        std::string value = eq == std::string::npos ? parts[i] : parts[i].substr(eq + 1);
        // In a 2.1 bare parameter, the four encoding words become ENCODING and any other word is a
        // TYPE. "TEL;WORK;FAX" gives the types work and fax.
        if (eq == std::string::npos) { // 2.1 bare parameters
            std::string v = Upper(value);
            key = v == "QUOTED-PRINTABLE" || v == "BASE64" || v == "8BIT" || v == "7BIT"
                      ? "ENCODING"
                      : "TYPE";
        }
        if (key == "TYPE") {
            std::string item;
            // The appended comma flushes the last item, and empty items are skipped. "home,,fax"
            // gives home and fax. Parameters with other keys are ignored.
            for (char c : value + ",") {
                if (c != ',')
                    item += c;
                else if (!item.empty())
                    p.types.push_back(Lower(std::exchange(item, {})));
            }
        } else if (key == "ENCODING") {
            p.encoding = Upper(value);
        } else if (key == "CHARSET") {
            p.charset = Upper(value);
        } else if (key == "VALUE") {
            p.valueKind = Lower(value);
        }
    }
    return p;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// '=' followed by two hex digits of either case becomes one byte, and anything else is copied as
// it stands. "caf=C3=a9" gives the bytes of "café"; "x=4" stays "x=4". Soft breaks were already
// removed by LogicalLines.
std::string QuotedPrintableDecode(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        int hi, lo;
        if (s[i] == '=' && i + 2 < s.size() && (hi = HexDigit(s[i + 1])) >= 0 &&
            (lo = HexDigit(s[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The value's bytes as UTF-8, or why not.
std::optional<std::string> DecodeValue(const Property &p, std::string &error) {
    std::string v = p.value;
    if (p.encoding == "QUOTED-PRINTABLE") {
        v = QuotedPrintableDecode(v);
    } else if (p.encoding == "B" || p.encoding == "BASE64") {
        // Whitespace left inside a base64 value, such as spaces from 2.1 continuation lines, is
        // removed before decoding.
        v.erase(std::remove_if(v.begin(), v.end(),
                               [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                v.end());
        auto bytes = Base64Decode(v);
        if (!bytes)
            return error = p.name + ": base64 value does not decode", std::nullopt;
        v = *bytes;
    }
    // UTF-8 and US-ASCII need no conversion, but the UTF-8 check below still runs on them.
    if (!p.charset.empty() && p.charset != "UTF-8" && p.charset != "US-ASCII") {
        std::optional<TextEncoding> from;
        for (const char *sjis : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J"})
            if (p.charset == sjis)
                from = TextEncoding::macJapanese;
        if (p.charset == "ISO-8859-1" || p.charset == "LATIN1")
            from = TextEncoding::isoLatin1;
        if (p.charset == "WINDOWS-1252" || p.charset == "CP1252")
            from = TextEncoding::windowsLatin1;
        // A CHARSET not listed here fails the property rather than being guessed at.
        if (!from)
            return error = p.name + ": character set " + p.charset + " is not supported",
                   std::nullopt;
        auto utf8 = ConvertToUTF8(v, *from);
        if (!utf8)
            return error = p.name + ": value is not " + p.charset + " text", std::nullopt;
        v = *utf8;
    }
    // This also catches a value with no CHARSET, or one labelled UTF-8, whose bytes are not UTF-8.
    if (!vl::IsValidUTF8(v))
        return error = p.name + ": value is not UTF-8 text (give its CHARSET)", std::nullopt;
    return v;
}

// Splits on a separator that is not escaped, then unescapes each piece.
std::vector<std::string> SplitUnescaped(const std::string &v, char sep) {
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            if (n == 'n' || n == 'N')
                pieces.back() += '\n';
            else if (n == '\\' || n == ',' || n == ';' || n == ':')
                pieces.back() += n;
            else
                pieces.back() += std::string{c, n};
        } else if (c == sep) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

// NUL serves as the separator, so text without NUL bytes comes back whole as the single piece,
// only unescaped.
std::string Unescape(const std::string &v) {
    return SplitUnescaped(v, '\0').front();
}

// Empty parts are skipped so that no double spaces appear. {"", "Ann", "", "Lee", ""} gives "Ann
// Lee".
std::string JoinNonEmpty(const std::vector<std::string> &parts) {
    std::string out;
    for (const std::string &p : parts)
        if (!p.empty())
            out += (out.empty() ? "" : " ") + p;
    return out;
}

// The properties of one card, read again from the file for each pass over them: a card of a
// million lines costs its bytes, not a million parsed properties.
class CardProperties {
  public:
    explicit CardProperties(const LogicalLines &afterBegin) : start_(afterBegin) {}

    // Calls fn with each property of the card, up to its END (embedded cards left out).
    template <class Fn> void forEach(Fn &&fn) const {
        // Each call copies the saved reader, so passes are independent and the object stays const.
        LogicalLines lines = start_;
        int nested = 0;
        for (Line l; lines.next(l);) {
            if (l.text.find_first_not_of(" \t") == std::string::npos)
                continue;
            auto p = ParseProperty(l);
            // BEGIN raises the depth, and an END at depth 0 ends the card. Properties inside an
            // embedded card are not passed on. Lines that do not parse are skipped here;
            // ReadVCards reports them.
            if (p && p->name == "BEGIN" && Upper(p->value) == "VCARD") {
                ++nested;
            } else if (p && p->name == "END" && Upper(p->value) == "VCARD") {
                if (nested-- == 0)
                    return;
            } else if (nested == 0 && p) {
                fn(*p);
            }
        }
    }

  private:
    LogicalLines start_;
};

// Runs two passes. The first finds VERSION and the group kind, because properties come in any
// order and FindVCardField needs card.group. The second maps the values to fields. The name from N
// and the note of unknown names are applied after both passes.
void Finish(ExchangeCard &card, const CardProperties &props) {
    std::string version, nameFromN;
    std::set<std::string> unknown;
    props.forEach([&](const Property &p) {
        if (p.name == "VERSION")
            version = p.value;
        else if ((p.name == "KIND" || p.name == "X-ADDRESSBOOKSERVER-KIND") &&
                 Lower(p.value) == "group")
            card.group = true;
    });
    // The raw value must be exactly one of these three strings. On failure the card keeps only its
    // line, its error and its group flag.
    if (version != "2.1" && version != "3.0" && version != "4.0") {
        card.error = version.empty() ? "no VERSION" : "vCard version " + version + " is not read";
        return;
    }
    props.forEach([&](const Property &p) {
        // These properties are skipped silently rather than listed as not imported.
        static const std::set<std::string> kStructural = {
            "BEGIN", "END", "VERSION", "PRODID", "KIND", "X-ADDRESSBOOKSERVER-KIND", "REV"};
        if (kStructural.count(p.name))
            return;
        // UID, N, TEL and IMPP get through even when no field matches their types, because they
        // are handled below. A TEL or IMPP without a field becomes a note showing its value.
        if (p.name != "UID" && p.name != "N" && p.name != "TEL" && p.name != "IMPP" &&
            !FindVCardField(p.name, p.types, card.group)) {
            unknown.insert(p.name);
            return;
        }
        std::string error;
        // Only the card's first error is kept, with its line, and the remaining properties are
        // still read.
        auto decoded = DecodeValue(p, error);
        if (!decoded) {
            if (card.error.empty())
                card.error = "line " + std::to_string(p.line) + ": " + error;
            return;
        }
        std::string v = *decoded;
        if (p.name == "UID") {
            card.ref = v;
            return;
        }
        if (p.name == "N") {
            // family; given; additional; prefixes; suffixes, read as prefix given additional
            // family suffix.
            auto n = SplitUnescaped(v, ';');
            // Padding to five parts lets a short N such as "Lee;Ann" work, and any extra parts are
            // dropped. "Lee;Ann;;Dr.;" gives "Dr. Ann Lee".
            n.resize(5);
            nameFromN = JoinNonEmpty({n[3], n[1], n[2], n[0], n[4]});
            return;
        }
        const ExchangeField *f = nullptr;
        if (p.name == "TEL" || p.name == "IMPP") {
            // What a TEL is comes from its TYPE alone: a voice number stays a telephone number
            // and a fax number a fax number, whatever they look like. A "tel:" is the URI's
            // scheme only when the value is declared a URI; in a text value it is part of the
            // number. A SIP IMPP is an IP fax address.
            if (p.name == "TEL" && p.valueKind == "uri" && StartsWithNoCase(v, "tel:"))
                v.erase(0, 4);
            bool sip = StartsWithNoCase(v, "sip:") || StartsWithNoCase(v, "sips:");
            // A SIP IMPP is looked up as type x-ipfax whatever types it carries. Any other IMPP,
            // and every TEL, is looked up by its own types.
            f = p.name == "IMPP" && sip ? FindVCardField("IMPP", {"x-ipfax"}, card.group)
                                        : FindVCardField(p.name, p.types, card.group);
            if (!f) {
                AddExchangeNote(card, p.name + " " + v + " not kept (not a fax address)");
                return;
            }
        } else {
            f = FindVCardField(p.name, p.types, card.group);
        }
        if (!f) {
            unknown.insert(p.name);
            return;
        }
        // Each item is unescaped on its own, so "a,b\,c" gives the items "a" and "b,c".
        if (f->kind == ExchangeKind::list) {
            for (std::string &item : SplitUnescaped(v, ','))
                AddExchangeValue(card, *f, std::move(item));
            return;
        }
        // Members and secrets are stored as decoded, without unescaping.
        if (f->kind == ExchangeKind::members || f->kind == ExchangeKind::secret) {
            AddExchangeValue(card, *f, v);
            return;
        }
        // ORG parts (the organization, then its units) are joined with spaces, so "Acme;Sales"
        // gives "Acme Sales".
        std::string text = p.name == "ORG" ? JoinNonEmpty(SplitUnescaped(v, ';')) : Unescape(v);
        if (std::string_view(f->key) == Memo_Key) // a memo is one line
            std::replace_if(
                text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        AddExchangeValue(card, *f, std::move(text));
    });
    const char *nameKey = card.group ? GroupName_Key : Name_Key;
    // N fills the name only when no other property set it, such as FN, wherever N stood in the
    // card.
    if (!card.fields.has(nameKey) && !nameFromN.empty())
        card.fields.set(nameKey, nameFromN);
    // The set keeps each name once and in sorted order, for example "not imported: NOTE, PHOTO".
    if (!unknown.empty()) {
        std::string list;
        for (const std::string &u : unknown)
            list += (list.empty() ? "" : ", ") + u;
        card.notes.push_back("not imported: " + list);
    }
}

} // namespace

// Scans the file at the top level, tracking the open card and the depth of embedded cards. At each
// END it calls Finish, which reads the card's lines again from the saved position. Text outside a
// card stops the whole read; problems inside a card stay on that card.
ExchangeFile ReadVCards(std::string_view bytes) {
    ExchangeFile file;
    // A UTF-8 byte order mark is dropped so that the first line reads as BEGIN:VCARD.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.remove_prefix(3);
    std::optional<ExchangeCard> card;
    int nested = 0;
    LogicalLines lines(bytes);
    LogicalLines cardStart = lines;
    for (Line l; lines.next(l);) {
        if (l.text.find_first_not_of(" \t") == std::string::npos)
            continue;
        auto p = ParseProperty(l);
        bool begin = p && p->name == "BEGIN" && Upper(p->value) == "VCARD";
        bool end = p && p->name == "END" && Upper(p->value) == "VCARD";
        // Outside a card only BEGIN:VCARD is accepted. A stray END or text line stops the read,
        // and the cards already read stay in file.cards beside the error.
        if (!card) {
            if (!begin) {
                file.error = "line " + std::to_string(l.number) + ": text outside BEGIN:VCARD";
                return file;
            }
            card.emplace();
            card->line = l.number;
            // The saved copy points just after BEGIN, so Finish reads exactly this card's lines.
            cardStart = lines;
            continue;
        }
        if (begin) { // an embedded card (2.1 AGENT): not a contact of its own
            ++nested;
            continue;
        }
        if (end && nested > 0) {
            // One note is added for each outermost embedded card, when its own END brings the
            // depth back to zero.
            if (--nested == 0)
                AddExchangeNote(*card, "an embedded vCard not imported");
            continue;
        }
        if (nested > 0)
            continue;
        // CardProperties counts nesting the same way, so Finish stops at this same END.
        if (end) {
            Finish(*card, CardProperties(cardStart));
            file.cards.push_back(std::move(*card));
            card.reset();
            continue;
        }
        // Unparsable lines are reported only here, because CardProperties skips them. The card's
        // first error wins.
        if (!p) {
            if (card->error.empty())
                card->error = "line " + std::to_string(l.number) + ": not a property line";
        }
    }
    // A card left open at the end of the file is still returned. Finish has not run, so it carries
    // only its line and this error.
    if (card) {
        card->error = "no END:VCARD";
        file.cards.push_back(std::move(*card));
    }
    return file;
}

// ---- Writer -------------------------------------------------------------------------------------

namespace {

// Escapes backslash, comma and semicolon, writes a newline as \n and drops CR, so CRLF becomes one
// \n. "a;b\r\nc" gives "a\;b\nc". Colons are not escaped.
std::string Escape(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ',' || c == ';')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Content lines fold after 75 octets, never inside a UTF-8 sequence. A run of continuation
// bytes longer than a line (not UTF-8 at all) is folded at the width, so the loop always moves.
void Emit(std::string &out, const std::string &line) {
    // The first line takes 75 bytes. Later ones take 74, which with their leading space also makes
    // 75. A 100-byte ASCII line becomes 75 bytes, "\r\n ", then 25 bytes.
    size_t at = 0, limit = 75;
    while (line.size() - at > limit) {
        size_t cut = at + limit;
        // The cut backs up past continuation bytes (10xxxxxx) to a lead byte. If a two-byte
        // character starts at byte 74, the first line gets 74 bytes.
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        if (cut == at)
            cut = at + limit;
        out += line.substr(at, cut - at) + "\r\n ";
        at = cut;
        limit = 74;
    }
    out += line.substr(at) + "\r\n";
}

// A group's members by their cards' UIDs, from the individuals written beside it.
using UidsById = std::unordered_map<std::string, std::string>;

// Walks the field table in order, writing the fields for individuals or for groups. A value of "4"
// in AddressType switches which of the fax and ipFax kinds is written.
void EmitFields(std::string &out, const Record &e, bool group, bool withSecrets,
                const UidsById &uids, bool version3) {
    // Only the first table entry for a given key and kind writes; later entries with the same pair
    // are skipped.
    std::set<std::pair<std::string, ExchangeKind>> written;
    const bool ip = e.text(AddressType_Key) == "4";
    for (const ExchangeField &f : ExchangeFields()) {
        if (f.group != group || !f.vcard || !written.insert({f.key, f.kind}).second)
            continue;
        if ((f.kind == ExchangeKind::fax && ip) || (f.kind == ExchangeKind::ipFax && !ip))
            continue;
        // 3.0 has no MEMBER: address books that read 3.0 groups take this one.
        std::string head =
            version3 && f.kind == ExchangeKind::members ? "X-ADDRESSBOOKSERVER-MEMBER" : f.vcard;
        // In 3.0 the TYPE value is upper-cased; in 4.0 it is written as the table gives it.
        if (f.vcardType)
            head += ";TYPE=" + (version3 ? Upper(f.vcardType) : std::string(f.vcardType));
        if (f.kind == ExchangeKind::members) {
            if (const Record::List *members = e.list(f.key))
                for (const std::string &id : *members) {
                    // A member is named by the UID its individual card was written with, so
                    // readers can link the two. An id not among the individuals gets a UID derived
                    // from a Record that holds only that id.
                    auto uid = uids.find(id);
                    Record m;
                    m.set(Id_Key, id);
                    Emit(out, head + ":" +
                                  (uid != uids.end() ? uid->second : exchange_detail::VCardUid(m)));
                }
            continue;
        }
        if (f.kind == ExchangeKind::list) {
            const Record::List *items = e.list(f.key);
            // An empty or missing list writes no line.
            if (!items || items->empty())
                continue;
            std::string v;
            for (const std::string &item : *items)
                v += (v.empty() ? "" : ",") + Escape(item);
            Emit(out, head + ":" + v);
            continue;
        }
        const std::string &value = e.text(f.key);
        // FN is written even when empty, as vCard 3.0 and 4.0 both require it.
        if (value.empty() && std::string(f.vcard) != "FN")
            continue;
        // Secrets are written only when withSecrets is set, passed through SecretForFile and not
        // escaped.
        if (f.kind == ExchangeKind::secret) {
            if (withSecrets)
                Emit(out, head + ":" + exchange_detail::SecretForFile(value));
            continue;
        }
        Emit(out, head + ":" + Escape(value));
    }
}

} // namespace

// Maps every individual's Id to its UID first, so group member lines name the same UIDs as the
// cards. Individuals are written before groups. If two individuals share an Id, emplace keeps the
// first UID and both cards use it.
std::string WriteVCards(const std::vector<Record> &individuals, const std::vector<Record> &groups,
                        bool withSecrets, bool version3) {
    std::string out;
    UidsById uids;
    for (const Record &e : individuals)
        uids.emplace(e.text(Id_Key), exchange_detail::VCardUid(e));
    auto card = [&](const Record &e, bool group, const std::string &uid) {
        Emit(out, "BEGIN:VCARD");
        Emit(out, version3 ? "VERSION:3.0" : "VERSION:4.0");
        if (group)
            Emit(out, version3 ? "X-ADDRESSBOOKSERVER-KIND:group" : "KIND:group");
        Emit(out, "UID:" + uid);
        // 3.0 requires N; the whole name goes in its family part, as the book does not split it.
        if (version3)
            Emit(out, "N:" + Escape(e.text(group ? GroupName_Key : Name_Key)) + ";;;;");
        EmitFields(out, e, group, withSecrets, uids, version3);
        Emit(out, "END:VCARD");
    };
    for (const Record &e : individuals)
        card(e, false, uids[e.text(Id_Key)]);
    for (const Record &g : groups)
        card(g, true, exchange_detail::VCardUid(g));
    return out;
}

} // namespace vl

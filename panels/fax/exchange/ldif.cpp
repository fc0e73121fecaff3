// LDIF reader and writer (content records only).
//
// A small reader of our own: the directory library's LDIF functions resolve "attr:< URL" values
// by opening the URL, so an imported file could make us read any local file, and they would bring
// the whole directory client library into the print dialog's plug-in for some eighty lines of
// parsing.
#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "panels/common/pde_text.h"
#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/fax_secret.h"

namespace vl {

namespace {

// Our own attributes for what the standard ones cannot hold: a name that is empty (numbers
// the telephone-number syntax refuses are in the table).
constexpr const char *kUnnamed = "vlFaxUnnamed";
// The auxiliary class of our own attributes (resources/ldap/vlfax.ldif).
constexpr const char *kDriverClass = "vlFaxEntry";

std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Line {
    std::string text;
    int number;
};

// Records of logical lines, one record at a time: folded lines joined, comments dropped, split
// at blank lines. A line is handed on as soon as it is whole, so only the line at hand is kept;
// a copy taken before `next` reads the same record again.
class Records {
  public:
    explicit Records(std::string_view bytes) : bytes_(bytes) {}

    // Calls fn with each line of the next record; false when no record is left.
    template <class Fn> bool next(Fn &&fn) {
        std::optional<Line> pending; // the last line, until no continuation follows
        std::string_view text;
        while (physical(text)) {
            if (text.empty()) {
                if (pending) {
                    fn(*pending);
                    return true;
                }
                inComment_ = false;
                continue;
            }
            if (text[0] == ' ' && (inComment_ || pending)) { // continues the line before
                if (!inComment_)
                    pending->text += text.substr(1);
                continue;
            }
            inComment_ = text[0] == '#';
            if (!inComment_) {
                if (pending)
                    fn(*pending);
                pending = Line{std::string(text), number_};
            }
        }
        if (pending)
            fn(*pending);
        return pending.has_value();
    }

  private:
    bool physical(std::string_view &line) {
        if (at_ >= bytes_.size())
            return false;
        size_t end = bytes_.find('\n', at_);
        if (end == std::string_view::npos)
            end = bytes_.size();
        line = bytes_.substr(at_, end - at_);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++number_;
        at_ = end + 1;
        return true;
    }

    std::string_view bytes_;
    size_t at_ = 0;
    int number_ = 0;
    bool inComment_ = false;
};

struct Value {
    std::string name; // lower case, without options
    std::string text;
    std::string error;
};

Value ParseLine(const Line &l) {
    Value v;
    size_t colon = l.text.find(':');
    if (colon == std::string::npos || colon == 0)
        return v.error = "line " + std::to_string(l.number) + ": not an attribute line", v;
    v.name = Lower(l.text.substr(0, std::min(colon, l.text.find(';'))));
    std::string rest = l.text.substr(colon + 1);
    char kind = !rest.empty() && (rest[0] == ':' || rest[0] == '<') ? rest[0] : 0;
    if (kind)
        rest.erase(0, 1);
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size()
                                                                   : rest.find_first_not_of(' '));
    if (kind == '<')
        return v.error = "line " + std::to_string(l.number) + ": " + v.name +
                         ": values given by URL are not read",
               v;
    if (kind == ':') {
        rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
        auto bytes = Base64Decode(rest);
        if (!bytes)
            return v.error = "line " + std::to_string(l.number) + ": " + v.name +
                             ": base64 value does not decode",
                   v;
        rest = *bytes;
    }
    if (!vl::IsValidUTF8(rest))
        return v.error =
                   "line " + std::to_string(l.number) + ": " + v.name + ": value is not UTF-8 text",
               v;
    v.text = std::move(rest);
    return v;
}

} // namespace

ExchangeFile ReadLdif(std::string_view bytes) {
    ExchangeFile file;
    bool first = true;
    Records records(bytes);
    for (Records start = records;; start = records) {
        // First pass: the record's DN and kind, or why the file cannot be read.
        bool skipVersion = false, any = false;
        int index = 0;
        ExchangeCard card;
        std::string error;
        auto shape = [&](const Line &l) {
            if (index++ == 0 && first && Lower(l.text.substr(0, 8)) == "version:") {
                skipVersion = true;
                return;
            }
            Value v = ParseLine(l);
            if (!any) {
                any = true;
                card.line = l.number;
                card.ref = v.text;
                if (v.name != "dn" && error.empty())
                    error = "line " + std::to_string(l.number) + ": a record must begin with dn:";
            }
            if ((v.name == "changetype" || v.name == "control") && error.empty())
                error = "line " + std::to_string(l.number) + ": change records are not imported (" +
                        v.name + ": " + v.text + "); export the entries as content records";
            if (v.name == "objectclass" &&
                (Lower(v.text) == "groupofnames" || Lower(v.text) == "groupofuniquenames"))
                card.group = true;
        };
        if (!records.next(shape))
            break;
        if (!any) // the version line alone
            continue;
        first = false;
        if (!error.empty()) {
            file.error = error;
            return file;
        }
        // Second pass: the values, read again from the file.
        std::string given, surname;
        std::set<std::string> unknown;
        bool unnamed = false; // cn and sn stand in for a name the entry does not have
        index = 0;
        auto values = [&](const Line &l) {
            if (index++ < (skipVersion ? 2 : 1))
                return; // the version line and the DN
            Value v = ParseLine(l);
            if (!v.error.empty()) {
                if (card.error.empty())
                    card.error = v.error;
                return;
            }
            if (v.name == "objectclass" || v.name == "uid")
                return;
            if (v.name == Lower(kUnnamed)) {
                unnamed = Lower(v.text) == "true";
                return;
            }
            if (v.name == "givenname" || v.name == "sn") {
                (v.name == "sn" ? surname : given) = v.text;
                return;
            }
            const ExchangeField *f = FindLdifField(v.name, card.group);
            if (f && f->kind == ExchangeKind::members && v.text.empty())
                return; // an empty group's placeholder
            if (!f) {
                unknown.insert(v.name);
                return;
            }
            std::string text = v.text;
            if (std::string_view(f->key) == Memo_Key) // a memo is one line
                std::replace_if(
                    text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
            AddExchangeValue(card, *f, std::move(text));
        };
        start.next(values);
        const char *nameKey = card.group ? GroupName_Key : Name_Key;
        if (!card.fields.has(nameKey) && !(given + surname).empty())
            card.fields.set(nameKey, given.empty() || surname.empty() ? given + surname
                                                                      : given + " " + surname);
        if (unnamed && !card.group)
            card.fields.set(Name_Key, "");
        if (!unknown.empty()) {
            std::string list;
            for (const std::string &u : unknown)
                list += (list.empty() ? "" : ", ") + u;
            card.notes.push_back("not imported: " + list);
        }
        file.cards.push_back(std::move(card));
    }
    return file;
}

// ---- Writer -------------------------------------------------------------------------------------

namespace {

// "name: value", or "name:: base64" for a value that is not a safe string; folded at 76.
void Emit(std::string &out, const std::string &name, const std::string &value) {
    bool safe = value.empty() || (value.front() != ' ' && value.front() != ':' &&
                                  value.front() != '<' && value.back() != ' ');
    for (unsigned char c : value)
        safe = safe && c != 0 && c != '\r' && c != '\n' && c < 0x80;
    std::string line = safe ? name + ": " + value : name + ":: " + Base64Encode(value);
    if (value.empty())
        line = name + ":";
    size_t at = 0, limit = 76;
    while (line.size() - at > limit) {
        out += line.substr(at, limit) + "\n ";
        at += limit;
        limit = 75;
    }
    out += line.substr(at) + "\n";
}

// What names a person without a name: the number, or the Id.
std::string StandIn(const Record &e) {
    return e.text(Address_Key).empty() ? "fax" + e.text(Id_Key) : e.text(Address_Key);
}

// The attributes of inetOrgPerson and groupOfNames that the table writes.
bool StandardAttribute(std::string_view name) {
    for (const char *a : {"cn", "facsimileTelephoneNumber", "telephoneNumber", "o", "mail",
                          "description", "member"})
        if (name == a)
            return true;
    return false;
}

void EmitFields(std::string &out, const Record &e, bool group, bool withSecrets,
                const LdifOptions &options) {
    std::set<std::pair<std::string, ExchangeKind>> written;
    const bool ip = e.text(AddressType_Key) == "4";
    for (const ExchangeField &f : ExchangeFields()) {
        if (f.group != group || !f.ldif || !written.insert({f.key, f.kind}).second)
            continue;
        if (!options.driverFields && !StandardAttribute(f.ldif))
            continue;
        if ((f.kind == ExchangeKind::fax && ip) || (f.kind == ExchangeKind::ipFax && !ip))
            continue;
        if (f.kind == ExchangeKind::members || f.kind == ExchangeKind::list) {
            if (const Record::List *items = e.list(f.key))
                for (const std::string &item : *items) {
                    Record m;
                    m.set(Id_Key, item);
                    Emit(out, f.ldif,
                         f.kind == ExchangeKind::members ? exchange_detail::LdifDn(m, options.base)
                                                         : item);
                }
            continue;
        }
        std::string value = e.text(f.key);
        // A directory takes no empty cn: a person without a name is named by the number.
        if (value.empty() && std::string_view(f.key) == Name_Key) {
            value = StandIn(e);
            if (options.driverFields)
                Emit(out, kUnnamed, "TRUE");
        }
        if (value.empty() && std::string_view(f.key) != GroupName_Key)
            continue;
        // A number the directory's syntax refuses would stop the whole load: left out, or in
        // our own attribute, which takes any text.
        const bool number = f.kind == ExchangeKind::fax || std::string_view(f.key) == Tel_Key;
        if (number && !exchange_detail::LdifPrintable(value)) {
            if (options.driverFields)
                Emit(out, f.kind == ExchangeKind::fax ? "vlFaxNumber" : "vlFaxTelephone", value);
            continue;
        }
        if (f.kind == ExchangeKind::secret) {
            if (withSecrets)
                Emit(out, f.ldif, exchange_detail::SecretForFile(value));
            continue;
        }
        Emit(out, f.ldif, value);
    }
}

} // namespace

std::string WriteLdif(const std::vector<Record> &individuals, const std::vector<Record> &groups,
                      bool withSecrets, const LdifOptions &options) {
    std::string out = "version: 1\n";
    if (options.driverFields)
        out += "# Fax phone book with our own fields (objectClass vlFaxEntry): load the schema\n"
               "# vlfax.ldif into the directory first. Passwords are encrypted with the phone\n"
               "# book's key.\n";
    for (const Record &e : individuals) {
        out += "\n";
        Emit(out, "dn", exchange_detail::LdifDn(e, options.base));
        for (const char *oc : {"top", "person", "organizationalPerson", "inetOrgPerson"})
            Emit(out, "objectClass", oc);
        if (options.driverFields)
            Emit(out, "objectClass", kDriverClass);
        Emit(out, "uid", "fax" + e.text(Id_Key));
        Emit(out, "sn", e.text(Name_Key).empty() ? StandIn(e) : e.text(Name_Key));
        EmitFields(out, e, false, withSecrets, options);
    }
    for (const Record &g : groups) {
        out += "\n";
        Emit(out, "dn", exchange_detail::LdifDn(g, options.base));
        for (const char *oc : {"top", "groupOfNames"})
            Emit(out, "objectClass", oc);
        if (options.driverFields)
            Emit(out, "objectClass", kDriverClass);
        EmitFields(out, g, true, withSecrets, options);
        // groupOfNames needs a member: an empty group names the empty DN, which import skips.
        const Record::List *members = g.list(EntryList_Key);
        if (!members || members->empty())
            Emit(out, "member", "");
    }
    return out;
}

} // namespace vl

// Property list reading and writing (XML form).
#include "platform/plist.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "platform/base64.h"
#include "platform/dates.h"
#include "platform/folders.h"

namespace vl {

// ---- value ---------------------------------------------------------------

const std::string &PlistValue::asString() const {
    // A static empty string lets non-string values still return a reference that stays valid after
    // the call.
    static const std::string empty;
    return type_ == Type::string ? string_ : empty;
}

const PlistValue *PlistValue::find(const std::string &key) const {
    // Every non-dict type yields null, so callers can chain lookups without checking the type
    // first.
    if (type_ != Type::dict)
        return nullptr;
    auto it = dict_.find(key);
    return it == dict_.end() ? nullptr : &it->second;
}

PlistValue *PlistValue::find(const std::string &key) {
    // Reuses the const lookup. Casting the constness away is sound because this overload runs only
    // on a non-const object.
    return const_cast<PlistValue *>(static_cast<const PlistValue *>(this)->find(key));
}

std::optional<std::string> PlistValue::stringFor(const std::string &key) const {
    const PlistValue *v = find(key);
    // A key that is missing and a key holding a non-string both give nullopt, so the caller cannot
    // tell them apart.
    if (!v || !v->isString())
        return std::nullopt;
    return v->asString();
}

void PlistValue::set(const std::string &key, PlistValue value) {
    // A value that holds only the empty string becomes a dict before the insert, so it can take
    // keys. Any other non-dict type drops the call silently.
    if (type_ == Type::string && string_.empty())
        type_ = Type::dict;
    if (type_ == Type::dict)
        dict_[key] = std::move(value);
}

bool PlistValue::erase(const std::string &key) {
    // True only when this is a dict and the key was there.
    return type_ == Type::dict && dict_.erase(key) > 0;
}

bool PlistValue::operator==(const PlistValue &o) const {
    // Values of different types are never equal, even a date and an integer with the same number.
    if (type_ != o.type_)
        return false;
    switch (type_) {
    case Type::string:
        return string_ == o.string_;
    case Type::integer:
    case Type::date:
        // Dates keep their seconds in the integer field, so both types compare that field.
        return integer_ == o.integer_;
    case Type::real:
        return real_ == o.real_;
    case Type::boolean:
        return boolean_ == o.boolean_;
    case Type::data:
        return data_ == o.data_;
    case Type::array:
        return array_ == o.array_;
    case Type::dict:
        return dict_ == o.dict_;
    }
    // Reached only by a type value outside the enumeration.
    return false;
}

// ---- dates ---------------------------------------------------------------

std::string FormatPlistDate(PlistDate date) {
    // Formats in UTC to the whole second, e.g. 0 gives 1970-01-01T00:00:00Z.
    time_t t = static_cast<time_t>(date.secondsSince1970);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char buf[32];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::optional<PlistDate> ParsePlistDate(const std::string &text) {
    int y, mo, d, h, mi, s;
    char z = 0;
    int n = 0;
    // %n is not counted among the 7 conversions. The %c must capture 'Z', and n must equal the
    // text length, so any trailing character is refused. For example, 2001-02-03T04:05:06Z gives 7
    // conversions and n = 20.
    if (sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &z, &n) !=
            7 ||
        z != 'Z' || static_cast<size_t>(n) != text.size())
        return std::nullopt;
    // An empty result from the calendar check rejects the text even when it scanned.
    const auto date = CheckedDateFromUTC(y, mo, d, h, mi, s);
    if (!date)
        return std::nullopt;
    return PlistDate{static_cast<std::int64_t>(date->secondsSince1970)};
}

// ---- base64 for <data> ---------------------------------------------------

namespace {

std::string EncodeBase64(const std::vector<std::uint8_t> &in) {
    // The output is sized up front, and Base64Encode fills it in place.
    std::string out(Base64EncodedLength(in.size()), '\0');
    Base64Encode(in.data(), in.size(), out.data());
    return out;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(const std::string &in) {
    std::vector<std::uint8_t> out;
    // acc collects 6 bits per character. Only its low `bits` bits are still pending, so the higher
    // bits that shift out do not matter.
    unsigned acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : in) {
        // Whitespace may appear anywhere, as it does when data is wrapped over lines.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        // Any number of '=' is taken. After the first one, only whitespace and further '=' may
        // follow.
        if (c == '=') {
            padding = true;
            continue;
        }
        // Forcing -1 after padding rejects any data character that follows it.
        const int value = padding ? -1 : Base64Value(c);
        if (value < 0)
            return std::nullopt;
        acc = (acc << 6) | static_cast<unsigned>(value);
        bits += 6;
        // Each character adds 6 bits, and a byte is emitted once 8 are pending. Four characters
        // make 24 bits, so 3 bytes. Two characters make one byte, and the 4 leftover bits are
        // dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

// ---- reading -------------------------------------------------------------

bool ReadNode(const pugi::xml_node &node, PlistValue &out, std::string &error, int depth);

// One reader per element kind; each sets `error` when it refuses the element.
using ElementReader = bool (*)(const pugi::xml_node &, PlistValue &, std::string &, int);

// Lets each reader refuse with a single return statement.
bool Fail(std::string &error, std::string why) {
    error = std::move(why);
    return false;
}

bool ReadString(const pugi::xml_node &node, PlistValue &out, std::string &, int) {
    // The text is kept exactly, so <string/> reads as the empty string.
    out = PlistValue(std::string(node.child_value()));
    return true;
}

bool ReadInteger(const pugi::xml_node &node, PlistValue &out, std::string &error, int) {
    const char *text = node.child_value();
    char *end = nullptr;
    // errno is cleared so that an ERANGE left by an earlier call is not mistaken for overflow
    // here.
    errno = 0;
    long long v = strtoll(text, &end, 10);
    // Trailing whitespace is allowed. strtoll already skips leading whitespace.
    while (end && (*end == ' ' || *end == '\n' || *end == '\t' || *end == '\r'))
        ++end;
    // Refuses empty text, any trailing non-blank character, and values outside long long.
    if (end == text || *end || errno == ERANGE)
        return Fail(error, "bad integer");
    out = PlistValue(static_cast<std::int64_t>(v));
    return true;
}

bool ReadReal(const pugi::xml_node &node, PlistValue &out, std::string &error, int) {
    const char *text = node.child_value();
    char *end = nullptr;
    // Unlike the integer reader, no trailing whitespace is allowed here, and out-of-range values
    // are not checked.
    double v = strtod(text, &end);
    if (end == text || *end)
        return Fail(error, "bad real");
    out = PlistValue(v);
    return true;
}

bool ReadBoolean(const pugi::xml_node &node, PlistValue &out, std::string &, int) {
    // The element name alone carries the value: <true/> gives true and <false/> gives false.
    out = PlistValue(std::string_view(node.name()) == "true");
    return true;
}

bool ReadDate(const pugi::xml_node &node, PlistValue &out, std::string &error, int) {
    auto d = ParsePlistDate(node.child_value());
    if (!d)
        return Fail(error, "bad date");
    out = PlistValue(*d);
    return true;
}

bool ReadData(const pugi::xml_node &node, PlistValue &out, std::string &error, int) {
    auto d = DecodeBase64(node.child_value());
    if (!d)
        return Fail(error, "bad data");
    out = PlistValue(std::move(*d));
    return true;
}

bool ReadArray(const pugi::xml_node &node, PlistValue &out, std::string &error, int depth) {
    PlistValue::Array a;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        // Text and comment nodes between elements are skipped.
        if (c.type() != pugi::node_element)
            continue;
        // The element is read in place. On failure the partial array is discarded and `out` is
        // left as it was.
        a.emplace_back();
        if (!ReadNode(c, a.back(), error, depth + 1))
            return false;
    }
    out = PlistValue(std::move(a));
    return true;
}

// <key> elements each followed by their value element.
bool ReadDict(const pugi::xml_node &node, PlistValue &out, std::string &error, int depth) {
    PlistValue::Dict d;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        // Each element child of a dict must be a <key>. A stray value with no key before it fails
        // here.
        if (std::string_view(c.name()) != "key")
            return Fail(error, "dict entry without key");
        // The value is the next element sibling, past any text or comments.
        pugi::xml_node v = c.next_sibling();
        while (v && v.type() != pugi::node_element)
            v = v.next_sibling();
        if (!v)
            return Fail(error, "key without value");
        PlistValue value;
        if (!ReadNode(v, value, error, depth + 1))
            return false;
        // When a key repeats, the later value replaces the earlier one.
        d[c.child_value()] = std::move(value);
        // Moving to the value makes the loop's next_sibling step past it to the following key.
        c = v;
    }
    out = PlistValue(std::move(d));
    return true;
}

bool ReadNode(const pugi::xml_node &node, PlistValue &out, std::string &error, int depth) {
    // Maps each element name to its reader. The name is looked up linearly, and an unlisted name
    // fails.
    static constexpr std::pair<std::string_view, ElementReader> kReaders[] = {
        {"string", ReadString}, {"integer", ReadInteger}, {"real", ReadReal},
        {"true", ReadBoolean},  {"false", ReadBoolean},   {"date", ReadDate},
        {"data", ReadData},     {"array", ReadArray},     {"dict", ReadDict},
    };
    // Bounds the recursion through ReadArray and ReadDict, so a deeply nested input fails instead
    // of exhausting the stack.
    if (depth > 512)
        return Fail(error, "nesting too deep");
    const std::string_view name = node.name();
    for (const auto &[element, read] : kReaders)
        if (element == name)
            return read(node, out, error, depth);
    return Fail(error, "unknown element <" + std::string(name) + ">");
}

// ---- writing -------------------------------------------------------------

void WriteNode(pugi::xml_node parent, const PlistValue &v) {
    using T = PlistValue::Type;
    switch (v.type()) {
    case T::string:
        parent.append_child("string").text().set(v.asString().c_str());
        break;
    case T::integer:
        parent.append_child("integer").text().set(std::to_string(v.asInteger()).c_str());
        break;
    case T::real: {
        char buf[64];
        // %.17g prints enough digits for any double to read back as the same value.
        snprintf(buf, sizeof buf, "%.17g", v.asReal());
        parent.append_child("real").text().set(buf);
        break;
    }
    case T::boolean:
        // Booleans are written as empty elements, matching ReadBoolean, which reads only the name.
        parent.append_child(v.asBool() ? "true" : "false");
        break;
    case T::date:
        parent.append_child("date").text().set(FormatPlistDate(v.asDate()).c_str());
        break;
    case T::data:
        parent.append_child("data").text().set(EncodeBase64(v.asData()).c_str());
        break;
    case T::array: {
        pugi::xml_node a = parent.append_child("array");
        for (const PlistValue &e : v.asArray())
            WriteNode(a, e);
        break;
    }
    case T::dict: {
        pugi::xml_node d = parent.append_child("dict");
        // Keys are written in the dict's iteration order, each followed by its value, as ReadDict
        // expects.
        for (const auto &[key, e] : v.asDict()) {
            d.append_child("key").text().set(key.c_str());
            WriteNode(d, e);
        }
        break;
    }
    }
}

} // namespace

std::optional<PlistValue> ReadPlistString(const std::string &xml, std::string *error) {
    std::string why;
    pugi::xml_document doc;
    // Keep strings exactly: blank texts are values, and a carriage return
    // written raw must read back as itself.
    unsigned flags = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol;
    pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(), flags);
    if (!r) {
        why = std::string("not XML: ") + r.description();
    } else {
        // The document must have a <plist> root. Its first element child is the value, and any
        // later ones are ignored.
        pugi::xml_node root = doc.child("plist");
        pugi::xml_node first;
        if (root)
            for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_element) {
                    first = c;
                    break;
                }
        if (!first) {
            why = "no <plist> value";
        } else {
            PlistValue v;
            if (ReadNode(first, v, why, 0))
                return v;
        }
    }
    // The reason is reported only when the caller asked for it. On success `*error` is left
    // untouched.
    if (error)
        *error = why;
    return std::nullopt;
}

std::optional<PlistValue> ReadPlistFile(const std::string &path, std::string *error) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        // A read failure names only the path, not the reason.
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    return ReadPlistString(*bytes, error);
}

std::string WritePlistString(const PlistValue &value) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    WriteNode(plist, value);
    std::ostringstream out;
    // Children are indented with tabs. Text content is written as stored, so strings round-trip
    // through ReadPlistString.
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

bool WritePlistFile(const PlistValue &value, const std::string &path) {
    // The XML is built in memory first, and the result is whatever WriteFileAtomically reports.
    return WriteFileAtomically(path, WritePlistString(value));
}

} // namespace vl

// Property lists: the XML form (plist 1.0) read and written with pugixml.
// Values are plain trees; dictionaries keep their keys sorted, as the
// writers of the desktop do, so files are deterministic.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vl {

// One moment in a plist <date>, whole seconds since 1970-01-01 00:00 UTC.
struct PlistDate {
    std::int64_t secondsSince1970 = 0;
    bool operator==(const PlistDate &) const = default;
};

class PlistValue {
  public:
    enum class Type { string, integer, real, boolean, date, data, array, dict };
    using Array = std::vector<PlistValue>;
    using Dict = std::map<std::string, PlistValue>;

    PlistValue() : type_(Type::string) {} // the empty string
    PlistValue(std::string s) : type_(Type::string), string_(std::move(s)) {}
    PlistValue(const char *s) : type_(Type::string), string_(s ? s : "") {}
    PlistValue(int i) : type_(Type::integer), integer_(i) {}
    PlistValue(std::int64_t i) : type_(Type::integer), integer_(i) {}
    PlistValue(double d) : type_(Type::real), real_(d) {}
    PlistValue(bool b) : type_(Type::boolean), boolean_(b) {}
    PlistValue(PlistDate d) : type_(Type::date), integer_(d.secondsSince1970) {}
    PlistValue(std::vector<std::uint8_t> data) : type_(Type::data), data_(std::move(data)) {}
    PlistValue(Array a) : type_(Type::array), array_(std::move(a)) {}
    PlistValue(Dict d) : type_(Type::dict), dict_(std::move(d)) {}
    static PlistValue array() { return PlistValue(Array{}); }
    static PlistValue dict() { return PlistValue(Dict{}); }

    Type type() const { return type_; }
    bool isString() const { return type_ == Type::string; }
    bool isInteger() const { return type_ == Type::integer; }
    bool isArray() const { return type_ == Type::array; }
    bool isDict() const { return type_ == Type::dict; }

    // Typed reads answer the value, or the empty/zero value of the type when
    // the value is of another type; use type() when the difference matters.
    const std::string &asString() const;
    std::int64_t asInteger() const { return type_ == Type::integer ? integer_ : 0; }
    double asReal() const { return type_ == Type::real ? real_ : 0.0; }
    bool asBool() const { return type_ == Type::boolean && boolean_; }
    PlistDate asDate() const { return {type_ == Type::date ? integer_ : 0}; }
    const std::vector<std::uint8_t> &asData() const { return data_; }
    const Array &asArray() const { return array_; }
    Array &asArray() { return array_; } // mutable: only meaningful for an array
    const Dict &asDict() const { return dict_; }
    Dict &asDict() { return dict_; } // mutable: only meaningful for a dictionary

    // Dictionary lookup: nullptr when this is not a dictionary or the key is absent.
    const PlistValue *find(const std::string &key) const;
    PlistValue *find(const std::string &key);
    // Dictionary string lookup: nullopt unless the key holds a string.
    std::optional<std::string> stringFor(const std::string &key) const;
    // Dictionary store; turns an empty string value into a dictionary first.
    void set(const std::string &key, PlistValue value);
    bool erase(const std::string &key);

    bool operator==(const PlistValue &other) const;

  private:
    Type type_;
    std::string string_;
    std::int64_t integer_ = 0; // also the seconds of a date
    double real_ = 0.0;
    bool boolean_ = false;
    std::vector<std::uint8_t> data_;
    Array array_;
    Dict dict_;
};

// Parses a plist document. nullopt (and a short reason in *error) when the
// text is not XML or not a valid property list.
std::optional<PlistValue> ReadPlistString(const std::string &xml, std::string *error = nullptr);
std::optional<PlistValue> ReadPlistFile(const std::string &path, std::string *error = nullptr);

// The XML text of a plist document holding value.
std::string WritePlistString(const PlistValue &value);
// Writes the document atomically (temporary file in the same folder, then
// rename); the folder must exist. false on any failure, the old file intact.
bool WritePlistFile(const PlistValue &value, const std::string &path);

// ISO 8601 text of a plist date ("2026-03-07T09:05:00Z") and back.
std::string FormatPlistDate(PlistDate date);
std::optional<PlistDate> ParsePlistDate(const std::string &text);

} // namespace vl

// The print-settings ticket and its CUPS option form.
#include "platform/print_settings.h"

#include <cerrno>
#include <cstdlib>

namespace vl {

// Rejects space and every control byte (c <= ' '), DEL, '=', both quotes and backslash. Bytes of
// 0x80 and up pass, so UTF-8 keys are accepted. For example "Page Size" fails on its space.
bool PrintSettings::IsValidKey(const std::string &key) {
    if (key.empty())
        return false;
    for (unsigned char c : key)
        if (c <= ' ' || c == 0x7F || c == '=' || c == '\'' || c == '"' || c == '\\')
            return false;
    return true;
}

// index_ maps each key to its position in entries_. Entries keep insertion order, which becomes
// the CUPS option order.
std::optional<std::string> PrintSettings::value(const std::string &key) const {
    auto it = index_.find(key);
    if (it == index_.end())
        return std::nullopt;
    return entries_[it->second].value;
}

bool PrintSettings::isLocked(const std::string &key) const {
    auto it = index_.find(key);
    return it != index_.end() && entries_[it->second].locked;
}

// A new key is appended, and its index is the size before the push. A held key is replaced in
// place. A lock never clears: with "A"="1" locked, setValue("A","1") succeeds and leaves it
// locked, while setValue("A","2") answers kPrintSettingsKeyLocked.
int PrintSettings::setValue(const std::string &key, const std::string &value, bool locked) {
    if (!IsValidKey(key))
        return kParamErr;
    auto it = index_.find(key);
    if (it == index_.end()) {
        index_[key] = entries_.size();
        entries_.push_back({key, value, locked});
        return kNoErr;
    }
    Entry &e = entries_[it->second];
    if (e.locked && e.value != value)
        return kPrintSettingsKeyLocked;
    e.value = value;
    e.locked = e.locked || locked;
    return kNoErr;
}

bool PrintSettings::remove(const std::string &key) {
    auto it = index_.find(key);
    if (it == index_.end() || entries_[it->second].locked)
        return false;
    // Erasing shifts every later entry down by one, so every stored position after it would be
    // stale. The index is rebuilt from scratch.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        index_[entries_[i].key] = i;
    return true;
}

int PrintSettings::setNumber(const std::string &key, std::int64_t value, bool locked) {
    // For example, setNumber("copies", 3) stores the text "3" under "copies..n.".
    return setValue(NumberKey(key), std::to_string(value), locked);
}

std::optional<std::int64_t> PrintSettings::number(const std::string &key) const {
    auto text = value(NumberKey(key));
    // An empty text is refused here because strtoll would read "" as 0 with *end already at the
    // terminator.
    if (!text || text->empty())
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(text->c_str(), &end, 10);
    // Trailing text fails: for "4 2", end points at " 2". Out-of-range values fail through ERANGE.
    // Leading white space is accepted by strtoll.
    if (*end || errno == ERANGE)
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

int PrintSettings::toCupsOptions(cups_option_t **options) const {
    int count = 0;
    *options = nullptr;
    for (const Entry &e : entries_)
        count = cupsAddOption(e.key.c_str(), e.value.c_str(), count, options);
    return count;
}

std::string PrintSettings::toCupsOptionString() const {
    // Every value is double-quoted with '"' and '\' escaped, which
    // cupsParseOptions reads back as the plain text whatever it holds
    // (spaces, quotes, commas, braces).
    std::string out;
    // For example, key "a" with value x "y" becomes a="x \"y\"". Entries are separated by single
    // spaces.
    for (const Entry &e : entries_) {
        if (!out.empty())
            out += ' ';
        out += e.key;
        out += "=\"";
        for (char c : e.value) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out;
}

// A null list or a count of zero or less gives an empty ticket. Options with a null name or value
// are skipped. setValue's refusal of an invalid name is ignored, and a repeated name replaces the
// earlier value in its original position.
PrintSettings PrintSettings::FromCupsOptions(int count, const cups_option_t *options) {
    PrintSettings s;
    for (int i = 0; options && i < count; ++i)
        if (options[i].name && options[i].value)
            s.setValue(options[i].name, options[i].value, false);
    return s;
}

PrintSettings PrintSettings::FromCupsOptionString(const std::string &text) {
    cups_option_t *options = nullptr;
    int count = cupsParseOptions(text.c_str(), 0, &options);
    PrintSettings s = FromCupsOptions(count, options);
    // Freeing after the copy is fine because the ticket holds its own strings.
    cupsFreeOptions(count, options);
    return s;
}

// ---- session -------------------------------------------------------------

int PrintSession::destinationType(DestinationType &type) const {
    // destination_ starts as printer, so this fails only after setDestinationType(nullopt).
    if (!destination_)
        return kParamErr;
    type = *destination_;
    return kNoErr;
}

int PrintSession::dataItem(const std::string &key, PlistValue &out) const {
    auto it = data_.find(key);
    if (it == data_.end())
        return kSessionDataNotFound;
    // out receives a copy of the item and is left untouched when the key is missing.
    out = it->second;
    return kNoErr;
}

void PrintSession::setDataItem(const std::string &key, PlistValue value) {
    data_[key] = std::move(value);
}

} // namespace vl

/*
 * Stores a record's values as a vector of key/value pairs kept sorted by key, and finds, inserts
 * and removes them by binary search through one shared lower-bound helper; a missing key leaves
 * find and erase with nothing to do.
 */
#include "panels/fax/fax_record.h"

#include <algorithm>

namespace {
template <typename Vector> auto LowerBound(Vector &values, std::string_view key) {
    return std::lower_bound(values.begin(), values.end(), key,
                            [](const auto &entry, std::string_view k) { return entry.first < k; });
}
} // namespace

const Record::Value *Record::find(std::string_view key) const {
    auto it = LowerBound(values_, key);
    return it != values_.end() && it->first == key ? &it->second : nullptr;
}

// Appending is the fast path. With keys "a" and "b" present, slot("c") goes straight to the end,
// while slot("ab") searches and inserts between them, which keeps the order that find relies on.
Record::Value &Record::slot(std::string_view key) {
    // Records are mostly built in key order.
    if (values_.empty() || values_.back().first < key)
        return values_.emplace_back(std::string(key), Value{}).second;
    auto it = LowerBound(values_, key);
    if (it == values_.end() || it->first != key)
        it = values_.emplace(it, std::string(key), Value{});
    return it->second;
}

// A missing key and a value that holds a list both give the same static empty string, so callers
// cannot tell the two apart.
const std::string &Record::text(std::string_view key) const {
    static const std::string empty;
    const Value *v = find(key);
    const std::string *s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : empty;
}

const Record::List *Record::list(std::string_view key) const {
    const Value *v = find(key);
    return v ? std::get_if<List>(v) : nullptr;
}

void Record::erase(std::string_view key) {
    auto it = LowerBound(values_, key);
    if (it != values_.end() && it->first == key)
        values_.erase(it);
}

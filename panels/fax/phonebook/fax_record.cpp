#include "panels/fax/phonebook/fax_record.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <unordered_set>

namespace {
template <typename Vector> auto LowerBound(Vector &values, std::string_view key) {
    return std::lower_bound(values.begin(), values.end(), key,
                            [](const auto &entry, std::string_view k) { return *entry.key < k; });
}

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// Keys are the program's own names, a few dozen (every key a record gets is
// one of its constants or tables): each is held once for the whole process.
const std::string *Intern(std::string_view key) {
    // Keys mostly come from the same constants: a pointer seen before, with
    // the same text, needs no lock.
    struct Seen {
        const char *data = nullptr;
        const std::string *key = nullptr;
    };
    thread_local Seen seen[64];
    Seen &s = seen[(reinterpret_cast<uintptr_t>(key.data()) >> 3) % std::size(seen)];
    if (s.data == key.data() && *s.key == key)
        return s.key;
    static std::mutex mutex;
    // Never destroyed: records may outlive the end of main.
    static auto &keys = *new std::unordered_set<std::string, KeyHash, std::equal_to<>>;
    std::lock_guard lock(mutex);
    auto it = keys.find(key);
    if (it == keys.end())
        it = keys.emplace(key).first;
    s = {key.data(), &*it};
    return s.key;
}
} // namespace

const Record::Value *Record::find(std::string_view key) const {
    auto it = LowerBound(values_, key);
    return it != values_.end() && *it->key == key ? &it->value : nullptr;
}

Record::Value &Record::slot(std::string_view key) {
    // Records are mostly built in key order.
    if (values_.empty() || *values_.back().key < key)
        return values_.emplace_back(Field{Intern(key), Value{}}).value;
    auto it = LowerBound(values_, key);
    if (it == values_.end() || *it->key != key)
        it = values_.emplace(it, Field{Intern(key), Value{}});
    return it->value;
}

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
    if (it != values_.end() && *it->key == key)
        values_.erase(it);
}

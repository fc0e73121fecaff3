#include "fax_record.h"

const std::string& Record::text(std::string_view key) const {
    static const std::string empty;
    auto it = values_.find(key);
    if (it == values_.end()) return empty;
    const std::string* s = std::get_if<std::string>(&it->second);
    return s ? *s : empty;
}

const Record::List* Record::list(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::get_if<List>(&it->second);
}

void Record::erase(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

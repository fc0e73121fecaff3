// Helpers the phone book model's source files share; not part of its interface.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "panels/fax/phonebook/fax_phonebook_model.h"

namespace vl::phonebook_detail {

bool IsDigitsOnly(const std::string &text);
// Empty, or only U+0020 and U+3000.
bool IsBlank(const std::string &text);
// The smallest group number that no group has, searching from `hint`.
std::string NextGroupId(const std::unordered_set<std::string> &used, int &hint);
std::unordered_set<std::string> GroupIds(const std::vector<Record> &groups);

} // namespace vl::phonebook_detail

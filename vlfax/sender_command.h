// "vlfax sender": shows the sender's details the cover page takes, or sets
// them (--name, --company, --fax, --phone, --email; an empty value clears one).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vl {

int RunSender(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
const char *SenderUsage();

} // namespace vl

// The device's compact form of a numeric IP address, used by the job
// filter's host identity and the accounting panel alike.
#pragma once

#include <string>
#include <string_view>

namespace vl {

// "192.168.1.10" gives "IC0A8010A"; "2001:db8::1" gives "6" and 32 hex
// digits in the letter case of the text (a zone suffix is dropped).
// Anything else gives "".
std::string EncodeIPAddress(std::string_view text);

} // namespace vl

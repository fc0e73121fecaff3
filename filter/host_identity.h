// Which computer sent the job: the local host name and its address in the
// device's compact hexadecimal form, for the accounting header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

extern char HostNameStr[33];  // local host name, cut to 32 bytes
extern char IPAddressStr[46]; // encoded host address, or empty

// Fills HostNameStr and IPAddressStr from the local host name and a lookup
// of it; both stay empty when there is no host name.
void GetClientIPAddress();

// Looks the name up and stores the chosen numeric address text in out (at
// most size - 1 bytes). True when an address was found.
bool getHostAddress(const char *name, char *out, size_t size);

// Picks the host address from the numeric address texts of a lookup, in list
// order: the first IPv4 address that is not loopback ends the scan; an IPv6
// address that is neither loopback nor "fe80::1" is kept unless a later one
// replaces it. Empty when none qualifies.
std::string MyPrintAddressArray(const std::vector<std::string> &addresses);

/*
 * Finds which computer sends the job. GetClientIPAddress reads the local host name, getHostAddress
 * resolves it to numeric address texts, and MyPrintAddressArray picks one of them. The chosen
 * address is encoded into the two global buffers that the accounting rows read. Both buffers are
 * zeroed first, so a failure at any step leaves them empty or holding only the name.
 */
#include "filter/host_identity.h"

#include "platform/ip_address.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

// GetClientIPAddress zero-fills this and never writes its last byte.
char HostNameStr[33];
char IPAddressStr[46];

namespace {

bool IsLoopback(std::string_view text) {
    // Debian maps the host's own name to 127.0.1.1: any 127/8 address is loopback.
    return text.starts_with("127.") || text == "::1";
}

} // namespace

std::string MyPrintAddressArray(const std::vector<std::string> &addresses) {
    std::string chosen;
    for (const std::string &text : addresses) {
        // A dot is taken to mean IPv4 and is tested first, so dotted text never reaches the IPv6
        // branch.
        if (text.find('.') != std::string::npos) {
            if (!IsLoopback(text))
                return text;
        } else if (text.find(':') != std::string::npos) {
            if (!IsLoopback(text) && text.find("fe80::1") == std::string::npos)
                chosen = text;
        }
    }
    return chosen;
}

bool getHostAddress(const char *name, char *out, size_t size) {
    // Zeroed first, so out is an empty string whenever this returns false.
    std::memset(out, 0, size);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM; // one entry per address
    addrinfo *list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0)
        return false;
    std::vector<std::string> texts;
    for (addrinfo *a = list; a; a = a->ai_next) {
        char text[46];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) ==
            0)
            texts.emplace_back(text);
    }
    freeaddrinfo(list);
    std::string chosen = MyPrintAddressArray(texts);
    // With size 46, at most 45 characters are copied, which keeps the zero left by memset as the
    // terminator.
    if (chosen.empty() || chosen.size() >= size)
        return false;
    std::memcpy(out, chosen.data(), chosen.size());
    return true;
}

void GetClientIPAddress() {
    std::memset(HostNameStr, 0, sizeof HostNameStr);
    std::memset(IPAddressStr, 0, sizeof IPAddressStr);
    char name[256] = {};
    // Passing one byte less than the buffer keeps a final zero even when a long name is cut.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return;
    std::memcpy(HostNameStr, name, std::min(std::strlen(name), sizeof HostNameStr - 1));
    char address[46];
    if (!getHostAddress(name, address, sizeof address))
        return;
    std::string encoded = vl::EncodeIPAddress(address);
    std::memcpy(IPAddressStr, encoded.data(), std::min(encoded.size(), sizeof IPAddressStr - 1));
}

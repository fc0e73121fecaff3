#include "filter/host_identity.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

char HostNameStr[33];
char IPAddressStr[46];

namespace {

bool IsLoopback(std::string_view text) {
    // Debian maps the host's own name to 127.0.1.1: any 127/8 address is loopback.
    return text.starts_with("127.") || text == "::1";
}

bool AllHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string EncodeIPv4(std::string_view text) {
    std::string out = "I";
    for (int part = 0; part < 4; part++) {
        size_t dot = text.find('.');
        std::string_view digits = text.substr(0, dot);
        if (digits.empty() || digits.size() > 3 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return "";
        int value = std::stoi(std::string(digits));
        if (value > 255)
            return "";
        char hex[3];
        snprintf(hex, sizeof hex, "%02X", value);
        out += hex;
        if ((dot == std::string_view::npos) != (part == 3))
            return ""; // not four parts
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    }
    return out;
}

// Splits "a:b:c" into its groups; an empty text has none.
bool SplitGroups(std::string_view text, std::vector<std::string_view> &groups) {
    if (text.empty())
        return true;
    while (true) {
        size_t colon = text.find(':');
        std::string_view group = text.substr(0, colon);
        if (group.empty() || group.size() > 4 || !AllHex(group))
            return false;
        groups.push_back(group);
        if (colon == std::string_view::npos)
            return true;
        text.remove_prefix(colon + 1);
    }
}

std::string EncodeIPv6(std::string_view text) {
    text = text.substr(0, text.find('%')); // zone suffix
    std::vector<std::string_view> head, tail;
    size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        if (!SplitGroups(text, head) || head.size() != 8)
            return "";
    } else {
        if (!SplitGroups(text.substr(0, gap), head) || !SplitGroups(text.substr(gap + 2), tail) ||
            head.size() + tail.size() > 7)
            return "";
    }
    std::string out = "6";
    auto append = [&out](std::string_view group) {
        out.append(4 - group.size(), '0');
        out += group;
    };
    for (std::string_view g : head)
        append(g);
    for (size_t i = head.size() + tail.size(); i < 8; i++)
        append("");
    for (std::string_view g : tail)
        append(g);
    return out;
}

} // namespace

std::string EncodeIPAddress(std::string_view text) {
    if (text.find('.') != std::string_view::npos)
        return EncodeIPv4(text);
    if (text.find(':') != std::string_view::npos)
        return EncodeIPv6(text);
    return "";
}

std::string MyPrintAddressArray(const std::vector<std::string> &addresses) {
    std::string chosen;
    for (const std::string &text : addresses) {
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
    if (chosen.empty() || chosen.size() >= size)
        return false;
    std::memcpy(out, chosen.data(), chosen.size());
    return true;
}

void GetClientIPAddress() {
    std::memset(HostNameStr, 0, sizeof HostNameStr);
    std::memset(IPAddressStr, 0, sizeof IPAddressStr);
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return;
    std::memcpy(HostNameStr, name, std::min(std::strlen(name), sizeof HostNameStr - 1));
    char address[46];
    if (!getHostAddress(name, address, sizeof address))
        return;
    std::string encoded = EncodeIPAddress(address);
    std::memcpy(IPAddressStr, encoded.data(), std::min(encoded.size(), sizeof IPAddressStr - 1));
}

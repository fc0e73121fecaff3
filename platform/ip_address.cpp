/*
 * Turns a numeric IPv4 or IPv6 address text into the device's compact form: a type letter, 'I' or
 * '6', followed by fixed-width hex digits. EncodeIPAddress sends any text containing a dot to the
 * IPv4 encoder, else any text containing a colon to the IPv6 one. Each encoder answers "" on
 * malformed text rather than a partial result.
 */
#include "platform/ip_address.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace vl {

namespace {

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
        // Leading zeros are accepted: "010" gives 10, written as 0A.
        int value = std::stoi(std::string(digits));
        if (value > 255)
            return "";
        char hex[3];
        snprintf(hex, sizeof hex, "%02X", value);
        out += hex;
        // A dot must follow each of the first three parts and none may follow the fourth:
        // "1.2.3.4.5" fails here at the fourth part, and "1.2.3" fails at the third.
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
        // An empty group rejects a leading, trailing or tripled colon; the "::" gap itself is
        // split off by the caller before this runs.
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
        // The gap must stand for at least one group, so the head and tail together may hold at
        // most seven groups.
        if (!SplitGroups(text.substr(0, gap), head) || !SplitGroups(text.substr(gap + 2), tail) ||
            head.size() + tail.size() > 7)
            return "";
    }
    std::string out = "6";
    auto append = [&out](std::string_view group) {
        // Pads each group to four digits and keeps the text's letter case.
        out.append(4 - group.size(), '0');
        out += group;
    };
    for (std::string_view g : head)
        append(g);
    // Zero groups fill the gap: "2001:db8::1" has two head groups and one tail group, so five
    // "0000" groups go between them, and "::" alone gives eight.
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

} // namespace vl

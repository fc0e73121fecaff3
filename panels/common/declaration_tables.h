// Declaration tables: the static records a panel author writes for each
// control. One set per control, named after it with the endings IniData,
// AcssInfo, CnstrnInfo and FltrData, for example:
//
//   // item 1 "ISDN G4Kit On", item 2 "ISDN G4Kit Off"
//   static const char* const optISDNKitMenu[] = {"ISDN G4Kit On", "ISDN G4Kit Off"};
//   static const IniData optISDNKitLboxIniData = {.defaultValue = 2, .initialValue = -1,
//                                                .menu = optISDNKitMenu};
//   static const AccessInfo optISDNKitLboxAcssInfo = {
//       kValueInteger, VL_TICKET_KEY("DeviceOptionISDNG4TypePopupListTicket"),
//       VL_TICKET_KEY("DeviceOptionISDNG4TypePopupListReference")};
//   static const ControlTagList optISDNKitDisable[] = {
//       /* item 1 */ {5011, 5013},
//       /* item 2 */ {},
//   };
//   static const CnstrnInfo optISDNKitLboxCnstrnInfo = {.disable = optISDNKitDisable};
//
// Lists are indexed by the control's value index (check boxes and radio
// buttons: the int value; pop-up lists: the item index, value - 1). An index
// past a table's end selects no list.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ticket/ticket_keys.h" // ticket and preference keys: VL_TICKET_KEY(name)

using ControlTag = int32_t;

// Four-character value kinds of AccessInfo ("cfst" = text).
constexpr uint32_t FourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
inline constexpr uint32_t kValueInteger = 0;
inline constexpr uint32_t kValueText = FourCC("cfst");

// Controls one value of a control acts on, by widget tag. Tag 0 ends the list
// (tags are never 0), so a list is written as {5003, 5015, 5017}.
struct ControlTagList {
    static constexpr int kCapacity = 32;
    ControlTag tags[kCapacity] = {};

    const ControlTag *begin() const { return tags; }
    const ControlTag *end() const {
        const ControlTag *p = tags;
        while (p != tags + kCapacity && *p != 0)
            ++p;
        return p;
    }
    bool empty() const { return tags[0] == 0; }
};

// Value kind, ticket key and preference key. No ticket key: the control writes
// no ticket value; no preference key: it has no stored value.
struct AccessInfo {
    uint32_t valueKind = kValueInteger;
    const char *ticketKey = nullptr;
    const char *preferenceKey = nullptr;
};

// Initial data of integer controls (check box, pop-up list, radio button).
struct IniData {
    uint32_t ownValue = 0;                  // radio buttons: number within the group (1, 2, ...)
    uint32_t defaultValue = 0;              // used when nothing is stored (pop-ups: 1-based item)
    int32_t initialValue = -1;              // UI value when first built; -1 = no previous value
    const char *title = nullptr;            // check box, radio button: title key
    std::span<const char *const> menu = {}; // pop-up list: one key per item
    const char *secondTitle = nullptr;      // radio buttons; not used
};

// Initial data of text controls; lengths in width units.
struct TextIniData {
    char defaultText[256] = {};
    uint32_t minLength = 0;
    uint32_t maxLength = 0;
};

// Per-value constraint lists.
struct CnstrnInfo {
    std::span<const ControlTagList> disable = {}; // controls disabled while the value holds
    std::span<const ControlTagList> hide = {};    // controls hidden while the value holds
    std::span<const ControlTagList> update = {};  // controls told to Update when the value changes
};

// Character ranges a text field accepts: the first inputItemCount pairs count
// (at most 20); a character passes when minChar <= code <= maxChar for one.
// What a code is, the filter says.
struct InputFilterData {
    static constexpr int kMaxRanges = 20;
    struct Range {
        int32_t minChar;
        int32_t maxChar;
    };
    enum class Codes {
        utf16,           // UTF-16 code units
        shiftJIS,        // Shift-JIS codes (a byte, or lead byte * 256 + trail byte);
                         // a character Shift-JIS cannot hold fails
        utf16InShiftJIS, // UTF-16 code units of characters Shift-JIS can hold
    };
    int32_t inputItemCount = 0;
    Range inputScale[kMaxRanges] = {};
    Codes codes = Codes::utf16;
};

// Where a field's text ends up on the device (ticket/device_values.h): such
// a field also refuses what would leave its place there.
enum class DeviceValue {
    none,
    quoted,    // inside a PJL quoted value: no quote, no control character
    itemField, // a field of a recipient item: no brace either
};

struct TextEditFilterData {
    InputFilterData byteFilter;       // byte checks
    InputFilterData characterFilter;  // every character typed or stored
    const char *messageKey = nullptr; // localisation key of the refusal message
    DeviceValue deviceValue = DeviceValue::none;
};

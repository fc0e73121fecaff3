// Status codes of the platform layer (the desktop's values where the panels
// test for them).
#pragma once

namespace vl {

inline constexpr int kNoErr = 0;
inline constexpr int kParamErr = -50;                 // a missing or bad argument
inline constexpr int kIOErr = -36;                    // a file could not be written
inline constexpr int kFileNotFoundErr = -43;          // a bundle, book or file is missing
inline constexpr int kMemFullErr = -108;              // out of memory
inline constexpr int kPrintSettingsKeyLocked = -9606; // a locked ticket value refuses changes
inline constexpr int kSessionDataNotFound = -30891;   // no such print session data item

} // namespace vl

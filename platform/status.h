// Status codes of the platform layer (the desktop's values where the panels
// test for them), and their texts for messages to people.
#pragma once

namespace vl {

enum Status : int {
    kNoErr = 0,
    kParamErr = -50,                 // a missing or bad argument
    kIOErr = -36,                    // a file could not be written
    kFileNotFoundErr = -43,          // a bundle, book or file is missing
    kMemFullErr = -108,              // out of memory
    kPrintSettingsKeyLocked = -9606, // a locked ticket value refuses changes
    kSessionDataNotFound = -30891,   // no such print session data item
};

// What a status code means; codes of no layer of ours have a text too.
const char *StatusText(int status);

} // namespace vl

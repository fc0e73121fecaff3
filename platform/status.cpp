/*
 * Turns a platform status code into a short English text for messages, by a linear search of a
 * fixed table; any code not in it gets a generic text.
 */
#include "platform/status.h"

namespace vl {

const char *StatusText(int status) {
    struct Row {
        int status;
        const char *text;
    };
    static constexpr Row kTexts[] = {
        {kNoErr, "no error"},
        {kParamErr, "a missing or bad argument"},
        {kIOErr, "a file could not be read or written"},
        {kFileNotFoundErr, "a file or bundle is missing"},
        {kMemFullErr, "out of memory"},
        {kPrintSettingsKeyLocked, "the print setting is locked"},
        {kSessionDataNotFound, "no such print session data"},
    };
    for (const Row &row : kTexts)
        if (row.status == status)
            return row.text;
    // Codes from other layers land here.
    return "unknown status";
}

} // namespace vl

// "vlfax send" on the command line: sends a fax through the fax panels.
//
// The recipients are typed into the real recipient window by a driver that
// plays the request, so the window's own rules decide (restrictions,
// limits, number checks, re-entry, one-recipient queues). Any alert the
// window shows ends the run: its English text on standard error, exit 1, no
// job. Where the queue asks for numbers to be typed twice ("VLReEnter"),
// each typed recipient must be followed by --confirm NUMBER, which is typed
// into the re-entry window; a recipient without it is refused.
#pragma once

#include <iosfwd>
#include <string>

#include "vlfax/send_request.h"

namespace vl {

class PrintHost;

// Sends the request; answers the exit status: 0 sent (or printed with
// --dry-run), 1 refused or failed, 2 usage.
int RunFaxSend(const SendRequest &req, std::ostream &out, std::ostream &err);

// Why an opened host has no fax panel for `target` (a queue or a PPD): no fax
// plug-in was found (the folders searched are named), or the target is not a
// fax queue of this driver.
std::string NoFaxPanelReason(const PrintHost &host, const std::string &target);

} // namespace vl

// A notice through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Without one nothing is
// shown and nothing fails.
#pragma once

#include <string>

namespace vl {

// True when the service took it.
bool ShowDesktopNotification(const std::string &summary, const std::string &body);

} // namespace vl

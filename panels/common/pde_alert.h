// Messages of the panels and their windows: formats filled with values and
// critical alerts whose title and message are localisation keys.
#pragma once

#include <string>
#include <vector>

namespace vl {
class Bundle;

// Replaces %d, %i, %ld, %u and %@ in order by the arguments ("%%" is a
// percent sign); a format without any gets the arguments appended in
// parentheses, so no value is lost.
std::string FormatWith(const std::string &format, const std::vector<std::string> &args);

// The key's text in the bundle's table (empty table: the default one); the
// key itself without bundle or entry.
std::string LocalizedOrKey(const Bundle *bundle, const std::string &key,
                           const std::string &table = {});

// A critical alert: title and message from titleKey, informative text from
// contentKey filled with args, one OK button ("OK Button Ctrl").
void ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                       const std::string &contentKey, const std::vector<std::string> &args = {},
                       const std::string &table = {});

// The same alert with the given buttons (keys); answers the button index.
int ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                      const std::string &contentKey, const std::vector<std::string> &args,
                      const std::vector<std::string> &buttonKeys, const std::string &table = {});

} // namespace vl

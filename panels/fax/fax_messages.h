// Messages to people: localised texts with arguments, and the critical alert
// the phone book and its windows show.
#pragma once

#include <string>
#include <vector>

namespace vl {
class Bundle;

// Replaces %d, %i, %ld, %u and %@ in order by the arguments; without any, the arguments follow.
std::string FormatWith(const std::string &format, const std::vector<std::string> &args);
// The bundle's text for `key`, or the key itself without a bundle.
std::string Localized(const Bundle *bundle, const std::string &key);
// A critical alert with one OK button: title and content looked up in the bundle.
void ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                       const std::string &contentKey, const std::vector<std::string> &args = {});
// The same alert with the texts from a named table of the bundle (empty: the
// default one) and the given buttons (keys); answers the button index.
int ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                      const std::string &contentKey, const std::vector<std::string> &args,
                      const std::vector<std::string> &buttonKeys, const std::string &table);
// The key's text in that table, or the key itself.
std::string Localized(const Bundle *bundle, const std::string &key, const std::string &table);

} // namespace vl

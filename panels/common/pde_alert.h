// Alerts of the panels' windows whose title and message are localisation keys:
// a question when there is a choice, a warning otherwise (a refusal), the
// error icon only for errors (ShowErrorAlert: a file that cannot be read or written). Only windows
// and panels show alerts; the core returns results.
#pragma once

#include <string>
#include <vector>

#include "panels/common/pde_text.h"

namespace vl {

// A critical alert: title and message from titleKey, informative text from
// contentKey filled with args, one OK button ("OK Button Ctrl").
void ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                       const std::string &contentKey, const std::vector<std::string> &args = {},
                       const std::string &table = {});

// The same alert with the given buttons (keys); answers the button index.
int ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                      const std::string &contentKey, const std::vector<std::string> &args,
                      const std::vector<std::string> &buttonKeys, const std::string &table = {});

// An error: the critical alert with the error icon and one OK button.
void ShowErrorAlert(const Bundle *bundle, const std::string &titleKey,
                    const std::string &contentKey, const std::vector<std::string> &args = {},
                    const std::string &table = {});

} // namespace vl

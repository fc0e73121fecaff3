#include "panels/common/pde_alert.h"

#include "platform/bundle.h"
#include "platform/ui_driver.h"

namespace vl {

int ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                      const std::string &contentKey, const std::vector<std::string> &args,
                      const std::vector<std::string> &buttonKeys, const std::string &table) {
    Alert alert;
    // A choice is a question; a lone OK acknowledges a refusal.
    alert.style = buttonKeys.size() > 1 ? AlertStyle::question : AlertStyle::warning;
    alert.title = LocalizedOrKey(bundle, titleKey, table);
    alert.message = alert.title;
    alert.informativeText = FormatWith(LocalizedOrKey(bundle, contentKey, table), args);
    for (const std::string &key : buttonKeys)
        alert.buttons.push_back(LocalizedOrKey(bundle, key, table));
    return RunAlert(alert);
}

void ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                       const std::string &contentKey, const std::vector<std::string> &args,
                       const std::string &table) {
    ShowCriticalAlert(bundle, titleKey, contentKey, args, {"OK Button Ctrl"}, table);
}

} // namespace vl

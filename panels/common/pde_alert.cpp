#include "panels/common/pde_alert.h"

#include <cstring>

#include "platform/bundle.h"
#include "platform/ui_driver.h"

namespace vl {

std::string FormatWith(const std::string &format, const std::vector<std::string> &args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        if (format[j] == 'l')
            ++j;
        if (j < format.size() && std::strchr("diu@", format[j]) && next < args.size()) {
            out += args[next++];
            i = j;
        } else {
            out += format[i];
        }
    }
    if (next == 0 && !args.empty()) {
        out += " (";
        for (size_t k = 0; k < args.size(); ++k)
            out += (k ? ", " : "") + args[k];
        out += ")";
    }
    return out;
}

std::string LocalizedOrKey(const Bundle *bundle, const std::string &key, const std::string &table) {
    return bundle ? bundle->localizedString(key, key, table) : key;
}

int ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                      const std::string &contentKey, const std::vector<std::string> &args,
                      const std::vector<std::string> &buttonKeys, const std::string &table) {
    Alert alert;
    alert.style = AlertStyle::critical;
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

/*
 * Builds the texts shown to people. FormatWith fills the placeholders of a localised string,
 * Localized looks keys up in a bundle and falls back to the key itself, and ShowCriticalAlert
 * combines both into a critical alert run through the platform's UI driver. The one-button
 * overload passes the OK key and an empty table to the general one and drops its answer.
 */
#include "panels/fax/fax_messages.h"

#include <cstring>

#include "platform/bundle.h"
#include "platform/ui_driver.h"

namespace vl {

namespace {
constexpr const char *kOKButton = "OK Button Ctrl";
} // namespace

// Replaces %d, %i, %ld, %u and %@ in order by the arguments; without any, the arguments follow.
std::string FormatWith(const std::string &format, const std::vector<std::string> &args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' in the last position has nothing after it, so it is copied as it is.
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
        // Skipping the 'l' lets %ld take one argument like %d. For "%lx" only the '%' is copied
        // here, and "lx" follows as plain text on the next passes.
        if (format[j] == 'l')
            ++j;
        if (j < format.size() && std::strchr("diu@", format[j]) && next < args.size()) {
            out += args[next++];
            i = j;
        } else {
            out += format[i];
        }
    }
    // When no placeholder took an argument, all of them are appended: "Saved" with {"3", "4"}
    // becomes "Saved (3, 4)".
    if (next == 0 && !args.empty()) {
        out += " (";
        for (size_t k = 0; k < args.size(); ++k)
            out += (k ? ", " : "") + args[k];
        out += ")";
    }
    return out;
}

std::string Localized(const vl::Bundle *bundle, const std::string &key) {
    return bundle ? bundle->localizedString(key, key) : key;
}

std::string Localized(const vl::Bundle *bundle, const std::string &key, const std::string &table) {
    return bundle ? bundle->localizedString(key, key, table) : key;
}

int ShowCriticalAlert(const vl::Bundle *bundle, const std::string &titleKey,
                      const std::string &contentKey, const std::vector<std::string> &args,
                      const std::vector<std::string> &buttonKeys, const std::string &table) {
    vl::Alert alert;
    alert.style = vl::AlertStyle::critical;
    alert.title = Localized(bundle, titleKey, table);
    alert.message = alert.title;
    alert.informativeText = FormatWith(Localized(bundle, contentKey, table), args);
    for (const std::string &key : buttonKeys)
        alert.buttons.push_back(Localized(bundle, key, table));
    return vl::RunAlert(alert);
}

void ShowCriticalAlert(const vl::Bundle *bundle, const std::string &titleKey,
                       const std::string &contentKey, const std::vector<std::string> &args) {
    ShowCriticalAlert(bundle, titleKey, contentKey, args, {kOKButton}, {});
}

} // namespace vl

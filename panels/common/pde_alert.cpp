/*
 * Builds localized alerts and runs them. Every public entry point ends in Show, which fills an
 * Alert with the localized title, informative text and button labels and passes it to RunAlert.
 * The caller picks the style and buttons.
 */
#include "panels/common/pde_alert.h"

#include "platform/bundle.h"
#include "platform/ui_driver.h"

namespace vl {

namespace {

int Show(AlertStyle style, const Bundle *bundle, const std::string &titleKey,
         const std::string &contentKey, const std::vector<std::string> &args,
         const std::vector<std::string> &buttonKeys, const std::string &table) {
    Alert alert;
    alert.style = style;
    alert.title = LocalizedOrKey(bundle, titleKey, table);
    // The title doubles as the message; the content text becomes the informative text once args
    // are filled in.
    alert.message = alert.title;
    alert.informativeText = FormatWith(LocalizedOrKey(bundle, contentKey, table), args);
    for (const std::string &key : buttonKeys)
        alert.buttons.push_back(LocalizedOrKey(bundle, key, table));
    return RunAlert(alert);
}

} // namespace

// Two or more button keys give a question style, one or none a warning; the result is whatever
// RunAlert answers.
int ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                      const std::string &contentKey, const std::vector<std::string> &args,
                      const std::vector<std::string> &buttonKeys, const std::string &table) {
    // A choice is a question; a lone OK acknowledges a refusal.
    return Show(buttonKeys.size() > 1 ? AlertStyle::question : AlertStyle::warning, bundle,
                titleKey, contentKey, args, buttonKeys, table);
}

void ShowErrorAlert(const Bundle *bundle, const std::string &titleKey,
                    const std::string &contentKey, const std::vector<std::string> &args,
                    const std::string &table) {
    Show(AlertStyle::critical, bundle, titleKey, contentKey, args, {"OK Button Ctrl"}, table);
}

// Delegates with the single OK key, so this form always takes the warning style.
void ShowCriticalAlert(const Bundle *bundle, const std::string &titleKey,
                       const std::string &contentKey, const std::vector<std::string> &args,
                       const std::string &table) {
    ShowCriticalAlert(bundle, titleKey, contentKey, args, {"OK Button Ctrl"}, table);
}

} // namespace vl

// Remembered passwords of the account panels: the desktop's secret store
// behind vl::StoreSecret and friends, and the notice when there is none.
#include "panels/account/account_panels.h"
#include "panels/common/pde_utils.h"
#include "platform/bundle.h"
#include "platform/preferences.h"
#include "platform/ui_driver.h"

namespace {

std::string Label(const vl::SecretKey &key) {
    return "Print password for " + key.printer + (key.user.empty() ? "" : " (" + key.user + ")");
}

} // namespace

void RememberPassword(BaseControl &field, const vl::SecretKey &key, PasswordKeeping keeping,
                      const std::string &password) {
    if (keeping == PasswordKeeping::leave)
        return;
    // Forgetting without a store has nothing to forget.
    if (keeping == PasswordKeeping::forget || password.empty()) {
        vl::RemoveSecret(key);
        return;
    }
    if (vl::StoreSecret(key, Label(key), password) != vl::SecretStatus::ok)
        NoticePasswordsNotRemembered(field);
}

std::optional<std::string> RecallPassword(const vl::SecretKey &key) {
    std::string password;
    if (vl::LookupSecret(key, &password) != vl::SecretStatus::ok)
        return std::nullopt;
    return password;
}

void NoticePasswordsNotRemembered(const BaseControl &field) {
    const auto user = vl::PrefUser::current;
    const auto host = vl::PrefHost::any;
    if (vl::Preferences::copyValue(kPasswordNoticeShownKey, kAccountBundleIdentifier, user, host))
        return;
    // Recorded first: even when the file cannot be written, the pending value
    // keeps this process from asking again.
    vl::Preferences::setValue(kPasswordNoticeShownKey, std::string("1"), kAccountBundleIdentifier,
                              user, host);
    vl::Preferences::synchronize(kAccountBundleIdentifier, user, host);
    vl::Bundle *bundle = field.GetBundle();
    if (!bundle)
        return;
    vl::Alert alert;
    alert.style = vl::AlertStyle::informational;
    alert.message = field.Localized(bundle, "Password Not Remembered", true);
    alert.informativeText = field.Localized(bundle, "Password Not Remembered Message", true);
    alert.buttons = {field.Localized(bundle, "Alert OK Btn", true)};
    vl::RunAlert(alert);
}

std::string CommittedTextOf(const BasePrintPanel *panel, ControlTag tag) {
    auto *text = panel ? dynamic_cast<TextEditCtrl *>(panel->GetPanelControl(tag)) : nullptr;
    return text ? text->GetCommittedText() : std::string();
}

// ---- The password fields ---------------------------------------------------------------------

std::string PTPWTextEditCtrl::SecretUser() const {
    return CommittedTextOf(ctrlParentPanelPtr, printTypeUserIDInputTag);
}

PasswordKeeping JBAWndTextEditCtrlExtPwd::Keeping() const {
    return ControlPtr && ControlPtr->isHidden() ? PasswordKeeping::leave : PasswordKeeping::keep;
}

std::string JBAWndTextEditCtrlExtPwd::SecretUser() const {
    const ControlTag base = ControlTag(Tag() - jbaWndPassword);
    auto *list = ctrlParentPanelPtr
                     ? dynamic_cast<IntegerControl *>(
                           ctrlParentPanelPtr->GetPanelControl(base + jbaWndUserIDList))
                     : nullptr;
    bool login = list && list->GetCommittedValue() == 1;
    return CommittedTextOf(ctrlParentPanelPtr, base + (login ? jbaWndLogin : jbaWndUserID));
}

PasswordKeeping JBAInputWndPasswordCtrl::Keeping() const {
    if (ControlPtr && ControlPtr->isHidden())
        return PasswordKeeping::leave;
    return KeepsLastInput() ? PasswordKeeping::keep : PasswordKeeping::forget;
}

std::string JBAInputWndPasswordCtrl::SecretUser() const {
    // After OK the plain field holds what the person saw in either twin, and
    // both twins read the same stored value.
    return CommittedTextOf(ctrlParentPanelPtr, jbaInputUserID);
}

/*
 * Implements the simple panel controls: an int32-valued base that check boxes build on, a titled
 * button, a group box, a text label, and a widgetless control that disables others according to a
 * marked PPD choice. An integer control keeps two byte blocks. The committed block
 * (ctrlDataBlkPtr) is what preference strings, ticket text and presets read and write. The UI
 * block (ctrlUIDataBlkPtr) is filled from the widget by GetValueFromUI. Constraint passes compare
 * the UI block with the widget's live value and act only on a difference. If GetValueFromUI runs
 * between the user's change and the pass, the two already match and the pass does nothing.
 */
#include "panels/common/controls_basic.h"

#include <cstdlib>
#include <cstring>

#include "panels/common/base_print_panel.h"
#include "platform/bundle.h"
#include "platform/print_settings.h"

// ---- IntegerControl -------------------------------------------------------------

IntegerControl::IntegerControl(vl::Widget *widget, const IniData *ini, const CnstrnInfo *constrain,
                               const AccessInfo *access, const char *usernamein) {
    CreateControl(widget);
    StoreTables(constrain, access, usernamein);
    // The declaration table is copied, so SetDefaultValue changes only this control's default and
    // never the shared table; without a table hasIniData stays false.
    if (ini) {
        iniData = *ini;
        hasIniData = true;
    }
    // Records the committed value's byte count; SetCommittedValue sets it again after every write.
    ctrlDataSize = sizeof(int32_t);
}

bool IntegerControl::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    BaseControl::InitializeCtrl(bundle, ppd);
    if (ctrlDataBlkPtr.empty())
        AllocateBlocks(sizeof(int32_t));
    return true;
}

void IntegerControl::SetCommittedValue(int32_t value) {
    SetBlockInt(ctrlDataBlkPtr, value);
    ctrlDataSize = sizeof(int32_t);
}

bool IntegerControl::ConvertToPreferenceString(std::string *out) {
    *out = std::to_string(GetCommittedValue());
    return true;
}

bool IntegerControl::ConvertFromPreferenceString(const std::string &text) {
    // When LeadingInt yields nothing, the committed value is left unchanged and false is returned.
    auto value = vl::LeadingInt(text);
    if (!value)
        return false;
    SetCommittedValue(*value);
    return true;
}

// Same decimal text as the preference string, e.g. 3 becomes "3".
bool IntegerControl::ConvertToTickectData(std::string *out) {
    *out = std::to_string(GetCommittedValue());
    return true;
}

bool IntegerControl::GetValueToPreset() {
    vl::PrintSettings *settings = ParentPrintSettings();
    // Each link must exist: settings, access info with a ticket key, and an allocated committed
    // block. If any is missing, false is returned and the value is untouched.
    if (!settings || !ctrlDataAccessInfoPtr || !ctrlDataAccessInfoPtr->ticketKey ||
        ctrlDataBlkPtr.empty())
        return false;
    auto text = settings->value(ctrlDataAccessInfoPtr->ticketKey);
    if (!text)
        return false;
    // Parsed the same way as a preference string.
    auto value = vl::LeadingInt(*text);
    if (!value)
        return false;
    SetCommittedValue(*value);
    return true;
}

const void *IntegerControl::GetDefaultDataBlk() {
    // Both default and initial values point into the member copy, so the pointers stay valid for
    // the control's lifetime. Without IniData, blocks are null and sizes 0.
    return hasIniData ? &iniData.defaultValue : nullptr;
}
uint32_t IntegerControl::GetDefaultDataSize() {
    return hasIniData ? sizeof iniData.defaultValue : 0;
}
const void *IntegerControl::GetIniDataBlk() {
    return hasIniData ? &iniData.initialValue : nullptr;
}
uint32_t IntegerControl::GetIniDataSize() {
    return hasIniData ? sizeof iniData.initialValue : 0;
}

int32_t IntegerControl::WidgetValue() const {
    // With no widget the result is 0, which cannot be told apart from a real 0.
    return ControlPtr ? ControlPtr->intValue() : 0;
}

void IntegerControl::ShowValue(int32_t value) {
    if (ControlPtr)
        ControlPtr->setIntValue(value);
}

bool IntegerControl::SetControlValueToUI() {
    if (!ctrlDataBlkPtr.empty())
        ShowValue(GetCommittedValue());
    return true;
}

bool IntegerControl::SetExternalValueToUI(const void *value, uint32_t size) {
    // Shorter or null input is ignored, yet true is still returned. memcpy avoids reading an int
    // from possibly misaligned caller bytes.
    if (value && size >= sizeof(int32_t)) {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        ShowValue(v);
    }
    return true;
}

uint8_t *IntegerControl::GetValueFromUI() {
    // The UI block is updated only when both widget and block exist; the UI block's contents are
    // returned either way.
    if (ControlPtr && !ctrlUIDataBlkPtr.empty())
        SetBlockInt(ctrlUIDataBlkPtr, WidgetValue());
    return GetValueFromUIDataBlk();
}

int IntegerControl::SwitchLists(void (BaseControl::*apply)(const ControlTagList *),
                                void (BaseControl::*release)(const ControlTagList *),
                                const ControlTagList *(BaseControl::*listAt)(int) const) {
    if (!ControlPtr)
        return 0;
    // old is what the UI block last held, now is the widget's value. For example, a check box
    // going from 0 to 1 applies the lists at index 1, then releases those at index 0.
    int32_t old = GetUIValue(), now = WidgetValue();
    if (old == now)
        return 0;
    (this->*apply)((this->*listAt)(now));
    // A negative previous value skips the release, so listAt is never asked for a negative old
    // index.
    if (old >= 0)
        (this->*release)((this->*listAt)(old));
    return 0;
}

int IntegerControl::DoControlConstrain() {
    // The new value's list is disabled and the old value's list is re-enabled.
    return SwitchLists(&BaseControl::DisableControlConstrains,
                       &BaseControl::EnableControlConstrains, &BaseControl::DisableListAt);
}

int IntegerControl::DoControlHideConstrain() {
    // Same scheme with hiding: the new value's list is hidden and the old value's list is shown.
    return SwitchLists(&BaseControl::HideControlConstrains, &BaseControl::ShowControlConstrains,
                       &BaseControl::HideListAt);
}

int IntegerControl::DoControlUpdateConstrain() {
    // The base update pass runs only when a widget exists and its value differs from the UI block.
    if (!ControlPtr || GetUIValue() == WidgetValue())
        return 0;
    return BaseControl::DoControlUpdateConstrain();
}

// ---- BaseButton ------------------------------------------------------------------

BaseButton::BaseButton(vl::Widget *widget, const char *titleKey) : controlTitleStrRef(titleKey) {
    CreateControl(widget);
}

bool BaseButton::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    BaseControl::InitializeCtrl(bundle, ppd);
    // The title's success is ignored; initialisation always reports true.
    InitializeTitle(bundle);
    return true;
}

bool BaseButton::InitializeTitle(vl::Bundle *bundle) {
    return SetLocalizedTitle(bundle, controlTitleStrRef);
}

// ---- CheckBox ----------------------------------------------------------------------

CheckBox::CheckBox(vl::Widget *widget, const IniData *ini, const CnstrnInfo *constrain,
                   const AccessInfo *access, const char *usernamein)
    : IntegerControl(widget, ini, constrain, access, usernamein), checkboxctrlIniDataPtr(ini) {}

bool CheckBox::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    IntegerControl::InitializeCtrl(bundle, ppd);
    // The title key comes from the copied IniData; without one a null key is passed to
    // SetLocalizedTitle.
    InitializeTitle(bundle);
    return true;
}

bool CheckBox::InitializeTitle(vl::Bundle *bundle) {
    return SetLocalizedTitle(bundle, hasIniData ? iniData.title : nullptr);
}

bool CheckBox::SetExternalValueToUI(const void *value, uint32_t size) {
    // A disabled check box keeps what it shows when an external value arrives.
    if (ControlPtr && ControlPtr->isEnabled())
        IntegerControl::SetExternalValueToUI(value, size);
    return true;
}

// ---- GroupBoxControl ----------------------------------------------------------------

GroupBoxControl::GroupBoxControl(vl::Widget *widget, const char *titleKey)
    : controlTitleStrRef(titleKey) {
    // The widget is assigned directly rather than through CreateControl, and no tables are stored.
    ControlPtr = widget;
}

bool GroupBoxControl::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    BaseControl::InitializeCtrl(bundle, ppd);
    return InitializeTitle(bundle);
}

bool GroupBoxControl::InitializeTitle(vl::Bundle *bundle) {
    return SetLocalizedTitle(bundle, controlTitleStrRef, true);
}

// ---- StaticTextEditControl -------------------------------------------------------------

StaticTextEditControl::StaticTextEditControl(vl::Widget *widget, const TextIniData *ini,
                                             const CnstrnInfo *constrain, const AccessInfo *access,
                                             const char *usernamein,
                                             const TextEditFilterData *filter,
                                             const char *summaryKey)
    : textEditIniDataPtr(ini), textEditFilterDataPtr(filter), summarytextRef(summaryKey) {
    CreateControl(widget);
    StoreTables(constrain, access, usernamein);
}

bool StaticTextEditControl::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    BaseControl::InitializeCtrl(bundle, ppd);
    // With no bundle the text is left as is and initialisation still succeeds. With a bundle, a
    // missing summary key or widget fails.
    if (!bundle)
        return true;
    if (!summarytextRef || !ControlPtr)
        return false;
    ControlPtr->setText(Localized(bundle, summarytextRef));
    return true;
}

void StaticTextEditControl::UpdateTextColor() {
    // Called after the base Enable or Disable, so isEnabled already reflects the new state.
    if (ControlPtr)
        ControlPtr->setTextColor(ControlPtr->isEnabled() ? vl::TextColor::black
                                                         : vl::TextColor::lightGray);
}

void StaticTextEditControl::Enable() {
    BaseControl::Enable();
    UpdateTextColor();
}

void StaticTextEditControl::Disable() {
    BaseControl::Disable();
    UpdateTextColor();
}

void StaticTextEditControl::ResetStatus() {
    BaseControl::ResetStatus();
    // Forces black regardless of whether the widget is enabled.
    if (ControlPtr)
        ControlPtr->setTextColor(vl::TextColor::black);
}

bool StaticTextEditControl::SetExternalValueToUI(const void *value, uint32_t size) {
    if (ControlPtr && value) {
        const char *text = static_cast<const char *>(value);
        // strnlen stops at size bytes, so an unterminated block is cut off. For example, "Hello
        // world" with size 5 shows "Hello".
        ControlPtr->setText(std::string(text, strnlen(text, size)));
    }
    return true;
}

// Passes no summary key; that does no harm because this class's InitializeCtrl returns true
// without reading it.
PPDStaticTextCtrl::PPDStaticTextCtrl(vl::Widget *widget, const char *, const TextIniData *ini,
                                     const CnstrnInfo *constrain, const AccessInfo *access,
                                     const char *usernamein, const TextEditFilterData *filter)
    : StaticTextEditControl(widget, ini, constrain, access, usernamein, filter, nullptr) {}

// ---- InstallableControl ------------------------------------------------------------------

InstallableControl::InstallableControl(const char *ppdKey, const InstallableConstrainInfo *info)
    : kPPDMainKey(ppdKey), installableOptionConstrainInfoPtr(info) {}

int InstallableControl::ConstrainPanelControlFromPPD(ppd_file_t *ppd) {
    // With a missing PPD, key or table, nothing is disabled and 0 is returned.
    if (!ppd || !kPPDMainKey || !installableOptionConstrainInfoPtr)
        return 0;
    const ppd_choice_t *marked = ppdFindMarkedChoice(ppd, kPPDMainKey);
    if (!marked)
        return 0;
    for (const InstallableChoiceConstrain &pair : installableOptionConstrainInfoPtr->choices) {
        // A null choice ends the table before the span's end.
        if (!pair.choice)
            break;
        // Only the first strlen(pair.choice) bytes are compared, so a prefix match counts. For
        // example, "False" matches a marked "False" and also "FalseX". Table order therefore
        // decides which pair wins.
        if (std::strncmp(pair.choice, marked->choice, std::strlen(pair.choice)) == 0) {
            DisableControlConstrains(&pair.disable);
            // Returns straight after the first match, so later pairs are never checked.
            return 1000;
        }
    }
    // With no matching choice nothing is disabled. Lists disabled by earlier calls are not
    // re-enabled here.
    return 0;
}

/*
 * Radio buttons hold an integer value, where any value above 0 shows as on, and a shared group
 * records which button is current. Choosing a button makes it current before the base event chain
 * runs. The other buttons' Update calls, reached through the update lists, then see that index and
 * switch themselves off. Finally the group reads every button back from the UI. The group only
 * borrows its buttons and keeps them in the order they were added.
 */
#include "panels/common/controls_radio.h"

#include <cstring>

#include "panels/common/pde_utils.h"

RadioButton::RadioButton(vl::Widget *widget, const IniData *ini, const CnstrnInfo *constrain,
                         const AccessInfo *access, const char *usernamein)
    : IntegerControl(widget, ini, constrain, access, usernamein), radiobuttonIniDataPtr(ini) {}

bool RadioButton::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    IntegerControl::InitializeCtrl(bundle, ppd);
    InitializeTitle(bundle);
    return true;
}

bool RadioButton::InitializeTitle(vl::Bundle *bundle) {
    // The title comes from IniData when the control has IniData; otherwise none is passed.
    return SetLocalizedTitle(bundle, hasIniData ? iniData.title : nullptr, true);
}

void RadioButton::ShowValue(int32_t value) {
    if (ControlPtr)
        ControlPtr->setIntValue(value > 0 ? 1 : 0);
    if (value > 0)
        SetGrpcurRadio();
}

bool RadioButton::setExternalValueToData(const void *value, uint32_t size, int valueType) {
    IntegerControl::setExternalValueToData(value, size, valueType);
    // Only for valueType 2, with a value, is the stored value redisplayed; other types are only
    // stored.
    if (valueType == 2 && value)
        ShowValue(GetCommittedValue());
    return true;
}

bool RadioButton::UIEventHandler() {
    // The button is made current before the chain runs, so the other buttons' Update sees this
    // index and switches off.
    SetGrpcurRadio();
    BaseControl::UIEventHandler();
    if (RadioGrpPtr)
        RadioGrpPtr->SycValueFromUI();
    return true;
}

bool RadioButton::SimulationUIEventHandler() {
    // When no button is current yet, the first one in the group becomes current.
    if (RadioGrpPtr && RadioGrpPtr->GetcurRadio() < 0)
        RadioGrpPtr->SetcurRadio(0);
    BaseControl::UIEventHandler();
    GetValueFromUI();
    return true;
}

int RadioButton::Update() {
    if (!RadioGrpPtr || !ControlPtr)
        return 0;
    int current = RadioGrpPtr->GetcurRadio();
    if (current < 0 || current == GetRadioIndex())
        return 0;
    // A button already off is left as it is.
    if (ControlPtr->intValue() == 0)
        return 0;
    // The button is switched off, then its own base chain runs so that its lists are re-applied
    // for the off state.
    ControlPtr->setIntValue(0);
    BaseControl::UIEventHandler();
    return 0;
}

void RadioButton::SetGrpcurRadio() {
    if (RadioGrpPtr)
        RadioGrpPtr->SetcurRadio(GetRadioIndex());
}

int RadioButton::GetRadioIndex() const {
    return RadioGrpPtr ? RadioGrpPtr->IndexOf(this) : -1;
}

RadioButton *RadioButton::GetAnotherRadioCtrlFromGroup() const {
    for (int i = 0; RadioGrpPtr && i < RadioGrpPtr->Count(); ++i) {
        if (RadioGrpPtr->getRadioCtrl(i) != this)
            return RadioGrpPtr->getRadioCtrl(i);
    }
    return nullptr;
}

// ---- RadioGroup ----------------------------------------------------------------

int RadioGroup::RunTimeAddNewControl(RadioButton *button) {
    // A null button leaves the group unchanged and answers the current count.
    if (!button)
        return _control_num_item;
    button->SetRadioGroup(this);
    fCtrlGroupArray.push_back(button);
    // This answers the new button's index, taken before the count is increased: 0 for the first
    // button, for example.
    return _control_num_item++;
}

void RadioGroup::SetcurRadio(int index) {
    // An index outside 0..count-1 is ignored, so curRadio stays -1 until a valid button is chosen.
    if (index >= 0 && index < _control_num_item)
        curRadio = index;
}

RadioButton *RadioGroup::getRadioCtrl(int index) const {
    if (index < 0 || index >= _control_num_item)
        return nullptr;
    return fCtrlGroupArray[static_cast<size_t>(index)];
}

int RadioGroup::IndexOf(const RadioButton *button) const {
    for (int i = 0; i < _control_num_item; ++i) {
        if (fCtrlGroupArray[static_cast<size_t>(i)] == button)
            return i;
    }
    return -1;
}

void RadioGroup::SycValueFromUI() {
    for (RadioButton *button : fCtrlGroupArray)
        button->GetValueFromUI();
}

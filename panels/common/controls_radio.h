// Radio buttons and their group. Each button keeps its own on/off value
// (0/1, lists indexed by it); the group knows which button is current.
//
// The panel owns the group; its buttons are added to both the group and the
// panel:
//   RadioGroup* group = ...;  // e.g. a std::unique_ptr member of the panel
//   group->RunTimeAddNewControl(AddControl(std::make_unique<RadioButton>(
//       win->findWidget(301), &firstRadioIniData, &firstRadioCnstrnInfo, &firstRadioAcssInfo,
//       vl::kPrefUserCurrent)));
// A button's update list names the other buttons of its group, so choosing
// one switches the others off (their Update) and re-applies their lists.
#pragma once

#include <vector>

#include "panels/common/controls_basic.h"

class RadioGroup;

class RadioButton : public IntegerControl {
  public:
    // RadioButton:IniData:Constrain:AccessInfo:usernamein:
    RadioButton(vl::Widget *widget, const IniData *iniData, const CnstrnInfo *constrain,
                const AccessInfo *access, const char *usernamein);

    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    bool InitializeTitle(vl::Bundle *bundle);
    // The value stored and its state shown.
    bool setExternalValueToData(const void *value, uint32_t size, int valueType) override;
    // Current button, base chain, then the group reads all its buttons.
    bool UIEventHandler() override;
    // The first button becomes current when none is; base chain; read back.
    bool SimulationUIEventHandler() override;
    // Another button is current: switched off and its lists re-applied, when
    // still shown as on.
    int Update() override;

    void SetRadioGroup(RadioGroup *group) { RadioGrpPtr = group; }
    RadioGroup *GetRadioGroup() const { return RadioGrpPtr; }
    // Makes this button the group's current one.
    void SetGrpcurRadio();
    // Index in the group, -1 when absent.
    int GetRadioIndex() const;
    // The first other button of the group, nullptr when none.
    RadioButton *GetAnotherRadioCtrlFromGroup() const;

  protected:
    // The state set; a value above 0 makes the button current.
    void ShowValue(int32_t value) override;

    RadioGroup *RadioGrpPtr = nullptr;
    const IniData *radiobuttonIniDataPtr;
};

class RadioGroup {
  public:
    RadioGroup() = default;
    // Adds a button (borrowed; nullptr is ignored) and makes this its group;
    // answers its index.
    int RunTimeAddNewControl(RadioButton *button);
    // Only within 0..count-1.
    void SetcurRadio(int index);
    int GetcurRadio() const { return curRadio; }
    RadioButton *getRadioCtrl(int index) const;
    int IndexOf(const RadioButton *button) const;
    int Count() const { return _control_num_item; }
    // GetValueFromUI on every button.
    void SycValueFromUI();

  private:
    std::vector<RadioButton *> fCtrlGroupArray;
    int _control_num_item = 0;
    int curRadio = -1;
};

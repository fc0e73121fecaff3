// The framework's simple controls: integer-valued base, button, check box,
// group box, labels and the installable-option control.
//
// A panel author creates each control from its widget and declaration tables
// and hands it to the panel:
//
//   AddControl(std::make_unique<CheckBox>(win->findWidget(1003), &dfSendHeaderCboxIniData,
//                                         &dfSendHeaderCboxCnstrnInfo, &dfSendHeaderCboxAcssInfo,
//                                         vl::kPrefUserCurrent));
//
// Titles and menu items are localisation keys, looked up in the bundle with
// the control's table (group boxes and radio buttons: the default table).
#pragma once

#include <string>

#include "panels/common/base_control.h"

// Shared by check box, pop-up list and radio button: one int32 in 4-byte
// blocks, a copy of the IniData, decimal preference and ticket texts, preset
// from the ticket, and the constraint rule of check boxes and radio buttons
// (pop-up lists override the last with their item numbers).
class IntegerControl : public BaseControl {
  public:
    IntegerControl(vl::Widget *widget, const IniData *iniData, const CnstrnInfo *constrain,
                   const AccessInfo *access, const char *usernamein);

    // Base; blocks allocated (zero) on the first initialisation only, so a
    // re-initialisation keeps the values.
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    bool ConvertToPreferenceString(std::string *out) override;
    bool ConvertFromPreferenceString(const std::string &text) override;
    bool ConvertToTickectData(std::string *out) override;
    // The ticket key's value in the panel's print settings becomes the
    // committed value; NO when absent.
    bool GetValueToPreset() override;
    const void *GetDefaultDataBlk() override;
    uint32_t GetDefaultDataSize() override;
    const void *GetIniDataBlk() override;
    uint32_t GetIniDataSize() override;
    // The committed value, resp. a given int32, shown with ShowValue.
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI(const void *value, uint32_t size) override;
    // The widget's value (WidgetValue) into the UI block.
    uint8_t *GetValueFromUI() override;
    // When the widget's value differs from the UI block's: the lists of the
    // new value applied, then those of the old value released (when 0 or
    // more). Lists indexed by the int value.
    int DoControlConstrain() override;
    int DoControlHideConstrain() override;
    // When the value changed: the base update pass.
    int DoControlUpdateConstrain() override;

    int32_t GetCommittedValue() const { return BlockInt(ctrlDataBlkPtr); }
    int32_t GetUIValue() const { return BlockInt(ctrlUIDataBlkPtr); }
    void SetCommittedValue(int32_t value);
    // This control's copy of its IniData (a PPD pop-up writes its default here).
    const IniData *GetIniData() const { return hasIniData ? &iniData : nullptr; }
    void SetDefaultValue(uint32_t value) { iniData.defaultValue = value; }

  protected:
    // The value the widget shows: its int (check box, radio button).
    virtual int32_t WidgetValue() const;
    // Shows a value in the widget: its int.
    virtual void ShowValue(int32_t value);
    // Applies the lists of the new value and releases those of the old one.
    int SwitchLists(void (BaseControl::*apply)(const ControlTagList *),
                    void (BaseControl::*release)(const ControlTagList *),
                    const ControlTagList *(BaseControl::*listAt)(int) const);

    IniData iniData;
    bool hasIniData = false;
};

class BaseButton : public BaseControl {
  public:
    // CreateControl:withTitle:
    BaseButton(vl::Widget *widget, const char *titleKey);
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    bool InitializeTitle(vl::Bundle *bundle);

  protected:
    const char *controlTitleStrRef;
};

class CheckBox : public IntegerControl {
  public:
    // CheckBox:IniData:Constrain:AccessInfo:usernamein:
    CheckBox(vl::Widget *widget, const IniData *iniData, const CnstrnInfo *constrain,
             const AccessInfo *access, const char *usernamein);

    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    bool InitializeTitle(vl::Bundle *bundle);
    // Shows the int only while the widget is enabled.
    bool SetExternalValueToUI(const void *value, uint32_t size) override;

  protected:
    const IniData *checkboxctrlIniDataPtr;
};

class GroupBoxControl : public BaseControl {
  public:
    // CreateControl:withTitle:
    GroupBoxControl(vl::Widget *widget, const char *titleKey);
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    bool InitializeTitle(vl::Bundle *bundle);
    void setTargetandAction() override {}
    bool UIEventHandler() override { return true; }
    void ResetStatus() override {}

  protected:
    const char *controlTitleStrRef;
};

// A label showing a localised summary key; grey while disabled.
class StaticTextEditControl : public BaseControl {
  public:
    // CreateControl:IniData:Constrain:AccessInfo:usernamein:FilterData:SummaryInfo:
    StaticTextEditControl(vl::Widget *widget, const TextIniData *iniData,
                          const CnstrnInfo *constrain, const AccessInfo *access,
                          const char *usernamein, const TextEditFilterData *filter,
                          const char *summaryKey);
    StaticTextEditControl(vl::Widget *widget, const char *summaryKey)
        : StaticTextEditControl(widget, nullptr, nullptr, nullptr, nullptr, nullptr, summaryKey) {}

    // The localised summary key as text: YES without bundle, NO without key.
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    void Enable() override;
    void Disable() override;
    void ResetStatus() override;
    void PPDCtrlShow() override {}
    void PPDCtrlHide() override {}
    // Shows a given UTF-8 text (size bytes).
    bool SetExternalValueToUI(const void *value, uint32_t size) override;

  protected:
    void UpdateTextColor();

    const TextIniData *textEditIniDataPtr;
    const TextEditFilterData *textEditFilterDataPtr;
    const char *summarytextRef;
};

// The label of a PPD option; its text comes from the PPD pop-up it titles.
class PPDStaticTextCtrl : public StaticTextEditControl {
  public:
    // CreateControl:ppdKey:IniData:Constrain:AccessInfo:usernamein:FilterData:
    // (the keyword is not kept)
    PPDStaticTextCtrl(vl::Widget *widget, const char *ppdKey, const TextIniData *iniData = nullptr,
                      const CnstrnInfo *constrain = nullptr, const AccessInfo *access = nullptr,
                      const char *usernamein = nullptr, const TextEditFilterData *filter = nullptr);
    bool InitializeCtrl(vl::Bundle *, ppd_file_t *) override { return true; }
};

// Installable options: per choice keyword of a PPD option, the controls to
// disable while that choice is marked.
//
//   static const InstallableChoiceConstrain hardDiskOptionConstrainArray[] = {
//       {"True", {}},
//       {"False", {102, 103, 104, 106, 112}},
//   };
//   static const InstallableConstrainInfo hardDiskOptionConstrainInfo =
//   {hardDiskOptionConstrainArray};
struct InstallableChoiceConstrain {
    const char *choice;
    ControlTagList disable;
};
struct InstallableConstrainInfo {
    std::span<const InstallableChoiceConstrain> choices;
};

class InstallableControl : public BaseControl {
  public:
    // CreateControl:withConstrain: (no widget; added with
    // RunTimeAddNewInstallableControl)
    InstallableControl(const char *ppdKey, const InstallableConstrainInfo *info);
    // At the first pair whose keyword begins the marked choice's keyword: its
    // list disabled, 1000. Otherwise 0.
    int ConstrainPanelControlFromPPD(ppd_file_t *ppd) override;
    const InstallableConstrainInfo *GetConstrainInfoRecord() const {
        return installableOptionConstrainInfoPtr;
    }

  protected:
    const char *kPPDMainKey;
    const InstallableConstrainInfo *installableOptionConstrainInfoPtr;
};

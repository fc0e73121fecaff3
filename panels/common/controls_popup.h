// Pop-up lists: a menu of localisation keys, and a menu of a PPD option's
// choices with conflicts from the panel's constraint hash.
//
// Value = selected item number (1-based); the lists of CnstrnInfo are indexed
// by the item index (value - 1).
//
//   static const char* const dfReportMenu[] = {"Report Always Item", "Report On Error Item", "No
//   Report Item"}; static const IniData dfReportLboxIniData = {.defaultValue = 2, .initialValue =
//   -1, .menu = dfReportMenu}; AddControl(std::make_unique<PopupControl>(win->findWidget(1005),
//   &dfReportLboxIniData,
//                                             &dfReportLboxCnstrnInfo, &dfReportLboxAcssInfo,
//                                             vl::kPrefUserCurrent));
#pragma once

#include <string>

#include "panels/common/controls_basic.h"
#include "panels/common/quick_vppd.h"

class PopupControl : public IntegerControl {
  public:
    // CreateControl:IniData:ConstrainArray:AccessInfo:usernamein: (switches
    // off the menu's automatic item enabling)
    PopupControl(vl::Widget *widget, const IniData *iniData, const CnstrnInfo *constrain,
                 const AccessInfo *access, const char *usernamein);

    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    // One item per menu key: its localised text (the key itself when it has
    // no translation), the key as represented object.
    virtual bool InitializeMenu(vl::Bundle *bundle, ppd_file_t *ppd);
    // The selected item index.
    int GetCurrentControlArrayNumber() override;
    int DoControlConstrain() override;
    int DoControlHideConstrain() override;
    // The base update pass, whether or not the value changed.
    int DoBaseControlUpdateConstrain();
    // Whether the constraint hash of the parent panel's parent has, under key,
    // an entry naming exactly option and choice.
    bool isChoiceConflicted(const std::string &key, const char *option, const char *choice,
                            ppd_file_t *ppd);

    // Selected item number (index + 1), 0 when nothing is selected.
    int SelectedItemNumber() const;

  protected:
    // The selected item number.
    int32_t WidgetValue() const override { return SelectedItemNumber(); }
    // Selects item number - 1.
    void ShowValue(int32_t number) override;

    const IniData *listctrlIniDataPtr;
};

class PPDPopupControl : public PopupControl {
  public:
    // CreateControl:ppdKey:IniData:ConstrainArray:AccessInfo:usernamein:titleControl:
    PPDPopupControl(vl::Widget *widget, const char *ppdKey, const IniData *iniData,
                    const CnstrnInfo *constrain, const AccessInfo *access, const char *usernamein,
                    ControlTag titleControl);

    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    // Menu rows from the PPD with the parent's constraint hash (no hash: no
    // conflicts), item 0 selected; the PPD's default choice becomes the
    // default value (first initialisation only); the option's title goes into
    // the title label followed by ":".
    bool InitializeMenu(vl::Bundle *bundle, ppd_file_t *ppd) override;
    // Marks the chosen choice; without conflicts the panel refreshes its
    // conflicts; then the pop-up's own handling.
    bool UIEventHandler() override;
    void SetDefaultValueToUI() override;
    bool SetControlValueToUI() override;
    // The marked (or default) choice, when the dialog agrees to it, becomes
    // the committed value.
    bool GetValueToPreset() override;
    // Rows rebuilt with the hash; items enabled unless "ConflictTrue".
    int UpdateConflictsPanelControlFromPPD(ppd_file_t *ppd) override;
    int Open() override;
    // The PPD holds the value: nothing written, YES.
    bool SetValueToTicket(vl::PrintSettings *settings, bool lock) override;
    using BaseControl::SetValueToTicket;
    // The pop-up's ticket writing, for subclasses that need it.
    bool BaseSetValueToTicket(vl::PrintSettings *settings, bool lock);
    // Option title -> text of the committed item, unless disabled or hidden.
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;

    // Marks the PPD with the committed item.
    bool RestorePPD(ppd_file_t *ppd);
    // index + 1 into the committed value; NO for an index past the rows.
    bool ConvertFromPresetIndex(int index);
    // Choice keyword of the committed item; empty when none.
    std::string GetUISelectStr() const;
    // Row index whose choice keyword equals text; -1 when none.
    int GetIndexByStr(const std::string &text) const;
    int GetSFStringArrayIndex(const std::string &text) const { return GetIndexByStr(text); }
    // The 1-based number of the PPD's default choice among the rows, else value.
    int GetDefaultValueFromPPD(ppd_file_t *ppd, int value) const;
    void HideTitleCtrl();
    void SetTitleWithCFStringEx(const std::string &title);

    const char *GetPPDKey() const { return kPPDMainKey; }
    const PPDMenuRows &GetMenuRows() const { return ctrlPPDInfoArrayRef; }
    const std::string &GetTitleText() const { return titleTextRef; }

  protected:
    bool MarkItem(ppd_file_t *ppd, int itemNumber);
    ppd_file_t *PanelPPD() const;
    const vl::ConstraintHash *PanelHash() const;

    const char *kPPDMainKey;
    PPDMenuRows ctrlPPDInfoArrayRef;
    ControlTag ctrlIDTitleExPtr;
    std::string titleTextRef;
    ppd_file_t *ppdRef = nullptr;
    bool defaultFixed = false;
};

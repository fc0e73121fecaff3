// The device options panel: the fax hardware of the printer, recorded by an
// administrator for every user of the machine (the recipient window reads
// these values). Other users see the values with every list disabled.
#pragma once

#include <memory>
#include <string>

#include "panels/common/controls_text.h"
#include "panels/common/panel_framework.h"
#include "panels/fax/panels/direct_fax_panel.h"

namespace vl {
class Nib;
}

// Widget tags of the nib "VLDeviceOption".
enum : ControlTag {
    kOPTFaxModuleTitle = 5000,
    kOPTFaxModulePopup = 5001,
    kOPTISDNKitTitle = 5002,
    kOPTISDNKitPopup = 5003,
    kOPTExtensionTitle = 5006,
    kOPTExtensionEdit = 5007,
    kOPTOutlineTitle = 5008,
    kOPTOutlineEdit = 5009,
    kOPTPortOutsideTitle = 5010,
    kOPTPortOutsidePopup = 5011,
    kOPTPortExtensionTitle = 5012,
    kOPTPortExtensionPopup = 5013,
    kOPTOutsideKitTitle = 5014,
    kOPTOutsideKitPopup = 5015,
    kOPTPhonebookKitTitle = 5016,
    kOPTPhonebookKitPopup = 5017,
    kOPTHelpButton = 5020,
    kOPTAdminOnlyNote = 5021,
};

class DEVICEOPTIONPDE;

// A device-option list: acts only on a real change of item, and stays
// disabled for users who are not administrators.
class OPTListCtrl : public PopupControl {
  public:
    OPTListCtrl(vl::Widget *widget, const IniData *iniData, const CnstrnInfo *constrain,
                const AccessInfo *access, const char *usernamein, const char *summaryKey)
        : PopupControl(widget, iniData, constrain, access, usernamein), summaryKey_(summaryKey) {}
    bool UIEventHandler() override;
    bool SimulationUIEventHandler() override;
    // A stored item outside the menu is no value: the default is used.
    bool ConvertFromPreferenceString(const std::string &text) override;
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;
    int statusOfList() const { return SelectedItemNumber(); }

  protected:
    bool ItemChanged() const { return SelectedItemNumber() != GetUIValue(); }
    // Puts the previous item back on screen (a cancelled change).
    void RevertUI() { ShowValue(GetUIValue()); }
    DEVICEOPTIONPDE *Panel() const;
    // Disable/Enable through the counted rule, once each way.
    void SetSelfEnabled(bool on);

  private:
    const char *summaryKey_;
    bool selfDisabled_ = false;
};

// The fax module type: a PPD option whose choice the dialog must accept
// before the ticket value is written.
class PPDOPTListCtrl : public DFaxPPDPopupListCtrl {
  public:
    using DFaxPPDPopupListCtrl::DFaxPPDPopupListCtrl;
    bool UIEventHandler() override;
    bool SimulationUIEventHandler() override;
    bool ConvertFromPreferenceString(const std::string &text) override;
    int statusOfFaxModule() const { return SelectedItemNumber(); }
};

class OPTISNDKitListCtrl : public OPTListCtrl {
  public:
    using OPTListCtrl::OPTListCtrl;
    int Update() override;
};

class OPTPhonebookExpansionListCtrl : public OPTListCtrl {
  public:
    using OPTListCtrl::OPTListCtrl;
    int Update() override;
};

class OPTOutlineExtensionTypeListCtrl : public OPTListCtrl {
  public:
    using OPTListCtrl::OPTListCtrl;
    bool UIEventHandler() override;
    bool SimulationUIEventHandler() override;
    int Update() override;
    int statusOfOutsidelineExtension() const { return SelectedItemNumber(); }

  private:
    void UpdatePorts();
};

// The port lists: their menu follows the outside line extension kit.
class OPTOUTLINEEXTENSIONListCtrl : public OPTListCtrl {
  public:
    using OPTListCtrl::OPTListCtrl;
    int Update() override { return 0; }
    void UpdateOPTConstrain();
};

// A dialling prefix: checked only while shown and enabled; a stored text the
// field would refuse is not used.
class OPTTextEditCtrl : public TextEditCtrl {
  public:
    OPTTextEditCtrl(vl::Widget *widget, const TextIniData *iniData, const AccessInfo *access,
                    const char *usernamein, const TextEditFilterData *filter, const char *titleKey)
        : TextEditCtrl(widget, iniData, nullptr, access, usernamein, filter), titleKey_(titleKey) {}
    bool UIEventHandler() override;
    bool SimulationUIEventHandler() override;
    bool PreInvalidateData() override;
    bool InvalidateData() override;
    bool ConvertFromPreferenceString(const std::string &text) override;
    bool SetValueToPreference() override;
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;

  private:
    bool ToValidate() const;
    const char *titleKey_;
};

class DEVICEOPTIONPDE : public BasePrintPanel {
  public:
    DEVICEOPTIONPDE(vl::PDECallback *host, vl::Bundle *bundle, std::string helpPage = {});
    ~DEVICEOPTIONPDE() override;

    vl::Window *panelView() override;
    std::string panelName() override;
    std::string panelKind() override { return kDeviceOptionKind; }
    std::vector<std::string> supportedPPDOptionKeys() override;
    void willShow() override;
    bool shouldPrint() override;
    bool shouldShowHelp() override;
    bool shouldHide() override { return true; }
    bool saveValuesAndReturnError(std::string *error) override;
    bool restoreValuesAndReturnError(std::string *error) override;
    void PPDOptionKeyValueDidChange(const std::string &, const std::string &) override {}

    void CreatePanel(vl::Window *window) override;
    bool SimulationOpenPDE();
    bool OnClickPrintCommand() { return ValidateUserPane(); }
    void setFirstInitialize(bool on) { bFirstInitialzePDE = on; }

    PPDOPTListCtrl *getoptFaxModuleListCtrlPtr() const { return faxModule_; }
    OPTOutlineExtensionTypeListCtrl *getoptOutsideExtensionTypeListCtrlPtr() const {
        return outsideKit_;
    }
    OPTOUTLINEEXTENSIONListCtrl *getoptPortForOutsidelineListCtrlPtr() const {
        return portOutside_;
    }
    OPTOUTLINEEXTENSIONListCtrl *getoptPortForExtensionListCtrlPtr() const {
        return portExtension_;
    }

  private:
    // Saves (or prints): validated, stored for all users (administrators
    // only), written to the ticket.
    bool Commit();

    bool bFirstInitialzePDE = true;
    std::unique_ptr<vl::Nib> nib_;
    vl::Window *PDEMainView = nullptr;
    std::string helpPage_;
    std::string thePDENameCache;
    std::unique_ptr<vl::ConstraintHash> hash_;
    PPDOPTListCtrl *faxModule_ = nullptr;
    OPTOutlineExtensionTypeListCtrl *outsideKit_ = nullptr;
    OPTOUTLINEEXTENSIONListCtrl *portOutside_ = nullptr, *portExtension_ = nullptr;
    BaseControl *dfHelpButtonCtrlPtr = nullptr;
    bool isOpened = false;
};

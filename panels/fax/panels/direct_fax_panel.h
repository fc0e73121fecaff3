// The fax plug-in class and the direct fax panel.
//
// FaxSettingPDEPlugin offers, for the print dialog type and a PPD with
// "VLSettingType", the device options panel and then the direct fax panel.
// DirectFaxPDEPlugin keeps the fax settings (resolution, transmission report,
// send header); at print time to the printer it runs the recipient window
// (or, when the print session carries requested recipients, adds those
// through the recipient rules: fax_recipient_request.h) and the job
// confirmation, then writes recipients and settings into the ticket. A print
// whose session asks for the phone book alone shows that window and stops. It works without ever
// being shown: restore and the first print open it without a view (SimulationOpenPDE).
#pragma once

#include <memory>
#include <string>

#include "panels/common/controls_basic.h"
#include "panels/common/controls_popup.h"
#include "panels/common/panel_framework.h"
#include "panels/common/pde_utils.h"
#include "platform/pde.h"

namespace vl {
class Nib;
}

class FaxRecipientWindowsClass;

// The bundle its plug-in comes in: kDirectFaxBundleIdentifier.
inline constexpr const char *kDirectFaxKind = "com.vantorel.m7.pde.DirectFaxKind";
inline constexpr const char *kDeviceOptionKind = "com.vantorel.m7.pde.DeviceOptionKind";
inline constexpr int kFaxJobConfirmed = 2001;
inline constexpr int kFaxJobAbandoned = 2002;

// Widget tags of the panel nib "VLDFaxSetting_Default00".
enum : ControlTag {
    kDFResolutionTitle = 1001,
    kDFResolutionPopup = 1002,
    kDFReportTitle = 1003,
    kDFReportPopup = 1004,
    kDFSendHeaderCheck = 1005,
    kDFDefaultButton = 1006,
    kDFPanelHelpButton = 1007,
};

// The resolution list: a PPD option whose choice is offered to the dialog
// before the ticket value is written.
class DFaxPPDPopupListCtrl : public PPDPopupControl {
  public:
    using PPDPopupControl::PPDPopupControl;
    bool SetValueToTicket(vl::PrintSettings *settings, bool lock) override;
    using BaseControl::SetValueToTicket;
};

// A pop-up list that adds (summary title -> chosen item) to the summary.
class DFaxPopupListCtrl : public PopupControl {
  public:
    DFaxPopupListCtrl(vl::Widget *widget, const IniData *iniData, const CnstrnInfo *constrain,
                      const AccessInfo *access, const char *usernamein, const char *summaryKey)
        : PopupControl(widget, iniData, constrain, access, usernamein), summaryKey_(summaryKey) {}
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;

  private:
    const char *summaryKey_;
};

// A check box that adds (summary title -> on or off text) to the summary.
class DFaxCheckBoxCtrl : public CheckBox {
  public:
    DFaxCheckBoxCtrl(vl::Widget *widget, const IniData *iniData, const CnstrnInfo *constrain,
                     const AccessInfo *access, const char *usernamein, const char *summaryKey)
        : CheckBox(widget, iniData, constrain, access, usernamein), summaryKey_(summaryKey) {}
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;

  private:
    const char *summaryKey_;
};

class DirectFaxPDEPlugin : public BasePrintPanel {
  public:
    DirectFaxPDEPlugin(vl::PDECallback *host, vl::Bundle *bundle);
    ~DirectFaxPDEPlugin() override;

    vl::Window *panelView() override;
    std::string panelName() override;
    std::string panelKind() override { return kDirectFaxKind; }
    std::vector<std::string> supportedPPDOptionKeys() override { return {"VLFaxResolution"}; }
    bool shouldHide() override { return true; }
    bool shouldPrint() override;
    bool shouldShowHelp() override;
    bool saveValuesAndReturnError(std::string *error) override;
    bool restoreValuesAndReturnError(std::string *error) override;
    void PPDOptionKeyValueDidChange(const std::string &, const std::string &) override {}

    void CreatePanel(vl::Window *window) override;
    bool SimulationOpenPDE();
    bool OnClickPrintCommand();
    bool loadRecipientSettingWins();
    void SetCurrentPhonebookFileNameToPreference();
    void setJobStatus(int status) { JobStatus = status; }
    int getJobStatus() const { return JobStatus; }
    // The nib name for a base name of the panel's product; empty when none.
    std::string getPDENibFileName(const std::string &baseName) const;
    void setPDEType(const std::string &product);
    void setFirstInitialize(bool on) { bFirstInitialzePDE = on; }
    FaxRecipientWindowsClass *getRecipientWindows() const { return faxRecipientWindowsClass; }

  private:
    // The session's requested recipients instead of the window; NO after
    // putting the refusal in the session's stop item.
    bool AddRequestedRecipients(const vl::PlistValue &item);
    // Why the print stopped, for the session's kPrintStopItem.
    void SetStopItem(vl::PlistValue stop);

    std::unique_ptr<vl::Nib> panelNib_;
    std::unique_ptr<vl::Nib> recipientNib_;
    vl::Window *PDEMainView = nullptr;
    std::string thePDENameCache;
    bool bFirstInitialzePDE = true;
    int JobStatus = 0;
    int pdeType = 0;
    FaxRecipientWindowsClass *faxRecipientWindowsClass = nullptr;
    bool recipientWinsLoaded = false;
    BaseControl *helpButton = nullptr;
};

class FaxSettingPDEPlugin : public vl::PDEPlugIn {
  public:
    bool initWithBundle(vl::Bundle &bundle) override;
    std::vector<std::unique_ptr<vl::PDEPanel>> PDEPanelsForType(const std::string &type,
                                                                vl::PDECallback &host) override;
    vl::Bundle *pluginBundle = nullptr;
};

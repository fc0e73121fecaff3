// The account_panels plug-in: the print type panel, the job accounting panel
// with its two details windows and the input window shown at print time.
//
// Sections: tags; print type panel and its controls; accounting panel;
// details and input windows; the plug-in entry; ticket helpers.
//
// Both panels work without ever being shown: restoring or the first print
// opens them without a view (SimulationOpenPDE). Passwords are written to the
// ticket encrypted (the panels' encrypt lists) and are never stored in the
// preferences: they are remembered in the desktop's secret store (SecretField).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panels/common/controls_basic.h"
#include "panels/common/controls_clock.h"
#include "panels/common/controls_popup.h"
#include "panels/common/controls_radio.h"
#include "panels/common/controls_text.h"
#include "panels/common/panel_framework.h"
#include "platform/pde.h"
#include "platform/secret_store.h"

namespace vl {
class Nib;
}

inline constexpr char kPrintTypeKind[] = "com.vantorel.q9.pde.PrintTypeKind";
inline constexpr char kAccountKind[] = "com.vantorel.q9.pde.AccountKind";
inline constexpr int kJBAJobGoOn = 2001;
inline constexpr int kJBAJobCancelled = 2002;
inline constexpr uint32_t kValuePassword = FourCC("pwcf");

// ---- Tags ------------------------------------------------------------------------------

enum : ControlTag {
    printTypeGroupBoxTag = 101,
    printTypeListTag = 102,
    printTypeUserIDInputTag = 103,
    printTypeUserPasswordInputTag = 104,
    printTypeDocumentNameListTag = 105,
    printTypeDocumentNameInputTag = 106,
    printTypeDelayPrintTimeCtrlTag = 107,
    printTypeRestoreDefaultTag = 108,
    printTypeHelpButtonTag = 109,
    printTypeListStaticTag = 112,
    printTypeUserIDStaticTag = 113,
    printTypeUserIDPasswordStaticTag = 114,
    printTypeDocumentNameListStaticTag = 115,
    printTypeDocumentNameInputStaticTag = 116,
    printTypeDelayPrintStaticTag = 117,
    printTypeVersionStringStaticTag = 123,
};

enum : ControlTag {
    jbaMngTypeLboxID = 1001,
    jbaInfoWndPushID = 1002,
    jbaHelpBtnID = 1003,
    jbaAcountMODETTID = 1004,
    versionstringSTextCtrlIDJBA = 1005,
    jbaAcountMODESTID = 1006,
    jbaAcountMODEPOPUPLISTID = 1007,
    jbaAcountMODESETTingPOPUPLISTID = 1008,
};

// Details windows: the item-1 window's tag is 2000 + n, the item-2 window's 3000 + n.
enum : ControlTag {
    jbaWndOK = 1,
    jbaWndCancel = 2,
    jbaWndRestore = 3,
    jbaWndHelp = 4,
    jbaWndCommonRadio = 5,
    jbaWndUserIDList = 6,
    jbaWndUserID = 7,
    jbaWndLogin = 8,
    jbaWndPassword = 9,
    jbaWndUserIDListLabel = 10,
    jbaWndUserIDLabel = 11,
    jbaWndPasswordLabel = 12,
    jbaWndInputRadio = 17,
    jbaWndAccountID = 18,
    jbaWndAccountIDLabel = 19,
    jbaWndLastInput = 20,
    jbaWndUserIDFormat = 21,
    jbaWndAccountIDFormat = 22,
    jbaWndDomainLabel = 23,
    jbaWndDomain = 24,
};
inline constexpr ControlTag kAdminWndBase = 2000;
inline constexpr ControlTag kUserWndBase = 3000;

enum : ControlTag {
    jbaInputOK = 4001,
    jbaInputCancel = 4002,
    jbaInputHelp = 4003,
    jbaInputAuthRadio = 4004,
    jbaInputUserIDLabel = 4005,
    jbaInputUserID = 4006,
    jbaInputPasswordLabel = 4007,
    jbaInputPassword = 4008,
    jbaInputUserIDMasked = 4015,
    jbaInputAccountIDLabel = 4016,
    jbaInputAccountID = 4017,
    jbaInputAccountIDMasked = 4018,
    jbaInputCaseList = 4019,
    jbaInputDomainLabel = 4020,
    jbaInputDomain = 4021,
    jbaInputDomainMasked = 4022,
};

// Window names in the accounting nib.
inline constexpr char kJBAAdminWindowName[] = "JBAInfoAdminWnd";
inline constexpr char kJBAUserWindowName[] = "JBAInfoWnd";
inline constexpr char kJBAInputWindowName[] = "JBAInputWindow";

// ---- Shared control helpers ----------------------------------------------------------------

// A warning alert with the bundle's alert icon, the message (a localisation
// key) as informative text and one "Alert OK Btn" button; the field gets the
// focus back.
void ShowFieldAlert(BaseControl &field, const char *messageKey, bool defaultTable = false);
// Hidden or disabled (a field a person cannot reach is never checked).
bool IsOutOfReach(const BaseControl &control);

// A button that runs a handler.
class ActionButton : public BaseButton {
  public:
    ActionButton(vl::Widget *widget, const char *titleKey, std::function<bool()> handler)
        : BaseButton(widget, titleKey), handler_(std::move(handler)) {}
    bool UIEventHandler() override { return handler_ ? handler_() : true; }

  private:
    std::function<bool()> handler_;
};

// A help button: the page is prefix + the part after '-' of a PPD attribute +
// ".htm"; no attribute, no page.
class HelpPageButton : public BaseButton {
  public:
    HelpPageButton(vl::Widget *widget, const char *attribute, std::string prefix)
        : BaseButton(widget, nullptr), attribute_(attribute), prefix_(std::move(prefix)) {}
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    bool UIEventHandler() override;
    // YES when the page was opened.
    bool OpenHelp();
    const std::string &HelpFile() const { return helpFile_; }

  protected:
    const char *attribute_;
    std::string prefix_;
    std::string helpFile_;
};

// Remembered passwords. A password is a secret and the preferences are plain
// files (and, on newer systems, print settings that travel with the job), so
// password fields keep their value in the desktop's secret store instead,
// keyed by printer, field and the user ID it goes with. Without a secret
// store the password is not remembered and the person is told once.
enum class PasswordKeeping {
    keep,   // remember it (an empty password forgets the one remembered)
    leave,  // change nothing (a hidden field keeps nothing, as in the preferences)
    forget, // the person asked not to keep input: forget the one remembered
};
// Never fails the print.
void RememberPassword(BaseControl &field, const vl::SecretKey &key, PasswordKeeping keeping,
                      const std::string &password);
std::optional<std::string> RecallPassword(const vl::SecretKey &key);
// The one-time notice that passwords cannot be remembered in this session;
// the preferences record that it was shown.
void NoticePasswordsNotRemembered(const BaseControl &field);
inline constexpr char kPasswordNoticeShownKey[] = "PasswordNotRememberedNoticeShown";
// The committed text of a text control of a panel or window, "" without one.
std::string CommittedTextOf(const BasePrintPanel *panel, ControlTag tag);

template <class Base> class SecretField : public Base {
  public:
    using Base::Base;
    // Remembered when and where the field's other values are.
    bool SetValueToPreference() override { return Remember(); }
    bool GetValueFromPreference() override { return Recall(); }

  protected:
    virtual PasswordKeeping Keeping() const { return PasswordKeeping::keep; }
    // The user ID the password goes with, from the committed values.
    virtual std::string SecretUser() const = 0;

  private:
    bool KeyOf(vl::SecretKey *key) const {
        if (!this->ctrlParentPanelPtr)
            return false;
        *key = {this->ctrlParentPanelPtr->GetCurrentPrinterString(),
                this->ctrlDataAccessInfoPtr->preferenceKey, SecretUser()};
        return !key->printer.empty();
    }
    bool Remember() {
        if (!this->HasPreferenceKey())
            return true;
        std::string password;
        vl::SecretKey key;
        if (this->ctrlDataBlkPtr.empty() || !KeyOf(&key) ||
            !this->ConvertToPreferenceString(&password))
            return false;
        RememberPassword(*this, key, Keeping(), password);
        return true;
    }
    bool Recall() {
        if (!this->HasPreferenceKey())
            return true;
        vl::SecretKey key;
        return !this->ctrlDataBlkPtr.empty() && KeyOf(&key) &&
               this->TakePreferenceText(RecallPassword(key));
    }
};

// Masked summaries: one U+FF65 per width unit.
std::string MaskedSummary(const std::string &text);

// ---- Print type panel ----------------------------------------------------------------------

class PrintTypeFormatter : public TextEditFormatter {
  public:
    using TextEditFormatter::TextEditFormatter;
};

class PTListCtrl : public PopupControl {
  public:
    PTListCtrl(vl::Widget *widget, const IniData *ini, const CnstrnInfo *constrain,
               const AccessInfo *access, const char *usernamein, const char *summaryKey,
               const ControlTagList *validate)
        : PopupControl(widget, ini, constrain, access, usernamein), summaryKey_(summaryKey),
          validate_(validate) {}
    bool UIEventHandler() override;
    bool SetControlValueToUI() override;
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;

  private:
    const char *summaryKey_;
    const ControlTagList *validate_;
};

class PTTextEditCtrl : public TextEditCtrl {
  public:
    PTTextEditCtrl(vl::Widget *widget, const TextIniData *ini, const CnstrnInfo *constrain,
                   const AccessInfo *access, const char *usernamein,
                   const TextEditFilterData *filter, const char *summaryKey)
        : TextEditCtrl(widget, ini, constrain, access, usernamein, filter),
          summaryKey_(summaryKey) {}
    void InitializeCtrlFormat() override;
    bool PreInvalidateData() override;
    bool InvalidateData() override;
    void ShowErrMsg() override;
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;

  protected:
    // The localised text of the empty-field message (user ID: "Message42").
    virtual void ShowEmptyMsg() { ShowErrMsg(); }
    virtual bool RefusesAllSpace() const { return false; }
    // Commits the field's text: the window gives up its first responder and
    // the value is read from the view.
    void CommitEditing();
    const char *summaryKey_;
};

class PTUITextEditCtrl : public PTTextEditCtrl {
  public:
    using PTTextEditCtrl::PTTextEditCtrl;

  protected:
    void ShowEmptyMsg() override { ShowFieldAlert(*this, "Message42", true); }
    bool RefusesAllSpace() const override { return true; }
};
class PTPWTextEditCtrl : public SecretField<PTTextEditCtrl> {
  public:
    using SecretField<PTTextEditCtrl>::SecretField;

  protected:
    std::string SecretUser() const override;
};
class PTDUTextEditCtrl : public PTTextEditCtrl {
  public:
    using PTTextEditCtrl::PTTextEditCtrl;
};

class PTStaticTextEditControl : public StaticTextEditControl {
  public:
    using StaticTextEditControl::StaticTextEditControl;
};

// "ver." + the bundle's short version ("." appended without CDF support);
// always hidden.
class VersionStringSText : public StaticTextEditControl {
  public:
    VersionStringSText(vl::Widget *widget, bool cdfSupported)
        : StaticTextEditControl(widget, nullptr), cdfSupported_(cdfSupported) {}
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    void ResetStatus() override;

  private:
    bool cdfSupported_;
};

class PrintTypePDE : public BasePrintPanel {
  public:
    PrintTypePDE(vl::PDECallback *host, vl::Bundle *bundle);
    ~PrintTypePDE() override;

    vl::Window *panelView() override;
    std::string panelName() override;
    std::string panelKind() override { return kPrintTypeKind; }
    std::vector<std::string> supportedPPDOptionKeys() override { return {}; }
    void willShow() override;
    bool shouldHide() override { return true; }
    bool shouldPrint() override;
    bool shouldShowHelp() override;
    bool saveValuesAndReturnError(std::string *error) override;
    bool restoreValuesAndReturnError(std::string *error) override;
    void terminate() override { encryptArray_.clear(); }

    void CreatePanel(vl::Window *window) override;
    bool SimulationOpenPDE();
    bool OnClickPrintCommand() { return ValidateUserPane(); }
    int SetValueToTicket(vl::PrintSettings *settings, bool lock,
                         const EncryptList *encryptArray) override;
    using BasePrintPanel::SetValueToTicket;

    void setPDEType(int type) { pdeType = unsigned(type) <= 4 ? type : 0; }
    int getPDEType() const { return pdeType; }
    void setFirstInitialize(bool on) { bFirstInitialzePDE = on; }
    bool getOPSPDFDriver() const { return false; }
    void setIsOPSPDFDriver(bool) {}
    std::string getPDENibFileNamePrintType() const;
    const EncryptList &getEncryptArray() const { return encryptArray_; }

  private:
    bool StoreAndWrite();

    std::unique_ptr<vl::Nib> nib_;
    vl::Window *PDEMainView = nullptr;
    vl::Window *panelWindow_ = nullptr;
    std::string nameCache_;
    int pdeType = 0;
    bool bFirstInitialzePDE = true;
    EncryptList encryptArray_;
    HelpPageButton *helpButton_ = nullptr;
};

// Print type rows: product name, pdeType, nib.
struct PTProductInfo {
    const char *product;
    int type;
    const char *nib;
};
const PTProductInfo *getPTProductInfoPtr();
int getPTProductInfoCont();

// ---- Accounting panel ------------------------------------------------------------------

class JBAPDE;
class JBAInfoWndBase;
class JBAInputWindow;

class JBAListCtrl : public PopupControl {
  public:
    using PopupControl::PopupControl;
    bool UIEventHandler() override;
    bool SimulationUIEventHandler() override;
    // A non-administrator with item 1 chosen may not change the item-1
    // details window: its admin list is disabled there.
    void InitializeConstrains(BasePrintPanel &adminWindow);
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;

  private:
    void LockForNonAdmin();
};

class JBAInfoSetListCtrl : public PopupControl {
  public:
    using PopupControl::PopupControl;
    // Case selection from the PPD's prompt setting.
    int Update() override;
    // The case's controls disabled in the details window of the mode.
    void InitializeConstrains(BasePrintPanel &window, int mode);
    int GetSummaryText(vl::PlistValue &, vl::PlistValue &) override { return 0; }
};

class JBAPDE : public BasePrintPanel {
  public:
    JBAPDE(vl::PDECallback *host, vl::Bundle *bundle);
    ~JBAPDE() override;

    vl::Window *panelView() override;
    std::string panelName() override;
    std::string panelKind() override { return kAccountKind; }
    std::vector<std::string> supportedPPDOptionKeys() override { return {}; }
    bool shouldPrint() override;
    bool shouldShowHelp() override;
    bool saveValuesAndReturnError(std::string *error) override;
    bool restoreValuesAndReturnError(std::string *error) override;

    void CreatePanel(vl::Window *window) override;
    int InitializeUserPane(vl::Bundle *bundle, ppd_file_t *ppd) override;
    using BasePrintPanel::InitializeUserPane;
    bool SimulationOpenPDE();
    bool OnClickPrintCommand();
    // YES only when the computer name, host name and address were written.
    bool SetInformationToTicket(vl::PrintSettings *settings, bool lock);

    void setPDEType(int type) { pdeType = unsigned(type) <= 5 ? type : 0; }
    int getPDEType() const { return pdeType; }
    void setFirstInitialize(bool on) { bFirstInitialzePDE = on; }
    bool getOPSPDFDriver() const { return false; }
    void setIsOPSPDFDriver(bool) {}
    std::string getPDENibFileNamePrintType() const;

    int getAccountMode() const;
    JBAInfoWndBase *getjbaInfoWnd() const { return userWnd_; }
    JBAInfoWndBase *getjbaInfoAdminWnd() const { return adminWnd_; }
    JBAInputWindow *getjbaInputWnd() const { return inputWnd_; }
    JBAListCtrl *getjbaMngTypeLboxCtrl() const { return modeList_; }
    JBAInfoSetListCtrl *getjbaInfoSetListCtrlPtr() const { return caseList_; }
    BaseControl *getjbaInfoWndPushCtrlPtr() const { return detailsButton_; }
    EncryptList *getEncryptArray() { return &encryptArray_; }
    int getInfoSetMode() const;
    bool checkIsCostomizeUserPromptExist() const { return bIsCostomizeUserPromptExist; }
    int getCostomizeUserPromptValue() const { return iCostomizeUserPromptValue; }
    void setJobStatus(int status) { JobStatus = status; }
    int getJobStatus() const { return JobStatus; }
    bool getbInputWndVisible() const;
    // The details window of the current mode, nullptr for another mode.
    JBAInfoWndBase *CurrentDetailsWindow() const;

  private:
    int StorePreferences();
    bool StoreAndWrite(vl::PrintSettings *settings);

    std::unique_ptr<vl::Nib> nib_;
    vl::Window *PDEMainView = nullptr;
    std::string nameCache_;
    int pdeType = 0;
    bool bFirstInitialzePDE = true;
    bool bIsCostomizeUserPromptExist = false;
    int iCostomizeUserPromptValue = -1;
    int JobStatus = 0;
    EncryptList encryptArray_;
    JBAListCtrl *modeList_ = nullptr;
    JBAInfoSetListCtrl *caseList_ = nullptr;
    BaseControl *detailsButton_ = nullptr;
    HelpPageButton *helpButton_ = nullptr;
    JBAInfoWndBase *adminWnd_ = nullptr;
    JBAInfoWndBase *userWnd_ = nullptr;
    JBAInputWindow *inputWnd_ = nullptr;
};

// ---- Details and input windows ------------------------------------------------------------

// Text field of the accounting windows.
class JBAWndTextEditCtrl : public TextEditCtrl {
  public:
    JBAWndTextEditCtrl(vl::Widget *widget, const TextIniData *ini, const CnstrnInfo *constrain,
                       const AccessInfo *access, const char *usernamein,
                       const TextEditFilterData *filter, bool allowsAllSpace)
        : TextEditCtrl(widget, ini, constrain, access, usernamein, filter),
          allowsAllSpace_(allowsAllSpace) {}
    bool InvalidateData() override;
    // Hidden fields keep nothing.
    bool SetValueToPreference() override;

  protected:
    bool LengthOutOfRange() const;
    bool allowsAllSpace_;
};

class JBAWndUserIDTextEditCtrl : public JBAWndTextEditCtrl {
  public:
    using JBAWndTextEditCtrl::JBAWndTextEditCtrl;
    bool InvalidateData() override;
};
class JBAWndTextEditCtrlExtPwd : public SecretField<JBAWndTextEditCtrl> {
  public:
    using SecretField<JBAWndTextEditCtrl>::SecretField;

  protected:
    PasswordKeeping Keeping() const override;
    // The login name or the entered user ID, as the window's list says.
    std::string SecretUser() const override;
};
class JBAWndLoginTECtrl : public JBAWndTextEditCtrl {
  public:
    using JBAWndTextEditCtrl::JBAWndTextEditCtrl;
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    void SetUIValueToIniData() override;
    void SetControlValueToDefault() override;
    bool InvalidateData() override { return true; }
    bool GetValueFromPreference() override { return false; }
    // The login name when every character is allowed (cut to 32 bytes), else
    // "UnknownUser".
    std::string LoginText() const;
};

class JBAWndRadioButton : public RadioButton {
  public:
    JBAWndRadioButton(vl::Widget *widget, const IniData *ini, const CnstrnInfo *constrain,
                      const AccessInfo *access, const char *usernamein,
                      const ControlTagList *validate)
        : RadioButton(widget, ini, constrain, access, usernamein), validate_(validate) {}
    bool UIEventHandler() override;

  private:
    const ControlTagList *validate_;
};

class JBAWndListCtrl : public PopupControl {
  public:
    JBAWndListCtrl(vl::Widget *widget, const IniData *ini, const CnstrnInfo *constrain,
                   const AccessInfo *access, const char *usernamein, ControlTag password)
        : PopupControl(widget, ini, constrain, access, usernamein), password_(password) {}
    bool UIEventHandler() override;

  private:
    ControlTag password_;
};

class JBAWndCheckBox : public CheckBox {
  public:
    // inputHide: per value (0, 1), the input window's controls it hides.
    JBAWndCheckBox(vl::Widget *widget, const IniData *ini, const CnstrnInfo *constrain,
                   const AccessInfo *access, const char *usernamein, const char *title,
                   std::span<const ControlTagList> inputHide = {})
        : CheckBox(widget, ini, constrain, access, usernamein), title_(title),
          inputHide_(inputHide) {}
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    // Hides the input window's list of the current value (0 or 1), once;
    // what it hid for the other value is shown again.
    void InitializeConstrains();
    void ReleaseConstrains();
    bool IsOn() const;

  private:
    const char *title_;
    std::span<const ControlTagList> inputHide_;
    int appliedHide_ = -1;
};
using JBAWndLastInputCheckBox = JBAWndCheckBox;

class JBAInfoWndBase : public PopupWinInPanel {
  public:
    JBAInfoWndBase(vl::Window *window, const char *titleKey, ControlTag base, JBAPDE *panel);
    void Build(EncryptList *encryptArray);
    int ActivateWindow() override;
    void InitializePaneConstrains();
    // Own controls first, then the input window's.
    BaseControl *GetPanelControl(ControlTag tag) const override;
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;

    bool getbEnterUserDetails() const;
    bool getbDisplayPrevious() const;
    bool getbHideUserID() const;
    bool getbHideAccountID() const;
    bool getbUseLoginNameSelect() const;
    JBAWndCheckBox *userIDFormatBox() const { return userIDFormat_; }
    JBAWndCheckBox *accountIDFormatBox() const { return accountIDFormat_; }
    ControlTag Base() const { return base_; }

  private:
    bool OnOK();
    ControlTag base_;
    JBAPDE *panel_;
    std::unique_ptr<RadioGroup> radios_;
    JBAWndRadioButton *inputRadio_ = nullptr;
    JBAWndCheckBox *lastInput_ = nullptr;
    JBAWndCheckBox *userIDFormat_ = nullptr;
    JBAWndCheckBox *accountIDFormat_ = nullptr;
    JBAWndListCtrl *userIDList_ = nullptr;
};
class JBAInfoAdminWnd : public JBAInfoWndBase {
  public:
    JBAInfoAdminWnd(vl::Window *window, JBAPDE *panel)
        : JBAInfoWndBase(window, "Admin Window Title String", kAdminWndBase, panel) {}
};
class JBAInfoWnd : public JBAInfoWndBase {
  public:
    JBAInfoWnd(vl::Window *window, JBAPDE *panel)
        : JBAInfoWndBase(window, "User Window Title String", kUserWndBase, panel) {}
};

// Input window field: stored only when the current details window keeps the
// last input, and only while shown.
class JBAInputWndTextEditCtrl : public JBAWndTextEditCtrl {
  public:
    using JBAWndTextEditCtrl::JBAWndTextEditCtrl;
    bool SetValueToPreference() override;
    // Twins share a ticket key: only the one shown writes.
    bool SetValueToTicket(vl::PrintSettings *settings, bool lock) override;
    bool SetValueToTicketWithVSPEnc(vl::PrintSettings *settings, bool lock) override;
    using BaseControl::SetValueToTicket;

  protected:
    bool KeepsLastInput() const;
};
class JBAInputWndTextEditCtrlExt : public JBAInputWndTextEditCtrl {
  public:
    using JBAInputWndTextEditCtrl::JBAInputWndTextEditCtrl;
    bool PreInvalidateData() override;
};
class JBAInputWndPasswordCtrl : public SecretField<JBAInputWndTextEditCtrl> {
  public:
    using SecretField<JBAInputWndTextEditCtrl>::SecretField;

  protected:
    PasswordKeeping Keeping() const override;
    std::string SecretUser() const override;
};

class JBAInputWndInfoSetListCtrl : public PopupControl {
  public:
    using PopupControl::PopupControl;
    int DoSelfUpdate() override;
    // Takes the panel's case and hides (or disables) its controls.
    void ApplyCase(int caseNumber);

  private:
    int applied_ = 0;
};

class JBAInputWindow : public PopupWinInPanel {
  public:
    JBAInputWindow(vl::Window *window, JBAPDE *panel);
    void Build(EncryptList *encryptArray);
    // Runs the window; JobStatus is 2001 only when it was confirmed.
    int Present();
    int ActivateWindow() override;
    void InitializePaneCtrlData();
    void InitializePaneConstrains();
    void SycnContents();
    bool SetControlDataToDefault();
    bool SetDefaultValueToPreference();
    int GetSummaryText(vl::PlistValue &, vl::PlistValue &) override { return 0; }
    JBAPDE *Panel() const { return panel_; }

  private:
    bool OnOK();
    JBAPDE *panel_;
    std::unique_ptr<RadioGroup> radios_;
    JBAInputWndInfoSetListCtrl *caseList_ = nullptr;
};

// ---- Plug-in entry ---------------------------------------------------------------------------

class PrintAccountPDEPlugIn : public vl::PDEPlugIn {
  public:
    bool initWithBundle(vl::Bundle &bundle) override;
    std::vector<std::unique_ptr<vl::PDEPanel>> PDEPanelsForType(const std::string &type,
                                                                vl::PDECallback &host) override;

  private:
    vl::Bundle *pluginBundle = nullptr;
};

// ---- Ticket helpers ----------------------------------------------------------------------------

// Control type 0: value as "%d"; 1: text (at most 255 bytes), slash-decimal
// escaped when needed. Without key: YES, nothing written.
bool SetPrintTypeDataBlkToTicket(vl::PrintSettings *settings, const char *key, bool lock,
                                 const void *data, int controlType);
// The computer name's ticket form: at most max (below 1: 256) bytes and 32
// bytes, cut on a character boundary; only spaces: empty; bytes outside
// low..high become '_' and U+2019 "___". Too long to convert: empty.
std::string CFStringTicketText(const std::string &text, unsigned low, unsigned high, int max);
bool SetCFStringToTicketWithByteFilter(vl::PrintSettings *settings, const std::string &text,
                                       const char *key, bool lock, unsigned low, unsigned high,
                                       int max);
bool SetCStringToTicket(vl::PrintSettings *settings, const std::string &text, const char *key,
                        bool lock);
// Host name (up to 64 bytes) and its first address that converts, in the
// device's form.
void GetClientIPAddress(std::string *host, std::string *address);

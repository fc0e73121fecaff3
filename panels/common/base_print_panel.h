// BasePrintPanel: the base of every print-dialog panel of both plug-ins and of
// every modal child window a panel opens (PopupWinInPanel).
//
// A panel owns its controls (in creation order), its installable-option
// controls and its child windows (in the order added), keeps the context the
// dialog gives it (callback, session, settings, PPD, printer identifier,
// constraint hash) and offers panel-wide passes. Every pass visits the panel's
// own controls in creation order, then the child windows in order; the window
// part stops at the first window that does not answer success.
//
// The concrete panel calls the passes at fixed points (OpenWithoutView runs
// the opening ones in this order):
//   CreatePanel(window); add controls; SetvppdPtr; InitializeUserPane(bundle, ppd)
//   SetCurrentPrintSettings(...); SetUIDataToIniData (first time);
//   GetValueFromPreference or GetValueFromPreset; SetCurrentValueToUI
//   print: validate, SetValueFromUIToControl, SetValueToPreference, SetValueToTicket
//   pdeTerminate, destruction.
//
// Ownership: widgets belong to windows the concrete panel keeps (its nib);
// the callback, session, settings, PPD, bundle and constraint hash are
// borrowed and outlive the panel's use of them.
#pragma once

#include <cups/ppd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panels/common/base_control.h"
#include "panels/common/quick_vppd.h"
#include "platform/pde.h"
#include "platform/plist.h"
#include "platform/print_settings.h"
#include "platform/widgets.h"

namespace vl {
class Bundle;
}

class BasePrintPanel : public vl::PDEPanel {
  public:
    explicit BasePrintPanel(vl::PDECallback *callback = nullptr);
    ~BasePrintPanel() override;
    BasePrintPanel(const BasePrintPanel &) = delete;
    BasePrintPanel &operator=(const BasePrintPanel &) = delete;

    // ---- Dialog protocol defaults ----------------------------------------------
    // Keeps the callback (borrowed) and clears the name.
    void initWithCallback(vl::PDECallback *callback);
    vl::Window *panelView() override { return windowRef; }
    std::string panelName() override { return thePDEName; }
    std::string panelKind() override { return {}; }
    // GetSummaryText over everything plus "Summary Display Order".
    vl::PlistValue summaryInfo() override;
    void willShow() override {}
    bool shouldHide() override { return true; }
    bool shouldPrint() override { return true; }
    bool shouldShowHelp() override { return true; }
    bool saveValuesAndReturnError(std::string *) override { return true; }
    bool restoreValuesAndReturnError(std::string *) override { return true; }
    virtual void terminate() {}

    // ---- Building ----------------------------------------------------------------
    // Creates the (empty) groups and stores the window; clears parent, session,
    // settings, PPD, printer text, preference dictionaries and the event flag.
    virtual void CreatePanel(vl::Window *window);
    // Adds a control: without a widget (or before CreatePanel) it is dropped
    // and the answer is the current count; otherwise its parent is set and the
    // answer is its index.
    int RunTimeAddNewControl(std::unique_ptr<BaseControl> control);
    int RunTimeAddNewInstallableControl(std::unique_ptr<BaseControl> control);
    // Adds a child window (its parent pane set); answers its index.
    int RunTimeAddNewWindow(std::unique_ptr<BasePrintPanel> window);
    // Sets the child's parent and appends it to a group the caller keeps
    // (borrowed entries).
    static void addNewWindowToGroup(std::vector<BasePrintPanel *> &group, BasePrintPanel *child,
                                    BasePrintPanel *parent);
    // Typed forms for panel authors: the added control (borrowed), or nullptr
    // when it was dropped.
    template <class T> T *AddControl(std::unique_ptr<T> control) {
        return Added(fCtrlGroupArray, std::move(control), &BasePrintPanel::RunTimeAddNewControl);
    }
    template <class T> T *AddInstallableControl(std::unique_ptr<T> control) {
        return Added(fCtrlInstallableGroupArray, std::move(control),
                     &BasePrintPanel::RunTimeAddNewInstallableControl);
    }
    template <class T> T *AddWindow(std::unique_ptr<T> window) {
        return Added(fWindowGroupArray, std::move(window), &BasePrintPanel::RunTimeAddNewWindow);
    }

    // The first control whose widget has this tag: own controls, installable
    // controls, then each child window (recursively); nullptr when none. A
    // window that reaches controls of another window overrides it.
    virtual BaseControl *GetPanelControl(ControlTag tag) const;

    // ---- Accessors -------------------------------------------------------------------
    void SetPanelControlPtr(vl::Window *window) { windowRef = window; }
    vl::Window *GetPanelControlPtr() const { return windowRef; }
    void SetParenetPane(BasePrintPanel *parent) { pParentPane = parent; }
    BasePrintPanel *GetParentWnd() const { return pParentPane; }
    void SetPDEBundleRef(vl::Bundle *bundle) { pdeBundleRef = bundle; }
    vl::Bundle *GetPDEBundleRef() const { return pdeBundleRef; }
    void SetCurrentPrintSession(vl::PrintSession *session) { currentPrintSession = session; }
    vl::PrintSession *GetCurrentPrintSession() const { return currentPrintSession; }
    virtual const std::string &GetCurrentPrinterString() const { return currentPrintString; }
    void SetCurrentPMPrintSettings(vl::PrintSettings *settings) { m_pSettings = settings; }
    vl::PrintSettings *GetCurrentPMPrintSettings() const { return m_pSettings; }
    void SetCurrentPPD(ppd_file_t *ppd) { m_ptCurrentPPD = ppd; }
    ppd_file_t *GetCurrentPPD() const { return m_ptCurrentPPD; }
    void SetCurrentPDECallbackObj(vl::PDECallback *callback) { m_pPDECallbackObj = callback; }
    vl::PDECallback *GetCurrentPDECallbackObj() const { return m_pPDECallbackObj; }
    vl::ConstraintHash *Getvppd() const { return vppd; }
    const std::vector<std::unique_ptr<BaseControl>> &getCtrlGroupArrayRef() const {
        return fCtrlGroupArray;
    }
    const std::vector<std::unique_ptr<BaseControl>> &getInstallableGroupArrayRef() const {
        return fCtrlInstallableGroupArray;
    }
    const std::vector<std::unique_ptr<BasePrintPanel>> &getWindowGroupArrayRef() const {
        return fWindowGroupArray;
    }
    vl::PlistValue &getGroupNameStrArrayRef() { return AllGroupNameStrArray; }
    const vl::PlistValue &getPreferenceDictionaryRef() const { return preferenceDictionaryRef; }
    const vl::PlistValue &getPreferenceDictionaryAnyUserRef() const {
        return preferenceDictionaryAnyUserRef;
    }
    void *GetErrMsgPanel() const { return nullptr; }
    void *GetPrinterSupporttedListRef() const { return nullptr; }
    const std::optional<std::string> &GetLocalizeTableName() const { return LocalizeTableName; }
    // The key in the panel's table of its bundle ("no translation" when missing).
    std::string Localized(const std::string &key, bool defaultTable = false) const;

    // ---- Context passes (forwarded to child windows) ------------------------------------
    virtual void SetvppdPtr(vl::ConstraintHash *hash);
    virtual void setPreferDictionary(const vl::PlistValue &dictionary,
                                     const vl::PlistValue &anyUserDictionary);
    // Stores settings, PPD and callback, refills the printer text from the
    // session; then the same on every child window. NO at the first failure.
    virtual bool SetCurrentPrintSettings(vl::PrintSettings *settings, ppd_file_t *ppd,
                                         vl::PDECallback *callback, vl::PrintSession *session);
    virtual bool SetCurrentPrinterString(vl::PrintSession *session);
    // The callback's PPD when a session is set, else nullptr.
    ppd_file_t *GetPPDRefFromCurrentPrintSession() const;

    // ---- Initialisation ----------------------------------------------------------------
    // Table name, bundle, controls, event handlers, child windows; answers the
    // installable controls' ConstrainPanelControlFromPPD.
    virtual int InitializeUserPane(vl::Bundle *bundle, ppd_file_t *ppd);
    // For windows kept outside the child list.
    int InitializeUserPane(bool firstTime, const std::vector<BasePrintPanel *> &windows);
    bool InitializeUserPaneControl(vl::Bundle *bundle, ppd_file_t *ppd);
    void SetControlEventHandler();
    int InitilaizeChildWindow(vl::Bundle *bundle, ppd_file_t *ppd);
    // Every installable control; the last non-zero answer, else 0.
    virtual int ConstrainPanelControlFromPPD(ppd_file_t *ppd);
    virtual void ReInitializeUserPaneControl(vl::Bundle *bundle, ppd_file_t *ppd);
    int registerHelpBookFor106();
    // Opens the panel without its view being shown, as restoring and the first print do. The
    // first open builds the panel on its view and initialises it from the PPD; every open takes
    // the print settings and shows the values loadValues reads; reopened follows on later opens.
    // firstOpen is the panel's own flag, cleared here. Without a PPD there is nothing to open
    // (true); without a view, false.
    bool OpenWithoutView(bool &firstOpen, const std::function<void()> &loadValues,
                         const std::function<void(ppd_file_t *)> &reopened = {});

    // ---- Value passes -------------------------------------------------------------------
    virtual int SetUIDataToIniData();
    virtual int SetDefaultValueToUI();
    virtual int GetValueFromPreference();
    virtual bool GetValueFromPreset();
    virtual int SetCurrentValueToUI();
    virtual int SetValueFromUIToControl();
    // 1 when any control answered NO (every control is still visited), else
    // 0; a failing child window's answer wins.
    virtual int SetValueToPreference();
    // With a list: the encrypting chooser; without: the plain writer.
    virtual int SetValueToTicket(vl::PrintSettings *settings, bool lock,
                                 const EncryptList *encryptArray);
    virtual int SetValueToTicket(vl::PrintSettings *settings, bool lock);
    virtual int UpdateConflictsPanelControlFromPPD(ppd_file_t *ppd);
    virtual int ResetControlStatus();
    virtual int ResetCurrentControlStatus();
    virtual int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order);
    // GetValueFromUI on every own control that has a widget.
    void SycValueFromUI();
    // SycValueFromUI, then PreInvalidateData and InvalidateData on each own
    // control in order; NO at the first failure (that control has shown its
    // alert).
    virtual bool ValidateUserPane();
    virtual int Open();
    virtual int Close();
    virtual void pdeTerminate();

  protected:
    // Adds item with add; item when it landed in group, else nullptr.
    template <class T, class Base>
    T *Added(const std::vector<std::unique_ptr<Base>> &group, std::unique_ptr<T> item,
             int (BasePrintPanel::*add)(std::unique_ptr<Base>)) {
        T *raw = item.get();
        size_t before = group.size();
        (this->*add)(std::move(item));
        return group.size() > before ? raw : nullptr;
    }
    // Visits the child windows in order; stops at and answers the first
    // non-zero answer.
    template <class F> int ForEachWindow(F &&pass) {
        for (auto &window : fWindowGroupArray) {
            if (int status = pass(*window))
                return status;
        }
        return 0;
    }
    bool RefillPrinterString(vl::PrintSession *session);
    // A preference pass: read on every control (NO: its default), then the
    // same pass on the child windows.
    int ReadPreferencePass(bool (BaseControl::*read)(), int (BasePrintPanel::*pass)());
    // A preference pass: write on every control (1 when the last answered
    // NO), then the same pass on the child windows (their failure wins).
    int WritePreferencePass(bool (BaseControl::*write)(), int (BasePrintPanel::*pass)());

    std::string thePDEName;
    std::string currentPrintString;
    bool groupsCreated = false;
    std::vector<std::unique_ptr<BaseControl>> fCtrlGroupArray;
    std::vector<std::unique_ptr<BaseControl>> fCtrlInstallableGroupArray;
    std::vector<std::unique_ptr<BasePrintPanel>> fWindowGroupArray;
    vl::PlistValue AllGroupNameStrArray = vl::PlistValue::array();
    vl::PlistValue GeneralGroupOptionArray = vl::PlistValue::array();
    vl::PlistValue preferenceDictionaryRef = vl::PlistValue::dict();
    vl::PlistValue preferenceDictionaryAnyUserRef = vl::PlistValue::dict();
    BasePrintPanel *pParentPane = nullptr;
    vl::Window *windowRef = nullptr;
    vl::Bundle *pdeBundleRef = nullptr;
    vl::PrintSession *currentPrintSession = nullptr;
    vl::ConstraintHash *vppd = nullptr;
    bool isRegistPrintEvent = false;
    vl::PrintSettings *m_pSettings = nullptr;
    ppd_file_t *m_ptCurrentPPD = nullptr;
    vl::PDECallback *m_pPDECallbackObj = nullptr;
    std::optional<std::string> LocalizeTableName;
};

// A modal child window of a panel.
class PopupWinInPanel : public BasePrintPanel {
  public:
    // CreatePanel(window), keeps the title key; not active.
    PopupWinInPanel(vl::Window *window, const char *winTitleKey);

    // Table name, title, controls, bundle and PPD stored, event handlers, own
    // child windows; 0 (no installable pass).
    int InitializeUserPane(vl::Bundle *bundle, ppd_file_t *ppd) override;
    // Window title = the localised title key; NO when either is missing.
    bool InitializeUserPaneTitle(vl::Bundle *bundle);
    // Controls re-initialised with the stored bundle and PPD, title, handlers.
    virtual void ReInitializeUserPane();
    // ReInitializeUserPane, SetUIDataToIniData, SetCurrentValueToUI, then runs
    // the window modally through the UI driver; 0 when the session ends, -1
    // without a window.
    virtual int ActivateWindow();
    // Ends the modal session and closes the window.
    virtual void DeactivateWindow();
    const std::string &GetCurrentPrinterString() const override;
    bool IsActived() const { return isActived; }
    void ChangeActivedStatus() { isActived = true; }
    void ChangeActivedStatus(bool active) { isActived = active; }
    void ResetWinTitleTextRef(const char *key) { winTitleTextRef = key; }
    ppd_file_t *GetWindowPPD() const { return currentPPD; }

  protected:
    const char *winTitleTextRef = nullptr;
    ppd_file_t *currentPPD = nullptr;
    bool isActived = false;
};

// A modal window that ends with OK or Cancel.
class FaxPBPopupWinInPanel : public PopupWinInPanel {
  public:
    using PopupWinInPanel::PopupWinInPanel;
    // Exit state NO, then the base.
    int ActivateWindow() override;
    void setWinExitStateToOK() { exitState = true; }
    void setWinExitStateToCancel() { exitState = false; }
    bool getWinExitState() const { return exitState; }
    // Ends the window with OK (true) or Cancel (false).
    void CloseWith(bool ok) {
        exitState = ok;
        DeactivateWindow();
    }
    // SetControlValueToDefault on every control; YES.
    bool SetCurrentPanelControlValueToDefault();

  protected:
    bool exitState = false;
};

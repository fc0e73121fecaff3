/*
 * Implements the base behind print-dialog panels and their modal child windows. A panel owns three
 * groups: its controls, its installable-option controls and its child windows. CreatePanel empties
 * the groups, and the RunTimeAddNew methods fill them. Most passes visit the panel's own controls
 * in creation order, then forward to the child windows through ForEachWindow, which stops at the
 * first non-zero answer. Context passes store borrowed pointers (settings, PPD, callback, session,
 * constraint hash) and push them down the same tree. PopupWinInPanel reuses all of this for modal
 * windows, and FaxPBPopupWinInPanel adds an OK/Cancel exit state.
 */
#include "panels/common/base_print_panel.h"

#include "panels/common/pde_utils.h"
#include "platform/bundle.h"
#include "platform/print_settings.h"

// Only the callback is stored here; the groups reject additions until CreatePanel sets
// groupsCreated.
BasePrintPanel::BasePrintPanel(vl::PDECallback *callback) {
    initWithCallback(callback);
}

BasePrintPanel::~BasePrintPanel() = default;

void BasePrintPanel::initWithCallback(vl::PDECallback *callback) {
    m_pPDECallbackObj = callback;
    thePDEName.clear();
}

// Every control and child window fills summary and order in pass order. The order array is then
// stored inside the same dictionary, so the display order travels with the values.
vl::PlistValue BasePrintPanel::summaryInfo() {
    vl::PlistValue summary = vl::PlistValue::dict();
    vl::PlistValue order = vl::PlistValue::array();
    GetSummaryText(summary, order);
    summary.set("Summary Display Order", order);
    return summary;
}

// ---- Building ------------------------------------------------------------------

void BasePrintPanel::CreatePanel(vl::Window *window) {
    // Clearing the groups destroys every owned control and child window, so calling CreatePanel
    // again on a built panel discards its contents. Setting groupsCreated here is the precondition
    // every RunTimeAddNew method checks.
    fCtrlGroupArray.clear();
    fCtrlInstallableGroupArray.clear();
    fWindowGroupArray.clear();
    AllGroupNameStrArray = vl::PlistValue::array();
    GeneralGroupOptionArray = vl::PlistValue::array();
    groupsCreated = true;
    windowRef = window;
    // The parent is cleared here and set by RunTimeAddNewWindow, so a window must run CreatePanel
    // before it is added, or it loses its parent.
    pParentPane = nullptr;
    currentPrintSession = nullptr;
    m_pSettings = nullptr;
    m_ptCurrentPPD = nullptr;
    currentPrintString.clear();
    preferenceDictionaryRef = vl::PlistValue::dict();
    preferenceDictionaryAnyUserRef = vl::PlistValue::dict();
    isRegistPrintEvent = false;
}

namespace {

// Appends item to group with its parent set: its index; without item the count.
template <class T, class SetParent>
int Append(std::vector<std::unique_ptr<T>> &group, std::unique_ptr<T> item, SetParent setParent) {
    // A null item leaves the group unchanged and answers its size. With 3 entries, a dropped item
    // answers 3, and an added fourth item also answers 3. Because of this, Added compares group
    // sizes instead of using the answer.
    if (!item)
        return static_cast<int>(group.size());
    // The parent is set while item still owns the object, before it moves into the group.
    setParent(*item);
    group.push_back(std::move(item));
    return static_cast<int>(group.size()) - 1;
}

} // namespace

int BasePrintPanel::RunTimeAddNewControl(std::unique_ptr<BaseControl> control) {
    // Before CreatePanel the control is destroyed when the unique_ptr leaves scope, and 0 is
    // answered whatever the group size.
    if (!groupsCreated)
        return 0;
    if (control && !control->GetControlPtr())
        control.reset(); // a control without a widget is dropped
    return Append(fCtrlGroupArray, std::move(control),
                  [this](BaseControl &c) { c.SetParenetPanel(this); });
}

int BasePrintPanel::RunTimeAddNewInstallableControl(std::unique_ptr<BaseControl> control) {
    if (!groupsCreated)
        return 0;
    // Unlike RunTimeAddNewControl, there is no widget check, so installable controls may lack a
    // widget.
    return Append(fCtrlInstallableGroupArray, std::move(control),
                  [this](BaseControl &c) { c.SetParenetPanel(this); });
}

int BasePrintPanel::RunTimeAddNewWindow(std::unique_ptr<BasePrintPanel> window) {
    if (!groupsCreated)
        return 0;
    return Append(fWindowGroupArray, std::move(window),
                  [this](BasePrintPanel &w) { w.SetParenetPane(this); });
}

// The group holds raw pointers, so ownership stays with the caller; a null child is ignored.
void BasePrintPanel::addNewWindowToGroup(std::vector<BasePrintPanel *> &group,
                                         BasePrintPanel *child, BasePrintPanel *parent) {
    if (!child)
        return;
    child->SetParenetPane(parent);
    group.push_back(child);
}

BaseControl *BasePrintPanel::GetPanelControl(ControlTag tag) const {
    // Controls without a widget are skipped. The search covers own controls, then installable
    // controls, then child windows depth-first, so a duplicate tag resolves to the earliest match.
    for (const auto *group : {&fCtrlGroupArray, &fCtrlInstallableGroupArray}) {
        for (const auto &control : *group) {
            if (control->GetControlPtr() && control->GetControlPtr()->tag() == tag)
                return control.get();
        }
    }
    for (const auto &window : fWindowGroupArray) {
        if (BaseControl *found = window->GetPanelControl(tag))
            return found;
    }
    return nullptr;
}

void BasePrintPanel::SycValueFromUI() {
    for (auto &control : fCtrlGroupArray) {
        if (control->GetControlPtr())
            control->GetValueFromUI();
    }
}

// Only the panel's own controls are validated, not child windows. Because of the short-circuit,
// InvalidateData is not called when PreInvalidateData fails.
bool BasePrintPanel::ValidateUserPane() {
    SycValueFromUI();
    for (auto &control : fCtrlGroupArray) {
        if (!control->PreInvalidateData() || !control->InvalidateData())
            return false;
    }
    return true;
}

// Without a bundle the answer is kNoTranslation. An empty table name is passed when defaultTable
// is true or when no table name has been set yet.
std::string BasePrintPanel::Localized(const std::string &key, bool defaultTable) const {
    if (!pdeBundleRef)
        return kNoTranslation;
    std::string table = defaultTable ? std::string() : LocalizeTableName.value_or(std::string());
    return pdeBundleRef->localizedString(key, kNoTranslation, table);
}

// ---- Context passes ---------------------------------------------------------------

void BasePrintPanel::SetvppdPtr(vl::ConstraintHash *hash) {
    // The hash is stored here, then handed down recursively, so nested windows share the same
    // pointer.
    vppd = hash;
    for (auto &window : fWindowGroupArray)
        window->SetvppdPtr(hash);
}

void BasePrintPanel::setPreferDictionary(const vl::PlistValue &dictionary,
                                         const vl::PlistValue &anyUserDictionary) {
    preferenceDictionaryRef = dictionary;
    preferenceDictionaryAnyUserRef = anyUserDictionary;
    for (auto &window : fWindowGroupArray)
        window->setPreferDictionary(dictionary, anyUserDictionary);
}

// The text is cleared first, so a failing SetPrinterString leaves no stale text from an earlier
// printer. Success means SetPrinterString answered 0.
bool BasePrintPanel::RefillPrinterString(vl::PrintSession *session) {
    currentPrintString.clear();
    return SetPrinterString(session, &currentPrintString) == 0;
}

bool BasePrintPanel::SetCurrentPrintSettings(vl::PrintSettings *settings, ppd_file_t *ppd,
                                             vl::PDECallback *callback, vl::PrintSession *session) {
    // The new pointers are stored before the refill, so they stay in place even when this call
    // answers false.
    m_pSettings = settings;
    m_ptCurrentPPD = ppd;
    m_pPDECallbackObj = callback;
    if (!RefillPrinterString(session))
        return false;
    // A child's false becomes 1 so that ForEachWindow stops at it; later windows keep their old
    // context.
    return ForEachWindow([&](BasePrintPanel &w) {
               return w.SetCurrentPrintSettings(settings, ppd, callback, session) ? 0 : 1;
           }) == 0;
}

bool BasePrintPanel::SetCurrentPrinterString(vl::PrintSession *session) {
    currentPrintSession = session;
    if (!RefillPrinterString(session))
        return false;
    return ForEachWindow(
               [&](BasePrintPanel &w) { return w.SetCurrentPrinterString(session) ? 0 : 1; }) == 0;
}

// Both a session and a callback are required; the PPD comes from the callback, not from
// m_ptCurrentPPD.
ppd_file_t *BasePrintPanel::GetPPDRefFromCurrentPrintSession() const {
    if (!currentPrintSession || !m_pPDECallbackObj)
        return nullptr;
    return m_pPDECallbackObj->ppdFile();
}

// ---- Initialisation ------------------------------------------------------------------

int BasePrintPanel::InitializeUserPane(vl::Bundle *bundle, ppd_file_t *ppd) {
    // The table name is fixed by the first call that has a PPD; later calls with another PPD keep
    // it.
    if (!LocalizeTableName && ppd)
        LocalizeTableName = GetLocalizableTableName(ppd);
    pdeBundleRef = bundle;
    // Controls are initialised before their event handlers are attached and before child windows.
    // Only the installable constraint pass decides the answer; the other steps' results are
    // ignored.
    InitializeUserPaneControl(bundle, ppd);
    SetControlEventHandler();
    InitilaizeChildWindow(bundle, ppd);
    return ConstrainPanelControlFromPPD(ppd);
}

int BasePrintPanel::InitializeUserPane(bool firstTime,
                                       const std::vector<BasePrintPanel *> &windows) {
    vl::PDECallback *cb = m_pPDECallbackObj;
    // A null callback gives null settings, PPD and session to every step below.
    ppd_file_t *ppd = cb ? cb->ppdFile() : nullptr;
    // Each step over all windows before the next step; the first failure ends it.
    auto eachWindow = [&windows](auto &&step) {
        for (BasePrintPanel *w : windows) {
            if (int status = w ? step(*w) : 0)
                return status;
        }
        return 0;
    };
    int status = 0;
    if (firstTime)
        status =
            eachWindow([&](BasePrintPanel &w) { return w.InitializeUserPane(pdeBundleRef, ppd); });
    if (!status) {
        status = eachWindow([&](BasePrintPanel &w) {
            // A false from SetCurrentPrintSettings or GetValueFromPreset becomes -1, which ends
            // every later step.
            return w.SetCurrentPrintSettings(cb ? cb->printSettings() : nullptr, ppd, cb,
                                             cb ? cb->printSession() : nullptr)
                       ? 0
                       : -1;
        });
    }
    if (!status && firstTime)
        status = eachWindow([](BasePrintPanel &w) { return w.SetUIDataToIniData(); });
    if (!status)
        status = eachWindow([](BasePrintPanel &w) { return w.GetValueFromPreset() ? 0 : -1; });
    if (!status)
        status = eachWindow([](BasePrintPanel &w) { return w.SetCurrentValueToUI(); });
    return status;
}

bool BasePrintPanel::InitializeUserPaneControl(vl::Bundle *bundle, ppd_file_t *ppd) {
    for (auto &control : fCtrlGroupArray)
        control->InitializeCtrl(bundle, ppd);
    return true;
}

void BasePrintPanel::SetControlEventHandler() {
    for (auto &control : fCtrlGroupArray)
        control->setTargetandAction();
}

int BasePrintPanel::InitilaizeChildWindow(vl::Bundle *bundle, ppd_file_t *ppd) {
    return ForEachWindow([&](BasePrintPanel &w) { return w.InitializeUserPane(bundle, ppd); });
}

int BasePrintPanel::ConstrainPanelControlFromPPD(ppd_file_t *ppd) {
    // Every installable control is visited; answers 0, 5, 0, 2 give 2.
    int answer = 0;
    for (auto &control : fCtrlInstallableGroupArray) {
        if (int status = control->ConstrainPanelControlFromPPD(ppd))
            answer = status;
    }
    return answer;
}

void BasePrintPanel::ReInitializeUserPaneControl(vl::Bundle *bundle, ppd_file_t *ppd) {
    for (auto &control : fCtrlGroupArray) {
        control->ReInitializeCtrl(bundle, ppd);
        // Each control's status is reset right after it is re-initialised.
        control->ResetStatus();
    }
}

int BasePrintPanel::registerHelpBookFor106() {
    // Without a bundle this answers kFileNotFoundErr. Otherwise the help cache for the bundle
    // identifier is removed before the help book is registered.
    if (!pdeBundleRef)
        return vl::kFileNotFoundErr;
    RemoveHelpCacheForBundleID(pdeBundleRef->identifier());
    return RegisterHelpBook(pdeBundleRef);
}

bool BasePrintPanel::OpenWithoutView(bool &firstOpen, const std::function<void()> &loadValues,
                                     const std::function<void(ppd_file_t *)> &reopened) {
    vl::PDECallback *callback = GetCurrentPDECallbackObj();
    ppd_file_t *ppd = callback ? callback->ppdFile() : nullptr;
    // Without a PPD, firstOpen stays set, so the next open with a PPD still builds the panel.
    if (!ppd)
        return true;
    if (firstOpen) {
        vl::Window *view = panelView();
        // Without a view, false is answered and firstOpen stays set.
        if (!view)
            return false;
        CreatePanel(view);
        registerHelpBookFor106();
        InitializeUserPane(pdeBundleRef, ppd);
    }
    // callback cannot be null here, because ppd came from it. The answers of this and the later
    // passes are ignored.
    SetCurrentPrintSettings(callback->printSettings(), ppd, callback, callback->printSession());
    if (firstOpen)
        SetUIDataToIniData();
    loadValues();
    SetCurrentValueToUI();
    // reopened runs only on later opens, after the values are already shown.
    if (!firstOpen && reopened)
        reopened(ppd);
    firstOpen = false;
    return true;
}

// ---- Value passes ----------------------------------------------------------------------

int BasePrintPanel::SetUIDataToIniData() {
    for (auto &control : fCtrlGroupArray)
        control->SetUIValueToIniData();
    return ForEachWindow([](BasePrintPanel &w) { return w.SetUIDataToIniData(); });
}

// This pass is not forwarded to child windows. Each control's handler is simulated right after its
// own default is set, unlike SetCurrentValueToUI.
int BasePrintPanel::SetDefaultValueToUI() {
    for (auto &control : fCtrlGroupArray) {
        control->SetDefaultValueToUI();
        control->SimulationUIEventHandler();
    }
    return 0;
}

// Passing the pass as a member pointer lets child windows run their own virtual override of the
// same pass.
int BasePrintPanel::ReadPreferencePass(bool (BaseControl::*read)(), int (BasePrintPanel::*pass)()) {
    for (auto &control : fCtrlGroupArray) {
        if (!((*control).*read)())
            control->SetControlValueToDefault();
    }
    return ForEachWindow([pass](BasePrintPanel &w) { return (w.*pass)(); });
}

int BasePrintPanel::GetValueFromPreference() {
    return ReadPreferencePass(&BaseControl::GetValueFromPreference,
                              &BasePrintPanel::GetValueFromPreference);
}

bool BasePrintPanel::GetValueFromPreset() {
    for (auto &control : fCtrlGroupArray) {
        // A control whose preset read fails falls back to its default; a child's false becomes 1
        // and stops the walk.
        if (!control->GetValueToPreset())
            control->SetControlValueToDefault();
    }
    return ForEachWindow([](BasePrintPanel &w) { return w.GetValueFromPreset() ? 0 : 1; }) == 0;
}

int BasePrintPanel::SetCurrentValueToUI() {
    // All values are shown before any control applies its constraints.
    for (auto &control : fCtrlGroupArray)
        control->SetControlValueToUI();
    for (auto &control : fCtrlGroupArray)
        control->SimulationUIEventHandler();
    return ForEachWindow([](BasePrintPanel &w) { return w.SetCurrentValueToUI(); });
}

// Only controls whose GetValueFromUI succeeds copy the value into the control; the answer is
// always 0.
int BasePrintPanel::SetValueFromUIToControl() {
    for (auto &control : fCtrlGroupArray) {
        if (control->GetValueFromUI())
            control->SetValueFromUIToControl();
    }
    return 0;
}

int BasePrintPanel::WritePreferencePass(bool (BaseControl::*write)(),
                                        int (BasePrintPanel::*pass)()) {
    int answer = 0;
    // Every control is visited even after a failure. Answers true, false, true give 1; a child
    // window answering 3 makes the result 3.
    for (auto &control : fCtrlGroupArray)
        if (!((*control).*write)())
            answer = 1;
    if (int status = ForEachWindow([pass](BasePrintPanel &w) { return (w.*pass)(); }))
        return status;
    return answer;
}

int BasePrintPanel::SetValueToPreference() {
    return WritePreferencePass(&BaseControl::SetValueToPreference,
                               &BasePrintPanel::SetValueToPreference);
}

int BasePrintPanel::SetValueToTicket(vl::PrintSettings *settings, bool lock,
                                     const EncryptList *encryptArray) {
    // Controls use the plain writer when the list is null, but child windows still receive the
    // three-argument form with that null list.
    for (auto &control : fCtrlGroupArray) {
        if (encryptArray)
            control->SetValueToTicket(settings, lock, encryptArray);
        else
            control->SetValueToTicket(settings, lock);
    }
    return ForEachWindow(
        [&](BasePrintPanel &w) { return w.SetValueToTicket(settings, lock, encryptArray); });
}

int BasePrintPanel::SetValueToTicket(vl::PrintSettings *settings, bool lock) {
    for (auto &control : fCtrlGroupArray)
        control->SetValueToTicket(settings, lock);
    return ForEachWindow([&](BasePrintPanel &w) { return w.SetValueToTicket(settings, lock); });
}

int BasePrintPanel::UpdateConflictsPanelControlFromPPD(ppd_file_t *ppd) {
    for (auto &control : fCtrlGroupArray)
        control->UpdateConflictsPanelControlFromPPD(ppd);
    return 0;
}

int BasePrintPanel::ResetControlStatus() {
    for (auto &control : fCtrlGroupArray) {
        if (control->GetControlPtr())
            control->ResetStatus();
    }
    // Children reset before the constraints are reapplied. The constraint pass answer is ignored,
    // and the children's status is returned.
    int status = ForEachWindow([](BasePrintPanel &w) { return w.ResetControlStatus(); });
    if (ppd_file_t *ppd = GetPPDRefFromCurrentPrintSession())
        ConstrainPanelControlFromPPD(ppd);
    return status;
}

int BasePrintPanel::ResetCurrentControlStatus() {
    for (auto &control : fCtrlGroupArray) {
        if (control->GetControlPtr())
            control->ResetStatus();
    }
    // Same as ResetControlStatus, except child windows are not visited.
    if (ppd_file_t *ppd = GetPPDRefFromCurrentPrintSession())
        ConstrainPanelControlFromPPD(ppd);
    return 0;
}

int BasePrintPanel::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    for (auto &control : fCtrlGroupArray)
        control->GetSummaryText(summary, order);
    return ForEachWindow([&](BasePrintPanel &w) { return w.GetSummaryText(summary, order); });
}

int BasePrintPanel::Open() {
    for (auto &control : fCtrlGroupArray)
        control->Open();
    return ForEachWindow([](BasePrintPanel &w) { return w.Open(); });
}

int BasePrintPanel::Close() {
    for (auto &control : fCtrlGroupArray)
        control->Close();
    return ForEachWindow([](BasePrintPanel &w) { return w.Close(); });
}

void BasePrintPanel::pdeTerminate() {
    for (auto &control : fCtrlGroupArray)
        control->pdeTerminate();
    // Every child window is visited without stopping, unlike ForEachWindow.
    for (auto &window : fWindowGroupArray)
        window->pdeTerminate();
}

// ---- PopupWinInPanel --------------------------------------------------------------------

PopupWinInPanel::PopupWinInPanel(vl::Window *window, const char *winTitleKey) {
    // Building the groups in the constructor lets the window accept controls at once. Only the
    // title pointer is kept, so its string must outlive the window.
    CreatePanel(window);
    winTitleTextRef = winTitleKey;
    isActived = false;
}

bool PopupWinInPanel::InitializeUserPaneTitle(vl::Bundle *bundle) {
    // The text comes from pdeBundleRef through Localized; the bundle argument is only checked for
    // null.
    if (!windowRef || !winTitleTextRef || !bundle)
        return false;
    windowRef->setTitle(Localized(winTitleTextRef));
    return true;
}

int PopupWinInPanel::InitializeUserPane(vl::Bundle *bundle, ppd_file_t *ppd) {
    if (!LocalizeTableName && ppd)
        LocalizeTableName = GetLocalizableTableName(ppd);
    pdeBundleRef = bundle;
    InitializeUserPaneTitle(bundle);
    InitializeUserPaneControl(bundle, ppd);
    // The PPD is stored so ReInitializeUserPane can reuse it. Unlike the base, there is no
    // installable constraint pass and the answer is always 0.
    currentPPD = ppd;
    SetControlEventHandler();
    InitilaizeChildWindow(bundle, ppd);
    return 0;
}

void PopupWinInPanel::ReInitializeUserPane() {
    // This relies on the bundle and PPD stored by InitializeUserPane, so that method must run
    // first.
    ReInitializeUserPaneControl(pdeBundleRef, currentPPD);
    InitializeUserPaneTitle(pdeBundleRef);
    SetControlEventHandler();
}

int PopupWinInPanel::ActivateWindow() {
    if (!windowRef)
        return -1;
    // Each activation re-initialises the controls, resets the initial data and shows current
    // values before running modally.
    ReInitializeUserPane();
    SetUIDataToIniData();
    SetCurrentValueToUI();
    windowRef->runModal();
    return 0;
}

void PopupWinInPanel::DeactivateWindow() {
    if (!windowRef)
        return;
    // The modal session is stopped before the window is closed.
    windowRef->stopModal();
    windowRef->close();
}

const std::string &PopupWinInPanel::GetCurrentPrinterString() const {
    // Nested windows follow their parents, so every level shows the printer text of the topmost
    // panel.
    return pParentPane ? pParentPane->GetCurrentPrinterString() : currentPrintString;
}

// ---- FaxPBPopupWinInPanel ------------------------------------------------------------------

int FaxPBPopupWinInPanel::ActivateWindow() {
    // The state is reset on each activation, so a window that ends without OK reports Cancel.
    exitState = false;
    return PopupWinInPanel::ActivateWindow();
}

bool FaxPBPopupWinInPanel::SetCurrentPanelControlValueToDefault() {
    // Only this window's own controls are reset; child windows are left as they are.
    for (auto &control : fCtrlGroupArray)
        control->SetControlValueToDefault();
    return true;
}

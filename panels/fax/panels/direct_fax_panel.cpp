// Direct fax panel. Sections: controls; the panel (building, opening without
// a view, save and restore, print); the plug-in.
#include "panels/fax/panels/direct_fax_panel.h"

#include "panels/common/pde_ppd.h"
#include "panels/common/pde_utils.h"
#include "panels/fax/panels/device_option_panel.h"
#include "panels/fax/recipients/fax_recipient_request.h"
#include "panels/fax/recipients/fax_recipient_rules.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/bundle.h"
#include "platform/nib.h"
#include "platform/plist.h"
#include "platform/print_settings.h"

namespace {

// ---- Declaration tables --------------------------------------------------------------

const char *const dfResolutionMenu[] = {"Fax Resolution Normal Item", "Fax Resolution Fine Item",
                                        "Fax Resolution Super Fine 400 Item",
                                        "Fax Resolution Super Fine 600 Item"};
// GetSummaryText reads committed values as 1-based indexes into the menu (value n names
// menu[n-1]), so the four entries here are values 1 to 4.
const IniData dfResolutionLboxIniData = {
    .defaultValue = 1, .initialValue = -1, .menu = dfResolutionMenu};
// The resolution is stored as an integer under this ticket and key, but DFaxPPDPopupListCtrl
// writes it only after the dialog accepts the matching PPD choice.
const AccessInfo dfResolutionLboxAcssInfo = {kValueInteger,
                                             vl::ticket::DFFaxResolutionPopupListTicket,
                                             VL_TICKET_KEY("DFFaxResolutionPopupListReference")};

// Three items, so committed values 1 to 3 name these entries in the summary.
const char *const dfReportMenu[] = {"Transmission Report Report Always Item",
                                    "Transmission Report Report On Error Item",
                                    "Transmission Report No Report Item"};
const IniData dfReportLboxIniData = {.defaultValue = 2, .initialValue = -1, .menu = dfReportMenu};
const AccessInfo dfReportLboxAcssInfo = {kValueInteger,
                                         vl::ticket::DFTransmissionReportPopupListTicket,
                                         VL_TICKET_KEY("DFTransmissionReportPopupListReference")};

// No menu: the summary text for this box comes from the On and Off strings chosen in
// DFaxCheckBoxCtrl::GetSummaryText.
const IniData dfSendHeaderCboxIniData = {
    .defaultValue = 1, .initialValue = -1, .title = "Send Header Check Box Ctrl"};
const AccessInfo dfSendHeaderCboxAcssInfo = {kValueInteger, vl::ticket::DFaxSendHeaderTicket,
                                             VL_TICKET_KEY("DFaxSendHeaderCboxReference")};

// Product nib table: one product entry.
struct NibEntry {
    // Compared exactly with the argument of getPDENibFileName, for example "Phonebook_".
    const char *baseName;
    // The nib that is loaded, and also the name of the window looked up inside it.
    const char *nibName;
};
struct ProductEntry {
    const char *name;
    // Four base names per product; getPDENibFileName scans all four and returns an empty name when
    // none matches.
    NibEntry nibs[4];
};
// clang-format off
constexpr ProductEntry kProducts[] = {
    {"Default00", {{"VLDFaxSetting_",    "VLDFaxSetting_Default00"},
                   {"Phonebook_",        "Phonebook_Default00"},
                   {"Import_",           "Import_Default00"},
                   {"RecipientSetting_", "RecipientSetting_Default00"}}},
};
// clang-format on

// A button that runs a handler.
class DFPanelButton : public BaseButton {
  public:
    // The handler may be empty; UIEventHandler and Run then answer differently.
    DFPanelButton(vl::Widget *widget, const char *titleKey, std::function<bool()> handler)
        : BaseButton(widget, titleKey), handler_(std::move(handler)) {}
    // With no handler a UI event still counts as handled (true).
    bool UIEventHandler() override { return handler_ ? handler_() : true; }
    // Used outside UI events (shouldShowHelp): with no handler it reports false, meaning nothing
    // ran.
    bool Run() { return handler_ ? handler_() : false; }

  private:
    std::function<bool()> handler_;
};

// The title is also appended to order, so the lines can be listed in the sequence the controls add
// them.
void AddSummaryLine(vl::PlistValue &summary, vl::PlistValue &order, const std::string &title,
                    const std::string &value) {
    summary.set(title, vl::PlistValue(value));
    order.asArray().push_back(vl::PlistValue(title));
}

} // namespace

// ---- Controls ---------------------------------------------------------------------------

bool DFaxPPDPopupListCtrl::SetValueToTicket(vl::PrintSettings *settings, bool lock) {
    // Without a parent panel or its callback there is nobody to offer the PPD choice to, so the
    // ticket is left as is.
    vl::PDECallback *callback =
        ctrlParentPanelPtr ? ctrlParentPanelPtr->GetCurrentPDECallbackObj() : nullptr;
    int item = GetCommittedValue();
    // The committed value is 1-based against the PPD choices: with four choices, 1 to 4 pass,
    // while 0 or 5 returns false without writing.
    if (!callback || item < 1 || item > int(ctrlPPDInfoArrayRef.size()))
        return false;
    // The dialog is asked first under kPPDMainKey with the selected choice string; if it refuses,
    // the ticket keeps its old value.
    if (!callback->willChangePPDOptionKeyValue(kPPDMainKey, GetUISelectStr()))
        return false;
    return BaseSetValueToTicket(settings, lock);
}

// Returns 0 whether or not a line was added; a missing bundle or summary key, or a value outside
// 1..menu size, adds nothing. Value 2 on the report list adds the localized summary title with the
// localized "Report On Error" item.
int DFaxPopupListCtrl::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    vl::Bundle *bundle = GetBundle();
    int item = GetCommittedValue();
    if (!bundle || !summaryKey_ || item < 1 || item > int(listctrlIniDataPtr->menu.size()))
        return 0;
    AddSummaryLine(summary, order, Localized(bundle, summaryKey_),
                   Localized(bundle, listctrlIniDataPtr->menu[item - 1]));
    return 0;
}

// Any nonzero committed value picks the On text.
int DFaxCheckBoxCtrl::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    vl::Bundle *bundle = GetBundle();
    if (!bundle || !summaryKey_)
        return 0;
    AddSummaryLine(summary, order, Localized(bundle, summaryKey_),
                   Localized(bundle, GetCommittedValue()
                                         ? "Send Header Check Box Ctrl On Summary String"
                                         : "Send Header Check Box Ctrl Off Summary String"));
    return 0;
}

// ---- The panel ---------------------------------------------------------------------------

DirectFaxPDEPlugin::DirectFaxPDEPlugin(vl::PDECallback *host, vl::Bundle *bundle)
    : BasePrintPanel(host) {
    // The nibs, localized strings and help pages of this panel are all looked up in this bundle.
    pdeBundleRef = bundle;
}

DirectFaxPDEPlugin::~DirectFaxPDEPlugin() = default;

// A pdeType outside the table yields an empty name, as does an unknown base; with type 0,
// "Phonebook_" gives "Phonebook_Default00".
std::string DirectFaxPDEPlugin::getPDENibFileName(const std::string &baseName) const {
    if (pdeType < 0 || pdeType >= int(std::size(kProducts)))
        return {};
    for (const NibEntry &entry : kProducts[pdeType].nibs)
        if (baseName == entry.baseName)
            return entry.nibName;
    return {};
}

// Unknown products fall back to entry 0; if names repeated, the last match would win, since the
// loop does not stop.
void DirectFaxPDEPlugin::setPDEType(const std::string &product) {
    pdeType = 0;
    for (int i = 0; i < int(std::size(kProducts)); ++i)
        if (product == kProducts[i].name)
            pdeType = i;
}

// Loaded lazily on first request; if the nib or window is missing, the view stays null and the
// next call tries again.
vl::Window *DirectFaxPDEPlugin::panelView() {
    if (!PDEMainView && pdeBundleRef) {
        std::string name = getPDENibFileName("VLDFaxSetting_");
        panelNib_ = vl::Nib::Load(*pdeBundleRef, name);
        if (panelNib_)
            PDEMainView = panelNib_->window(name);
    }
    return PDEMainView;
}

// Cached after the first non-empty lookup, so later calls skip the bundle.
std::string DirectFaxPDEPlugin::panelName() {
    if (thePDENameCache.empty() && pdeBundleRef)
        thePDENameCache =
            pdeBundleRef->localizedString("Fax Setting PDE Title", "Fax Setting PDE Title");
    return thePDENameCache;
}

// The base class runs first, then each control is bound to the widget found under its tag from the
// header's tag list.
void DirectFaxPDEPlugin::CreatePanel(vl::Window *window) {
    BasePrintPanel::CreatePanel(window);
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    using vl::kPrefUserCurrent;
    // Title and pop-up share the PPD key "VLFaxResolution"; the pop-up is also told its title's
    // tag.
    AddControl(std::make_unique<PPDStaticTextCtrl>(w(kDFResolutionTitle), "VLFaxResolution"));
    AddControl(std::make_unique<DFaxPPDPopupListCtrl>(
        w(kDFResolutionPopup), "VLFaxResolution", &dfResolutionLboxIniData, nullptr,
        &dfResolutionLboxAcssInfo, kPrefUserCurrent, kDFResolutionTitle));
    AddControl(std::make_unique<StaticTextEditControl>(w(kDFReportTitle),
                                                       "Transmission Report Static Text Ctrl"));
    AddControl(std::make_unique<DFaxPopupListCtrl>(
        w(kDFReportPopup), &dfReportLboxIniData, nullptr, &dfReportLboxAcssInfo, kPrefUserCurrent,
        "Transmission Report Popup List Ctrl Summary String"));
    AddControl(std::make_unique<DFaxCheckBoxCtrl>(
        w(kDFSendHeaderCheck), &dfSendHeaderCboxIniData, nullptr, &dfSendHeaderCboxAcssInfo,
        kPrefUserCurrent, "Send Header Check Box Ctrl Summary String"));
    // The Default button resets each control to its default and then shows that value, so the UI
    // and the controls agree.
    AddControl(std::make_unique<DFPanelButton>(w(kDFDefaultButton), "Default Button Ctrl", [this] {
        for (auto &control : fCtrlGroupArray) {
            control->SetControlValueToDefault();
            control->SetControlValueToUI();
        }
        return true;
    }));
    // The help button is kept so shouldShowHelp can run the same handler; GotoHelpPage returning 0
    // counts as success.
    helpButton = AddControl(std::make_unique<DFPanelButton>(w(kDFPanelHelpButton), nullptr, [this] {
        return GotoHelpPage(pdeBundleRef, "FaxSettings.htm", "") == 0;
    }));
}

// Opens the panel without a view, using the first-initialize flag and filling values from the
// preset; restore and the first print rely on it.
bool DirectFaxPDEPlugin::SimulationOpenPDE() {
    return OpenWithoutView(bFirstInitialzePDE, [this] { GetValueFromPreset(); });
}

// UI values are copied only when a view exists and the panel has been initialized, and the ticket
// is written only after initialization; the result is always true and the error is never set.
bool DirectFaxPDEPlugin::saveValuesAndReturnError(std::string *) {
    if (PDEMainView && !bFirstInitialzePDE)
        SetValueFromUIToControl();
    vl::PDECallback *callback = GetCurrentPDECallbackObj();
    if (callback && callback->printSettings() && !bFirstInitialzePDE)
        SetValueToTicket(callback->printSettings(), false);
    return true;
}

// Restoring is done by reopening without a view, which reloads values from the preset.
bool DirectFaxPDEPlugin::restoreValuesAndReturnError(std::string *) {
    return SimulationOpenPDE();
}

bool DirectFaxPDEPlugin::shouldShowHelp() {
    // When the handler has opened help itself, false tells the host not to show help again.
    if (auto *button = dynamic_cast<DFPanelButton *>(helpButton); button && button->Run())
        return false;
    return true;
}

// The first successful call loads the recipient nib, builds the window and sets up its user pane;
// later calls only hand it the current print settings, PPD, callback and session.
// recipientWinsLoaded is set only after every step succeeds, so a failure is retried on the next
// call.
bool DirectFaxPDEPlugin::loadRecipientSettingWins() {
    if (!recipientWinsLoaded) {
        std::string name = getPDENibFileName("RecipientSetting_");
        if (!pdeBundleRef || !(recipientNib_ = vl::Nib::Load(*pdeBundleRef, name)))
            return false;
        auto window = std::make_unique<FaxRecipientWindowsClass>(*recipientNib_);
        if (!window->GetPanelControlPtr())
            return false;
        window->SetPDEBundleRef(pdeBundleRef);
        // AddWindow takes ownership; faxRecipientWindowsClass only points at the kept window.
        faxRecipientWindowsClass = AddWindow(std::move(window));
        if (!faxRecipientWindowsClass)
            return false;
        vl::PDECallback *callback = GetCurrentPDECallbackObj();
        faxRecipientWindowsClass->SetCurrentPrintSettings(
            callback->printSettings(), callback->ppdFile(), callback, callback->printSession());
        faxRecipientWindowsClass->InitializeUserPane(pdeBundleRef, callback->ppdFile());
        recipientWinsLoaded = true;
    } else {
        vl::PDECallback *callback = GetCurrentPDECallbackObj();
        faxRecipientWindowsClass->SetCurrentPrintSettings(
            callback->printSettings(), callback->ppdFile(), callback, callback->printSession());
    }
    return true;
}

bool DirectFaxPDEPlugin::AddRequestedRecipients(const vl::PlistValue &item) {
    std::string error;
    // A request that cannot be parsed becomes a notOffered refusal carrying the parse error as its
    // detail.
    std::optional<RecipientRequest> request = RecipientRequestFrom(item, &error);
    std::optional<RecipientRefusal> refusal =
        request ? faxRecipientWindowsClass->AddRequested(*request)
                : RecipientRefusal{.kind = RecipientRefusal::Kind::notOffered, .detail = error};
    // No refusal means every requested recipient was taken.
    if (!refusal)
        return true;
    vl::PlistValue stop = vl::PlistValue::dict();
    stop.set(vl::kPrintStopTextKey,
             RecipientRefusalLine(pdeBundleRef, *refusal, LocalizeTableName.value_or("")));
    // For a number not given twice, the refusal kind and the number go into the stop item as well
    // as the text.
    if (refusal->kind == RecipientRefusal::Kind::reEntryMissing) {
        stop.set(kRequestRefusalKindKey, kRefusalNumberNotGivenTwice);
        stop.set(kRequestNumberKey, refusal->value);
    }
    SetStopItem(std::move(stop));
    return false;
}

// Without a print session the stop item is dropped.
void DirectFaxPDEPlugin::SetStopItem(vl::PlistValue stop) {
    if (vl::PrintSession *session = GetCurrentPDECallbackObj()->printSession())
        session->setDataItem(vl::kPrintStopItem, std::move(stop));
}

// Returns true only when the job confirmation window ends with OK; every other way out returns
// false, often with JobStatus left as it was.
bool DirectFaxPDEPlugin::OnClickPrintCommand() {
    if (!loadRecipientSettingWins())
        return false;
    FaxRecipientWindowsClass &recipients = *faxRecipientWindowsClass;
    vl::PlistValue requested;
    vl::PrintSession *session = GetCurrentPDECallbackObj()->printSession();
    // A phone-book-only request always ends the print with false; a stop item is set only when
    // ShowPhonebookAlone fails.
    if (session && session->dataItem(kPhonebookAloneItem, requested) == vl::kNoErr) {
        if (!recipients.ShowPhonebookAlone()) {
            vl::PlistValue stop = vl::PlistValue::dict();
            stop.set(vl::kPrintStopTextKey, "this fax queue has no phone book to pick from");
            SetStopItem(std::move(stop));
        }
        return false;
    }
    // Recipients the print asks for itself take the place of the window.
    const bool request =
        session && session->dataItem(kRecipientRequestItem, requested) == vl::kNoErr;
    if (request) {
        if (!AddRequestedRecipients(requested))
            return false;
    } else {
        vl::PlistValue start;
        if (session && session->dataItem(kRecipientStartItem, start) == vl::kNoErr) {
            // The start item is removed before use so it applies to one print only; one that fails
            // to parse is ignored.
            session->removeDataItem(kRecipientStartItem);
            std::string why;
            if (std::optional<RecipientRequest> first = RecipientRequestFrom(start, &why))
                recipients.StartWith(std::move(*first));
        }
        recipients.ActivateWindow();
        // Closing the recipient window without OK stops the print.
        if (!recipients.getWinExitState())
            return false;
    }
    // Confirmation loop: OK confirms the job; declining reopens the recipient window, and leaving
    // that without OK abandons. A requested print has no window to go back to, so declining
    // abandons at once.
    while (true) {
        recipients.getJobConfirmationWindow()->ActivateWindow();
        if (recipients.getJobConfirmationWindow()->getWinExitState()) {
            JobStatus = kFaxJobConfirmed;
            return true;
        }
        if (request) {
            JobStatus = kFaxJobAbandoned;
            return false;
        }
        recipients.ReActivateWindow();
        if (!recipients.getWinExitState()) {
            JobStatus = kFaxJobAbandoned;
            return false;
        }
    }
}

// Sends the current phone book field through UI, control and preference in that order, so the
// chosen file name is stored.
void DirectFaxPDEPlugin::SetCurrentPhonebookFileNameToPreference() {
    if (faxRecipientWindowsClass && faxRecipientWindowsClass->getCurrentPBEditCtrl()) {
        TextEditCtrl *field = faxRecipientWindowsClass->getCurrentPBEditCtrl();
        field->GetValueFromUI();
        field->SetValueFromUIToControl();
        field->SetValueToPreference();
    }
}

bool DirectFaxPDEPlugin::shouldPrint() {
    vl::PDECallback *callback = GetCurrentPDECallbackObj();
    vl::PrintSession *session = callback ? callback->printSession() : nullptr;
    // Prints to anything other than a printer pass through untouched.
    if (!vl::PrintsToPrinter(session))
        return true;
    // Without a PPD there is no fax queue to send to: nothing is built, and
    // the job must not reach the device without recipients.
    if (!callback->ppdFile())
        return false;
    // Cleared so a confirmation from an earlier print cannot let this one through.
    JobStatus = 0;
    // A panel never opened is opened without a view first, so its controls exist before the ticket
    // is written.
    if (bFirstInitialzePDE && !SimulationOpenPDE())
        return false;
    if (!OnClickPrintCommand())
        return false;
    if (PDEMainView)
        SetValueFromUIToControl();
    SetCurrentPhonebookFileNameToPreference();
    // A nonzero result from writing the ticket stops the print.
    if (SetValueToTicket(callback->printSettings(), false) != 0)
        return false;
    // Only a confirmed job prints; any other status returns false.
    return JobStatus == kFaxJobConfirmed;
}

// ---- The plug-in -----------------------------------------------------------------------------

bool FaxSettingPDEPlugin::initWithBundle(vl::Bundle &bundle) {
    // Kept for PDEPanelsForType, which offers no panels without it.
    pluginBundle = &bundle;
    return true;
}

std::vector<std::unique_ptr<vl::PDEPanel>>
FaxSettingPDEPlugin::PDEPanelsForType(const std::string &type, vl::PDECallback &host) {
    std::vector<std::unique_ptr<vl::PDEPanel>> panels;
    // Only the print dialog type gets panels.
    if (type != vl::kPrintDialogPDEType || !pluginBundle)
        return panels;
    ppd_file_t *ppd = host.ppdFile();
    ppd_attr_t *attr = ppd ? ppdFindAttr(ppd, "VLSettingType", nullptr) : nullptr;
    // A missing PPD, attribute or attribute value all become the empty string, which has no dash
    // and so yields no panels.
    std::string value = attr && attr->value ? attr->value : "";
    size_t dash = value.find('-');
    if (dash == std::string::npos)
        return panels;
    // Split at the first dash: "Default00-X1" gives product "Default00" and variant "X1".
    std::string product = value.substr(0, dash), variant = value.substr(dash + 1);
    vl::Bundle &b = *pluginBundle;
    // All four resources must exist, otherwise neither panel is offered.
    if (!b.pathForResource("DeviceOption" + variant, "htm", "Help") ||
        !b.pathForResource("VLDeviceOption", "nib") ||
        !b.pathForResource("FaxSettings", "htm", "Help") ||
        !b.pathForResource("VLDFaxSetting_" + product, "nib"))
        return panels;
    // The device options panel comes first, with the help page named after the variant.
    panels.push_back(
        std::make_unique<DEVICEOPTIONPDE>(&host, pluginBundle, "DeviceOption" + variant + ".htm"));
    auto fax = std::make_unique<DirectFaxPDEPlugin>(&host, pluginBundle);
    // Starts uninitialized so restore and the first print open it without a view, and setPDEType
    // picks its row of nib names.
    fax->setFirstInitialize(true);
    fax->setPDEType(product);
    panels.push_back(std::move(fax));
    return panels;
}

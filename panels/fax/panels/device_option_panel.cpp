// Device options panel. Sections: declaration tables; the lists and fields;
// the panel.
#include "panels/fax/panels/device_option_panel.h"

#include "panels/common/pde_alert.h"
#include "panels/common/pde_text.h"
#include "panels/common/pde_utils.h"
#include "platform/bundle.h"
#include "platform/nib.h"
#include "platform/print_settings.h"

namespace {

// ---- Declaration tables --------------------------------------------------------------

const IniData optFaxModuleLboxIniData = {.defaultValue = 2, .initialValue = -1};
const AccessInfo optFaxModuleLboxAcssInfo = {
    kValueInteger, VL_TICKET_KEY("DeviceOptionFaxModuleTypePopupListTicket"),
    VL_TICKET_KEY("DeviceOptionFaxModuleTypePopupListReference")};
// Any change of module type updates the kit lists.
const ControlTagList optFaxModuleUpdate[] = {
    {kOPTISDNKitPopup, kOPTOutsideKitPopup, kOPTPhonebookKitPopup},
    {kOPTISDNKitPopup, kOPTOutsideKitPopup, kOPTPhonebookKitPopup},
    {kOPTISDNKitPopup, kOPTOutsideKitPopup, kOPTPhonebookKitPopup},
    {kOPTISDNKitPopup, kOPTOutsideKitPopup, kOPTPhonebookKitPopup},
};
const CnstrnInfo optFaxModuleLboxCnstrnInfo = {.update = optFaxModuleUpdate};

const char *const optISDNKitMenu[] = {"ISDN G4Kit On", "ISDN G4Kit Off"};
// Menu entries are localization keys and items count from 1, so defaultValue 2 picks the second
// entry, "Off"; GetSummaryText shows menu[item - 1].
const IniData optISDNKitLboxIniData = {
    .defaultValue = 2, .initialValue = -1, .menu = optISDNKitMenu};
const AccessInfo optISDNKitLboxAcssInfo = {
    kValueInteger, VL_TICKET_KEY("DeviceOptionISDNG4TypePopupListTicket"),
    VL_TICKET_KEY("DeviceOptionISDNG4TypePopupListReference")};

// Shared by the outside line and phone book kit lists. Item 1 means the kit is fitted and item 2
// means it is not, which are the numbers that statusOfOutsidelineExtension and the module checks
// compare against.
const char *const optKitMenu[] = {"Outside Line Extension Kit On",
                                  "Outside Line Extension Kit Off"};
const IniData optOutsideKitLboxIniData = {
    .defaultValue = 2, .initialValue = -1, .menu = optKitMenu};
const AccessInfo optOutsideKitLboxAcssInfo = {
    kValueInteger, VL_TICKET_KEY("DeviceOptionOutsideExtensionKitPopupListTicket"),
    VL_TICKET_KEY("DeviceOptionOutsideExtensionKitPopupListReference")};
// The port lists' own Update does nothing; they are rebuilt when UpdatePorts calls
// UpdateOPTConstrain.
const ControlTagList optOutsideKitUpdate[] = {
    {kOPTPortOutsidePopup, kOPTPortExtensionPopup},
    {kOPTPortOutsidePopup, kOPTPortExtensionPopup},
};
const CnstrnInfo optOutsideKitLboxCnstrnInfo = {.update = optOutsideKitUpdate};

const IniData optPhonebookKitLboxIniData = {
    .defaultValue = 2, .initialValue = -1, .menu = optKitMenu};
const AccessInfo optPhonebookKitLboxAcssInfo = {
    kValueInteger, VL_TICKET_KEY("DeviceOptionPhonebookExpansionKitPopupListTicket"),
    VL_TICKET_KEY("DeviceOptionPhonebookExpansionKitPopupListReference")};

// Printable ASCII without '[' and ']'.
const TextEditFilterData optOutlineNumberFltrData = {
    .byteFilter = {3, {{32, 90}, {92, 92}, {94, 126}}},
    .characterFilter = {3, {{32, 90}, {92, 92}, {94, 126}}},
    .messageKey = "Warning527",
};
// Uses the same character ranges as the outside line filter; only the warning shown for a refused
// character differs.
const TextEditFilterData optInlineNumberFltrData = {
    .byteFilter = {3, {{32, 90}, {92, 92}, {94, 126}}},
    .characterFilter = {3, {{32, 90}, {92, 92}, {94, 126}}},
    .messageKey = "Warning528",
};
// Shared by both prefix fields. PreInvalidateData and ConvertFromPreferenceString read maxLength
// from here, so a prefix of six characters is refused whether it is typed or stored.
const TextIniData optNumberEtxtIniData = {.defaultText = "", .minLength = 0, .maxLength = 5};
const AccessInfo optOutlineNumberEtxtAcssInfo = {
    kValueText, VL_TICKET_KEY("DeviceOptionOutlineNumberEtxtTicket"),
    VL_TICKET_KEY("DeviceOptionOutlineNumberEtxtReference")};
const AccessInfo optInlineNumberEtxtAcssInfo = {
    kValueText, VL_TICKET_KEY("DeviceOptionInlineNumberEtxtTicket"),
    VL_TICKET_KEY("DeviceOptionInlineNumberEtxtReference")};

const char *const optPortOutsideMenu[] = {"Port Setting Outside Line Type Extension",
                                          "Port Setting Outside Line Type Outside"};
const IniData optPortOutsideLboxIniData = {
    .defaultValue = 2, .initialValue = -1, .menu = optPortOutsideMenu};
const AccessInfo optPortOutsideLboxAcssInfo = {
    kValueInteger, VL_TICKET_KEY("DeviceOptionPortSettingOutsideLinePopupListTicket"),
    VL_TICKET_KEY("DeviceOptionPortSettingOutsideLinePopupListReference")};

const char *const optPortExtensionMenu[] = {"Port Setting Extension Type Extension",
                                            "Port Setting Extension Type Outside"};
// Its default of item 1 (Extension) is replaced by UpdateOPTConstrain, from the outside line kit,
// each time that runs.
const IniData optPortExtensionLboxIniData = {
    .defaultValue = 1, .initialValue = -1, .menu = optPortExtensionMenu};
const AccessInfo optPortExtensionLboxAcssInfo = {
    kValueInteger, VL_TICKET_KEY("DeviceOptionPortSettingExtensionPopupListTicket"),
    VL_TICKET_KEY("DeviceOptionPortSettingExtensionPopupListReference")};

// The module types without an outside line extension kit.
bool ModuleRefusesOutsideKit(int module) {
    // These are item numbers of the fax module list, counted from 1; the phone book kit list is
    // forced to item 1 for the same two types.
    return module == 2 || module == 4;
}

// ShowCriticalAlert returns the index of the pressed button, so 0 is the first key in these lists,
// OK.
const std::vector<std::string> kOKCancel = {"OK Button Ctrl", "Cancel Button Ctrl"};
const std::vector<std::string> kOKOnly = {"OK Button Ctrl"};

// Asks whether to keep a module type and kit that do not work together.
bool ConfirmOutsideLine(const vl::Bundle *bundle) {
    return vl::ShowCriticalAlert(bundle, "Warning_DeviceOption_OutsideLine_Title_ID",
                                 "Warning_DeviceOption_OutsideLine_Content_ID", {}, kOKCancel) == 0;
}

// Device options are changed by administrators only.
void LockUnlessAdmin(BaseControl &control) {
    // Only ever disables. Every handler below calls it after the base handler, so the last change
    // to a non-administrator's widget is always a disable.
    if (control.GetControlPtr() && !IsUserAdmin())
        control.GetControlPtr()->setEnabled(false);
}

bool ControlShownAndEnabled(const BaseControl &control) {
    vl::Widget *w = control.GetControlPtr();
    // The hide and constrain counts must also be zero or less, so a field that the panel's rules
    // hide or constrain counts as not shown even while its widget is visible.
    return w && !w->isHidden() && w->isEnabled() && control.GetHideCount() <= 0 &&
           control.GetConstrainCount() <= 0;
}

// A label, a button that runs a handler.
class OPTButton : public BaseButton {
  public:
    OPTButton(vl::Widget *widget, std::function<bool()> handler)
        : BaseButton(widget, nullptr), handler_(std::move(handler)) {}
    // With no handler the event counts as handled, while Run reports false, which shouldShowHelp
    // takes as "let the host show help".
    bool UIEventHandler() override { return handler_ ? handler_() : true; }
    bool Run() { return handler_ && handler_(); }

  private:
    std::function<bool()> handler_;
};

} // namespace

// ---- Lists and fields ---------------------------------------------------------------------

DEVICEOPTIONPDE *OPTListCtrl::Panel() const {
    // Null when the parent is not a device options panel; every caller checks for this.
    return dynamic_cast<DEVICEOPTIONPDE *>(ctrlParentPanelPtr);
}

bool OPTListCtrl::UIEventHandler() {
    // Reselecting the item already shown skips the base handler, so nothing is taken or updated.
    if (ItemChanged())
        PopupControl::UIEventHandler();
    LockUnlessAdmin(*this);
    return true;
}

bool OPTListCtrl::SimulationUIEventHandler() {
    PopupControl::SimulationUIEventHandler();
    LockUnlessAdmin(*this);
    return true;
}

bool OPTListCtrl::ConvertFromPreferenceString(const std::string &text) {
    if (!PopupControl::ConvertFromPreferenceString(text))
        return false;
    // Items count from 1, so with a two-entry menu a stored 0 or 3 fails here even when the base
    // conversion accepted the text.
    int item = GetCommittedValue();
    return item >= 1 && item <= int(listctrlIniDataPtr->menu.size());
}

int OPTListCtrl::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    vl::Bundle *bundle = GetBundle();
    int item = GetCommittedValue();
    // Adds nothing for a hidden or constrained list, a missing bundle or key, or an item outside
    // the menu; the result is 0 in every case.
    if (!bundle || !summaryKey_ || ctrlConstrainCount > 0 || ctrlHideCount > 0 || item < 1 ||
        item > int(listctrlIniDataPtr->menu.size()))
        return 0;
    std::string title = Localized(bundle, summaryKey_);
    summary.set(title, vl::PlistValue(Localized(bundle, listctrlIniDataPtr->menu[item - 1])));
    order.asArray().push_back(vl::PlistValue(title));
    return 0;
}

void OPTListCtrl::SetSelfEnabled(bool on) {
    // A repeated call with the same state returns here, so Disable and Enable alternate: two
    // Updates that both ask to disable call Disable once.
    if (on == !selfDisabled_)
        return;
    selfDisabled_ = !on;
    on ? Enable() : Disable();
    LockUnlessAdmin(*this);
}

bool PPDOPTListCtrl::UIEventHandler() {
    DEVICEOPTIONPDE *panel = dynamic_cast<DEVICEOPTIONPDE *>(ctrlParentPanelPtr);
    // On a real change, if the outside line kit is On (item 1) and the new module is 2 or 4, the
    // alert must get OK. On Cancel the old item is shown again and the base handler is not called,
    // so the new choice is never taken.
    int item = SelectedItemNumber();
    if (item != GetUIValue()) {
        OPTOutlineExtensionTypeListCtrl *kit =
            panel ? panel->getoptOutsideExtensionTypeListCtrlPtr() : nullptr;
        if (kit && kit->statusOfOutsidelineExtension() == 1 && ModuleRefusesOutsideKit(item) &&
            !ConfirmOutsideLine(GetBundle())) {
            ShowValue(GetUIValue());
            LockUnlessAdmin(*this);
            return true;
        }
        DFaxPPDPopupListCtrl::UIEventHandler();
    }
    LockUnlessAdmin(*this);
    return true;
}

bool PPDOPTListCtrl::SimulationUIEventHandler() {
    DFaxPPDPopupListCtrl::SimulationUIEventHandler();
    LockUnlessAdmin(*this);
    return true;
}

bool PPDOPTListCtrl::ConvertFromPreferenceString(const std::string &text) {
    if (!DFaxPPDPopupListCtrl::ConvertFromPreferenceString(text))
        return false;
    int item = GetCommittedValue();
    // Bounded by the PPD's choices instead of a menu, so a stored item beyond them is refused.
    return item >= 1 && item <= int(ctrlPPDInfoArrayRef.size());
}

namespace {
// missing stands in for an absent panel or module list. With 1 the ISDN and phone book lists stay
// enabled; with 2 the outside line list stays enabled and counts as a refusing type.
int FaxModuleStatus(const DEVICEOPTIONPDE *panel, int missing) {
    PPDOPTListCtrl *module = panel ? panel->getoptFaxModuleListCtrlPtr() : nullptr;
    return module ? module->statusOfFaxModule() : missing;
}
} // namespace

int OPTISNDKitListCtrl::Update() {
    // Enabled only for module type 1.
    SetSelfEnabled(FaxModuleStatus(Panel(), 1) == 1);
    return 0;
}

int OPTPhonebookExpansionListCtrl::Update() {
    // Module 1 enables the list. Modules 2 and 4 disable it and show item 1 (On); any other type
    // disables it and keeps its item.
    int status = FaxModuleStatus(Panel(), 1);
    SetSelfEnabled(status == 1);
    // Those modules always have the expansion kit.
    if (status == 2 || status == 4)
        ShowValue(1);
    return 0;
}

int OPTOutlineExtensionTypeListCtrl::Update() {
    // Only module type 3 disables this list. With module 2, for example, it stays enabled, but
    // turning the kit On then needs confirmation.
    SetSelfEnabled(FaxModuleStatus(Panel(), 2) != 3);
    return 0;
}

void OPTOutlineExtensionTypeListCtrl::UpdatePorts() {
    // Either port list may still be null here if CreatePanel has not yet made it.
    if (DEVICEOPTIONPDE *panel = Panel()) {
        if (auto *port = panel->getoptPortForOutsidelineListCtrlPtr())
            port->UpdateOPTConstrain();
        if (auto *port = panel->getoptPortForExtensionListCtrlPtr())
            port->UpdateOPTConstrain();
    }
}

bool OPTOutlineExtensionTypeListCtrl::UIEventHandler() {
    if (!ItemChanged()) {
        LockUnlessAdmin(*this);
        return true;
    }
    // Only turning the kit On (item 1) while module 2 or 4 is chosen asks for confirmation. After
    // a Cancel the port lists are not touched.
    if (SelectedItemNumber() == 1 && ModuleRefusesOutsideKit(FaxModuleStatus(Panel(), 2)) &&
        !ConfirmOutsideLine(GetBundle())) {
        RevertUI();
        LockUnlessAdmin(*this);
        return true;
    }
    // The base handler takes the change and locks the list, and then the ports follow the new kit
    // state.
    OPTListCtrl::UIEventHandler();
    UpdatePorts();
    return true;
}

bool OPTOutlineExtensionTypeListCtrl::SimulationUIEventHandler() {
    OPTListCtrl::SimulationUIEventHandler();
    // The ports are refreshed here only when the committed kit value is Off (item 2).
    if (GetCommittedValue() == 2)
        UpdatePorts();
    return true;
}

void OPTOUTLINEEXTENSIONListCtrl::UpdateOPTConstrain() {
    DEVICEOPTIONPDE *panel = Panel();
    OPTOutlineExtensionTypeListCtrl *kit =
        panel ? panel->getoptOutsideExtensionTypeListCtrlPtr() : nullptr;
    // A missing kit list counts as kit Off (2).
    int kitMode = kit ? kit->statusOfOutsidelineExtension() : 2;
    // Only the extension port's default follows the kit: Off gives 2 (Outside) and On gives 1
    // (Extension). The outside line port keeps its table default.
    if (Tag() == kOPTPortExtensionPopup)
        SetDefaultValue(kitMode == 2 ? 2 : 1);
    InitializeMenu(GetBundle(), nullptr);
    // Without the kit no port can be an extension.
    if (kitMode == 2 && ControlPtr)
        ControlPtr->setItemEnabled(0, false);
    // With the kit Off, the extension port then shows Outside, its new default, rather than the
    // greyed Extension item.
    SetDefaultValueToUI();
    LockUnlessAdmin(*this);
}

bool OPTTextEditCtrl::ToValidate() const {
    return ControlShownAndEnabled(*this);
}

bool OPTTextEditCtrl::UIEventHandler() {
    TextEditCtrl::UIEventHandler();
    LockUnlessAdmin(*this);
    return true;
}

bool OPTTextEditCtrl::SimulationUIEventHandler() {
    TextEditCtrl::SimulationUIEventHandler();
    LockUnlessAdmin(*this);
    return true;
}

bool OPTTextEditCtrl::PreInvalidateData() {
    if (!ToValidate())
        return true;
    // Measures the text against maxLength 5. A sixth character shows the error message and fails
    // before the base text check runs.
    if (GetStringLength(GetUIText()) > int(optNumberEtxtIniData.maxLength)) {
        ShowErrMsg();
        return false;
    }
    return TextEditCtrl::InvalidateData();
}

// A hidden, disabled or constrained field always passes.
bool OPTTextEditCtrl::InvalidateData() {
    // Both prefixes may be spaces only (a pause before dialling).
    return !ToValidate() || TextEditCtrl::InvalidateData();
}

bool OPTTextEditCtrl::ConvertFromPreferenceString(const std::string &text) {
    // Checked before the base conversion, so a refused stored text never reaches the field.
    if (GetStringLength(text) > int(optNumberEtxtIniData.maxLength) ||
        !validateInput(text, textEditFilterDataPtr))
        return false;
    return TextEditCtrl::ConvertFromPreferenceString(text);
}

bool OPTTextEditCtrl::SetValueToPreference() {
    // A hidden field leaves the stored value alone and still reports success, so saving continues.
    if (ControlPtr && ControlPtr->isHidden())
        return true;
    return TextEditCtrl::SetValueToPreference();
}

int OPTTextEditCtrl::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    vl::Bundle *bundle = GetBundle();
    // Unlike the lists, a constrained field still appears in the summary, with its committed text.
    if (!bundle || !titleKey_ || ctrlHideCount > 0)
        return 0;
    std::string title = Localized(bundle, titleKey_);
    summary.set(title, vl::PlistValue(GetCommittedText()));
    order.asArray().push_back(vl::PlistValue(title));
    return 0;
}

// ---- The panel ---------------------------------------------------------------------------

DEVICEOPTIONPDE::DEVICEOPTIONPDE(vl::PDECallback *host, vl::Bundle *bundle, std::string helpPage)
    : BasePrintPanel(host), helpPage_(std::move(helpPage)) {
    // The bundle is kept for loading the nib and for every localized string and alert.
    pdeBundleRef = bundle;
}

DEVICEOPTIONPDE::~DEVICEOPTIONPDE() = default;

vl::Window *DEVICEOPTIONPDE::panelView() {
    // Loads the nib only once, and nib_ keeps it alive for the window. A failed load leaves
    // PDEMainView null, so the next call tries again.
    if (!PDEMainView && pdeBundleRef && (nib_ = vl::Nib::Load(*pdeBundleRef, "VLDeviceOption")))
        PDEMainView = nib_->window("VLDeviceOption");
    return PDEMainView;
}

std::string DEVICEOPTIONPDE::panelName() {
    // Cleared each time the host asks for the name and set by restoreValuesAndReturnError;
    // shouldPrint asks its administrator question only while this is false.
    isOpened = false;
    if (thePDENameCache.empty() && pdeBundleRef)
        thePDENameCache =
            pdeBundleRef->localizedString("Device Option PDE Title", "Device Option PDE Title");
    return thePDENameCache;
}

std::vector<std::string> DEVICEOPTIONPDE::supportedPPDOptionKeys() {
    // Made on the first call and kept for the panel's lifetime, so repeated calls hand over the
    // same cache.
    if (!hash_)
        hash_ = std::make_unique<vl::ConstraintHash>();
    SetvppdPtr(hash_.get());
    return {"VLFaxModule"};
}

void DEVICEOPTIONPDE::willShow() {
    if (!windowRef)
        windowRef = panelView();
    BasePrintPanel::willShow();
}

void DEVICEOPTIONPDE::CreatePanel(vl::Window *window) {
    BasePrintPanel::CreatePanel(window);
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    const char *any = vl::kPrefUserAny;
    AddControl(std::make_unique<PPDStaticTextCtrl>(w(kOPTFaxModuleTitle), "VLFaxModule"));
    // These saved pointers are what the lists reach through the panel's getters. They stay null
    // until this runs, which is why every caller checks them.
    faxModule_ = AddControl(std::make_unique<PPDOPTListCtrl>(
        w(kOPTFaxModulePopup), "VLFaxModule", &optFaxModuleLboxIniData, &optFaxModuleLboxCnstrnInfo,
        &optFaxModuleLboxAcssInfo, any, kOPTFaxModuleTitle));
    AddControl(std::make_unique<StaticTextEditControl>(w(kOPTISDNKitTitle), "ISDN / G4 Kit Text"));
    AddControl(std::make_unique<OPTISNDKitListCtrl>(w(kOPTISDNKitPopup), &optISDNKitLboxIniData,
                                                    nullptr, &optISDNKitLboxAcssInfo, any,
                                                    "ISDN / G4 Kit Mode"));
    AddControl(std::make_unique<StaticTextEditControl>(w(kOPTOutsideKitTitle),
                                                       "Outside Line Extension Kit Text"));
    outsideKit_ = AddControl(std::make_unique<OPTOutlineExtensionTypeListCtrl>(
        w(kOPTOutsideKitPopup), &optOutsideKitLboxIniData, &optOutsideKitLboxCnstrnInfo,
        &optOutsideKitLboxAcssInfo, any, "Outside Line Extension Kit Mode"));
    AddControl(std::make_unique<StaticTextEditControl>(w(kOPTPhonebookKitTitle),
                                                       "Phonebook Expansion Static Text"));
    AddControl(std::make_unique<OPTPhonebookExpansionListCtrl>(
        w(kOPTPhonebookKitPopup), &optPhonebookKitLboxIniData, nullptr,
        &optPhonebookKitLboxAcssInfo, any, "Phonebook Expansion Kit Mode"));
    AddControl(std::make_unique<StaticTextEditControl>(w(kOPTOutlineTitle), "Outside Line Text"));
    AddControl(std::make_unique<OPTTextEditCtrl>(w(kOPTOutlineEdit), &optNumberEtxtIniData,
                                                 &optOutlineNumberEtxtAcssInfo, any,
                                                 &optOutlineNumberFltrData, "Outside Line"));
    AddControl(std::make_unique<StaticTextEditControl>(w(kOPTExtensionTitle), "Extension Text"));
    AddControl(std::make_unique<OPTTextEditCtrl>(w(kOPTExtensionEdit), &optNumberEtxtIniData,
                                                 &optInlineNumberEtxtAcssInfo, any,
                                                 &optInlineNumberFltrData, "Extension"));
    AddControl(std::make_unique<StaticTextEditControl>(w(kOPTPortOutsideTitle),
                                                       "Port Setting Outside Line Text"));
    portOutside_ = AddControl(std::make_unique<OPTOUTLINEEXTENSIONListCtrl>(
        w(kOPTPortOutsidePopup), &optPortOutsideLboxIniData, nullptr, &optPortOutsideLboxAcssInfo,
        any, "Port Setting Outside Line Mode"));
    AddControl(std::make_unique<StaticTextEditControl>(w(kOPTPortExtensionTitle),
                                                       "Port Setting Extension Text"));
    portExtension_ = AddControl(std::make_unique<OPTOUTLINEEXTENSIONListCtrl>(
        w(kOPTPortExtensionPopup), &optPortExtensionLboxIniData, nullptr,
        &optPortExtensionLboxAcssInfo, any, "Port Setting Extension Mode"));
    // True only when a help page is set and GotoHelpPage returns 0.
    dfHelpButtonCtrlPtr = AddControl(std::make_unique<OPTButton>(w(kOPTHelpButton), [this] {
        return !helpPage_.empty() && GotoHelpPage(pdeBundleRef, helpPage_, "") == 0;
    }));
    // Tells a person who may not change these values why the lists are grey.
    if (vl::Widget *note = w(kOPTAdminOnlyNote)) {
        note->setText(vl::LocalizedOrKey(pdeBundleRef, "Device Option Admin Only String"));
        // Hidden for administrators, who can change the lists.
        note->setHidden(IsUserAdmin());
    }
    // The constraint cache reaches the panel's windows once they exist.
    if (hash_)
        SetvppdPtr(hash_.get());
}

bool DEVICEOPTIONPDE::SimulationOpenPDE() {
    // Loads the controls without a window, from the stored preferences and the PPD's conflicts.
    return OpenWithoutView(
        bFirstInitialzePDE, [this] { GetValueFromPreference(); },
        [this](ppd_file_t *ppd) { UpdateConflictsPanelControlFromPPD(ppd); });
}

bool DEVICEOPTIONPDE::restoreValuesAndReturnError(std::string *) {
    // Marked as opened before loading, so shouldPrint no longer asks its question.
    isOpened = true;
    return SimulationOpenPDE();
}

bool DEVICEOPTIONPDE::Commit() {
    // The window's values are copied into the controls only once the window exists and the first
    // load is done; otherwise the controls keep their loaded values.
    if (PDEMainView && !bFirstInitialzePDE)
        SetValueFromUIToControl();
    // Stores nothing for users who are not administrators (the lists are
    // read-only for them); the ticket still gets the values shown.
    SetValueToPreference();
    vl::PDECallback *callback = GetCurrentPDECallbackObj();
    if (callback && callback->printSettings())
        SetValueToTicket(callback->printSettings(), false, nullptr);
    return true;
}

bool DEVICEOPTIONPDE::saveValuesAndReturnError(std::string *) {
    // A failed validation refuses the save and stores nothing.
    if (!ValidateUserPane())
        return false;
    return Commit();
}

bool DEVICEOPTIONPDE::shouldShowHelp() {
    // When the panel's own button opens the page, false stops the host from also showing help;
    // otherwise the host shows it.
    if (auto *button = dynamic_cast<OPTButton *>(dfHelpButtonCtrlPtr); button && button->Run())
        return false;
    return true;
}

namespace {
// Whether "job-sheets" asks for a banner page: "none" and "none,none" do not.
bool AsksForBanner(const std::optional<std::string> &sheets) {
    // Splits at commas and looks for any part other than "none". "none,standard" gives true at its
    // second part, and "none," also gives true, because its empty last part is not "none".
    if (!sheets || sheets->empty())
        return false;
    size_t start = 0;
    while (start <= sheets->size()) {
        size_t comma = sheets->find(',', start);
        std::string part =
            sheets->substr(start, comma == std::string::npos ? comma : comma - start);
        if (part != "none")
            return true;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return false;
}
} // namespace

bool DEVICEOPTIONPDE::shouldPrint() {
    vl::PDECallback *callback = GetCurrentPDECallbackObj();
    vl::PrintSettings *settings = callback ? callback->printSettings() : nullptr;
    const std::string table = {};
    // The banner alert only informs; printing goes on whichever button is pressed.
    if (settings && AsksForBanner(settings->value("job-sheets")))
        vl::ShowCriticalAlert(pdeBundleRef, "Warning_String_Title_ID", "Warning_CoverPage_Setting",
                              {}, kOKOnly, table);
    // Only an administrator can open the panel and act on the question; anyone
    // else prints with the stored options, as OK would.
    if (!isOpened && IsUserAdmin() &&
        vl::ShowCriticalAlert(pdeBundleRef, "Warning_String_Title_ID", "Warning_DeviceOptions", {},
                              kOKCancel, table) != 0)
        return false;
    // Before the first load, the stored values are loaded without a window, and a failed load
    // stops printing.
    if (bFirstInitialzePDE && !SimulationOpenPDE())
        return false;
    // Validation comes before the commit that writes the ticket, and a failure at either step
    // stops printing.
    if (!OnClickPrintCommand())
        return false;
    return Commit();
}

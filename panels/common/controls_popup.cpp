/*
 * Pop-up controls whose value is a 1-based item number. PopupControl fills its menu from the
 * IniData key list and, when the selection changes, applies the constraint lists indexed by item
 * number - 1. PPDPopupControl instead builds rows from a PPD option. In each row, [1] is the
 * choice keyword, [2] is the shown text and [3] is the conflict flag. It keeps the PPD marked with
 * the selected or committed choice, and it writes nothing to the ticket. InitializeCtrl must run
 * before the menu is used, because it stores the fallback PPD. Open then refreshes the conflicts,
 * reads the marked choice as a preset, shows it and replays an event.
 */
#include "panels/common/controls_popup.h"

#include <cstring>

#include "panels/common/base_print_panel.h"
#include "panels/common/pde_ppd.h"
#include "platform/bundle.h"

// ---- PopupControl -----------------------------------------------------------------

PopupControl::PopupControl(vl::Widget *widget, const IniData *ini, const CnstrnInfo *constrain,
                           const AccessInfo *access, const char *usernamein)
    : IntegerControl(widget, ini, constrain, access, usernamein), listctrlIniDataPtr(ini) {
    // Automatic enabling is off so that the per-item enabled state set by
    // UpdateConflictsPanelControlFromPPD is not overridden by the menu.
    if (ControlPtr)
        ControlPtr->setAutoenablesItems(false);
}

bool PopupControl::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    // The base initialisation runs first and the menu is built after it; true is answered even
    // when the menu could not be built.
    IntegerControl::InitializeCtrl(bundle, ppd);
    InitializeMenu(bundle, ppd);
    return true;
}

bool PopupControl::InitializeMenu(vl::Bundle *bundle, ppd_file_t *) {
    if (!ControlPtr)
        return false;
    // The menu is emptied before the IniData check, so a control without IniData ends up with an
    // empty menu.
    ControlPtr->removeAllItems();
    if (!hasIniData)
        return false;
    // Keys are added in order until the first null entry. With three keys, for example, the items
    // are numbered 1 to 3.
    for (const char *key : iniData.menu) {
        if (!key)
            break;
        std::string title = Localized(bundle, key);
        ControlPtr->addItem(title == kNoTranslation ? key : title, key);
    }
    return true;
}

int PopupControl::SelectedItemNumber() const {
    // An unselected menu reports index -1, which gives 0 here; index 2 gives item 3.
    return ControlPtr ? ControlPtr->indexOfSelectedItem() + 1 : 0;
}

void PopupControl::ShowValue(int32_t number) {
    // Item number - 1, without overflow for a stored INT32_MIN; the widget
    // ignores indexes below -1.
    if (ControlPtr)
        ControlPtr->selectItem(number >= 0 ? number - 1 : -2);
}

int PopupControl::GetCurrentControlArrayNumber() {
    // This answers the zero-based index, not the item number; it is -1 without a widget.
    return ControlPtr ? ControlPtr->indexOfSelectedItem() : -1;
}

int PopupControl::DoControlConstrain() {
    // GetUIValue still holds the number from before this event. Going from 2 to 3, for example,
    // re-enables the controls in list 1 and then disables those in list 2. When nothing was chosen
    // before (old below 1), only the new list is applied.
    int32_t old = GetUIValue(), now = SelectedItemNumber();
    if (old == now)
        return 0;
    if (old >= 1)
        EnableControlConstrains(DisableListAt(old - 1));
    DisableControlConstrains(DisableListAt(now - 1));
    return 0;
}

int PopupControl::DoControlHideConstrain() {
    // Unlike DoControlConstrain there is no change check here: the new item's list is hidden
    // first, then the old item's list is shown.
    int32_t old = GetUIValue(), now = SelectedItemNumber();
    HideControlConstrains(HideListAt(now - 1));
    if (old >= 1)
        ShowControlConstrains(HideListAt(old - 1));
    return 0;
}

int PopupControl::DoBaseControlUpdateConstrain() {
    return BaseControl::DoControlUpdateConstrain();
}

bool PopupControl::isChoiceConflicted(const std::string &key, const char *option,
                                      const char *choice, ppd_file_t *ppd) {
    // The hash comes from the parent panel's own parent, two levels up; any missing link, or a
    // null argument, answers false.
    BasePrintPanel *grandParent = ctrlParentPanelPtr ? ctrlParentPanelPtr->GetParentWnd() : nullptr;
    const vl::ConstraintHash *hash = grandParent ? grandParent->Getvppd() : nullptr;
    if (!hash || !ppd || !option || !choice)
        return false;
    // The hash may hold several entries under one key; each entry's value is a choice index that
    // is resolved in ppd.
    auto [first, last] = hash->equal_range(key);
    for (auto it = first; it != last; ++it) {
        const ppd_choice_t *named = PPDChoiceAt(ppd, it->second);
        // Both the option keyword and the choice keyword must match.
        if (named && named->option && std::strcmp(named->option->keyword, option) == 0 &&
            std::strcmp(named->choice, choice) == 0)
            return true;
    }
    return false;
}

// ---- PPDPopupControl ------------------------------------------------------------------

PPDPopupControl::PPDPopupControl(vl::Widget *widget, const char *ppdKey, const IniData *ini,
                                 const CnstrnInfo *constrain, const AccessInfo *access,
                                 const char *usernamein, ControlTag titleControl)
    : PopupControl(widget, ini, constrain, access, usernamein), kPPDMainKey(ppdKey),
      ctrlIDTitleExPtr(titleControl) {
    // The default comes from the PPD; without IniData the control still
    // needs somewhere to keep it.
    hasIniData = true;
}

bool PPDPopupControl::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    // The PPD is kept as the fallback for PanelPPD, for when the parent panel has no current PPD.
    ppdRef = ppd;
    return PopupControl::InitializeCtrl(bundle, ppd);
}

ppd_file_t *PPDPopupControl::PanelPPD() const {
    // The panel's current PPD takes precedence over the one given at initialisation.
    ppd_file_t *ppd = ctrlParentPanelPtr ? ctrlParentPanelPtr->GetCurrentPPD() : nullptr;
    return ppd ? ppd : ppdRef;
}

const vl::ConstraintHash *PPDPopupControl::PanelHash() const {
    return ctrlParentPanelPtr ? ctrlParentPanelPtr->Getvppd() : nullptr;
}

bool PPDPopupControl::InitializeMenu(vl::Bundle *, ppd_file_t *ppd) {
    // On this early return the previous rows and menu items are left in place.
    if (!ppd || !kPPDMainKey || !ControlPtr)
        return false;
    ctrlPPDInfoArrayRef.clear();
    InitializeValueFromPPD(ppd, PanelHash(), &ctrlPPDInfoArrayRef, kPPDMainKey);
    ControlPtr->removeAllItems();
    // The shown text is row [2], and the choice keyword, row [1], is the represented object.
    for (const PPDMenuRow &row : ctrlPPDInfoArrayRef)
        ControlPtr->addItem(row[2], row[1]);
    // Index 0 is item number 1.
    ControlPtr->selectItem(0);

    // Only the first PPD default that matches a row is adopted; later rebuilds keep it.
    // GetDefaultValueFromPPD answers 0 when there is no match, so def > 0 means a match was found.
    if (!defaultFixed) {
        int def = GetDefaultValueFromPPD(ppd, 0);
        if (def > 0) {
            SetDefaultValue(static_cast<uint32_t>(def));
            defaultFixed = true;
        }
    }
    if (GetUITitleFromPPD(ppd, kPPDMainKey, &titleTextRef))
        SetTitleWithCFStringEx(titleTextRef + ":");
    // The option and its choices are kept for GetValueToPreset, which looks up the marked choice
    // through getPPDOptions.
    ppd_option_t *option = ppdFindOption(ppd, kPPDMainKey);
    setPPDOptions(option);
    setPPDChoices(ArrayFromPPDOption<PDEChoice>(option));
    return true;
}

int PPDPopupControl::GetDefaultValueFromPPD(ppd_file_t *ppd, int value) const {
    std::string def;
    if (!GetUIDefaultFromPPD(ppd, kPPDMainKey, &def))
        return value;
    // If the PPD default is the keyword in row index 1, for example, the answer is 2.
    int index = GetIndexByStr(def);
    return index >= 0 ? index + 1 : value;
}

void PPDPopupControl::SetTitleWithCFStringEx(const std::string &title) {
    // The title label is another panel control, found by the tag given to the constructor; without
    // it nothing is shown.
    BaseControl *label =
        ctrlParentPanelPtr ? ctrlParentPanelPtr->GetPanelControl(ctrlIDTitleExPtr) : nullptr;
    if (label && label->GetControlPtr())
        label->GetControlPtr()->setText(title);
}

void PPDPopupControl::HideTitleCtrl() {
    BaseControl *label =
        ctrlParentPanelPtr ? ctrlParentPanelPtr->GetPanelControl(ctrlIDTitleExPtr) : nullptr;
    if (label)
        label->Hide();
}

int PPDPopupControl::GetIndexByStr(const std::string &text) const {
    for (size_t i = 0; i < ctrlPPDInfoArrayRef.size(); ++i) {
        if (ctrlPPDInfoArrayRef[i][1] == text)
            return static_cast<int>(i);
    }
    return -1;
}

std::string PPDPopupControl::GetUISelectStr() const {
    int32_t item = GetCommittedValue();
    // An uncommitted (0) or out-of-range value gives an empty keyword.
    if (item < 1 || static_cast<size_t>(item) > ctrlPPDInfoArrayRef.size())
        return {};
    return ctrlPPDInfoArrayRef[static_cast<size_t>(item - 1)][1];
}

bool PPDPopupControl::MarkItem(ppd_file_t *ppd, int itemNumber) {
    if (!ppd || !kPPDMainKey || itemNumber < 1 ||
        static_cast<size_t>(itemNumber) > ctrlPPDInfoArrayRef.size())
        return false;
    // libcups keeps keywords in UTF-8; they were kept in 255-byte buffers.
    std::string choice(
        vl::CutUTF8(ctrlPPDInfoArrayRef[static_cast<size_t>(itemNumber - 1)][1], 255));
    // ppdMarkOption answers the number of conflicts, so true means the choice was marked without
    // conflicts.
    return ppdMarkOption(ppd, kPPDMainKey, choice.c_str()) == 0;
}

bool PPDPopupControl::RestorePPD(ppd_file_t *ppd) {
    return MarkItem(ppd, GetCommittedValue());
}

bool PPDPopupControl::UIEventHandler() {
    // The selected item is marked, not the committed one; the panel re-evaluates conflicts only
    // when the marking caused none.
    ppd_file_t *ppd = PanelPPD();
    if (MarkItem(ppd, SelectedItemNumber()) && ctrlParentPanelPtr)
        ctrlParentPanelPtr->UpdateConflictsPanelControlFromPPD(ppd);
    return PopupControl::UIEventHandler();
}

void PPDPopupControl::SetDefaultValueToUI() {
    PopupControl::SetDefaultValueToUI();
    // Once the base has shown the default, the PPD is marked to match it.
    MarkItem(PanelPPD(), SelectedItemNumber());
}

bool PPDPopupControl::SetControlValueToUI() {
    // The integer control shows the committed value, and the PPD is then re-marked with it. The
    // marking result is ignored.
    IntegerControl::SetControlValueToUI();
    RestorePPD(PanelPPD());
    return true;
}

bool PPDPopupControl::ConvertFromPresetIndex(int index) {
    // The value is refused when no data block has been allocated yet; index 0 commits item 1.
    if (index < 0 || static_cast<size_t>(index) >= ctrlPPDInfoArrayRef.size() ||
        ctrlDataBlkPtr.empty())
        return false;
    SetCommittedValue(index + 1);
    return true;
}

bool PPDPopupControl::GetValueToPreset() {
    ppd_file_t *ppd = PanelPPD();
    // The PPD's marked choice of this option is located among the stored choices, and the dialog's
    // callback must agree to the keyword before it is committed.
    int index = GetIndexOfMarkedOptionWithKey(getPPDOptions(), ppd, kPPDMainKey);
    if (index < 0 || static_cast<size_t>(index) >= ctrlPPDInfoArrayRef.size())
        return false;
    vl::PDECallback *callback =
        ctrlParentPanelPtr ? ctrlParentPanelPtr->GetCurrentPDECallbackObj() : nullptr;
    if (!callback || !callback->willChangePPDOptionKeyValue(
                         kPPDMainKey, ctrlPPDInfoArrayRef[static_cast<size_t>(index)][1]))
        return false;
    return ConvertFromPresetIndex(index);
}

int PPDPopupControl::UpdateConflictsPanelControlFromPPD(ppd_file_t *ppd) {
    if (!ppd || !kPPDMainKey || !ControlPtr)
        return 0;
    // Rows are rebuilt, but menu items are not re-added, so row i is taken to be item i; only the
    // enabled state changes.
    ctrlPPDInfoArrayRef.clear();
    InitializeValueFromPPD(ppd, PanelHash(), &ctrlPPDInfoArrayRef, kPPDMainKey);
    for (size_t i = 0; i < ctrlPPDInfoArrayRef.size(); ++i)
        ControlPtr->setItemEnabled(static_cast<int>(i), ctrlPPDInfoArrayRef[i][3] != kConflictTrue);
    return 0;
}

int PPDPopupControl::Open() {
    ppd_file_t *ppd = PanelPPD();
    // Conflicts are refreshed first, so that the preset and the shown value see the current
    // enabled items; SetControlValueToUI then re-marks the PPD with the committed item.
    UpdateConflictsPanelControlFromPPD(ppd);
    GetValueToPreset();
    SetControlValueToUI();
    SimulationUIEventHandler();
    return 0;
}

bool PPDPopupControl::SetValueToTicket(vl::PrintSettings *, bool) {
    // The choice lives in the marked PPD, so nothing is written to the ticket.
    return true;
}

bool PPDPopupControl::BaseSetValueToTicket(vl::PrintSettings *settings, bool lock) {
    return PopupControl::SetValueToTicket(settings, lock);
}

int PPDPopupControl::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    // A control that is disabled or hidden by a constraint adds no summary line.
    if (ctrlConstrainCount > 0 || ctrlHideCount > 0)
        return 0;
    int32_t item = GetCommittedValue();
    if (item < 1 || static_cast<size_t>(item) > ctrlPPDInfoArrayRef.size())
        return 0;
    // The title maps to the committed row's shown text, and the title is appended to the order
    // list.
    summary.set(titleTextRef, ctrlPPDInfoArrayRef[static_cast<size_t>(item - 1)][2]);
    order.asArray().push_back(titleTextRef);
    return 0;
}

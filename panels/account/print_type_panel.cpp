// The print type panel. Sections: declaration tables; shared control helpers;
// print type controls; the panel (building, opening without a view, print);
// ticket helpers.
#include <cstdio>
#include <cstring>

#include "panels/account/account_panels.h"
#include "panels/common/pde_utils.h"
#include "platform/bundle.h"
#include "platform/nib.h"
#include "platform/print_settings.h"
#include "platform/ui_driver.h"

namespace {

// ---- Declaration tables ----------------------------------------------------------------

// clang-format off
constexpr PTProductInfo kPTProducts[] = {
    // product      pdeType  nib
    {"Default00",   0,       "PrintType_Default00"},
    {"Default01",   1,       "PrintType_Default01"},
    {"Default02",   2,       "PrintType_Default02"},
    {"Default03",   3,       "PrintType_Default03"},
    {"Tesmora00",   4,       "PrintType_Tesmora00"},
};
// clang-format on

const char *const printTypeListIniMenu[] = {"Job Type None", "Job Type Secure", "Job Type Sample",
                                            "Job Type Time"};
// Popup items are 1-based: PTListCtrl reads menu[item - 1]. The default of 1 therefore picks "Job
// Type None". The popup offers the four menu titles in this order.
const IniData printTypeListIniData = {.defaultValue = 1,
                                      .initialValue = -1,
                                      .title = "Print Type List",
                                      .menu = printTypeListIniMenu};
// The print type is read and written as an integer under the print type ticket key.
const AccessInfo printTypeListAcssInfo = {kValueInteger, vl::ticket::PrintTypeTicketKey,
                                          VL_TICKET_KEY("PrintTypeReference")};
// Each row matches one menu item, in menu order. It lists the control tags that are disabled while
// that item is chosen. The "Secure" row disables the fewest tags, and the "None" row disables the
// most.
const ControlTagList printTypeConstrainArray[] = {
    /* 1 None   */ {113, 103, 114, 104, 115, 105, 116, 117, 107, 106},
    /* 2 Secure */ {117, 107},
    /* 3 Sample */ {114, 104, 117, 107},
    /* 4 Time   */ {113, 103, 114, 104},
};
// This is a second table with one row per menu item, like the disable table, handed to the
// constraint info as its update list.
const ControlTagList printTypeUpdateConstrain[] = {
    {113, 103, 114, 104, 116, 106},
    {113, 103, 114, 104},
    {113, 103, 114, 104},
    {113, 103, 114, 104},
};
const CnstrnInfo printTypeListCnstrnInfo = {.disable = printTypeConstrainArray,
                                            .update = printTypeUpdateConstrain};
// These are the tags of the fields that PTListCtrl::UIEventHandler validates before it lets the
// print type popup change. Any failure keeps the old item.
const ControlTagList printTypeValidateArray = {103, 104, 106};

const char *const documentNameListIniMenu[] = {"Document Name Type Auto",
                                               "Document Name Type Enter Name"};
const IniData documentNameListIniData = {.defaultValue = 1,
                                         .initialValue = -1,
                                         .title = "Retrieve Document Name List",
                                         .menu = documentNameListIniMenu};
const AccessInfo documentNameListAcssInfo = {kValueInteger, vl::ticket::DocumentNameTypeTicketKey,
                                             VL_TICKET_KEY("DocumentNameTypeReference")};
// The first menu entry disables two tags. The empty second row means choosing to enter a name
// disables nothing.
const ControlTagList documentNameConstrainArray[] = {{116, 106}, {}};
const CnstrnInfo documentNameListCnstrnInfo = {.disable = documentNameConstrainArray};
// Only the document name field must validate before this popup may change.
const ControlTagList documentNameValidateArray = {106};

// A minLength of 1 makes an empty user ID fail PTTextEditCtrl::PreInvalidateData. The maximum
// length of 24 is handed to the formatter.
const TextIniData userIDIniData = {.defaultText = "", .minLength = 1, .maxLength = 24};
// The byte filter and the character filter each hold one range, and both allow the same range.
// messageKey names the alert that ShowErrMsg shows.
const TextEditFilterData userIDFltrData = {
    .byteFilter = {1, {{0x20, 0x7E}}},
    .characterFilter = {1, {{0x20, 0x7E}}},
    .messageKey = "Message43",
    .deviceValue = DeviceValue::quoted,
};
const AccessInfo userIDAcssInfo = {kValueText, vl::ticket::PrintTypeUserNameTicketKey,
                                   VL_TICKET_KEY("PrintTypeUserNameReference")};

// A minLength of 0 lets the password stay empty, and the field takes at most 12 characters.
const TextIniData passwordIniData = {.defaultText = "", .minLength = 0, .maxLength = 12};
// The password filter allows a narrower single range than the user ID and document name filters.
// It also sets no deviceValue.
const TextEditFilterData passwordFltrData = {
    .byteFilter = {1, {{0x30, 0x39}}},
    .characterFilter = {1, {{0x30, 0x39}}},
    .messageKey = "Message39",
};
// kValuePassword makes PTTextEditCtrl::GetSummaryText mask this value instead of showing it.
const AccessInfo passwordAcssInfo = {kValuePassword, vl::ticket::PrintTypePasswordTicketKey,
                                     VL_TICKET_KEY("PrintTypePasswordReference")};

const TextIniData documentNameIniData = {.defaultText = "", .minLength = 0, .maxLength = 24};
const TextEditFilterData documentNameFltrData = {
    .byteFilter = {1, {{0x20, 0x7E}}},
    .characterFilter = {1, {{0x20, 0x7E}}},
    .messageKey = "Message41",
    .deviceValue = DeviceValue::quoted,
};
const AccessInfo documentNameAcssInfo = {kValueText, vl::ticket::DocumentNameTicketKey,
                                         VL_TICKET_KEY("DocumentNameReference")};

// The delay print clock uses empty init and constraint data. Only its access info gives it a date
// value and ticket key.
const ClockIniData delayprintClockIniData = {};
const CnstrnInfo delayprintConstrainInfo = {};
const AccessInfo delayprintAcssInfo = {FourCC("date"), vl::ticket::DelayPrintTicketKey,
                                       VL_TICKET_KEY("DelayPrintReference")};

// With the hard disk option installed ("True") nothing is constrained. With "False", the five
// listed tags are constrained.
const InstallableChoiceConstrain hardDiskOptionConstrainArray[] = {
    {"True", {}}, {"False", {102, 103, 104, 106, 112}}, // noHardDiskConstrainArray
};
const InstallableConstrainInfo hardDiskOptionConstrainInfo = {hardDiskOptionConstrainArray};

// Stores the value under its key in the summary dictionary and appends the key to the order array,
// so the summary can list its lines in the order the controls add them.
void AddSummaryLine(vl::PlistValue &summary, vl::PlistValue &order, const std::string &key,
                    const std::string &value) {
    summary.set(key, vl::PlistValue(value));
    order.asArray().push_back(vl::PlistValue(key));
}

// The part after '-' of a PPD attribute's value (keyword adjusted to the
// vendor prefix); nullopt without the attribute.
std::optional<std::string> AttributeSuffix(ppd_file_t *ppd, const char *attribute) {
    // The keyword is zero-filled, so a partial write still leaves it terminated. A null PPD or a
    // failed keyword adjustment gives nullopt.
    char keyword[64] = {};
    if (!ppd || !FixPPDKeywordAccordingToType(ppd, attribute, keyword, sizeof keyword))
        return std::nullopt;
    ppd_attr_t *attr = ppdFindAttr(ppd, keyword, nullptr);
    if (!attr || !attr->value)
        return std::nullopt;
    return GetAppResourceName(attr->value, 1);
}

// Whether the CDF file the PPD names can be read (true without the attribute).
bool CDFSupported(ppd_file_t *ppd) {
    // A missing or empty attribute counts as supported. Otherwise the named file must open for
    // reading, and it is closed again at once.
    ppd_attr_t *attr = ppd ? ppdFindAttr(ppd, "VLXCDFSetting", nullptr) : nullptr;
    if (!attr || !attr->value || !*attr->value)
        return true;
    FILE *file = std::fopen(attr->value, "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

} // namespace

// Gives other code the product table and its entry count.
const PTProductInfo *getPTProductInfoPtr() {
    return kPTProducts;
}
int getPTProductInfoCont() {
    return int(std::size(kPTProducts));
}

// ---- Shared control helpers ------------------------------------------------------------------

bool IsOutOfReach(const BaseControl &control) {
    // A control with no widget counts as out of reach, as does a hidden or disabled one.
    // Validation and summaries skip such controls.
    const vl::Widget *w = control.GetControlPtr();
    return !w || w->isHidden() || !w->isEnabled();
}

// Without a bundle or a message key, no alert is shown. After the alert, focus moves back to the
// field, so the user lands on the value that was refused.
void ShowFieldAlert(BaseControl &field, const char *messageKey, bool defaultTable) {
    vl::Bundle *bundle = field.GetBundle();
    if (!bundle || !messageKey)
        return;
    vl::Alert alert;
    alert.style = vl::AlertStyle::warning;
    alert.iconPath = bundle->resourcesPath() + "/AlertIcon.png";
    alert.informativeText = field.Localized(bundle, messageKey, defaultTable);
    alert.buttons = {field.Localized(bundle, "Alert OK Btn")};
    vl::RunAlert(alert);
    vl::Widget *w = field.GetControlPtr();
    if (w && w->window())
        w->window()->makeFirstResponder(w);
}

// Adds one U+FF65 character for each unit GetStringLength counts. A 4-character password gives
// four marks, and an empty one gives an empty string.
std::string MaskedSummary(const std::string &text) {
    std::string out;
    for (int i = GetStringLength(text); i > 0; --i)
        out += "\uFF65";
    return out;
}

// The help file is cleared first, so a PPD without the attribute leaves no stale page. For
// example, prefix "SelectJobType_" with suffix "A" gives "SelectJobType_A.htm". Initialization
// always reports success.
bool HelpPageButton::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    BaseButton::InitializeCtrl(bundle, ppd);
    helpFile_.clear();
    if (auto suffix = AttributeSuffix(ppd, attribute_))
        helpFile_ = prefix_ + *suffix + ".htm";
    return true;
}

bool HelpPageButton::OpenHelp() {
    // Returns false when no help file is known or when GotoHelpPage returns nonzero.
    return !helpFile_.empty() && GotoHelpPage(GetBundle(), helpFile_, "") == 0;
}

// The click is always reported as handled, even when no help page opened.
bool HelpPageButton::UIEventHandler() {
    OpenHelp();
    return true;
}

// ---- Print type controls ---------------------------------------------------------------------

bool PTListCtrl::UIEventHandler() {
    // The UI block still holds the previous item.
    int32_t previous = GetUIValue();
    // Each listed field the panel has is validated in turn. Tags with no control are skipped. At
    // the first failure, the popup shows the previous item again and the event is consumed without
    // reaching PopupControl, so the new choice is dropped.
    if (validate_) {
        for (ControlTag tag : *validate_) {
            BaseControl *field =
                ctrlParentPanelPtr ? ctrlParentPanelPtr->GetPanelControl(tag) : nullptr;
            if (field && !field->InvalidateData()) {
                ShowValue(previous);
                return true;
            }
        }
    }
    return PopupControl::UIEventHandler();
}

// If the popup is disabled, or the committed item is not selectable, the committed value falls
// back to 1 before it is shown. For example, committed item 3 with menu index 2 unselectable
// becomes 1. An out-of-range item is kept unless the popup is disabled.
bool PTListCtrl::SetControlValueToUI() {
    int32_t item = GetCommittedValue();
    bool itemDisabled = ControlPtr && item >= 1 && item <= int(ControlPtr->items().size()) &&
                        !ControlPtr->isItemSelectable(item - 1);
    if (ControlPtr && (!ControlPtr->isEnabled() || itemDisabled))
        SetCommittedValue(1);
    return PopupControl::SetControlValueToUI();
}

// Adds a summary line only for a reachable control whose item lies in 1..menu size. It always
// returns 0, whether or not a line was added.
int PTListCtrl::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    vl::Bundle *bundle = GetBundle();
    int item = GetCommittedValue();
    if (!bundle || !summaryKey_ || IsOutOfReach(*this) || item < 1 ||
        item > int(listctrlIniDataPtr->menu.size()))
        return 0;
    AddSummaryLine(summary, order, Localized(bundle, summaryKey_),
                   Localized(bundle, listctrlIniDataPtr->menu[item - 1]));
    return 0;
}

// The formatter needs both the filter and the maximum length, so it is set only when the widget,
// the filter and the init data all exist.
void PTTextEditCtrl::InitializeCtrlFormat() {
    if (ControlPtr && textEditFilterDataPtr && textEditIniDataPtr)
        ControlPtr->setFormatter(std::make_unique<PrintTypeFormatter>(
            textEditFilterDataPtr, textEditIniDataPtr->maxLength));
}

// Clears the window's first responder before reading the value from the UI. The field's pending
// edit is then ended before GetValueFromUI runs.
void PTTextEditCtrl::CommitEditing() {
    if (ControlPtr && ControlPtr->window())
        ControlPtr->window()->makeFirstResponder(nullptr);
    GetValueFromUI();
}

// A hidden or disabled field always passes. Otherwise an empty committed value fails, with the
// empty-value message, when minLength is nonzero. ctrlDataSize is checked only after CommitEditing
// has refreshed it.
bool PTTextEditCtrl::PreInvalidateData() {
    if (IsOutOfReach(*this))
        return true;
    CommitEditing();
    if (ctrlDataSize == 0 && textEditIniDataPtr && textEditIniDataPtr->minLength != 0) {
        ShowEmptyMsg();
        return false;
    }
    return true;
}

// When the control refuses all-space text, a non-empty value made only of spaces fails with the
// filter's message. Empty text goes on to TextEditCtrl's own checks.
bool PTTextEditCtrl::InvalidateData() {
    if (IsOutOfReach(*this))
        return true;
    CommitEditing();
    std::string text = GetUIText();
    if (RefusesAllSpace() && ctrlDataSize != 0 && IsAllSpace(text)) {
        ShowErrMsg();
        return false;
    }
    return TextEditCtrl::InvalidateData();
}

void PTTextEditCtrl::ShowErrMsg() {
    // A filter with no message key passes null, so ShowFieldAlert returns without an alert.
    ShowFieldAlert(*this, textEditFilterDataPtr ? textEditFilterDataPtr->messageKey : nullptr);
}

// The committed text goes into the summary as it is, unless the access info marks it as a
// password. Then only the masking characters appear.
int PTTextEditCtrl::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    vl::Bundle *bundle = GetBundle();
    if (!bundle || !summaryKey_ || IsOutOfReach(*this))
        return 0;
    std::string text = GetCommittedText();
    bool masked = ctrlDataAccessInfoPtr && ctrlDataAccessInfoPtr->valueKind == kValuePassword;
    AddSummaryLine(summary, order, Localized(bundle, summaryKey_),
                   masked ? MaskedSummary(text) : text);
    return 0;
}

// The text is "ver." plus the bundle's short version, with one more "." when the CDF file cannot
// be read. For example, short version "X" gives "ver.X" or "ver.X.". The widget is hidden here and
// again on every status reset.
bool VersionStringSText::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    BaseControl::InitializeCtrl(bundle, ppd);
    if (!ControlPtr)
        return false;
    std::string text = "ver." + (bundle ? bundle->shortVersion() : std::string());
    if (!cdfSupported_)
        text += ".";
    ControlPtr->setText(text);
    ControlPtr->setHidden(true);
    return true;
}

void VersionStringSText::ResetStatus() {
    StaticTextEditControl::ResetStatus();
    if (ControlPtr)
        ControlPtr->setHidden(true);
}

// ---- The panel ----------------------------------------------------------------------------------

PrintTypePDE::PrintTypePDE(vl::PDECallback *host, vl::Bundle *bundle) : BasePrintPanel(host) {
    pdeBundleRef = bundle;
}

PrintTypePDE::~PrintTypePDE() = default;

std::string PrintTypePDE::getPDENibFileNamePrintType() const {
    // The cast to unsigned sends negative types, as well as types past the end, to the first
    // product's nib. For example, a pdeType of -1 or 5 both use "PrintType_Default00".
    return kPTProducts[unsigned(pdeType) < std::size(kPTProducts) ? pdeType : 0].nib;
}

// The nib is loaded on the first call only, and the window has the same name as the nib. A failed
// load leaves PDEMainView null, so the next call tries again.
vl::Window *PrintTypePDE::panelView() {
    if (!PDEMainView && pdeBundleRef) {
        std::string name = getPDENibFileNamePrintType();
        if ((nib_ = vl::Nib::Load(*pdeBundleRef, name)))
            PDEMainView = nib_->window(name);
    }
    return PDEMainView;
}

std::string PrintTypePDE::panelName() {
    // The name is computed once and then cached, including the kNoTranslation fallback used when
    // there is no bundle.
    if (nameCache_.empty()) {
        vl::PDECallback *callback = GetCurrentPDECallbackObj();
        std::string table = GetLocalizableTableName(callback ? callback->ppdFile() : nullptr);
        nameCache_ = pdeBundleRef
                         ? pdeBundleRef->localizedString("PDE Title", kNoTranslation, table)
                         : kNoTranslation;
    }
    return nameCache_;
}

void PrintTypePDE::willShow() {
    panelWindow_ = panelView();
}

// Every control is looked up by tag in the given window, so a missing widget gives a control with
// a null widget, which IsOutOfReach treats as out of reach. CDF support is checked once here and
// passed to the version text.
void PrintTypePDE::CreatePanel(vl::Window *window) {
    BasePrintPanel::CreatePanel(window);
    ppd_file_t *ppd = GetCurrentPDECallbackObj() ? GetCurrentPDECallbackObj()->ppdFile() : nullptr;
    bool cdf = CDFSupported(ppd);
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    using vl::kPrefUserCurrent;
    // The encrypt list is rebuilt on each call. It holds only the password widget, when one
    // exists, and StoreAndWrite passes it to the ticket writer.
    encryptArray_.clear();
    if (vl::Widget *password = w(printTypeUserPasswordInputTag))
        encryptArray_.push_back(password);

    AddControl(std::make_unique<GroupBoxControl>(w(printTypeGroupBoxTag),
                                                 "Print Type Group Control Title"));
    AddControl(
        std::make_unique<PTStaticTextEditControl>(w(printTypeListStaticTag), "Print Type List"));
    AddControl(std::make_unique<PTListCtrl>(
        w(printTypeListTag), &printTypeListIniData, &printTypeListCnstrnInfo,
        &printTypeListAcssInfo, kPrefUserCurrent, "PDE Menu Summary", &printTypeValidateArray));
    AddControl(std::make_unique<PTStaticTextEditControl>(w(printTypeUserIDStaticTag),
                                                         "Print Type User Name Text"));
    AddControl(std::make_unique<PTUITextEditCtrl>(w(printTypeUserIDInputTag), &userIDIniData,
                                                  nullptr, &userIDAcssInfo, kPrefUserCurrent,
                                                  &userIDFltrData, "User ID"));
    AddControl(std::make_unique<PTStaticTextEditControl>(w(printTypeUserIDPasswordStaticTag),
                                                         "Password Text"));
    AddControl(std::make_unique<PTPWTextEditCtrl>(w(printTypeUserPasswordInputTag),
                                                  &passwordIniData, nullptr, &passwordAcssInfo,
                                                  kPrefUserCurrent, &passwordFltrData, "Password"));
    AddControl(std::make_unique<PTStaticTextEditControl>(w(printTypeDocumentNameListStaticTag),
                                                         "Retrieve Document Name List"));
    AddControl(std::make_unique<PTListCtrl>(w(printTypeDocumentNameListTag),
                                            &documentNameListIniData, &documentNameListCnstrnInfo,
                                            &documentNameListAcssInfo, kPrefUserCurrent,
                                            "Retrieve Document Name", &documentNameValidateArray));
    AddControl(std::make_unique<PTStaticTextEditControl>(w(printTypeDocumentNameInputStaticTag),
                                                         "Document Name Text"));
    AddControl(std::make_unique<PTDUTextEditCtrl>(
        w(printTypeDocumentNameInputTag), &documentNameIniData, nullptr, &documentNameAcssInfo,
        kPrefUserCurrent, &documentNameFltrData, "Document Name"));
    AddControl(std::make_unique<PTStaticTextEditControl>(w(printTypeDelayPrintStaticTag),
                                                         "Start Print Time Text"));
    AddControl(std::make_unique<ClockControl>(
        w(printTypeDelayPrintTimeCtrlTag), &delayprintClockIniData, &delayprintConstrainInfo,
        &delayprintAcssInfo, kPrefUserCurrent, "Start Print Time"));
    // Restoring defaults pushes the defaults into the UI first, then syncs, and then copies the UI
    // back into the controls. In this order, the controls end up holding the default values.
    AddControl(std::make_unique<ActionButton>(w(printTypeRestoreDefaultTag), "Restore Button Title",
                                              [this] {
                                                  BasePrintPanel::SetDefaultValueToUI();
                                                  SycValueFromUI();
                                                  SetValueFromUIToControl();
                                                  return true;
                                              }));
    // The help button is kept so that shouldShowHelp can open the same page without a click.
    helpButton_ = AddControl(std::make_unique<HelpPageButton>(
        w(printTypeHelpButtonTag), "VLXPrintTypeSettings", "SelectJobType_"));
    AddControl(std::make_unique<VersionStringSText>(w(printTypeVersionStringStaticTag), cdf));
    AddInstallableControl(
        std::make_unique<InstallableControl>("VLHardDisk", &hardDiskOptionConstrainInfo));
}

// Without a PPD, nothing is built and the call succeeds. Without a view, it fails. The first call
// builds the controls, registers help and initializes the pane, while later calls reset the
// control status. Print settings are loaded before preferences and UI values. The call fails only
// on a missing view or nonzero help registration.
bool PrintTypePDE::SimulationOpenPDE() {
    vl::PDECallback *callback = GetCurrentPDECallbackObj();
    ppd_file_t *ppd = callback ? callback->ppdFile() : nullptr;
    if (!ppd)
        return true;
    vl::Window *view = panelView();
    if (!view)
        return false;
    int helpStatus = 0;
    if (bFirstInitialzePDE) {
        CreatePanel(view);
        helpStatus = registerHelpBookFor106();
        InitializeUserPane(pdeBundleRef, ppd);
    }
    SetCurrentPrintSettings(callback->printSettings(), ppd, callback, callback->printSession());
    SetUIDataToIniData();
    if (!bFirstInitialzePDE)
        ResetControlStatus();
    GetValueFromPreference();
    SetCurrentValueToUI();
    bFirstInitialzePDE = false;
    return helpStatus == 0;
}

// Restoring runs the same sequence as opening the panel.
bool PrintTypePDE::restoreValuesAndReturnError(std::string *) {
    return SimulationOpenPDE();
}

// OnClickPrintCommand can veto the store. UI values go into the controls only when the view was
// loaded. A failed preference write stops before the ticket is touched, and the result of the
// ticket write is ignored.
bool PrintTypePDE::StoreAndWrite() {
    if (!OnClickPrintCommand())
        return false;
    if (PDEMainView)
        SetValueFromUIToControl();
    if (SetValueToPreference() != 0)
        return false;
    vl::PrintSettings *settings = GetCurrentPMPrintSettings();
    if (settings)
        SetValueToTicket(settings, false, &encryptArray_);
    return true;
}

// With no PPD, printing goes ahead untouched. A panel that was never opened is simulated first, so
// the controls exist and hold values before they are stored.
bool PrintTypePDE::shouldPrint() {
    vl::PDECallback *callback = GetCurrentPDECallbackObj();
    if (!callback || !callback->ppdFile())
        return true;
    if (bFirstInitialzePDE && !SimulationOpenPDE())
        return false;
    return StoreAndWrite();
}

// Before the panel has been opened there are no controls, so there is nothing to save and the call
// succeeds.
bool PrintTypePDE::saveValuesAndReturnError(std::string *) {
    if (bFirstInitialzePDE)
        return true;
    return StoreAndWrite();
}

bool PrintTypePDE::shouldShowHelp() {
    // Returns true when there is no help button or its page fails to open. When the panel's own
    // page opens, it returns false.
    return !(helpButton_ && helpButton_->OpenHelp());
}

// The product type is written first, as an integer block (controlType 0). The base class then
// writes the controls' values.
int PrintTypePDE::SetValueToTicket(vl::PrintSettings *settings, bool lock,
                                   const EncryptList *encryptArray) {
    int32_t type = pdeType;
    SetPrintTypeDataBlkToTicket(settings, vl::ticket::PrintTypeProductTypeTicketKey, lock, &type,
                                0);
    return BasePrintPanel::SetValueToTicket(settings, lock, encryptArray);
}

// ---- Ticket helpers ----------------------------------------------------------------------------

bool SetPrintTypeDataBlkToTicket(vl::PrintSettings *settings, const char *key, bool lock,
                                 const void *data, int controlType) {
    // A null key writes nothing and counts as success. controlType 0 copies a 4-byte integer with
    // memcpy and writes it as decimal text, so 3 becomes "3". controlType 1 cuts a C string with
    // vl::CutUTF8 at 255. Any other type, or null data, writes empty text and returns false.
    if (!key)
        return true;
    std::string text;
    bool formed = data != nullptr;
    if (formed && controlType == 0) {
        int32_t value;
        std::memcpy(&value, data, sizeof value);
        text = std::to_string(value);
    } else if (formed && controlType == 1) {
        text = std::string(vl::CutUTF8(static_cast<const char *>(data), 255));
    } else {
        formed = false;
    }
    std::string escaped = vl::SlashDecimalEscape(text);
    // When escaping leaves the text unchanged, the raw text is also set directly. The escaped form
    // is always written through the ticket helper, and success needs both formed data and a status
    // of 0.
    if (escaped == text && settings)
        settings->setValue(key, text, lock);
    int status = SetValueToSettingsWithTicketKeyAndLock(escaped.c_str(), settings, key, lock);
    return formed && status == 0;
}

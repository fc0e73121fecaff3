// Recipient window. Sections: controls; the recipient window (initialisation,
// showing, adding, list buttons, ticket); number confirmation; recipient
// information; job confirmation; communication settings.
#include "panels/fax/windows/fax_recipient_windows.h"

#include "panels/fax/windows/comm_settings_window.h"
#include "panels/fax/windows/fax_phonebook_windows.h"

#include <algorithm>
#include <cctype>

#include "panels/common/controls_clock.h"
#include "panels/common/pde_alert.h"
#include "panels/common/pde_ppd.h"
#include "panels/common/pde_text.h"
#include "panels/common/pde_utils.h"
#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_phonebook_entry_rules.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/phonebook/fax_text.h"
#include "panels/fax/windows/fax_directory_section.h"
#include "platform/bundle.h"
#include "platform/folders.h"
#include "platform/nib.h"
#include "platform/preferences.h"
#include "platform/print_settings.h"
#include "platform/ui_driver.h"

namespace {

// Title of every critical alert that ShowMessage raises. kRangeKey is the message that the
// information window's OK shows when the chosen category cannot be selected.
constexpr const char *kAddTitle = "Warning_Add_Recipient_to_List_Win_Title_ID";
constexpr const char *kRangeKey = "Warning_Add_Recipient_to_List_Win_Content_ID";

// ---- Declaration tables --------------------------------------------------------

const char *const categoryMenu[] = {"Fax Category Fax", "Fax Category Speed Dial",
                                    "Fax Category IP Fax (SIP)"};
// Committed values are one more than the menu index, so the default 1 is the first entry of
// categoryMenu. SelectedItemNumber() - 1 turns a value back into a category everywhere in this
// file.
const IniData categoryPopupIniData = {.defaultValue = 1, .initialValue = -1, .menu = categoryMenu};

// The current phone book's name is stored in a 255-byte preference value.
const TextIniData currentPBIniData = {.minLength = 0, .maxLength = 254};
// Allows one character range that starts at the space, so control characters below it cannot enter
// the name.
const TextEditFilterData currentPBFltrData = {.characterFilter = {1, {{0x20, 0xffff}}}};
// Stored as text under this ticket key. Because the control is built with vl::kPrefUserCurrent,
// SetValueToPreference in ShowCurrentPhonebookName writes the shown name to the current user's
// preferences.
const AccessInfo currentPBAcssInfo = {kValueText, nullptr,
                                      VL_TICKET_KEY("DFCurrentPhonebookNameReference")};

// Delayed send off holds the time title and picker.
const IniData delayedSendIniData = {
    .defaultValue = 0,
    .initialValue = -1,
    .title = "Fax Phonebook Job Confirmation Window Delayed Send Check Box String"};
// Indexed by the check box value. Off (0) disables the time title and picker, and on disables
// nothing, so a time can only be chosen for a delayed send.
const ControlTagList delayedSendDisable[] = {/* off */ {kJCTimeTitle, kJCTimePicker},
                                             /* on */ {}};
// Ties the disable table to the delayed-send check box built in the job confirmation constructor.
const CnstrnInfo delayedSendCnstrnInfo = {.disable = delayedSendDisable};
// Starting time of the picker. ResetForJob replaces it with today's local midnight before each
// job.
const ClockIniData timePickerIniData = {.defaultTime = {.hour = 0, .minute = 0}};

// Device options the device options panel stores for all users.
constexpr const char *kFaxModulePref = VL_TICKET_KEY("DeviceOptionFaxModuleTypePopupListReference");
// These preferences are read per printer in ReadDeviceOptions, using vl::PrefUser::any.
constexpr const char *kExpansionKitPref =
    VL_TICKET_KEY("DeviceOptionPhonebookExpansionKitPopupListReference");
constexpr const char *kISDNG4Pref = VL_TICKET_KEY("DeviceOptionISDNG4TypePopupListReference");
// Line prefixes dialled before the number. A value longer than kMaxLinePrefix is dropped entirely:
// "12345" is kept, while "123456" becomes empty.
constexpr const char *kOutlinePref = VL_TICKET_KEY("DeviceOptionOutlineNumberEtxtReference");
constexpr const char *kInlinePref = VL_TICKET_KEY("DeviceOptionInlineNumberEtxtReference");
constexpr size_t kMaxLinePrefix = 5;

// The position of the option's default keyword among the words; -1 when the
// option is missing or no word matches.
int PPDWordIndex(ppd_file_t *ppd, const char *option, std::vector<const char *> words) {
    // The words are taken by value so that their data() stays valid for the call. For example,
    // with VLReEnter defaulting to "On", the list {"Off", "On"} gives 1.
    return GetValueFromPPD(ppd, option, words.data(), static_cast<int>(words.size()));
}

} // namespace

// One row per record, in list order, with two columns: name, then address. Both the recipient list
// and the job confirmation list are filled from this.
std::vector<std::vector<std::string>> vl::RecipientListRows(const std::vector<Record> &records) {
    std::vector<std::vector<std::string>> rows;
    for (const Record &r : records)
        rows.push_back({r.text(Name_Key), r.text(Address_Key)});
    return rows;
}

// Shows a refusal as a question (OK and Cancel) or as a warning (OK only). It returns true only
// for a question answered with its first button, so a warning returns false even after OK, and
// callers treat false as "stop".
bool ShowRecipientRefusal(const vl::Bundle *bundle, const RecipientRefusal &refusal,
                          const std::string &table) {
    const bool question = refusal.kind == RecipientRefusal::Kind::question;
    vl::Alert alert;
    alert.style = question ? vl::AlertStyle::question : vl::AlertStyle::warning;
    alert.title = vl::LocalizedOrKey(bundle, refusal.titleKey, table);
    // The localized title also serves as the message line. The refusal's own text goes in as the
    // informative text.
    alert.message = alert.title;
    alert.informativeText = RecipientRefusalText(bundle, refusal, table);
    alert.buttons = {vl::LocalizedOrKey(bundle, "OK Button Ctrl", table)};
    if (question)
        alert.buttons.push_back(vl::LocalizedOrKey(bundle, "Cancel Button Ctrl", table));
    return vl::RunAlert(alert) == vl::kAlertFirstButton && question;
}

// ---- Controls ---------------------------------------------------------------------

bool DFButtonCtrl::UIEventHandler() {
    // Runs the bound handler when there is one. It reports true either way, including for buttons
    // built with no handler.
    if (handler_)
        handler_();
    return true;
}

// The base popup handler runs first and the change callback second. The base result is returned
// whatever the callback does.
bool DFFaxCategoryPopupCtrl::UIEventHandler() {
    bool ok = PopupControl::UIEventHandler();
    if (changed_)
        changed_();
    return ok;
}

namespace {

// A fax number field takes the spaces, brackets, dashes and dots people group
// digits with: what it vets is the number as dialled.
class FaxNumberFormatter : public TextEditFormatter {
  public:
    // The category decides how TypedNumber turns the proposed text into a dialled number. Only
    // that number is vetted against the fax filter and the given maximum length.
    FaxNumberFormatter(int category, uint32_t maxLength)
        : TextEditFormatter(&faxFltrData, maxLength), category_(category) {}
    bool isPartialStringValid(const std::string &proposedText) override {
        // Partial edits are judged on the converted number, not on the raw text in the field.
        return TextEditFormatter::isPartialStringValid(TypedNumber(category_, proposedText));
    }

  private:
    int category_;
};

} // namespace

// Starts with the plain fax limits. SetIPFax switches the limits and the formatter together when
// the category changes.
DFFacNumberTextEdit::DFFacNumberTextEdit(vl::Widget *widget)
    : TextEditCtrl(widget, &faxIniData, nullptr, nullptr, nullptr, &faxFltrData) {}

const TextIniData &DFFacNumberTextEdit::Limits() const {
    // SIP fax numbers use their own length limits, and every other category uses the fax ones.
    return ipFax_ ? sipFaxIniData : faxIniData;
}

bool DFFacNumberTextEdit::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    // SetIPFax runs again after the base initialisation because the formatter can only be attached
    // once ControlPtr exists. Before that, SetIPFax only records the flag and the limits.
    bool ok = TextEditCtrl::InitializeCtrl(bundle, ppd);
    SetIPFax(ipFax_);
    if (ControlPtr) {
        ControlPtr->setTextDidChange([](vl::Widget &w) {
            // Each edit is upper-cased. The text is set back only when upper-casing changed it, so
            // text that is already upper case is left as typed.
            std::string upper = UpperCaseNumber(w.text());
            if (upper != w.text())
                w.setText(upper);
        });
    }
    return ok;
}

void DFFacNumberTextEdit::SetIPFax(bool ipFax) {
    // Keeps textEditIniDataPtr and the formatter's maxLength on the same TextIniData, so the
    // control's limits and the typing filter always agree.
    ipFax_ = ipFax;
    textEditIniDataPtr = &Limits();
    if (ControlPtr)
        ControlPtr->setFormatter(std::make_unique<FaxNumberFormatter>(
            ipFax ? kFaxCategoryIPFax : kFaxCategoryFax, Limits().maxLength));
}

// ---- The recipient window: initialisation ---------------------------------------------

FaxRecipientWindowsClass::FaxRecipientWindowsClass(vl::Nib &nib)
    : FaxPBPopupWinInPanel(nib.window(kRecipientWindowName), "Fax Recipient Window Title String"),
      nib_(nib) {
    // With no window of this name, no controls or sub-windows are created. The methods below check
    // windowRef before using the window.
    vl::Window *window = nib.window(kRecipientWindowName);
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    auto label = [&](ControlTag tag, const char *key) {
        AddControl(std::make_unique<StaticTextEditControl>(w(tag), key));
    };
    // Binds a button to a member function of this window. Every button below goes through
    // DFButtonCtrl, so a click calls the member with no arguments.
    auto button = [&](ControlTag tag, const char *key, void (FaxRecipientWindowsClass::*fn)()) {
        AddControl(std::make_unique<DFButtonCtrl>(w(tag), key, [this, fn] { (this->*fn)(); }));
    };
    label(kDFNameTitle, "Fax Recipient Window Name Title String");
    name_ = AddControl(std::make_unique<TextEditCtrl>(w(kDFNameEdit), &recipientNameIniData,
                                                      nullptr, nullptr, nullptr, &nameFltrData));
    label(kDFListTitle, "Fax Recipient Window Recipients List Title String");
    button(kDFAddToButton, "Add To Button Ctrl", &FaxRecipientWindowsClass::OnAdd);
    label(kDFFaxNumberTitle, "Fax Recipient Window Fax Number Title String");
    faxNumber_ = AddControl(std::make_unique<DFFacNumberTextEdit>(w(kDFFaxNumberEdit)));
    label(kDFSpeedDialTitle, "Fax Recipient Window Speed Dial Title String");
    speedDial_ = AddControl(std::make_unique<TextEditCtrl>(
        w(kDFSpeedDialEdit), &speedDialIniData, nullptr, nullptr, nullptr, &speedDialFltrData));
    label(kDFCategoryTitle, "Fax Recipient Window Category Title String");
    category_ = AddControl(std::make_unique<DFFaxCategoryPopupCtrl>(
        w(kDFCategoryPopup), &categoryPopupIniData, [this] { OnCategoryChanged(); }));
    label(kDFCurrentPBTitle, "Fax Recipient Window Current Phonebook Title String");
    // Unlike the other fields, this one is bound to a ticket key and to the current user's
    // preferences, so the shown phone book name persists between dialogs.
    currentPB_ = AddControl(std::make_unique<TextEditCtrl>(
        w(kDFCurrentPBEdit), &currentPBIniData, nullptr, &currentPBAcssInfo, vl::kPrefUserCurrent,
        &currentPBFltrData));
    button(kDFLookUpButton, "Look Up Button Ctrl", &FaxRecipientWindowsClass::OnLookUp);
    button(kDFInformationButton, "Information Button Ctrl",
           &FaxRecipientWindowsClass::OnInformation);
    button(kDFCommunicationButton, "Communication Button Ctrl",
           &FaxRecipientWindowsClass::OnCommunication);
    button(kDFDeleteButton, "Delete From List Button Ctrl", &FaxRecipientWindowsClass::OnDelete);
    button(kDFAddToPhonebookButton, "Add To Phonebook Button Ctrl",
           &FaxRecipientWindowsClass::OnAddToPhonebook);
    button(kDFOkButton, "OK Button Ctrl", &FaxRecipientWindowsClass::OnOK);
    button(kDFCancelButton, "Cancel Button Ctrl", &FaxRecipientWindowsClass::OnCancel);
    AddControl(std::make_unique<DFButtonCtrl>(w(kDFHelpButton), nullptr, [this] {
        GotoHelpPage(GetPDEBundleRef(), "AddressSetting.htm", "");
    }));
    // A change of selection re-enables Delete, Information and Communication through
    // ApplyRestriction.
    if (vl::Widget *list = w(kDFRecipientList))
        list->setAction([this](vl::Widget &) { ApplyRestriction(); });
    // The directory section reports the chosen people through this callback. They are vetted and
    // added like typed numbers, and then the list is redrawn.
    directory_ = std::make_unique<FaxDirectorySection>(
        window,
        DirectorySectionTags{kDFDirectoryTitle, kDFDirectorySearch, kDFDirectoryStatus,
                             kDFDirectoryResults, kDFDirectoryAddToList,
                             kDFDirectoryAddToPhonebook},
        [this](const FaxDirectorySection::People &people) {
            AddDirectoryPeople(faxPBRecipientData, people);
            RefreshRecipientList();
        });

    // All four sub-windows come from the same nib as this window. When one of them has no window,
    // its constructor returns early and the calls that use it fail or do nothing.
    recipientInfo_ = AddWindow(std::make_unique<FaxRecipientInfoWindowsClass>(
        nib.window(kRecipientInfoWindowName), *this));
    jobConfirm_ = AddWindow(std::make_unique<FaxPBJobConfirmationWindowsClass>(
        nib.window(kJobConfirmationWindowName), *this));
    commSetting_ = AddWindow(
        std::make_unique<FaxPBCommSettingWindowsClass>(nib.window(kCommSettingWindowName)));
    numberConfirm_ = AddWindow(std::make_unique<FaxNumberConfirmWindowsClass>(
        nib.window(kNumberConfirmWindowName), *this));
}

FaxRecipientWindowsClass::~FaxRecipientWindowsClass() = default;

int FaxRecipientWindowsClass::InitializeUserPane(vl::Bundle *bundle, ppd_file_t *ppd) {
    // Each PPD setting becomes the index of its default keyword, or -1 when missing. Context
    // treats only the value 1 as on for the re-enter and single-recipient settings.
    needToConfirmAddress = PPDWordIndex(ppd, "VLReEnter", {"Off", "On"});
    restrictAddressType =
        PPDWordIndex(ppd, "VLResAddress", {"Normal", "FaxAndPhonebook", "SpeedDial", "Phonebook"});
    restrictMultiAddInput = PPDWordIndex(ppd, "VLResMulAd", {"Off", "On"});
    return FaxPBPopupWinInPanel::InitializeUserPane(bundle, ppd);
}

void FaxRecipientWindowsClass::ReadDeviceOptions() {
    const std::string printer = GetCurrentPrinterString();
    // Gives nullopt when no printer is current or when the preference is not stored, so absent
    // options fall back to the defaults below.
    auto read = [&](const char *key) -> std::optional<std::string> {
        std::string value;
        if (printer.empty() ||
            !::GetValueFromPreference(key, vl::PrefUser::any, printer.c_str(), &value))
            return std::nullopt;
        return value;
    };
    // A module type outside 1 to 4 is no module type: taken as absent.
    std::optional<std::string> module = read(kFaxModulePref);
    // For example, a stored "3" makes module 3 and sets faxModuleStored. A stored "7", or no value
    // at all, leaves faxModuleStored false and uses module 2.
    int type = module ? static_cast<int>(vl::LeadingNumber(*module)) : 0;
    faxModuleStored = type >= 1 && type <= 4;
    curFaxModule = faxModuleStored ? type : 2;
    std::optional<std::string> kit = read(kExpansionKitPref);
    // The expansion kit counts only when its value leads with 1 and the module is not 3. The ISDN
    // G4 kit below counts only with value 1 on module 1.
    curPhonebookExpansion = kit && vl::LeadingNumber(*kit) == 1 && curFaxModule != 3;
    std::optional<std::string> isdn = read(kISDNG4Pref);
    curISDNG4Kit = isdn && vl::LeadingNumber(*isdn) == 1 && curFaxModule == 1;
    // A prefix longer than the device dials is not used at all: cutting it
    // would dial another number.
    auto prefix = [&](const char *key) {
        std::string value = read(key).value_or("");
        return value.size() <= kMaxLinePrefix ? value : std::string();
    };
    curOutlineNumber = prefix(kOutlinePref);
    curInlineNumber = prefix(kInlinePref);
}

void FaxRecipientWindowsClass::ReInitializeUserPaneControl(vl::Bundle *bundle, ppd_file_t *ppd) {
    // Order matters here. The list is emptied and the device options are read first, because
    // MaxRecipients works from Context(), which includes the module read just before.
    faxPBRecipientData.removeAllRecipient();
    ReadDeviceOptions();
    faxPBRecipientData.setMaxRecipientNum(MaxRecipients(Context()));
    FaxPBPopupWinInPanel::ReInitializeUserPaneControl(bundle, ppd);
    // Clears the delayed-send choice and resets the time for the new job.
    if (jobConfirm_)
        jobConfirm_->ResetForJob();
}

RecipientContext FaxRecipientWindowsClass::Context() const {
    // A fresh snapshot of the PPD restrictions and device options. The checks in the adding rules
    // take their limits from this.
    return {.restrictAddress = restrictAddressType,
            .oneRecipient = restrictMultiAddInput == 1,
            .reEnter = needToConfirmAddress == 1,
            .faxModule = curFaxModule,
            .faxModuleStored = faxModuleStored,
            .phonebookExpansion = curPhonebookExpansion};
}

// ---- Showing ------------------------------------------------------------------------

int FaxRecipientWindowsClass::ActivateWindow() {
    // Runs one job. StartJob resets everything, a pending start request is added once and then
    // dropped, and numbers kept from a cancelled run come back. The window then runs modally, and
    // its outcome decides what is kept.
    if (!windowRef)
        return -1;
    StartJob();
    if (startWith_) {
        AddRequestedRecipients(Context(), faxPBRecipientData, *startWith_);
        startWith_.reset();
    }
    // What was typed before a Cancel in this dialog comes back.
    for (const Record &r : keptOnCancel_)
        faxPBRecipientData.addRecipient(r);
    RefreshRecipientList();
    windowRef->runModal();
    KeepOnCancel();
    return 0;
}

void FaxRecipientWindowsClass::KeepOnCancel() {
    // OK (a true exitState) forgets the kept recipients. Cancel keeps a copy of the whole list for
    // the next ActivateWindow.
    if (exitState)
        keptOnCancel_.clear();
    else
        keptOnCancel_ = faxPBRecipientData.getRecipientArray();
}

void FaxRecipientWindowsClass::StartJob() {
    // Starts as cancelled, so closing the window any way other than OK leaves exitState false.
    exitState = false;
    ReInitializeUserPane();
    SetUIDataToIniData();
    // The category is committed after the UI data are reset and before they are shown, so the
    // popup opens on IP fax for module 3 and on fax otherwise.
    category_->SetCommittedValue(curFaxModule == 3 ? kFaxCategoryIPFax + 1 : kFaxCategoryFax + 1);
    SetCurrentValueToUI();
    // The current phone book's name.
    FaxPhonebookModel book;
    // The path is shown just as the configuration gives it. With no configured book, the field
    // keeps whatever SetCurrentValueToUI put there.
    if (std::optional<std::string> path = book.getMyFaxFileNameFromConfig())
        currentPB_->GetControlPtr()->setText(*path);
    // Items by module and restriction.
    const RecipientChoices choices = ChoicesFor(Context());
    vl::Widget *popup = category_->GetControlPtr();
    popup->setAutoenablesItems(false);
    // Each category is enabled as ChoicesFor allows. Auto-enabling is turned off first so these
    // states are not overridden.
    for (int category : {kFaxCategoryFax, kFaxCategorySpeedDial, kFaxCategoryIPFax})
        popup->setItemEnabled(category, choices.category[category]);
    for (ControlTag tag :
         {kDFNameEdit, kDFFaxNumberEdit, kDFSpeedDialEdit, kDFCategoryPopup, kDFAddToButton})
        windowRef->findWidget(tag)->setEnabled(choices.typing);
    windowRef->findWidget(kDFLookUpButton)->setEnabled(choices.phonebook);
    // A single allowed category is selected and locked. Under the FaxAndPhonebook restriction, fax
    // is selected but the popup stays enabled.
    if (choices.onlyCategory) {
        popup->selectItem(*choices.onlyCategory);
        popup->setEnabled(false);
    } else if (restrictAddressType == kRestrictFaxAndPhonebook) {
        popup->selectItem(kFaxCategoryFax);
    }
    // Reads the selection made above back into the control, so SelectedItemNumber in
    // OnCategoryChanged sees it.
    category_->GetValueFromUI();
    OnCategoryChanged();
    // Typing starts with the name.
    windowRef->makeFirstResponder(choices.typing ? name_->GetControlPtr() : nullptr);
    RefreshRecipientList();
    directory_->Start(GetPDEBundleRef(), LocalizeTableName.value_or(""));
    // When typing is not allowed, the directory search and its add-to-list button are disabled as
    // well. This runs after Start, which may set their states.
    if (!choices.typing)
        for (ControlTag tag : {kDFDirectorySearch, kDFDirectoryAddToList})
            if (vl::Widget *w = windowRef->findWidget(tag))
                w->setEnabled(false);
}

// Opens the window again without StartJob, so the list and the fields stay as they were.
int FaxRecipientWindowsClass::ReActivateWindow() {
    if (!windowRef)
        return -1;
    exitState = false;
    RefreshRecipientList();
    windowRef->runModal();
    KeepOnCancel();
    return 0;
}

void FaxRecipientWindowsClass::OnCategoryChanged() {
    // For speed dial, only the speed dial field and its title are shown, in place of the fax
    // number ones. IP fax keeps the number field but switches its limits.
    int category = category_->SelectedItemNumber() - 1;
    bool speedDial = category == kFaxCategorySpeedDial;
    windowRef->findWidget(kDFFaxNumberEdit)->setHidden(speedDial);
    windowRef->findWidget(kDFFaxNumberTitle)->setHidden(speedDial);
    windowRef->findWidget(kDFSpeedDialEdit)->setHidden(!speedDial);
    windowRef->findWidget(kDFSpeedDialTitle)->setHidden(!speedDial);
    faxNumber_->SetIPFax(category == kFaxCategoryIPFax);
    ApplyRestriction();
}

// Buttons that depend on the list and its selection.
void FaxRecipientWindowsClass::ApplyRestriction() {
    // Delete needs at least one selected row. Information needs exactly one row with a record.
    // Communication also needs that record not to be a speed dial.
    vl::Widget *list = windowRef->findWidget(kDFRecipientList);
    const std::vector<int> &selected = list->selectedRows();
    windowRef->findWidget(kDFDeleteButton)->setEnabled(!selected.empty());
    // Null when the selection is not exactly one row or the index has no record, which disables
    // both buttons below.
    const Record *one = selected.size() == 1
                            ? faxPBRecipientData.getRecipientAtIndex(size_t(selected.front()))
                            : nullptr;
    windowRef->findWidget(kDFCommunicationButton)
        ->setEnabled(one && vl::RecipientCategory(*one) != kFaxCategorySpeedDial);
    windowRef->findWidget(kDFInformationButton)->setEnabled(one != nullptr);
}

void FaxRecipientWindowsClass::RefreshRecipientList() {
    // Does nothing before the window exists, so the directory callback and the adding paths can
    // call this at any time.
    if (!windowRef)
        return;
    windowRef->findWidget(kDFRecipientList)
        ->setRows(vl::RecipientListRows(faxPBRecipientData.getRecipientArray()));
    ApplyRestriction();
}

void FaxRecipientWindowsClass::ShowMessage(const std::string &key,
                                           const std::vector<std::string> &args) {
    // Raised under kAddTitle with a single OK button. The arguments fill the localized message.
    vl::ShowCriticalAlert(GetPDEBundleRef(), kAddTitle, key, args, {"OK Button Ctrl"},
                          LocalizeTableName.value_or(""));
}

// ---- Adding ---------------------------------------------------------------------------

bool FaxRecipientWindowsClass::Answer(const RecipientRefusal &refusal) {
    // True only when a question was answered with OK (see ShowRecipientRefusal).
    return ShowRecipientRefusal(GetPDEBundleRef(), refusal, LocalizeTableName.value_or(""));
}

bool FaxRecipientWindowsClass::ConfirmNumber(const std::string &number, int category) {
    // Without the re-enter setting, every number passes. With it, a missing confirmation window
    // refuses every number.
    if (!Context().reEnter)
        return true;
    return numberConfirm_ && numberConfirm_->Confirm(number, category);
}

void FaxRecipientWindowsClass::OnAdd() {
    // Syncs the controls first, so the check below sees the text as typed right now.
    SycValueFromUI();
    int category = category_->SelectedItemNumber() - 1;
    // The number comes from the field of the selected category: the speed dial field for speed
    // dial, the fax number field otherwise.
    std::string number = category == kFaxCategorySpeedDial ? speedDial_->GetControlPtr()->text()
                                                           : faxNumber_->GetControlPtr()->text();
    TypedRecipientCheck checked = CheckTypedRecipient(Context(), faxPBRecipientData, category,
                                                      name_->GetControlPtr()->text(), number);
    // The refusal is shown and the add stops. Since nothing was added, OnOK can tell the add
    // failed from the unchanged count.
    if (checked.refusal) {
        Answer(*checked.refusal);
        return;
    }
    // The re-entered number is checked against the number as the record stores it, not the raw
    // field text.
    if (!ConfirmNumber(checked.record.text(Address_Key), category))
        return;
    // AddRecipient may ask questions through Answer. CorrectCtrlUI is applied to the three fields
    // only after a successful add, and the list is refreshed either way.
    if (AddRecipient(faxPBRecipientData, checked.record,
                     [this](const RecipientRefusal &why) { return Answer(why); })) {
        for (TextEditCtrl *field : {static_cast<TextEditCtrl *>(faxNumber_), speedDial_, name_})
            field->CorrectCtrlUI();
    }
    RefreshRecipientList();
}

void FaxRecipientWindowsClass::AddDirectoryPeople(FaxPBRecipientModel &list,
                                                  const std::vector<vl::DirectoryPerson> &people) {
    // Every person is added as a fax recipient. The first refusal or declined confirmation stops
    // the loop, while people already added stay in the list.
    const RecipientContext context = Context();
    for (const vl::DirectoryPerson &p : people) {
        // A name the field takes; the number as if typed.
        const std::string name = RecipientNameFor(p);
        // Checks in order: the fax category is offered, the fields take the name and number, and
        // then the typed checks against the list. The first refusal found is the one shown.
        std::optional<RecipientRefusal> refusal = CheckCategoryOffered(context, kFaxCategoryFax);
        if (!refusal)
            refusal = CheckFieldsTake(kFaxCategoryFax, name, p.fax);
        TypedRecipientCheck checked;
        // checked is filled only when no earlier refusal occurred. Otherwise the loop breaks
        // before checked is used.
        if (!refusal)
            refusal = (checked = CheckTypedRecipient(context, list, kFaxCategoryFax, name, p.fax))
                          .refusal;
        if (refusal) {
            Answer(*refusal);
            break;
        }
        if (!ConfirmNumber(checked.record.text(Address_Key), kFaxCategoryFax))
            break;
        // A refusal from AddRecipient itself does not stop the loop, so the next person is still
        // tried.
        AddRecipient(list, checked.record,
                     [this](const RecipientRefusal &why) { return Answer(why); });
    }
}

// ---- List buttons ----------------------------------------------------------------------

void FaxRecipientWindowsClass::OnOK() {
    // With an empty list, a number typed but not added yet is added first, as
    // Add to List would; when it is refused (said so), the window stays.
    SycValueFromUI();
    // The typed number is taken from the field of the selected category, as OnAdd would read it.
    const bool speedDial = category_->SelectedItemNumber() - 1 == kFaxCategorySpeedDial;
    const std::string &typed =
        (speedDial ? speedDial_->GetControlPtr() : faxNumber_->GetControlPtr())->text();
    // Only with an empty list, and only when the field holds more than spaces and tabs. A number
    // typed next to a non-empty list is ignored on OK.
    if (faxPBRecipientData.recipientCount() == 0 &&
        typed.find_first_not_of(" \t") != std::string::npos) {
        // OnAdd reports refusals itself. An unchanged count means the add failed, and the window
        // stays open.
        const size_t before = faxPBRecipientData.recipientCount();
        OnAdd();
        if (faxPBRecipientData.recipientCount() == before)
            return;
    }
    // A question refusal lets the user go on with OK. A warning, or Cancel, keeps the window open.
    if (auto refusal = CheckListForSending(faxPBRecipientData.getRecipientArray());
        refusal && !Answer(*refusal))
        return;
    CloseWith(true);
}

void FaxRecipientWindowsClass::OnCancel() {
    // Closes with a false exit state, so KeepOnCancel keeps the list for the next run.
    CloseWith(false);
}

void FaxRecipientWindowsClass::OnDelete() {
    std::vector<int> rows = windowRef->findWidget(kDFRecipientList)->selectedRows();
    if (rows.empty())
        return;
    // Asks before deleting, with OK first. Any other answer leaves the list unchanged.
    int answer = vl::ShowCriticalAlert(GetPDEBundleRef(), "Warning_Delete_Recipients_Win_Title_ID",
                                       "Warning_Delete_Recipients_Win_Content_ID", {},
                                       {"OK Button Ctrl", "Cancel Button Ctrl"},
                                       LocalizeTableName.value_or(""));
    if (answer != vl::kAlertFirstButton)
        return;
    // Going through a set sorts the rows and drops repeated ones before removal.
    faxPBRecipientData.removeRecipientAtIndexes(std::set<size_t>(rows.begin(), rows.end()));
    // The selection is cleared before the rows change, so ApplyRestriction does not see stale
    // rows.
    windowRef->findWidget(kDFRecipientList)->selectRows({});
    RefreshRecipientList();
}

void FaxRecipientWindowsClass::OnInformation() {
    int row = windowRef->findWidget(kDFRecipientList)->selectedRow();
    // Edit is true only when the information window closed with OK after replacing the recipient.
    if (row >= 0 && recipientInfo_ && recipientInfo_->Edit(row))
        RefreshRecipientList();
}

void FaxRecipientWindowsClass::OnCommunication() {
    int row = windowRef->findWidget(kDFRecipientList)->selectedRow();
    auto &recipients = faxPBRecipientData.getRecipientArray();
    // The row is checked against the list size here, because selectedRow may be -1 or out of date.
    if (row >= 0 && row < int(recipients.size()) && commSetting_)
        commSetting_->ActivateWindow(
            recipients[size_t(row)],
            restrictAddressType == kRestrictPhonebook ? kCommSettingsReadOnly
                                                      : kCommSettingsEditable,
            {.isdnG4Kit = curISDNG4Kit, .noRelay = restrictMultiAddInput == 1});
}

FaxPhonebookSelectWindowsClass *FaxRecipientWindowsClass::loadPhonebookWins() {
    // Loaded once. The nib is assigned inside the condition. With no bundle or a failed load this
    // returns nullptr, and the next call tries again.
    if (!phonebook_ && GetPDEBundleRef() &&
        (phonebookNib_ = vl::Nib::Load(*GetPDEBundleRef(), kPhonebookWindowName))) {
        phonebook_ = AddWindow(std::make_unique<FaxPhonebookSelectWindowsClass>(
            phonebookNib_->window(kPhonebookWindowName), *this));
        if (phonebook_) {
            // The print settings are handed over before InitializeUserPane, so the selection
            // window initialises against the same session as this window.
            phonebook_->SetCurrentPrintSettings(GetCurrentPMPrintSettings(), GetCurrentPPD(),
                                                GetCurrentPDECallbackObj(),
                                                GetCurrentPrintSession());
            phonebook_->InitializeUserPane(GetPDEBundleRef(), GetCurrentPPD());
        }
    }
    return phonebook_;
}

void FaxRecipientWindowsClass::ShowCurrentPhonebookName(const std::string &path) {
    if (!currentPB_ || !currentPB_->GetControlPtr())
        return;
    // Only the last path component is shown. When the field already holds it, the preference is
    // not written again.
    std::string name = vl::LastPathComponent(path);
    if (currentPB_->GetControlPtr()->text() == name)
        return;
    currentPB_->GetControlPtr()->setText(name);
    currentPB_->GetValueFromUI();
    // Makes the new name the current user's stored current phone book name.
    currentPB_->SetValueToPreference();
}

std::optional<RecipientRefusal>
FaxRecipientWindowsClass::AddRequested(const RecipientRequest &request) {
    // Refusals are returned, not shown, so the caller decides how to report them.
    if (!windowRef)
        return RecipientRefusal{.detail = "the recipient window cannot be loaded"};
    // StartJob empties the list first, so the request replaces any earlier recipients.
    StartJob();
    RequestResult result = AddRequestedRecipients(Context(), faxPBRecipientData, request);
    if (result.bookPath)
        ShowCurrentPhonebookName(*result.bookPath);
    RefreshRecipientList();
    // A refusal from the request comes first. Otherwise the full list is checked as OK would check
    // it.
    if (result.refusal)
        return result.refusal;
    return CheckListForSending(faxPBRecipientData.getRecipientArray());
}

bool FaxRecipientWindowsClass::ShowPhonebookAlone() {
    if (!windowRef)
        return false;
    StartJob();
    // The editor is opened only when the phonebook choice is allowed. The result says whether it
    // opened, not whether anything changed.
    FaxPhonebookSelectWindowsClass *window =
        ChoicesFor(Context()).phonebook ? loadPhonebookWins() : nullptr;
    if (window)
        window->Select(/*editor=*/true);
    return window != nullptr;
}

void FaxRecipientWindowsClass::OnLookUp() {
    FaxPhonebookSelectWindowsClass *window = loadPhonebookWins();
    // Select is true only when it ended with OK, and OK makes the picked list the recipient list,
    // so the list is redrawn only then.
    if (window && window->Select())
        RefreshRecipientList();
}

// ---- Adding recipients to the phone book ---------------------------------------------------

namespace {

// The entry keys a recipient can carry; the others stay as the entry has them.
const char *const kRecipientEntryKeys[] = {
    Name_Key,        Address_Key,         AddressType_Key,  Company_Key,  Memo_Key,
    Tel_Key,         Email_Key,           CommMode_Key,     LineType_Key, SecureorRelay_Key,
    MailBoxId_Key,   MailBoxPassword_Key, Rlyprn_Key,       RlyID_Key,    RlyNum_Key,
    RlyDestList_Key, FCode_Key,           FCodePassword_Key};

// A list value takes precedence over a text value for the same key. Keys the recipient lacks keep
// the entry's value, as the probe and replacement paths below depend on.
void CopyRecipientInto(const Record &recipient, Record &entry) {
    for (const char *key : kRecipientEntryKeys) {
        if (const Record::List *list = recipient.list(key))
            entry.setList(key, *list);
        else if (recipient.has(key))
            entry.set(key, recipient.text(key));
    }
}

constexpr const char *kAddToPhonebookTitle = "Warning_Add_To_Phonebook_Win_Title_ID";

// The current book as its file holds it now; false after saying why when it
// is missing or fails its check (it is not written over then).
bool ReadBookToAddTo(FaxPhonebookModel &book, vl::Bundle *bundle, const std::string &table) {
    // The book is read fresh from its file, so the additions go onto the file's present content,
    // and SaveOrRestore later writes that same book.
    book.initialFaxPhoneBook();
    std::optional<std::string> path = book.getMyFaxFileNameFromConfig();
    if (!path || !vl::FileExists(*path)) {
        vl::ShowErrorAlert(bundle, "Warning_Specified_File_Not_Exist_Win_Title_ID",
                           "Warning_Specified_File_Not_Exist_Win_Content_ID", {}, table);
        return false;
    }
    bool valid = false;
    // valid is an out value. A readable file that fails the check is refused like an unreadable
    // one.
    if (!book.readMyFaxFile(*path, &valid) || !valid) {
        vl::ShowErrorAlert(bundle, "Warning_Specified_File_Not_Valiable_Win_Title_ID",
                           "Warning_Specified_File_Not_Valiable_Win_Content_ID", {}, table);
        return false;
    }
    return true;
}

// Speed dials never become entries. One alone is refused; among several, the
// first met is named and every one is dropped. False when nothing is left to add.
bool DropSpeedDials(std::vector<int> &rows, const std::vector<Record> &list, vl::Bundle *bundle,
                    const std::string &table) {
    // For example, with rows {0, 2, 5} where row 2 is a speed dial, row 2 is named in the alert
    // and rows become {0, 5}, giving true. If every selected row is a speed dial, the same alert
    // is shown and false is returned.
    auto speedDial = [&](int row) {
        return vl::RecipientCategory(list[size_t(row)]) == kFaxCategorySpeedDial;
    };
    auto first = std::find_if(rows.begin(), rows.end(), speedDial);
    if (first == rows.end())
        return true;
    // A single speed dial is refused with its own message, and nothing is added.
    if (rows.size() == 1) {
        vl::ShowCriticalAlert(bundle, kAddToPhonebookTitle,
                              "Warning_Warning_Add_To_Phonebook_Win_Content_ID", {}, table);
        return false;
    }
    const Record &r = list[size_t(*first)];
    vl::ShowCriticalAlert(bundle, kAddToPhonebookTitle,
                          "Warning_Warning_Add_Multi_To_Phonebook_Win_Content_ID",
                          {r.text(Name_Key), r.text(Address_Key)}, table);
    std::erase_if(rows, speedDial);
    return !rows.empty();
}

// Adds the recipients of the rows to the book in memory, each a new entry or,
// when the person agrees, in place of its duplicate; the rows added.
std::vector<size_t> AddRecipientsTo(FaxPhonebookModel &book, const std::vector<int> &rows,
                                    const std::vector<Record> &list, bool several,
                                    vl::Bundle *bundle, const std::string &table) {
    // Each recipient is first copied into a fresh fax entry. That entry only serves to find a
    // duplicate, unless it is added.
    std::vector<size_t> added;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Record &recipient = list[size_t(rows[i])];
        Record probe = FaxPhonebookModel::initFax();
        CopyRecipientInto(recipient, probe);
        // The second button is No when several rows are being added, so declining skips this one
        // and the loop goes on. For a single row it reads Cancel, with the same effect.
        if (const Record *dup = book.CheckDuplication(probe)) {
            int answer = vl::ShowCriticalAlert(
                bundle, kAddToPhonebookTitle, "Warning_Duplicated_PB_Content_ID",
                {dup->text(Name_Key), dup->text(Address_Key)},
                {"OK Button Ctrl", several ? "No Button Ctrl" : "Cancel Button Ctrl"}, table);
            if (answer != vl::kAlertFirstButton)
                continue;
            // The entry keeps its Id, time stamp and what the recipient does not carry.
            Record replaced = *dup;
            // The duplicate's copy keeps its Id and the keys the recipient lacks. Every individual
            // carrying that Id is replaced.
            CopyRecipientInto(recipient, replaced);
            for (Record &e : *book.getAddrsByType(kFaxRecordIndividual))
                if (e.text(Id_Key) == replaced.text(Id_Key))
                    e = replaced;
            added.push_back(size_t(rows[i]));
            continue;
        }
        // Duplicates replace entries, so only new entries count against the limit. For example,
        // with 5 rows and the limit reached at i = 3, the message reports 2 rows not added, and
        // the loop ends there.
        if (book.getFaxCountByType(kFaxRecordIndividual) >= kMaxPhonebookIndividuals) {
            vl::ShowCriticalAlert(
                bundle, "Warning_Add_Individual_Group_Win_Title_ID",
                "Warning_Add_Individual_Exceeding_Maximum_Num_Content_Title_ID",
                {std::to_string(kMaxPhonebookIndividuals), std::to_string(rows.size() - i)}, table);
            break;
        }
        book.addFaxRecordsToPBByType(probe, kFaxRecordIndividual);
        added.push_back(size_t(rows[i]));
    }
    return added;
}

} // namespace

void FaxRecipientWindowsClass::OnAddToPhonebook() {
    std::vector<int> rows = windowRef->findWidget(kDFRecipientList)->selectedRows();
    std::vector<Record> &list = faxPBRecipientData.getRecipientArray();
    // Rows outside the list are dropped first, because the helpers below index the list without
    // checking.
    std::erase_if(rows, [&](int row) { return row < 0 || size_t(row) >= list.size(); });
    if (rows.empty())
        return;
    vl::Bundle *bundle = GetPDEBundleRef();
    const std::string table = LocalizeTableName.value_or("");
    FaxPhonebookModel book;
    // Decided from the selection before speed dials are dropped. It picks the No or Cancel wording
    // in the duplicate question.
    const bool several = rows.size() > 1;
    if (!ReadBookToAddTo(book, bundle, table) || !DropSpeedDials(rows, list, bundle, table))
        return;
    // Snapshots of both entry kinds before the additions. SaveOrRestore gets them to put back if
    // writing the file fails.
    const std::vector<Record> beforePeople = *book.getAddrsByType(kFaxRecordIndividual);
    const std::vector<Record> beforeGroups = *book.getAddrsByType(kFaxRecordGroup);
    std::vector<size_t> added = AddRecipientsTo(book, rows, list, several, bundle, table);
    if (added.empty())
        return;
    // On failure the refusal is shown, and no recipient is marked as coming from the phone book.
    if (auto refusal = SaveOrRestore(book, beforePeople, beforeGroups, kAddToPhonebookTitle)) {
        vl::ShowCriticalAlert(bundle, refusal->titleKey, refusal->messageKey, {}, table);
        return;
    }
    // The recipients now in the book are retyped as phone book fax entries. The rows still match
    // the list because the list did not change above.
    for (size_t row : added)
        list[row].set(RecodeType_Key, std::to_string(kPhonebook_Fax_Type));
    // Posted only after a successful write, so the selection window reloads a book that exists on
    // disk.
    book.postFaxPhonebookChanged(DFaxPhonebookModelChangedNotification);
    RefreshRecipientList();
}

// ---- Ticket ---------------------------------------------------------------------------

int FaxRecipientWindowsClass::SetValueToTicket(vl::PrintSettings *settings, bool lock) {
    if (!settings)
        return -50;
    // The line prefixes and the ISDN kit flag shape how each recipient is written to the ticket.
    RecipientItemContext context{curOutlineNumber, curInlineNumber, curISDNG4Kit};
    size_t failed = 0;
    // failed receives the index of the first recipient that could not be written.
    RecipientTicketStatus status =
        WriteRecipientListToTicket(*settings, faxPBRecipientData.getRecipientArray(),
                                   MarkedPageSize(GetCurrentPPD()), context, &failed);
    // Only a too-long item is explained, naming its recipient. Any other failure returns 1 without
    // a message.
    if (status == RecipientTicketStatus::itemTooLong) {
        const Record *r = faxPBRecipientData.getRecipientAtIndex(failed);
        ShowMessage("Warning_Recipient_Too_Long_ID",
                    {r ? r->text(Name_Key) : "", r ? r->text(Address_Key) : ""});
        return 1;
    }
    if (status != RecipientTicketStatus::ok)
        return 1;
    // The base controls are written only after the recipient list has been written.
    return FaxPBPopupWinInPanel::SetValueToTicket(settings, lock);
}

// ---- Number confirmation ----------------------------------------------------------------

FaxNumberConfirmWindowsClass::FaxNumberConfirmWindowsClass(vl::Window *window,
                                                           FaxRecipientWindowsClass &owner)
    : FaxPBPopupWinInPanel(window, "Title of Reentering Fax Address"), owner_(owner) {
    // With no window, neither button exists, and Confirm returns false.
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    AddControl(std::make_unique<DFButtonCtrl>(w(kNCOkButton), "OK Button Ctrl", [this] {
        vl::Widget *field = windowRef->findWidget(kNCNumberEdit);
        // The retyped text is compared with the expected number for the category. On a match, the
        // window closes with OK.
        std::optional<RecipientRefusal> mismatch =
            CheckNumberAgain(expected_, field->text(), category_);
        if (!mismatch) {
            CloseWith(true);
            return;
        }
        // On a mismatch the window stays open, the refusal is shown, and the field is emptied for
        // another try. Cancel is the only way out with false.
        setWinExitStateToCancel();
        owner_.Answer(*mismatch);
        field->setText("");
    }));
    AddControl(std::make_unique<DFButtonCtrl>(w(kNCCancelButton), "Cancel Button Ctrl",
                                              [this] { CloseWith(false); }));
}

bool FaxNumberConfirmWindowsClass::Confirm(const std::string &number, int category) {
    if (!windowRef)
        return false;
    // Kept for the OK handler, which compares against these.
    expected_ = number;
    category_ = category;
    windowRef->findWidget(kNCNumberLabel)->setText(number);
    vl::Widget *field = windowRef->findWidget(kNCNumberEdit);
    // The field is cleared and given the same filter and length limit as the field the number was
    // typed in.
    field->setText("");
    // The same field kind and limits as the number typed.
    if (category == kFaxCategorySpeedDial)
        field->setFormatter(
            std::make_unique<TextEditFormatter>(&speedDialFltrData, speedDialIniData.maxLength));
    else
        field->setFormatter(std::make_unique<FaxNumberFormatter>(
            category, (category == kFaxCategoryIPFax ? sipFaxIniData : faxIniData).maxLength));
    ActivateWindow();
    // True only when OK saw a matching number.
    return getWinExitState();
}

// ---- Recipient information ----------------------------------------------------------------

FaxRecipientInfoWindowsClass::FaxRecipientInfoWindowsClass(vl::Window *window,
                                                           FaxRecipientWindowsClass &owner)
    : FaxPBPopupWinInPanel(window, "Recipient Information Window Title String"), owner_(owner) {
    // With no window, no controls exist. Edit then returns false without showing anything.
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    auto text = [&](ControlTag tag, const TextIniData *ini, const TextEditFilterData *filter) {
        AddControl(std::make_unique<TextEditCtrl>(w(tag), ini, nullptr, nullptr, nullptr, filter));
    };
    // clang-format off
    const std::pair<ControlTag, const char *> titles[] = {
        {kRINameTitle,      "Fax Recipient Window Name Title String"},
        {kRICategoryTitle,  "Fax Recipient Window Category Title String"},
        {kRICompanyTitle,   "Fax Phonebook Entry Window Company Title String"},
        {kRIFaxNumberTitle, "Fax Recipient Window Fax Number Title String"},
        {kRISpeedDialTitle, "Fax Recipient Window Speed Dial Title String"},
        {kRITelTitle,       "Fax Phonebook Entry Window Tel Title String"},
        {kRIEmailTitle,     "Fax Phonebook Entry Window Email Title String"},
        {kRIMemoTitle,      "Fax Phonebook Entry Window Memo Title String"},
    };
    // clang-format on
    for (const auto &[tag, key] : titles)
        AddControl(std::make_unique<StaticTextEditControl>(w(tag), key));
    // These fields carry the limits and filters of the matching phone book entry fields.
    text(kRINameEdit, &recipientNameIniData, &nameFltrData);
    // The category popup uses the same change handling as the recipient window: speed dial swaps
    // the number fields, and IP fax switches the limits.
    category_ = AddControl(std::make_unique<DFFaxCategoryPopupCtrl>(
        w(kRICategoryPopup), &categoryPopupIniData, [this] { OnCategoryChanged(); }));
    text(kRICompanyEdit, &companyIniData, &companyFltrData);
    faxNumber_ = AddControl(std::make_unique<DFFacNumberTextEdit>(w(kRIFaxNumberEdit)));
    text(kRISpeedDialEdit, &speedDialIniData, &speedDialFltrData);
    text(kRITelEdit, &telIniData, &telFltrData);
    text(kRIEmailEdit, &mailIniData, &mailFltrData);
    text(kRIMemoEdit, &memoIniData, &memoFltrData);
    AddControl(
        std::make_unique<DFButtonCtrl>(w(kRIOkButton), "OK Button Ctrl", [this] { OnOK(); }));
    AddControl(std::make_unique<DFButtonCtrl>(w(kRICancelButton), "Cancel Button Ctrl",
                                              [this] { CloseWith(false); }));
}

void FaxRecipientInfoWindowsClass::OnCategoryChanged() {
    // Shows only the field that matches the category, as the recipient window does.
    int category = category_->SelectedItemNumber() - 1;
    windowRef->findWidget(kRIFaxNumberEdit)->setHidden(category == kFaxCategorySpeedDial);
    windowRef->findWidget(kRIFaxNumberTitle)->setHidden(category == kFaxCategorySpeedDial);
    windowRef->findWidget(kRISpeedDialEdit)->setHidden(category != kFaxCategorySpeedDial);
    windowRef->findWidget(kRISpeedDialTitle)->setHidden(category != kFaxCategorySpeedDial);
    faxNumber_->SetIPFax(category == kFaxCategoryIPFax);
}

bool FaxRecipientInfoWindowsClass::Edit(int index) {
    // An index outside the list gives no record, and Edit returns false.
    const Record *current = owner_.getFaxPBRecipientModelPtr()->getRecipientAtIndex(size_t(index));
    if (!current || !windowRef)
        return false;
    index_ = index;
    ReInitializeUserPane();
    auto w = [this](ControlTag tag) { return windowRef->findWidget(tag); };
    // The address goes into the speed dial field for a speed dial and into the fax number field
    // for anything else. The other field is emptied.
    int category = vl::RecipientCategory(*current);
    w(kRINameEdit)->setText(current->text(Name_Key));
    w(kRICompanyEdit)->setText(current->text(Company_Key));
    w(kRITelEdit)->setText(current->text(Tel_Key));
    w(kRIEmailEdit)->setText(current->text(Email_Key));
    w(kRIMemoEdit)->setText(current->text(Memo_Key));
    w(kRIFaxNumberEdit)
        ->setText(category == kFaxCategorySpeedDial ? "" : current->text(Address_Key));
    w(kRISpeedDialEdit)
        ->setText(category == kFaxCategorySpeedDial ? current->text(Address_Key) : "");
    // The categories the recipient window allows.
    vl::Widget *popup = w(kRICategoryPopup);
    // An item here is enabled only when it can be selected in the recipient window and that
    // window's popup is enabled, so editing cannot pick a category the window would refuse.
    vl::Widget *ownerPopup = owner_.GetPanelControlPtr()->findWidget(kDFCategoryPopup);
    popup->setAutoenablesItems(false);
    for (int i = 0; i < 3; ++i)
        popup->setItemEnabled(i, ownerPopup->isItemSelectable(i) && ownerPopup->isEnabled());
    popup->setEnabled(ownerPopup->isEnabled());
    // Selects the recipient's current category and reads it back, so OnCategoryChanged shows the
    // right field.
    popup->selectItem(category);
    category_->GetValueFromUI();
    OnCategoryChanged();
    // Starts as cancelled. Only OnOK's CloseWith(true) makes the return value true.
    exitState = false;
    windowRef->runModal();
    return getWinExitState();
}

void FaxRecipientInfoWindowsClass::OnOK() {
    auto text = [this](ControlTag tag) { return windowRef->findWidget(tag)->text(); };
    FaxPBRecipientModel &model = *owner_.getFaxPBRecipientModelPtr();
    // The recipient is looked up again at OK time by the index saved in Edit.
    const Record *current = model.getRecipientAtIndex(size_t(index_));
    if (!current)
        return;
    std::string name = text(kRINameEdit);
    int category = category_->SelectedItemNumber() - 1;
    vl::Widget *popup = windowRef->findWidget(kRICategoryPopup);
    // A category that is negative or cannot be selected in this popup is refused with the range
    // message, and the window stays open.
    if (category < 0 || !popup->isItemSelectable(category)) {
        owner_.ShowMessage(kRangeKey);
        return;
    }
    std::string number =
        category == kFaxCategorySpeedDial ? text(kRISpeedDialEdit) : text(kRIFaxNumberEdit);
    // The checks Add applies.
    const RecipientContext context = owner_.Context();
    // The same name and number checks as Add. Each refusal is shown, and the window stays open.
    if (auto refusal = CheckRecipientName(name)) {
        owner_.Answer(*refusal);
        return;
    }
    if (auto refusal = CheckRecipientNumber(context, category, number)) {
        owner_.Answer(*refusal);
        return;
    }
    // Starts from the current record, so keys this window does not edit are kept.
    Record updated = *current;
    updated.set(Name_Key, name);
    updated.set(Company_Key, text(kRICompanyEdit));
    updated.set(Tel_Key, text(kRITelEdit));
    updated.set(Email_Key, text(kRIEmailEdit));
    updated.set(Memo_Key, text(kRIMemoEdit));
    // A speed dial gets the speed dial type, no address type, and its address from
    // SpeedDialAddress. Any other category becomes the normal type only if it was a speed dial
    // before, and otherwise keeps its type.
    if (category == kFaxCategorySpeedDial) {
        updated.set(RecodeType_Key, std::to_string(kSpeedDial_Fax_Type));
        updated.erase(AddressType_Key);
        updated.set(Address_Key, SpeedDialAddress(context, number));
    } else {
        if (vl::LeadingNumber(current->text(RecodeType_Key)) == kSpeedDial_Fax_Type)
            updated.set(RecodeType_Key, std::to_string(kNormal_Fax_Type));
        // IP fax is stored with address type "4", and every other category with "0". The number is
        // stored as TypedNumber gives it.
        updated.set(AddressType_Key, category == kFaxCategoryIPFax ? "4" : "0");
        updated.set(Address_Key, TypedNumber(category, number));
    }
    // The limits are checked with index_ passed in, so the record being replaced is not counted
    // against itself.
    if (auto refusal = CheckRecipientLimits(context, model, updated, index_)) {
        owner_.Answer(*refusal);
        return;
    }
    // The number is re-entered only when the address or the category actually changed. Editing
    // just the name or the memo asks for nothing.
    bool changed = updated.text(Address_Key) != current->text(Address_Key) ||
                   category != vl::RecipientCategory(*current);
    if (changed && !owner_.ConfirmNumber(updated.text(Address_Key), category))
        return;
    // ReplaceRecipient may ask questions through Answer. A false result leaves the list and the
    // window as they were.
    if (!ReplaceRecipient(model, updated, index_,
                          [this](const RecipientRefusal &why) { return owner_.Answer(why); }))
        return;
    CloseWith(true);
}

// ---- Job confirmation ---------------------------------------------------------------------

FaxPBJobConfirmationWindowsClass::FaxPBJobConfirmationWindowsClass(vl::Window *window,
                                                                   FaxRecipientWindowsClass &owner)
    : FaxPBPopupWinInPanel(window, "Fax Phonebook Job Confirmation Window Title String"),
      owner_(owner) {
    // With no window, ResetForJob, ActivateWindow and SetValueToTicket return early.
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    AddControl(std::make_unique<StaticTextEditControl>(
        w(kJCListTitle), "Fax Phonebook Job Confirmation Window Recipients List Title String"));
    // Its constraint info disables the time title and picker while delayed send is off.
    delayed_ = AddControl(std::make_unique<CheckBox>(w(kJCDelayedSendCheck), &delayedSendIniData,
                                                     &delayedSendCnstrnInfo, nullptr, nullptr));
    AddControl(std::make_unique<StaticTextEditControl>(
        w(kJCTimeTitle), "Fax Phonebook Job Confirmation Window Time Title String"));
    AddControl(std::make_unique<ClockControl>(w(kJCTimePicker), &timePickerIniData, nullptr,
                                              nullptr, nullptr, nullptr));
    // Send sends; Back returns to the recipients with the list as it is.
    AddControl(std::make_unique<DFButtonCtrl>(w(kJCOkButton), "Send Button Ctrl",
                                              [this] { CloseWith(true); }));
    AddControl(std::make_unique<DFButtonCtrl>(w(kJCAbortButton), "Abort Button Ctrl",
                                              [this] { CloseWith(false); }));
    AddControl(std::make_unique<DFButtonCtrl>(w(kJCHelpButton), nullptr, [this] {
        GotoHelpPage(GetPDEBundleRef(), "Confirmation.htm", "");
    }));
    // The hidden picker mirrors the visible one.
    if (vl::Widget *picker = w(kJCTimePicker))
        picker->setAction([window](vl::Widget &p) {
            window->findWidget(kJCTimePickerDummy)->setDateValue(p.dateValue());
        });
}

void FaxPBJobConfirmationWindowsClass::ResetForJob() {
    if (!windowRef)
        return;
    // Both pickers start at today's local date at 00:00, taken from now_.
    vl::GregorianDate midnight = vl::LocalGregorianDate(now_());
    midnight.hour = midnight.minute = 0;
    midnight.second = 0;
    vl::Date start = vl::DateFromLocalGregorian(midnight);
    windowRef->findWidget(kJCTimePicker)->setDateValue(start);
    windowRef->findWidget(kJCTimePickerDummy)->setDateValue(start);
    // Constraint counts start afresh; showing the values applies them once.
    ResetControlStatus();
    if (delayed_)
        delayed_->SetCommittedValue(0);
}

int FaxPBJobConfirmationWindowsClass::ActivateWindow() {
    if (!windowRef)
        return -1;
    exitState = false;
    // The list shown is the recipient window's current list, refilled on each activation.
    windowRef->findWidget(kJCRecipientList)
        ->setRows(vl::RecipientListRows(owner_.getFaxPBRecipientModelPtr()->getRecipientArray()));
    windowRef->runModal();
    // The choices are read back after the modal run, whether it ended with Send or Abort.
    SycValueFromUI();
    return 0;
}

bool FaxPBJobConfirmationWindowsClass::DelayedSend() const {
    // Reads the check box widget directly, so it reflects what is shown. Without a window it is
    // false.
    return windowRef && windowRef->findWidget(kJCDelayedSendCheck)->intValue() == 1;
}

int FaxPBJobConfirmationWindowsClass::SetValueToTicket(vl::PrintSettings *settings, bool lock) {
    if (!settings || !windowRef)
        return -50;
    vl::GregorianDate picked =
        vl::LocalGregorianDate(windowRef->findWidget(kJCTimePicker)->dateValue());
    // hm holds the picked time as "HH:MM". For example, 9:05 gives "09:05".
    char hm[16];
    std::snprintf(hm, sizeof hm, "%02d:%02d", int(picked.hour), int(picked.minute));
    // With delayed send on, the date text for the picked time is written under the delay key. With
    // it off, that key is removed, so an earlier job's delay does not carry over.
    if (DelayedSend()) {
        std::string date = DelaySendDateText(picked.hour, picked.minute, now_());
        if (SetValueToSettingsWithTicketKeyAndLock(date.c_str(), settings, DFDelaySendKeyTicket,
                                                   lock) != 0)
            return 1;
    } else {
        settings->remove(DFDelaySendKeyTicket);
    }
    // The time always goes under the dummy key, whether or not delayed send is on. Only when that
    // write also succeeds is 0 returned.
    return SetValueToSettingsWithTicketKeyAndLock(hm, settings, DFDelaySendDummyKeyTicket, lock) ==
                   0
               ? 0
               : 1;
}

// Phone book entry windows. Sections: helpers; new-entry type; individual
// entry; group entry; group properties; the set of windows.
#include "panels/fax/windows/fax_phonebook_entry_windows.h"

#include <algorithm>
#include <set>

#include "panels/common/controls_basic.h"
#include "panels/common/controls_text.h"
#include "panels/common/pde_alert.h"
#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/folders.h"
#include "platform/nib.h"
#include "platform/notification_center.h"

namespace {

// Run selects this popup, and OnOK reads it, by comparing the index with kEntryCategoryFax and
// kEntryCategoryIPFax, so those constants refer to positions in this list.
const char *const kEntryCategoryMenu[] = {"Fax Category Fax", "Fax Category IP Fax (SIP)"};
const IniData entryCategoryIniData = {
    .defaultValue = 1, .initialValue = -1, .menu = kEntryCategoryMenu};

// The typed fields of the individual entry window and their entry keys.
struct TypedField {
    ControlTag tag;
    const char *key;
};
// The same table fills the fields in Run and reads them back in Typed, so a field added here is
// both loaded and saved. The category and the communication settings are not part of it.
const TypedField kTypedFields[] = {{kIENameEdit, Name_Key},      {kIECompanyEdit, Company_Key},
                                   {kIENumberEdit, Address_Key}, {kIETelEdit, Tel_Key},
                                   {kIEEmailEdit, Email_Key},    {kIEMemoEdit, Memo_Key}};

// Wraps the tagged widget in a DFButtonCtrl titled from key and hands it to the owner's controls.
// It is a template so that each window class's AddControl can be used.
template <class Window>
void Button(Window *owner, vl::Window *window, ControlTag tag, const char *key,
            std::function<void()> handler) {
    owner->AddControl(
        std::make_unique<DFButtonCtrl>(window->findWidget(tag), key, std::move(handler)));
}

// Adds a static text control titled from key; it has no action.
void Label(BasePrintPanel *owner, vl::Window *window, ControlTag tag, const char *key) {
    owner->AddControl(std::make_unique<StaticTextEditControl>(window->findWidget(tag), key));
}

// Shows the refusal as the window's critical alert.
void ShowRefusal(const BasePrintPanel &window, const EntryRefusal &refusal) {
    // The texts come from the window's own bundle and table, and an empty table name is used when
    // the window has none.
    vl::ShowCriticalAlert(window.GetPDEBundleRef(), refusal.titleKey, refusal.messageKey,
                          refusal.args, window.GetLocalizeTableName().value_or(""));
}

// Ends an entry window's OK: a refusal is shown and, unless it closes the
// window, keeps it open. YES when the entry was taken.
bool FinishEntry(FaxPBPopupWinInPanel &window, const EntrySaveResult &result) {
    // There are three outcomes. A refusal that does not close the window returns false and leaves
    // it running so the user can correct the entry. A refusal that closes it sets the Cancel state
    // and closes. No refusal closes the window, setting OK only when something was written.
    if (result.refusal) {
        ShowRefusal(window, *result.refusal);
        if (!result.refusal->closesWindow)
            return false;
        window.setWinExitStateToCancel();
    } else if (result.written) {
        window.setWinExitStateToOK();
    }
    window.DeactivateWindow();
    // The result is true whenever there was no refusal, even if nothing was written, so callers
    // record the saved id in that case too.
    return !result.refusal;
}

// Two columns, name and fax number (Address_Key). Both the book list and the member list use them,
// so their rows look alike.
std::vector<std::string> IndividualRow(const Record &r) {
    return {r.text(Name_Key), r.text(Address_Key)};
}

} // namespace

// ---- New-entry type --------------------------------------------------------------------------

FaxPBNewEntryWindowsClass::FaxPBNewEntryWindowsClass(vl::Window *window)
    : FaxPBPopupWinInPanel(window, "Fax Phonebook New Entry Window Title String") {
    // Without a window no controls are added, and Choose returns cancelled.
    if (!window)
        return;
    AddControl(std::make_unique<BaseButton>(window->findWidget(kNEEntryTypeBox),
                                            "Fax Phonebook New Entry Window Entry Type Box Ctrl"));
    AddControl(
        std::make_unique<BaseButton>(window->findWidget(kNEIndividualRadio),
                                     "Fax Phonebook New Entry Window Individual Radio Ctrl"));
    AddControl(std::make_unique<BaseButton>(window->findWidget(kNEGroupRadio),
                                            "Fax Phonebook New Entry Window Group Radio Ctrl"));
    // Select keeps the two radios exclusive by setting both of them on every click.
    window->findWidget(kNEIndividualRadio)->setAction([this](vl::Widget &) { Select(false); });
    window->findWidget(kNEGroupRadio)->setAction([this](vl::Widget &) { Select(true); });
    Button(this, window, kNEOkButton, "OK Button Ctrl", [this] { CloseWith(true); });
    Button(this, window, kNECancelButton, "Cancel Button Ctrl", [this] { CloseWith(false); });
}

void FaxPBNewEntryWindowsClass::Select(bool group) {
    windowRef->findWidget(kNEIndividualRadio)->setIntValue(group ? 0 : 1);
    windowRef->findWidget(kNEGroupRadio)->setIntValue(group ? 1 : 0);
}

NewEntryType FaxPBNewEntryWindowsClass::Choose() {
    if (!windowRef)
        return NewEntryType::cancelled;
    // exitState is cleared before each run and read after runModal returns, so a value left from
    // an earlier OK cannot report a choice.
    exitState = false;
    ReInitializeUserPane();
    // Every showing starts with Individual selected.
    Select(false);
    windowRef->runModal();
    if (!exitState)
        return NewEntryType::cancelled;
    return windowRef->findWidget(kNEGroupRadio)->intValue() ? NewEntryType::group
                                                            : NewEntryType::individual;
}

// ---- Individual entry ------------------------------------------------------------------------

FaxPBIndividualEntryWindowsClass::FaxPBIndividualEntryWindowsClass(
    vl::Window *window, FaxPBCommunicationSettingsWindowsClass *comm)
    : FaxPBPopupWinInPanel(window, kNewIndividualTitleKey), comm_(comm) {
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    // Each typed field gets its length limits and character filter; the three middle arguments are
    // left null.
    auto field = [&](ControlTag tag, const TextIniData *limits, const TextEditFilterData *filter) {
        AddControl(
            std::make_unique<TextEditCtrl>(w(tag), limits, nullptr, nullptr, nullptr, filter));
    };
    Label(this, window, kIENameTitle, "Fax Phonebook Entry Window Name Title String");
    field(kIENameEdit, &recipientNameIniData, &nameFltrData);
    Label(this, window, kIECompanyTitle, "Fax Phonebook Entry Window Company Title String");
    field(kIECompanyEdit, &companyIniData, &companyFltrData);
    Label(this, window, kIECategoryTitle, "Fax Recipient Window Category Title String");
    AddControl(std::make_unique<DFFaxCategoryPopupCtrl>(w(kIECategoryPopup), &entryCategoryIniData,
                                                        [this] { OnCategoryChanged(); }));
    Label(this, window, kIENumberTitle, "Fax Recipient Window Fax Number Title String");
    // number_ is kept so that OnCategoryChanged can switch the number field between plain and IP
    // fax input.
    number_ = AddControl(std::make_unique<DFFacNumberTextEdit>(w(kIENumberEdit)));
    Label(this, window, kIETelTitle, "Fax Phonebook Entry Window Tel Title String");
    field(kIETelEdit, &telIniData, &telFltrData);
    Label(this, window, kIEEmailTitle, "Fax Phonebook Entry Window Email Title String");
    field(kIEEmailEdit, &mailIniData, &mailFltrData);
    Label(this, window, kIEMemoTitle, "Fax Phonebook Entry Window Memo Title String");
    field(kIEMemoEdit, &memoIniData, &memoFltrData);
    Button(this, window, kIECommunicationButton, "Communication Button Ctrl",
           [this] { OnCommunication(); });
    Button(this, window, kIEOkButton, "OK Button Ctrl", [this] { OnOK(); });
    Button(this, window, kIECancelButton, "Cancel Button Ctrl", [this] { CloseWith(false); });
}

// A new entry starts from the initFax defaults with editing false, so OnOK passes no original to
// SaveIndividualEntry; EditEntry passes the stored record, which becomes original_.
bool FaxPBIndividualEntryWindowsClass::NewEntry(FaxPhonebookModel &book) {
    return Run(book, FaxPhonebookModel::initFax(), false);
}

bool FaxPBIndividualEntryWindowsClass::EditEntry(FaxPhonebookModel &book, const Record &entry) {
    return Run(book, entry, true);
}

bool FaxPBIndividualEntryWindowsClass::Run(FaxPhonebookModel &book, const Record &entry,
                                           bool editing) {
    if (!windowRef)
        return false;
    book_ = &book;
    editing_ = editing;
    // entry_ is the working copy that the communication window writes into; original_ stays
    // untouched for SaveIndividualEntry to replace when editing.
    entry_ = original_ = entry;
    entry_.erase(FaxType_Key); // a list row's mark, never stored
    original_.erase(FaxType_Key);
    // Cleared so that a cancelled or refused run does not report the id of an earlier save.
    savedId_.clear();
    exitState = false;
    ResetWinTitleTextRef(editing ? kEditIndividualTitleKey : kNewIndividualTitleKey);
    ReInitializeUserPane();
    // The control defaults are applied first, then the current values, and the loop below writes
    // the entry's texts over the typed fields.
    SetUIDataToIniData();
    SetCurrentValueToUI();
    for (const TypedField &f : kTypedFields)
        windowRef->findWidget(f.tag)->setText(entry_.text(f.key));
    // An AddressType whose leading number is 4 selects IP Fax; any other value selects Fax.
    windowRef->findWidget(kIECategoryPopup)
        ->selectItem(vl::LeadingNumber(entry_.text(AddressType_Key)) == 4 ? kEntryCategoryIPFax
                                                                          : kEntryCategoryFax);
    // Called directly so that the number field's IP fax mode matches the selected category before
    // the window appears.
    OnCategoryChanged();
    windowRef->findWidget(kIECommunicationButton)->setEnabled(comm_ != nullptr);
    windowRef->runModal();
    // book_ is cleared after the run, so any later OnOK returns without saving.
    book_ = nullptr;
    return exitState;
}

void FaxPBIndividualEntryWindowsClass::OnCategoryChanged() {
    number_->SetIPFax(windowRef->findWidget(kIECategoryPopup)->indexOfSelectedItem() ==
                      kEntryCategoryIPFax);
}

// Starts from entry_, so the communication settings and any keys not on screen are kept; only the
// typed fields' keys are overwritten.
Record FaxPBIndividualEntryWindowsClass::Typed() const {
    Record r = entry_;
    for (const TypedField &f : kTypedFields)
        r.set(f.key, windowRef->findWidget(f.tag)->text());
    return r;
}

// The answer of ActivateWindow is ignored: per its header, the communication window writes into
// entry_ only on an accepted OK, and Typed picks up the result at this window's OK.
void FaxPBIndividualEntryWindowsClass::OnCommunication() {
    if (!comm_)
        return;
    // The settings go into the working copy; the typed fields stay on screen.
    comm_->ActivateWindow(entry_, commState_, commOptions_);
}

void FaxPBIndividualEntryWindowsClass::OnOK() {
    if (!book_)
        return;
    // The IP fax flag comes from the popup on screen, not from the entry's AddressType.
    bool ipFax =
        windowRef->findWidget(kIECategoryPopup)->indexOfSelectedItem() == kEntryCategoryIPFax;
    EntrySaveResult result =
        SaveIndividualEntry(*book_, Typed(), ipFax, editing_ ? &original_ : nullptr);
    // savedId_ is set only when FinishEntry accepted the result, which includes a save that wrote
    // nothing.
    if (FinishEntry(*this, result))
        savedId_ = result.id;
}

// ---- Group entry -----------------------------------------------------------------------------

FaxPBGroupEntryWindowsClass::FaxPBGroupEntryWindowsClass(vl::Window *window)
    : FaxPBPopupWinInPanel(window, kNewGroupTitleKey) {
    if (!window)
        return;
    Label(this, window, kGENameTitle, "Fax Phonebook Group Entry Window Name Title String");
    AddControl(std::make_unique<TextEditCtrl>(window->findWidget(kGENameEdit),
                                              &groupNameEditIniData, nullptr, nullptr, nullptr,
                                              &groupNameEditFltrData));
    Label(this, window, kGEBookTitle, "Fax Phonebook Group Entry Window Individuals Title String");
    Label(this, window, kGEMembersTitle, "Fax Phonebook Group Entry Window Members Title String");
    Button(this, window, kGEAddButton, "Fax Phonebook Group Entry Window Add Ctrl",
           [this] { OnAdd(); });
    Button(this, window, kGERemoveButton, "Fax Phonebook Group Entry Window Remove Ctrl",
           [this] { OnRemove(); });
    Button(this, window, kGEOkButton, "OK Button Ctrl", [this] { OnOK(); });
    Button(this, window, kGECancelButton, "Cancel Button Ctrl", [this] { CloseWith(false); });
}

// A new group starts from the initFaxGroup defaults; EditGroup passes the stored group, which
// becomes original_.
bool FaxPBGroupEntryWindowsClass::NewGroup(FaxPhonebookModel &book) {
    return Run(book, FaxPhonebookModel::initFaxGroup(), false);
}

bool FaxPBGroupEntryWindowsClass::EditGroup(FaxPhonebookModel &book, const Record &group) {
    return Run(book, group, true);
}

bool FaxPBGroupEntryWindowsClass::Run(FaxPhonebookModel &book, const Record &group, bool editing) {
    if (!windowRef)
        return false;
    book_ = &book;
    editing_ = editing;
    original_ = group;
    original_.erase(FaxType_Key);
    savedId_.clear();
    // The members as the book walks them: at most "EntryNum" of the list.
    members_.clear();
    if (const Record::List *list = group.list(EntryList_Key)) {
        // Example: EntryNum "3" over five ids keeps the first three, while "7" over five keeps all
        // five; a negative number is clamped to zero and keeps none.
        size_t count = size_t(std::max<int64_t>(0, vl::LeadingNumber(group.text(EntryNum_Key))));
        members_.assign(list->begin(), list->begin() + std::min(count, list->size()));
    }
    exitState = false;
    ResetWinTitleTextRef(editing ? kEditGroupTitleKey : kNewGroupTitleKey);
    ReInitializeUserPane();
    SetUIDataToIniData();
    SetCurrentValueToUI();
    windowRef->findWidget(kGENameEdit)->setText(group.text(GroupName_Key));
    std::vector<std::vector<std::string>> rows;
    // The rows follow the order of getAddrsByType, and OnAdd indexes that same vector by row, so
    // the two must see the same book contents.
    for (const Record &r : *book.getAddrsByType(kFaxRecordIndividual))
        rows.push_back(IndividualRow(r));
    // The selection is cleared before the rows are replaced, so no old row index stays selected
    // against the new list.
    windowRef->findWidget(kGEBookList)->selectRows({});
    windowRef->findWidget(kGEBookList)->setRows(std::move(rows));
    ShowMembers();
    windowRef->runModal();
    book_ = nullptr;
    return exitState;
}

void FaxPBGroupEntryWindowsClass::ShowMembers() {
    std::vector<std::vector<std::string>> rows;
    for (const std::string &id : members_) {
        const Record *r = book_ ? book_->getMyFaxRecordByID(id) : nullptr;
        // An id that the book does not know is shown as the id with an empty number, so a stale
        // member stays visible and can be removed.
        rows.push_back(r ? IndividualRow(*r) : std::vector<std::string>{id, ""});
    }
    vl::Widget *list = windowRef->findWidget(kGEMembersList);
    list->selectRows({});
    list->setRows(std::move(rows));
}

void FaxPBGroupEntryWindowsClass::OnAdd() {
    if (!book_)
        return;
    const std::vector<Record> &people = *book_->getAddrsByType(kFaxRecordIndividual);
    Record::List adding;
    for (int row : windowRef->findWidget(kGEBookList)->selectedRows()) {
        if (row < 0 || size_t(row) >= people.size())
            continue;
        // Ids already in the group, or already picked earlier in this selection, are skipped, so
        // each id is added at most once.
        const std::string &id = people[size_t(row)].text(Id_Key);
        if (std::find(members_.begin(), members_.end(), id) == members_.end() &&
            std::find(adding.begin(), adding.end(), id) == adding.end())
            adding.push_back(id);
    }
    if (adding.empty())
        return;
    // The count check sees the current size and the whole batch, and a refusal adds none of the
    // batch.
    if (auto refusal = CheckGroupMemberCount(members_.size(), adding.size()))
        return ShowRefusal(*this, *refusal);
    members_.insert(members_.end(), adding.begin(), adding.end());
    ShowMembers();
    // The notification is posted, with this window as sender, after every change to members_.
    vl::NotificationCenter::DefaultCenter().post(DFGroupEntryRecipientModelChangedNotification,
                                                 this);
}

void FaxPBGroupEntryWindowsClass::OnRemove() {
    // Selected rows are indexes into members_, because ShowMembers builds one row per member in
    // order; indexes outside that range remove nothing.
    std::vector<int> rows = windowRef->findWidget(kGEMembersList)->selectedRows();
    std::set<int> gone(rows.begin(), rows.end());
    Record::List kept;
    for (size_t i = 0; i < members_.size(); ++i)
        if (!gone.count(int(i)))
            kept.push_back(members_[i]);
    // When nothing was removed, the list is neither redrawn nor announced.
    if (kept.size() == members_.size())
        return;
    members_ = std::move(kept);
    ShowMembers();
    vl::NotificationCenter::DefaultCenter().post(DFGroupEntryRecipientModelChangedNotification,
                                                 this);
}

void FaxPBGroupEntryWindowsClass::OnOK() {
    if (!book_)
        return;
    // Starting from original_ keeps the group's other keys; only the name and the member list are
    // replaced.
    Record group = original_;
    group.set(GroupName_Key, windowRef->findWidget(kGENameEdit)->text());
    group.setList(EntryList_Key, members_);
    // When editing, original_ is passed so the save replaces the stored group.
    EntrySaveResult result = SaveGroupEntry(*book_, group, editing_ ? &original_ : nullptr);
    if (FinishEntry(*this, result))
        savedId_ = result.id;
}

// ---- Group properties ------------------------------------------------------------------------

FaxPBGroupPropertiesWindowsClass::FaxPBGroupPropertiesWindowsClass(vl::Window *window)
    : FaxPBPopupWinInPanel(window, "Fax Phonebook Group Properties Window Title String") {
    if (!window)
        return;
    // This window is read-only: it has labels and only an OK button.
    Label(this, window, kGPNameTitle, "Fax Phonebook Group Entry Window Name Title String");
    Label(this, window, kGPMembersTitle, "Fax Phonebook Group Entry Window Members Title String");
    Button(this, window, kGPOkButton, "OK Button Ctrl", [this] { CloseWith(true); });
}

void FaxPBGroupPropertiesWindowsClass::ShowGroup(const FaxPhonebookModel &book,
                                                 const Record &group) {
    if (!windowRef)
        return;
    exitState = false;
    ReInitializeUserPane();
    windowRef->findWidget(kGPNameText)->setText(group.text(GroupName_Key));
    std::vector<std::vector<std::string>> rows;
    if (const Record::List *list = group.list(EntryList_Key)) {
        // Uses the same EntryNum cap as the group entry window, but ids missing from the book are
        // skipped here instead of being shown.
        size_t count = size_t(std::max<int64_t>(0, vl::LeadingNumber(group.text(EntryNum_Key))));
        for (size_t i = 0; i < list->size() && i < count; ++i)
            if (const Record *r = book.getMyFaxRecordByID((*list)[i]))
                rows.push_back(IndividualRow(*r));
    }
    windowRef->findWidget(kGPMembersList)->setRows(std::move(rows));
    windowRef->runModal();
}

// ---- The set of windows ----------------------------------------------------------------------

FaxPhonebookEntryWindows::FaxPhonebookEntryWindows(BasePrintPanel &parent, vl::Nib &nib,
                                                   FaxPBCommunicationSettingsWindowsClass *comm)
    : parent_(parent) {
    // The parent owns each added window. A window added after the parent already has its bundle is
    // set up here, because it missed the parent's own setup.
    auto add = [&](auto window) {
        auto *added = parent.AddWindow(std::move(window));
        // Windows added after the parent was set up are set up here.
        if (added && parent.GetPDEBundleRef())
            added->InitializeUserPane(parent.GetPDEBundleRef(), parent.GetCurrentPPD());
        return added;
    };
    // Each window is created only when the nib holds it, so any of these pointers may stay null;
    // the Open methods and ShowProperties check them.
    if (nib.window(kNewEntryWindowName))
        newEntry_ =
            add(std::make_unique<FaxPBNewEntryWindowsClass>(nib.window(kNewEntryWindowName)));
    if (nib.window(kIndividualEntryWindowName))
        individual_ = add(std::make_unique<FaxPBIndividualEntryWindowsClass>(
            nib.window(kIndividualEntryWindowName), comm));
    if (nib.window(kGroupEntryWindowName))
        group_ =
            add(std::make_unique<FaxPBGroupEntryWindowsClass>(nib.window(kGroupEntryWindowName)));
    if (nib.window(kGroupPropertiesWindowName))
        properties_ = add(std::make_unique<FaxPBGroupPropertiesWindowsClass>(
            nib.window(kGroupPropertiesWindowName)));
}

bool FaxPhonebookEntryWindows::OpenNew(FaxPhonebookModel &book) {
    std::optional<std::string> path = book.getMyFaxFileNameFromConfig();
    // The book file must exist before the type chooser is shown; otherwise the user gets an alert
    // and nothing opens.
    if (!path || !vl::FileExists(*path)) {
        vl::ShowErrorAlert(parent_.GetPDEBundleRef(),
                           "Warning_Specified_File_Not_Exist_Win_Title_ID",
                           "Warning_Specified_File_Not_Exist_Win_Content_ID", {},
                           parent_.GetLocalizeTableName().value_or(""));
        return false;
    }
    if (!newEntry_)
        return false;
    switch (newEntry_->Choose()) {
    case NewEntryType::individual:
        // Each case answers whether the chosen window saved, and false when that window is
        // missing.
        return individual_ && individual_->NewEntry(book);
    case NewEntryType::group:
        return group_ && group_->NewGroup(book);
    case NewEntryType::cancelled:
        break;
    }
    return false;
}

bool FaxPhonebookEntryWindows::OpenEdit(FaxPhonebookModel &book, const Record &entry) {
    const std::string &id = entry.text(Id_Key);
    // An id containing 'G' is looked up among the group records; any other id is looked up with
    // getMyFaxRecordByID as an individual.
    if (id.find('G') != std::string::npos) {
        const std::vector<Record> &groups = *book.getAddrsByType(kFaxRecordGroup);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Record &g) { return g.text(Id_Key) == id; });
        return it != groups.end() && group_ && group_->EditGroup(book, Record(*it));
    }
    const Record *stored = book.getMyFaxRecordByID(id);
    // The window receives its own copy of the stored record, and false is returned when the id is
    // unknown or the window is missing.
    return stored && individual_ && individual_->EditEntry(book, Record(*stored));
}

void FaxPhonebookEntryWindows::ShowProperties(const FaxPhonebookModel &book, const Record &group) {
    // Does nothing when the nib had no properties window.
    if (properties_)
        properties_->ShowGroup(book, group);
}

// Phone book selection window. Sections: import window; showing; phone book
// files; picking; entries; OK.
#include "panels/fax/windows/fax_phonebook_windows.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "panels/common/controls_basic.h"
#include "panels/common/controls_popup.h"
#include "panels/common/pde_alert.h"
#include "panels/common/pde_utils.h"
#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/fax_text.h"
#include "panels/fax/windows/fax_directory_section.h"
#include "panels/fax/windows/fax_phonebook_entry_windows.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/folders.h"
#include "platform/nib.h"
#include "platform/notification_center.h"
#include "platform/ui_driver.h"

namespace {

constexpr const char *kNotExistTitle = "Warning_Specified_File_Not_Exist_Win_Title_ID";
constexpr const char *kNotExistKey = "Warning_Specified_File_Not_Exist_Win_Content_ID";
constexpr const char *kNotUsableTitle = "Warning_Specified_File_Not_Valiable_Win_Title_ID";
constexpr const char *kNotUsableKey = "Warning_Specified_File_Not_Valiable_Win_Content_ID";
constexpr const char *kNotWrittenKey = "Warning_Phonebook_Not_Written_Win_Content_ID";

const char *const importTypeMenu[] = {
    "Fax Phonebook Import Window CSV Item", "Fax Phonebook Import Window Address Book Item",
    "Fax Phonebook Import Window vCard Item", "Fax Phonebook Import Window LDIF Item"};
// The open panel's file types of each import type (kImportCSV onwards).
const std::vector<std::string> importFileTypes[] = {{"csv"}, {"fad"}, {"vcf", "vcard"}, {"ldif"}};
const IniData importTypeIniData = {.defaultValue = 1, .initialValue = -1, .menu = importTypeMenu};

// ASCII letters folded; other bytes (UTF-8) compared as they are.
std::string Folded(std::string_view text) {
    // Lowers each byte through unsigned char, so UTF-8 bytes above 127 reach tolower as valid
    // values and come back unchanged; "ÄBc" keeps its two Ä bytes and becomes "Äbc".
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The query is folded once by the caller and only the text side is folded byte by byte here; an
// empty query matches every text, so a blank search shows the whole book.
bool Contains(std::string_view text, const std::string &folded) {
    if (folded.empty())
        return true;
    // std::search returns text.end() when no match is found, and also when the text is shorter
    // than the query: "Sales Office" contains "office", while "Off" does not.
    auto it =
        std::search(text.begin(), text.end(), folded.begin(), folded.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
        });
    return it != text.end();
}

// Gives the book list's three columns: Id, then name, then address; groups have no address, so
// their third column is an empty string.
std::vector<std::string> Row(const Record &e, bool group) {
    return group ? std::vector<std::string>{e.text(Id_Key), e.text(GroupName_Key), ""}
                 : std::vector<std::string>{e.text(Id_Key), e.text(Name_Key), e.text(Address_Key)};
}

} // namespace

// ---- Import window --------------------------------------------------------------------------

FaxPhonebookImportWindowsClass::FaxPhonebookImportWindowsClass(vl::Window *window)
    : FaxPBPopupWinInPanel(window, "Fax Phonebook Import Window Title String") {
    // With no window in the nib no controls are made, and AskDataType then answers kImportNone.
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    AddControl(std::make_unique<StaticTextEditControl>(
        w(kIMDataTypeTitle), "Fax Phonebook Import Window Data Type Title String"));
    // Kept so AskDataType can read the chosen item after the modal run.
    type_ = AddControl(std::make_unique<PopupControl>(w(kIMDataTypePopup), &importTypeIniData,
                                                      nullptr, nullptr, nullptr));
    // OK and Cancel close the window with true or false, and AskDataType reads that through
    // getWinExitState.
    AddControl(std::make_unique<DFButtonCtrl>(w(kIMOkButton), "OK Button Ctrl",
                                              [this] { CloseWith(true); }));
    AddControl(std::make_unique<DFButtonCtrl>(w(kIMCancelButton), "Cancel Button Ctrl",
                                              [this] { CloseWith(false); }));
}

int FaxPhonebookImportWindowsClass::AskDataType() {
    if (!windowRef || ActivateWindow() != 0 || !getWinExitState())
        return kImportNone;
    // The popup's selected item number is taken as the import type itself, so the menu order above
    // and importFileTypes' order are read as the same sequence starting at kImportCSV.
    int item = type_->SelectedItemNumber();
    // Numbers outside kImportCSV..kImportLDIF become kImportNone, which also keeps OnImport's
    // importFileTypes index in range.
    return item >= kImportCSV && item <= kImportLDIF ? item : kImportNone;
}

// ---- Showing ------------------------------------------------------------------------------

FaxPhonebookSelectWindowsClass::FaxPhonebookSelectWindowsClass(vl::Window *window,
                                                               FaxRecipientWindowsClass &owner)
    : FaxPBPopupWinInPanel(window, "Fax Phonebook Window Title String"), owner_(owner),
      book_(std::make_unique<FaxPhonebookModel>()) {
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    // Binds a member-function pointer, so each button calls its handler on this window when
    // clicked.
    auto button = [&](ControlTag tag, const char *key,
                      void (FaxPhonebookSelectWindowsClass::*fn)()) {
        AddControl(std::make_unique<DFButtonCtrl>(w(tag), key, [this, fn] { (this->*fn)(); }));
    };
    auto label = [&](ControlTag tag, const char *key) {
        AddControl(std::make_unique<StaticTextEditControl>(w(tag), key));
    };
    button(kPBNewBookButton, "Fax Phonebook Select Window New Phonebook Button Ctrl",
           &FaxPhonebookSelectWindowsClass::OnNewBook);
    button(kPBOpenButton, "Fax Phonebook Select Window Open Phonebook Button Ctrl",
           &FaxPhonebookSelectWindowsClass::OnOpen);
    button(kPBSaveAsButton, "Fax Phonebook Select Window Save Phonebook As Button Ctrl",
           &FaxPhonebookSelectWindowsClass::OnSaveAs);
    label(kPBSearchTitle, "Fax Phonebook Select Window Search Static Edit Ctrl String");
    label(kPBBookTitle, "Fax Phonebook Select Window Phonebook Static Edit Ctrl String");
    AddControl(std::make_unique<DFButtonCtrl>(w(kPBAddToListButton), "Add To Button Ctrl", [this] {
        // Reads the book list's selection at click time, so the rows map through the shown_ table
        // built by the last ShowBook.
        AddPicks(windowRef->findWidget(kPBBookList)->selectedRows());
    }));
    label(kPBPickedTitle,
          "Fax Phonebook Select Window Selected Recipients Static Edit Ctrl String");
    button(kPBNewEntryButton, "Fax Phonebook Select Window New Button Ctrl",
           &FaxPhonebookSelectWindowsClass::OnNewEntry);
    button(kPBDeleteEntriesButton, "Fax Phonebook Select Window Delete From Phonebook Button Ctrl",
           &FaxPhonebookSelectWindowsClass::OnDeleteEntries);
    button(kPBPropertiesButton, "Properties Button Ctrl",
           &FaxPhonebookSelectWindowsClass::OnProperties);
    button(kPBImportButton, "Fax Phonebook Select Window Import To Phonebook Button Ctrl",
           &FaxPhonebookSelectWindowsClass::OnImport);
    button(kPBDeleteFromListButton, "Delete From List Button Ctrl",
           &FaxPhonebookSelectWindowsClass::OnDeleteFromList);
    AddControl(std::make_unique<DFButtonCtrl>(w(kPBHelpButton), nullptr, [this] {
        GotoHelpPage(GetPDEBundleRef(), "Phonebook.htm", "");
    }));
    AddControl(std::make_unique<DFButtonCtrl>(w(kPBCancelButton), "Cancel Button Ctrl",
                                              [this] { CloseWith(false); }));
    button(kPBOkButton, "OK Button Ctrl", &FaxPhonebookSelectWindowsClass::OnOK);
    // The search field's action stores its text and refilters the book list each time it fires.
    if (vl::Widget *search = w(kPBSearchField))
        search->setAction([this](vl::Widget &) { OnSearch(); });
    // A change of selection in the picked list only updates the Delete From List button.
    if (vl::Widget *picked = w(kPBPickedList))
        picked->setAction([this](vl::Widget &) { EnableForSelection(); });
    // Office directory results join the picks as typed numbers, or the book.
    directory_ = std::make_unique<FaxDirectorySection>(
        window,
        DirectorySectionTags{kPBDirectoryTitle, kPBDirectorySearch, kPBDirectoryStatus,
                             kPBDirectoryResults, kPBDirectoryAddToList,
                             kPBDirectoryAddToPhonebook},
        [this](const FaxDirectorySection::People &people) {
            // Directory people go into the working picks_ through the owner, then the picked list
            // is redrawn and the picked-recipient change is posted.
            owner_.AddDirectoryPeople(picks_, people);
            ShowPicked();
            picks_.postFaxPBRecipientChanged(
                DFaxPhonebookSelectedRecipientModelChangedNotification);
        },
        [this] { PostBookChanged(true); });
}

FaxPhonebookSelectWindowsClass::~FaxPhonebookSelectWindowsClass() = default;

// shown_ maps a list row to its type and its index in that type's array, so a row's number is not
// an index into either array directly.
const Record *FaxPhonebookSelectWindowsClass::EntryAtRow(int row, bool *group) const {
    // Out-of-range rows give nullptr; *group is set only when an entry is found.
    if (row < 0 || size_t(row) >= shown_.size())
        return nullptr;
    const Shown &s = shown_[size_t(row)];
    const std::vector<Record> &entries =
        *book_->getAddrsByType(s.group ? kFaxRecordGroup : kFaxRecordIndividual);
    // An index past the end, after the book shrank since the last ShowBook, also gives nullptr.
    if (s.index >= entries.size())
        return nullptr;
    if (group)
        *group = s.group;
    return &entries[s.index];
}

void FaxPhonebookSelectWindowsClass::ShowBook() {
    if (!windowRef)
        return;
    const std::string query = Folded(search_);
    std::vector<std::vector<std::string>> rows;
    // Reserves for every entry of both types, an upper bound since filtering can only drop rows.
    rows.reserve(size_t(book_->getFaxCountByType(kFaxRecordIndividual) +
                        book_->getFaxCountByType(kFaxRecordGroup)));
    shown_.clear();
    shown_.reserve(rows.capacity());
    // Individuals are listed first and groups after them, so with 3 matching individuals the first
    // matching group is row 3 with shown_ {true, its own index}.
    for (bool group : {false, true}) {
        const std::vector<Record> &entries =
            *book_->getAddrsByType(group ? kFaxRecordGroup : kFaxRecordIndividual);
        for (size_t i = 0; i < entries.size(); ++i) {
            const Record &e = entries[i];
            // An individual is kept when its name or address holds the query, a group only when
            // its name does; query "03" keeps an individual whose address starts "03-" even if its
            // name lacks it.
            if (!Contains(e.text(group ? GroupName_Key : Name_Key), query) &&
                (group || !Contains(e.text(Address_Key), query)))
                continue;
            shown_.push_back({group, i});
            rows.push_back(Row(e, group));
        }
    }
    vl::Widget *list = windowRef->findWidget(kPBBookList);
    // Selection is cleared before the rows are replaced, since old row numbers would now point at
    // other entries.
    list->selectRows({});
    list->setRows(std::move(rows));
}

// Redraws the picked list from picks_, then refreshes the Delete From List button for the new
// selection.
void FaxPhonebookSelectWindowsClass::ShowPicked() {
    if (windowRef)
        windowRef->findWidget(kPBPickedList)
            ->setRows(vl::RecipientListRows(picks_.getRecipientArray()));
    EnableForSelection();
}

// Delete from List is off while no pick is selected (the entry buttons say
// what to select instead).
void FaxPhonebookSelectWindowsClass::EnableForSelection() {
    if (!windowRef)
        return;
    vl::Widget *picked = windowRef->findWidget(kPBPickedList);
    // Enabled only when the picked list exists and has at least one selected row.
    if (vl::Widget *button = windowRef->findWidget(kPBDeleteFromListButton))
        button->setEnabled(picked && !picked->selectedRows().empty());
}

void FaxPhonebookSelectWindowsClass::OnSearch() {
    // The query is kept in search_, so later ShowBook calls after edits, deletes or imports keep
    // the same filter.
    search_ = windowRef->findWidget(kPBSearchField)->text();
    ShowBook();
}

void FaxPhonebookSelectWindowsClass::ShowCurrentName() {
    // The name is shown only when the configuration holds a book path.
    if (std::optional<std::string> path = book_->getMyFaxFileNameFromConfig())
        owner_.ShowCurrentPhonebookName(*path);
}

// Without reload, the default center posts the change with book_ as its object; with reload, the
// model posts it itself; either way the book name and the list are redrawn afterwards.
void FaxPhonebookSelectWindowsClass::PostBookChanged(bool reload) {
    if (!reload)
        vl::NotificationCenter::DefaultCenter().post(DFaxPhonebookModelChangedNotification,
                                                     book_.get());
    else
        book_->postFaxPhonebookChanged(DFaxPhonebookModelChangedNotification);
    ShowCurrentName();
    ShowBook();
}

// editor hides the picking widgets and turns OK into Close, so the same window serves both as a
// picker and as a book editor.
bool FaxPhonebookSelectWindowsClass::Select(bool editor) {
    if (!windowRef)
        return false;
    for (ControlTag tag : {kPBPickedList, kPBAddToListButton, kPBDeleteFromListButton,
                           kPBCancelButton, kPBDirectoryAddToList})
        if (vl::Widget *w = windowRef->findWidget(tag))
            w->setHidden(editor);
    const std::string table = LocalizeTableName.value_or("");
    auto text = [&](const char *key) { return vl::LocalizedOrKey(GetPDEBundleRef(), key, table); };
    windowRef->findWidget(kPBOkButton)
        ->setTitle(text(editor ? "Close Button Ctrl" : "OK Button Ctrl"));
    windowRef->findWidget(kPBPickedTitle)
        ->setText(text(editor ? "Fax Phonebook Saved As Made String"
                              : "Fax Phonebook Select Window Selected Recipients Static Edit Ctrl "
                                "String"));
    // The current phone book; one that cannot be read or fails its check
    // gives way to the default book.
    bool read = ReadCurrentBook(*book_);
    // Each run starts with an empty search and an unfiltered list.
    search_.clear();
    windowRef->findWidget(kPBSearchField)->setText("");
    picks_.removeAllRecipient();
    // picks_ is a working copy of the owner's recipients; OnOK copies it back only when OK is
    // pressed, so Cancel leaves the owner's list untouched.
    picks_.getRecipientArray() = owner_.getFaxPBRecipientModelPtr()->getRecipientArray();
    // Same limit as the owner's list, so picking here refuses at the same count.
    picks_.setMaxRecipientNum(owner_.getFaxPBRecipientModelPtr()->getMaxRecipientNum());
    // The reload path is taken when ReadCurrentBook returned false.
    PostBookChanged(!read);
    ShowPicked();
    directory_->Start(GetPDEBundleRef(), LocalizeTableName.value_or(""));
    // Reset before the modal run, so a close that never passes through CloseWith(true) reads as
    // false.
    exitState = false;
    windowRef->runModal();
    return getWinExitState();
}

void FaxPhonebookSelectWindowsClass::Alert(const char *titleKey, const char *contentKey,
                                           const std::vector<std::string> &args) {
    // A critical alert with only an OK button; its answer is not used.
    vl::ShowCriticalAlert(GetPDEBundleRef(), titleKey, contentKey, args, {"OK Button Ctrl"},
                          LocalizeTableName.value_or(""));
}

void FaxPhonebookSelectWindowsClass::FileError(const char *titleKey, const char *contentKey) {
    vl::ShowErrorAlert(GetPDEBundleRef(), titleKey, contentKey, {}, LocalizeTableName.value_or(""));
}

// ---- Phone book files -------------------------------------------------------------------------

bool FaxPhonebookSelectWindowsClass::CurrentBookExists() const {
    // True only when a path is configured and a file exists at that path.
    std::optional<std::string> path = book_->getMyFaxFileNameFromConfig();
    return path && vl::FileExists(*path);
}

std::optional<std::string> FaxPhonebookSelectWindowsClass::AskNewBookPath(const char *titleKey,
                                                                          const char *labelKey,
                                                                          const char *promptKey) {
    const std::string table = LocalizeTableName.value_or("");
    vl::FilePanel panel;
    panel.title = vl::LocalizedOrKey(GetPDEBundleRef(), titleKey, table);
    panel.nameFieldLabel = vl::LocalizedOrKey(GetPDEBundleRef(), labelKey, table);
    panel.prompt = vl::LocalizedOrKey(GetPDEBundleRef(), promptKey, table);
    panel.allowedFileTypes = {"gap"};
    // An empty directory string is passed when no phone book directory is configured.
    panel.directory = FaxPhonebookModel::getMyFaxFileDirectory().value_or("");
    std::optional<std::string> path = vl::RunSavePanel(panel);
    // The extension is added when the returned name lacks it: "Office" becomes "Office.gap", while
    // "Office.gap" stays as it is.
    if (path && !path->ends_with(".gap"))
        *path += ".gap";
    return path;
}

// New and Save As write the new file first and make it current only once it
// is written: a failure leaves the previous book in use, and a file of that
// name is replaced in one step, never deleted first.
void FaxPhonebookSelectWindowsClass::OnNewBook() {
    std::optional<std::string> path = AskNewBookPath("New Phonebook Window Title String",
                                                     "New Phonebook Window Field Label String",
                                                     "New Phonebook Window Prompt String");
    if (!path)
        return;
    // The file is created before the configuration changes, so on failure the previous path stays
    // configured.
    if (!FaxPhonebookModel::createEmptyFaxPhoneBook(*path)) {
        FileError(kNotUsableTitle, kNotWrittenKey);
        return;
    }
    book_->setMyFaxFileNameToPreferenceFile(*path);
    PostBookChanged();
}

void FaxPhonebookSelectWindowsClass::OnSaveAs() {
    // Save As copies the current book, so the current file must exist first.
    if (!CurrentBookExists()) {
        FileError(kNotExistTitle, kNotExistKey);
        return;
    }
    std::optional<std::string> path = AskNewBookPath("Save Phonebook As Window Title String",
                                                     "New Phonebook Window Field Label String",
                                                     "Save Phonebook As Window Prompt String");
    if (!path)
        return;
    // Writes the model's data to the new path; only after that succeeds does the new path become
    // current.
    if (!book_->saveMyFaxDataAs(*path)) {
        FileError(kNotUsableTitle, kNotWrittenKey);
        return;
    }
    book_->setMyFaxFileNameToPreferenceFile(*path);
    PostBookChanged();
}

// The chosen book is read on its own first: only a readable and valid one
// becomes current, so a refused one leaves the previous book as it was.
void FaxPhonebookSelectWindowsClass::OnOpen() {
    vl::FilePanel panel;
    panel.allowedFileTypes = {"gap"};
    panel.directory = FaxPhonebookModel::getMyFaxFileDirectory().value_or("");
    std::optional<std::string> chosen = vl::RunOpenPanel(panel);
    if (!chosen)
        return;
    // OpenBook returns a refusal only when it refuses; the owner shows it, and the list is redrawn
    // in both cases from whichever book is current.
    if (auto refusal = OpenBook(*book_, *chosen))
        owner_.Answer(*refusal);
    PostBookChanged();
}

// Loaded once on first use; while the bundle or nib is missing it returns nullptr and tries again
// on the next call. The nib is kept in importNib_ next to the window it gave.
FaxPhonebookImportWindowsClass *FaxPhonebookSelectWindowsClass::loadImportWindow() {
    if (!import_ && GetPDEBundleRef() &&
        (importNib_ = vl::Nib::Load(*GetPDEBundleRef(), kImportWindowName))) {
        import_ = AddWindow(std::make_unique<FaxPhonebookImportWindowsClass>(
            importNib_->window(kImportWindowName)));
        if (import_) {
            // Print settings are given before InitializeUserPane, and the popup is then set to its
            // default.
            import_->SetCurrentPrintSettings(GetCurrentPMPrintSettings(), GetCurrentPPD(),
                                             GetCurrentPDECallbackObj(), GetCurrentPrintSession());
            import_->InitializeUserPane(GetPDEBundleRef(), GetCurrentPPD());
            // "Import from" opens on a kind of file, never empty.
            import_->SetCurrentPanelControlValueToDefault();
        }
    }
    return import_;
}

// The same import as vlphonebook's: all or nothing, its report shown in one alert.
void FaxPhonebookSelectWindowsClass::OnImport() {
    FaxPhonebookImportWindowsClass *window = loadImportWindow();
    // A window that could not be loaded counts as a cancel.
    int type = window ? window->AskDataType() : kImportNone;
    if (type == kImportNone)
        return;
    vl::FilePanel panel;
    // type is already within kImportCSV..kImportLDIF, so this index stays in importFileTypes'
    // range.
    panel.allowedFileTypes = importFileTypes[type - kImportCSV];
    // The import file panel opens at the home folder, not at the phone book directory.
    panel.directory = vl::HomeFolder();
    std::optional<std::string> chosen = vl::RunOpenPanel(panel);
    if (!chosen)
        return;
    // The report is shown whether the import was accepted or refused, and the book is redrawn
    // after it.
    ShowImportReport(vl::ImportContactsFile(*book_, *chosen, false));
    PostBookChanged();
}

void FaxPhonebookSelectWindowsClass::ShowImportReport(const vl::ImportReport &report) {
    const std::string table = LocalizeTableName.value_or("");
    vl::Alert alert;
    // An accepted import gets an informational alert, a refused one a warning, and the report's
    // own text goes below the message.
    alert.style = report.accepted() ? vl::AlertStyle::informational : vl::AlertStyle::warning;
    alert.title =
        vl::LocalizedOrKey(GetPDEBundleRef(), "Fax Phonebook Import Window Title String", table);
    alert.message = vl::LocalizedOrKey(GetPDEBundleRef(),
                                       report.accepted() ? "Fax Phonebook Import Done String"
                                                         : "Fax Phonebook Import Refused String",
                                       table);
    alert.informativeText = report.text();
    alert.buttons = {vl::LocalizedOrKey(GetPDEBundleRef(), "OK Button Ctrl", table)};
    vl::RunAlert(alert);
}

// ---- Picking ------------------------------------------------------------------------------

void FaxPhonebookSelectWindowsClass::AddPicks(const std::vector<int> &rows) {
    // Each selected row becomes a BookEntry; a row that no longer maps keeps a null entry and is
    // passed on to PickEntries as it is.
    std::vector<BookEntry> entries;
    for (int row : rows) {
        BookEntry e;
        e.entry = EntryAtRow(row, &e.group);
        entries.push_back(e);
    }
    // PickEntries applies the owner's context and limits; each refusal goes to the owner's Answer,
    // and its result is handed back to PickEntries.
    PickEntries(owner_.Context(), picks_, *book_, entries,
                [this](const RecipientRefusal &why) { return owner_.Answer(why); });
    ShowPicked();
    picks_.postFaxPBRecipientChanged(DFaxPhonebookSelectedRecipientModelChangedNotification);
}

void FaxPhonebookSelectWindowsClass::OnDeleteFromList() {
    const std::vector<int> &rows = windowRef->findWidget(kPBPickedList)->selectedRows();
    if (rows.empty())
        return;
    // The std::set sorts the selected indexes and drops duplicates before they are removed.
    picks_.removeRecipientAtIndexes(std::set<size_t>(rows.begin(), rows.end()));
    // Selection is cleared because the removal shifts the remaining indexes.
    windowRef->findWidget(kPBPickedList)->selectRows({});
    ShowPicked();
    picks_.postFaxPBRecipientChanged(DFaxPhonebookSelectedRecipientModelChangedNotification);
}

// ---- Entries ------------------------------------------------------------------------------

void FaxPhonebookSelectWindowsClass::OnNewEntry() {
    // A new entry is written into the current book file, so that file must exist.
    if (!CurrentBookExists()) {
        FileError(kNotExistTitle, kNotExistKey);
        return;
    }
    // The book list is redrawn only when an entry was saved.
    if (OpenNewEntryWindow())
        ShowBook();
}

void FaxPhonebookSelectWindowsClass::OnProperties() {
    const std::vector<int> &rows = windowRef->findWidget(kPBBookList)->selectedRows();
    // Exactly one selected row is needed; none, several, or a row that no longer maps all show the
    // edit warning instead.
    const Record *entry = rows.size() == 1 ? EntryAtRow(rows.front()) : nullptr;
    if (!entry) {
        Alert("Warning_Edit_Recipients_Win_Title_ID", "Warning_Edit_Recipients_Win_Content_ID");
        return;
    }
    // A copy is passed because entry points into the book's own array, which the edit may change.
    if (OpenEditEntryWindow(Record(*entry)))
        ShowBook();
}

// The entry windows are loaded once, but the communication settings are set again on every call,
// so each entry opens with the printer's current ISDN G4 kit states and relay limit.
FaxPhonebookEntryWindows *FaxPhonebookSelectWindowsClass::loadEntryWindows() {
    if (!entries_ && GetPDEBundleRef() &&
        (entryNib_ = vl::Nib::Load(*GetPDEBundleRef(), kPhonebookWindowName)))
        entries_ = std::make_unique<FaxPhonebookEntryWindows>(*this, *entryNib_,
                                                              owner_.getCommSettingWindow());
    // An entry's communication settings follow the printer, as a recipient's do.
    if (entries_ && entries_->individual())
        entries_->individual()->setCommSettings(
            kCommSettingsEditable, {.isdnG4Kit = owner_.getISDNG4KitStates(),
                                    .noRelay = owner_.getRestrictMultiAddInput() == 1});
    return entries_.get();
}

bool FaxPhonebookSelectWindowsClass::OpenNewEntryWindow() {
    FaxPhonebookEntryWindows *windows = loadEntryWindows();
    return windows && windows->OpenNew(*book_);
}

bool FaxPhonebookSelectWindowsClass::OpenEditEntryWindow(const Record &entry) {
    FaxPhonebookEntryWindows *windows = loadEntryWindows();
    return windows && windows->OpenEdit(*book_, entry);
}

// The records are copied out first because the delete changes the arrays EntryAtRow reads; rows
// that no longer map are skipped, and with nothing left no alert is shown.
void FaxPhonebookSelectWindowsClass::OnDeleteEntries() {
    const std::vector<int> &rows = windowRef->findWidget(kPBBookList)->selectedRows();
    std::vector<Record> entries;
    for (int row : rows)
        if (const Record *entry = EntryAtRow(row))
            entries.push_back(*entry);
    if (entries.empty())
        return;
    int answer = vl::ShowCriticalAlert(GetPDEBundleRef(), "Warning_Delete_Entries_Win_Title_ID",
                                       "Warning_Delete_Entries_Win_Content_ID", {},
                                       {"OK Button Ctrl", "Cancel Button Ctrl"},
                                       LocalizeTableName.value_or(""));
    // Only the first button, OK, goes on to delete; Cancel or any other answer returns.
    if (answer != vl::kAlertFirstButton)
        return;
    // A delete that cannot be saved is undone by the reload that follows.
    if (!book_->delectFaxRecordsFromPB(&entries))
        FileError(kNotUsableTitle, kNotWrittenKey);
    // Redrawn whether or not the delete was saved, so the list shows what the book now holds.
    PostBookChanged();
}

// ---- OK -------------------------------------------------------------------------------------

void FaxPhonebookSelectWindowsClass::OnOK() {
    // Copies picks_ back only when it holds at least one recipient; with every pick removed, the
    // owner's list stays as it was before the window opened.
    if (picks_.recipientCount() > 0) {
        FaxPBRecipientModel &list = *owner_.getFaxPBRecipientModelPtr();
        list.removeAllRecipient();
        for (const Record &r : picks_.getRecipientArray())
            list.addRecipient(r);
    }
    // The book name is refreshed before closing, since New, Open or Save As may have changed the
    // current book.
    ShowCurrentName();
    CloseWith(true);
}

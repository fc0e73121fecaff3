// The phone book selection window and its import window.
//
// The recipient window loads the selection window from its own nib on first
// need and runs it from its look-up button. The window shows the current phone
// book (filtered by the search field as one types) and the picked list, which
// starts as the recipient window's list; OK makes the picked list the
// recipient list. Its buttons keep phone book files (New, Open, Save As,
// Import) and entries (New entry, Delete, Properties).
//
// Every phone book file is written beside the old one and renamed over it,
// and the current phone book changes only after a write or a read succeeded,
// so a failure or a kill leaves the previous book in use and whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "panels/common/panel_framework.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/phonebook/fax_record.h"
#include "panels/fax/recipients/fax_pb_recipient_model.h"

namespace vl {
class Nib;
struct ImportReport;
} // namespace vl

class FaxRecipientWindowsClass;
class FaxPhonebookEntryWindows;
class PopupControl;
class FaxDirectorySection;

// The nibs, and their windows, of those names.
inline constexpr const char *kPhonebookWindowName = "Phonebook_Default00";
inline constexpr const char *kImportWindowName = "Import_Default00";

// Widget tags of the selection and import windows.
enum : ControlTag {
    kPBBookList = 3001,
    kPBPickedList = 3002,
    kPBAddToListButton = 3003,
    kPBOpenButton = 3004,
    kPBOkButton = 3005,
    kPBCancelButton = 3006,
    kPBNewBookButton = 3007,
    kPBSaveAsButton = 3008,
    kPBSearchTitle = 3009,
    kPBSearchField = 3010,
    kPBPickedTitle = 3011,
    kPBNewEntryButton = 3012,
    kPBDeleteEntriesButton = 3013,
    kPBPropertiesButton = 3014,
    kPBImportButton = 3015,
    kPBDeleteFromListButton = 3016,
    kPBHelpButton = 3017,
    kPBBookTitle = 3018,
    kPBDirectoryTitle = 3030,
    kPBDirectorySearch = 3031,
    kPBDirectoryStatus = 3032,
    kPBDirectoryResults = 3033,
    kPBDirectoryAddToList = 3034,
    kPBDirectoryAddToPhonebook = 3035,
    // import window
    kIMDataTypeTitle = 3051,
    kIMDataTypePopup = 3052,
    kIMOkButton = 3053,
    kIMCancelButton = 3054,
};

// Data types the import window offers. The type only chooses the files the open panel offers:
// the import takes the format from the file's content, as vlphonebook does.
enum : int {
    kImportNone = 0,
    kImportCSV = 1,
    kImportAddressBook = 2,
    kImportVCard = 3,
    kImportLDIF = 4
};

// Asks which kind of file to import.
class FaxPhonebookImportWindowsClass : public FaxPBPopupWinInPanel {
  public:
    explicit FaxPhonebookImportWindowsClass(vl::Window *window);
    // Runs the window; one of the kImport types, or kImportNone when cancelled.
    int AskDataType();

  private:
    PopupControl *type_ = nullptr;
};

class FaxPhonebookSelectWindowsClass : public FaxPBPopupWinInPanel {
  public:
    FaxPhonebookSelectWindowsClass(vl::Window *window, FaxRecipientWindowsClass &owner);
    ~FaxPhonebookSelectWindowsClass() override;

    // Loads the current phone book and runs the window; YES when it ended with OK.
    // As an editor (the phone book on its own) it picks no recipients: its
    // changes are saved as made, and Close ends it.
    bool Select(bool editor = false);
    // The picking rules (PickEntries) for the given rows of the shown book
    // list, in order; each refusal shown as it comes.
    void AddPicks(const std::vector<int> &rows);
    const std::vector<Record> &picked() { return picks_.getRecipientArray(); }
    FaxPhonebookModel &book() { return *book_; }
    FaxRecipientWindowsClass &owner() { return owner_; }
    // The entry shown at a row of the book list (nullptr when none); *group
    // tells its kind.
    const Record *EntryAtRow(int row, bool *group = nullptr) const;
    // Shows the book again through the search filter; the selection is cleared.
    void ShowBook();
    // Announces a change of the book and shows it; reload: read the current
    // phone book file again first.
    void PostBookChanged(bool reload = true);

  private:
    void OnNewBook();
    void OnOpen();
    void OnSaveAs();
    void OnImport();
    void ShowImportReport(const vl::ImportReport &report);
    void OnSearch();
    void OnNewEntry();
    void OnDeleteEntries();
    void OnProperties();
    void OnDeleteFromList();
    void OnOK();
    // The entry windows, opened once the button's condition holds; YES when
    // the book changed.
    bool OpenNewEntryWindow();
    bool OpenEditEntryWindow(const Record &entry);
    bool CurrentBookExists() const;
    void ShowCurrentName();
    void ShowPicked();
    void EnableForSelection();
    // A phone book file that cannot be read or written: an error.
    void FileError(const char *titleKey, const char *contentKey);
    void Alert(const char *titleKey, const char *contentKey,
               const std::vector<std::string> &args = {});
    // A save panel for a "gap" file; the chosen path ends in ".gap".
    std::optional<std::string> AskNewBookPath(const char *titleKey, const char *labelKey,
                                              const char *promptKey);
    FaxPhonebookImportWindowsClass *loadImportWindow();
    // The entry windows, loaded from the nib on first need; nullptr without one.
    FaxPhonebookEntryWindows *loadEntryWindows();

    struct Shown {
        bool group;
        size_t index;
    };
    FaxRecipientWindowsClass &owner_;
    std::unique_ptr<FaxPhonebookModel> book_;
    FaxPBRecipientModel picks_;
    std::vector<Shown> shown_;
    std::string search_;
    std::unique_ptr<vl::Nib> importNib_;
    FaxPhonebookImportWindowsClass *import_ = nullptr;
    std::unique_ptr<vl::Nib> entryNib_;
    std::unique_ptr<FaxPhonebookEntryWindows> entries_;
    std::unique_ptr<FaxDirectorySection> directory_;
};

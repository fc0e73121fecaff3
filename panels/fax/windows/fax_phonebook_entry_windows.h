// The phone book's entry windows: the new-entry type window, the individual
// and group entry windows (new and edit states) and the group properties
// window, all in the nib "Phonebook_Default00".
//
// The phone book selection window owns them (FaxPhonebookEntryWindows adds
// them as its child windows) and hands each run the book model it shows. An
// entry window's OK runs the shared entry rules (fax_phonebook_entry_rules.h):
// a refusal shows its alert and, but for the book limits, keeps the window
// open; an accepted entry is written to the book file in one step before the
// window closes.
#pragma once

#include <string>
#include <vector>

#include "panels/fax/phonebook/fax_phonebook_entry_rules.h"
#include "panels/fax/windows/comm_settings_window.h"
#include "panels/fax/windows/fax_recipient_windows.h"

// Window names in the nib "Phonebook_Default00".
inline constexpr const char *kNewEntryWindowName = "FaxPhonebookNewEntry";
inline constexpr const char *kIndividualEntryWindowName = "FaxPhonebookIndividualEntry";
inline constexpr const char *kGroupEntryWindowName = "FaxPhonebookGroupEntry";
inline constexpr const char *kGroupPropertiesWindowName = "FaxPhonebookGroupProperties";

// Widget tags of those windows.
enum : ControlTag {
    // new-entry type window
    kNEEntryTypeBox = 3101,
    kNEIndividualRadio = 3102,
    kNEGroupRadio = 3103,
    kNEOkButton = 3104,
    kNECancelButton = 3105,
    // individual entry window
    kIENameTitle = 3201,
    kIENameEdit = 3202,
    kIECompanyTitle = 3203,
    kIECompanyEdit = 3204,
    kIECategoryTitle = 3205,
    kIECategoryPopup = 3206,
    kIENumberTitle = 3207,
    kIENumberEdit = 3208,
    kIETelTitle = 3209,
    kIETelEdit = 3210,
    kIEEmailTitle = 3211,
    kIEEmailEdit = 3212,
    kIEMemoTitle = 3213,
    kIEMemoEdit = 3214,
    kIECommunicationButton = 3215,
    kIEOkButton = 3216,
    kIECancelButton = 3217,
    // group entry window
    kGENameTitle = 3301,
    kGENameEdit = 3302,
    kGEBookTitle = 3303,
    kGEBookList = 3304,
    kGEAddButton = 3305,
    kGERemoveButton = 3306,
    kGEMembersTitle = 3307,
    kGEMembersList = 3308,
    kGEOkButton = 3309,
    kGECancelButton = 3310,
    // group properties window
    kGPNameTitle = 3401,
    kGPNameText = 3402,
    kGPMembersTitle = 3403,
    kGPMembersList = 3404,
    kGPOkButton = 3405,
};

// Categories of the individual entry window's list.
enum : int { kEntryCategoryFax = 0, kEntryCategoryIPFax = 1 };
// What the new-entry type window answers.
enum class NewEntryType { cancelled, individual, group };

// Asks whether the new entry is an individual or a group.
class FaxPBNewEntryWindowsClass : public FaxPBPopupWinInPanel {
  public:
    explicit FaxPBNewEntryWindowsClass(vl::Window *window);
    NewEntryType Choose();

  private:
    void Select(bool group);
};

// Edits one individual: the typed fields and, through the communication
// settings window, how it is reached.
class FaxPBIndividualEntryWindowsClass : public FaxPBPopupWinInPanel {
  public:
    // comm: the communication settings window (borrowed; may be nullptr).
    FaxPBIndividualEntryWindowsClass(vl::Window *window,
                                     FaxPBCommunicationSettingsWindowsClass *comm);
    // New state: a fresh entry; YES when one was saved (its Id in savedId()).
    bool NewEntry(FaxPhonebookModel &book);
    // Edit state on a copy of entry; YES when the book was changed.
    bool EditEntry(FaxPhonebookModel &book, const Record &entry);
    const std::string &savedId() const { return savedId_; }
    // How the communication settings window opens for an entry.
    void setCommSettings(int openState, FaxPBCommunicationSettingsWindowsClass::Options options) {
        commState_ = openState;
        commOptions_ = options;
    }

  private:
    bool Run(FaxPhonebookModel &book, const Record &entry, bool editing);
    Record Typed() const;
    void OnOK();
    void OnCommunication();
    void OnCategoryChanged();

    FaxPBCommunicationSettingsWindowsClass *comm_;
    int commState_ = kCommSettingsEditable;
    FaxPBCommunicationSettingsWindowsClass::Options commOptions_;
    FaxPhonebookModel *book_ = nullptr;
    Record entry_;    // the working copy
    Record original_; // the row it was opened from (edit state)
    bool editing_ = false;
    std::string savedId_;
    DFFacNumberTextEdit *number_ = nullptr;
};

// Edits one group: its name and its members, picked from the book's
// individuals.
class FaxPBGroupEntryWindowsClass : public FaxPBPopupWinInPanel {
  public:
    explicit FaxPBGroupEntryWindowsClass(vl::Window *window);
    bool NewGroup(FaxPhonebookModel &book);
    bool EditGroup(FaxPhonebookModel &book, const Record &group);
    const std::string &savedId() const { return savedId_; }
    const Record::List &members() const { return members_; }

  private:
    bool Run(FaxPhonebookModel &book, const Record &group, bool editing);
    void OnAdd();
    void OnRemove();
    void OnOK();
    void ShowMembers();

    FaxPhonebookModel *book_ = nullptr;
    Record original_;
    bool editing_ = false;
    Record::List members_;
    std::string savedId_;
};

// Shows a group's name and its members.
class FaxPBGroupPropertiesWindowsClass : public FaxPBPopupWinInPanel {
  public:
    explicit FaxPBGroupPropertiesWindowsClass(vl::Window *window);
    void ShowGroup(const FaxPhonebookModel &book, const Record &group);
};

// The four windows of a phone book window, loaded from its nib.
class FaxPhonebookEntryWindows {
  public:
    // Adds the windows of nib (borrowed; outlives parent) as child windows of
    // parent; comm: the communication settings window entries open.
    FaxPhonebookEntryWindows(BasePrintPanel &parent, vl::Nib &nib,
                             FaxPBCommunicationSettingsWindowsClass *comm);
    // New: the current book file must exist; then the type window and the
    // chosen entry window in new state. YES when an entry was saved.
    bool OpenNew(FaxPhonebookModel &book);
    // Edit: the individual or group entry window on entry (by its Id).
    bool OpenEdit(FaxPhonebookModel &book, const Record &entry);
    void ShowProperties(const FaxPhonebookModel &book, const Record &group);

    FaxPBNewEntryWindowsClass *newEntry() const { return newEntry_; }
    FaxPBIndividualEntryWindowsClass *individual() const { return individual_; }
    FaxPBGroupEntryWindowsClass *group() const { return group_; }
    FaxPBGroupPropertiesWindowsClass *properties() const { return properties_; }

  private:
    BasePrintPanel &parent_;
    FaxPBNewEntryWindowsClass *newEntry_ = nullptr;
    FaxPBIndividualEntryWindowsClass *individual_ = nullptr;
    FaxPBGroupEntryWindowsClass *group_ = nullptr;
    FaxPBGroupPropertiesWindowsClass *properties_ = nullptr;
};

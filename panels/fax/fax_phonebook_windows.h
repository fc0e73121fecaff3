// The phone book selection window: the current phone book's entries, the list
// of picked recipients, and OK, which makes the picked list the recipient
// window's list. Loaded from its own nib by the recipient window on first need.
#pragma once

#include <memory>
#include <vector>

#include "panels/common/panel_framework.h"
#include "panels/fax/fax_phonebook_model.h"
#include "panels/fax/fax_record.h"

class FaxRecipientWindowsClass;

// The nib, and its selection window, of that name.
inline constexpr const char *kPhonebookWindowName = "Phonebook_Default00";

// Widget tags of the selection window.
enum : ControlTag {
    kPBBookList = 3001,
    kPBPickedList = 3002,
    kPBAddToListButton = 3003,
    kPBOpenButton = 3004,
    kPBOkButton = 3005,
    kPBCancelButton = 3006,
};

// Picks recipients from the current phone book: the book's entries, the
// picked list (starting as the recipient list) and OK, which makes the picked
// list the recipient list. Its other buttons (New, Save, Import, the entry
// windows) come with the phone book windows.
class FaxPhonebookSelectWindowsClass : public FaxPBPopupWinInPanel {
  public:
    FaxPhonebookSelectWindowsClass(vl::Window *window, FaxRecipientWindowsClass &owner);
    // Runs the window; YES when it ended with OK.
    bool Select();
    // The picking rules for the given rows of the book list (individuals
    // first, then groups); stops at the first refusal, after its message.
    void AddPicks(const std::vector<int> &rows);
    const std::vector<Record> &picked() const { return picked_; }

  private:
    void OnOpen();
    void OnOK();
    void ShowBook();
    bool AddIndividual(const Record &entry, int picks);
    int RealCount() const;

    FaxRecipientWindowsClass &owner_;
    std::unique_ptr<FaxPhonebookModel> book_;
    std::vector<Record> picked_;
};

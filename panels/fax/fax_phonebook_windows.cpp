/*
 * Lets the user pick fax recipients from a phone book inside a modal window, working on a private
 * copy of the owner's recipient list. Select loads the configured book, falling back to the
 * default book, then fills both lists through ShowBook and runs the window. The buttons wired in
 * the constructor drive OnOpen, AddPicks and OnOK, and AddPicks checks each individual through
 * AddIndividual. Only OnOK writes the picked list back to the owner's recipient model.
 */
#include "panels/fax/fax_phonebook_windows.h"

#include <algorithm>

#include "panels/common/pde_alert.h"
#include "panels/fax/fax_pb_recipient_model.h"
#include "panels/fax/fax_recipient_windows.h"
#include "panels/fax/fax_text.h"
#include "platform/ui_driver.h"

namespace {

// Gives how many addresses one picked record stands for: a speed-dial record counts its real
// recipients, at least 1, and any other record counts 1.
int RealCountOf(const Record &r, bool kit) {
    return vl::RecipientCategory(r) == kFaxCategorySpeedDial
               ? std::max(1, FaxPBRecipientModel::realRecipientCount(kit, r.text(Address_Key)))
               : 1;
}

} // namespace

FaxPhonebookSelectWindowsClass::FaxPhonebookSelectWindowsClass(vl::Window *window,
                                                               FaxRecipientWindowsClass &owner)
    : FaxPBPopupWinInPanel(window, "Fax Phonebook Window Title String"), owner_(owner) {
    // With no window, no button controls are registered.
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    AddControl(std::make_unique<DFButtonCtrl>(w(kPBAddToListButton), "Add To Button Ctrl", [this] {
        // The book list's selected rows are row indexes in ShowBook's order, which AddPicks maps
        // back to records.
        AddPicks(windowRef->findWidget(kPBBookList)->selectedRows());
    }));
    AddControl(std::make_unique<DFButtonCtrl>(w(kPBOpenButton), "Open Phonebook Button Ctrl",
                                              [this] { OnOpen(); }));
    AddControl(
        std::make_unique<DFButtonCtrl>(w(kPBOkButton), "OK Button Ctrl", [this] { OnOK(); }));
    AddControl(std::make_unique<DFButtonCtrl>(w(kPBCancelButton), "Cancel Button Ctrl", [this] {
        // The exit state is set before deactivating so that Select's getWinExitState reports
        // Cancel.
        setWinExitStateToCancel();
        DeactivateWindow();
    }));
}

void FaxPhonebookSelectWindowsClass::ShowBook() {
    std::vector<std::vector<std::string>> rows;
    // Individuals are listed first and groups after them; AddPicks relies on this order to map a
    // row to a record.
    for (const Record &e : *book_->getAddrsByType(kFaxRecordIndividual))
        rows.push_back({e.text(Id_Key), e.text(Name_Key), e.text(Address_Key)});
    for (const Record &g : *book_->getAddrsByType(kFaxRecordGroup))
        rows.push_back({g.text(Id_Key), g.text(GroupName_Key), ""});
    vl::Widget *list = windowRef->findWidget(kPBBookList);
    // The selection is cleared before the rows are replaced so no stale row indexes stay selected.
    list->selectRows({});
    list->setRows(std::move(rows));
    windowRef->findWidget(kPBPickedList)->setRows(vl::RecipientListRows(picked_));
}

bool FaxPhonebookSelectWindowsClass::Select() {
    if (!windowRef)
        return false;
    // The current phone book; one that cannot be read or fails its check
    // gives way to the default book.
    book_ = std::make_unique<FaxPhonebookModel>();
    std::optional<std::string> path = book_->getMyFaxFileNameFromConfig();
    bool valid = false;
    if (!path || !book_->readMyFaxFile(*path, &valid) || !valid) {
        book_->clearPhonebookData();
        if (std::optional<std::string> fallback = FaxPhonebookModel::getMyFaxFileNameForSandbox())
            book_->setMyFaxFileNameToPreferenceFile(*fallback);
        book_->initialFaxPhoneBook();
    }
    // The window edits a copy; the owner's model stays unchanged until OnOK.
    picked_ = owner_.getFaxPBRecipientModelPtr()->getRecipientArray();
    ShowBook();
    exitState = false;
    // Blocks until a button handler deactivates the window.
    windowRef->runModal();
    return getWinExitState();
}

void FaxPhonebookSelectWindowsClass::OnOpen() {
    vl::FilePanel panel;
    panel.allowedFileTypes = {"gap"};
    std::optional<std::string> chosen = vl::RunOpenPanel(panel);
    if (!chosen)
        return;
    std::optional<std::string> previous = book_->getMyFaxFileNameFromConfig();
    book_->setMyFaxFileNameToPreferenceFile(*chosen);
    bool valid = false;
    // A failed read or check puts the previous path and book back, but only when a previous path
    // existed; the alert is shown in either case.
    if (!book_->readMyFaxFile(*chosen, &valid) || !valid) {
        if (previous) {
            book_->setMyFaxFileNameToPreferenceFile(*previous);
            book_->readMyFaxFile(*previous);
        }
        vl::ShowCriticalAlert(GetPDEBundleRef(), "Warning_Specified_File_Not_Valiable_Win_Title_ID",
                              "Warning_Specified_File_Not_Valiable_Win_Content_ID", {},
                              {"OK Button Ctrl"}, LocalizeTableName.value_or(""));
    }
    // Refreshes even after a failure so the list matches whichever book is now loaded.
    ShowBook();
}

int FaxPhonebookSelectWindowsClass::RealCount() const {
    int count = 0;
    for (const Record &r : picked_)
        count += RealCountOf(r, owner_.getPhonebookExpansionStates());
    return count;
}

// Returns false to stop the whole add loop in AddPicks, and true to go on, including when the
// entry is skipped with a warning.
bool FaxPhonebookSelectWindowsClass::AddIndividual(const Record &entry, int picks) {
    auto message = [this](const char *key, std::vector<std::string> args = {}) {
        owner_.ShowMessage(key, args);
    };
    if (owner_.getRestrictMultiAddInput() == 1 &&
        LeadingNumber(entry.text(SecureorRelay_Key)) == 2) {
        message("Waring_Restriction_Of_Faxing_Muti_Address_Transmission_RelaytSend_ID");
        return false;
    }
    int listed = int(picked_.size());
    // The over-count shown is picks plus listed minus the limit; for example, with a limit of 5, 4
    // listed and 3 picks, it reports 2.
    if (RealCount() + 1 > kMaxRecipientAddresses) {
        message("Warning_Add_Recipient_Exceeding_Maximum_Num_Content_Title_ID",
                {std::to_string(kMaxRecipientAddresses),
                 std::to_string(picks + listed - kMaxRecipientAddresses)});
        return false;
    }
    int maximum = owner_.getFaxPBRecipientModelPtr()->getMaxRecipientNum();
    // This limit comes from the owner's model and counts listed records, while the check above
    // counts real addresses.
    if (listed >= maximum) {
        message("Warning_Add_Recipient_Exceeding_Maximum_Num_Content_Title_ID",
                {std::to_string(maximum), std::to_string(picks + listed - maximum)});
        return false;
    }
    int module = owner_.getFaxModule();
    bool ipFax = LeadingNumber(entry.text(AddressType_Key)) == 4;
    // An address of type 4 needs fax module 3 or 4, and module 3 accepts only type 4.
    if (ipFax && module != 3 && module != 4) {
        message("Warning_Add_Recipient_SIP_Kit_Unsupport_Content_Title_ID");
        return true; // skipped
    }
    if (!ipFax && module == 3) {
        message("Warning_Add_Recipient_FAX_Kit_Unsupport_Content_Title_ID");
        return true;
    }
    Record record = entry;
    record.erase(FaxType_Key);
    record.set(RecodeType_Key, std::to_string(kPhonebook_Fax_Type));
    // The picked list follows the recipient model's duplicate rule.
    FaxPBRecipientModel scratch;
    // Adding through a scratch model applies the model's duplicate rule; picked_ is replaced only
    // when the add succeeds.
    scratch.getRecipientArray() = picked_;
    if (scratch.addRecipient(record, true, true, GetPDEBundleRef()))
        picked_ = scratch.getRecipientArray();
    return true;
}

void FaxPhonebookSelectWindowsClass::AddPicks(const std::vector<int> &rows) {
    const std::vector<Record> &individuals = *book_->getAddrsByType(kFaxRecordIndividual);
    const std::vector<Record> &groups = *book_->getAddrsByType(kFaxRecordGroup);
    // Maps a row to a record and whether it is a group; for example, with 3 individuals, row 4 is
    // group 1, and a row past both lists gives null.
    auto entryAt = [&](int row) -> std::pair<const Record *, bool> {
        if (row < int(individuals.size()))
            return {&individuals[size_t(row)], false};
        size_t g = size_t(row) - individuals.size();
        return {g < groups.size() ? &groups[g] : nullptr, true};
    };
    int picks = 0;
    for (int row : rows) {
        auto [entry, group] = entryAt(row);
        if (entry)
            picks += group ? std::max<int>(1, int(LeadingNumber(entry->text(EntryNum_Key)))) : 1;
    }
    bool restricted = owner_.getRestrictMultiAddInput() == 1;
    // Under the restriction, only one row may be added, and only into an empty list.
    if (restricted && (!picked_.empty() || rows.size() != 1)) {
        owner_.ShowMessage(
            "Waring_Restriction_Of_Faxing_Muti_Address_Transmission_OneRecipient_ID");
    } else {
        for (int row : rows) {
            auto [entry, group] = entryAt(row);
            if (!entry)
                continue;
            if (!group) {
                if (!AddIndividual(*entry, picks))
                    break;
                continue;
            }
            if (restricted) {
                owner_.ShowMessage(
                    "Waring_Restriction_Of_Faxing_Muti_Address_Transmission_Group_ID");
                break;
            }
            bool stopped = false;
            const Record::List *members = entry->list(EntryList_Key);
            size_t count = size_t(std::max<int64_t>(0, LeadingNumber(entry->text(EntryNum_Key))));
            // Members stop at the stated entry number or the end of the list, whichever comes
            // first, and IDs with no record are skipped.
            for (size_t i = 0; members && i < members->size() && i < count && !stopped; ++i)
                if (const Record *member = book_->getMyFaxRecordByID((*members)[i]))
                    stopped = !AddIndividual(*member, picks);
            if (stopped)
                break;
        }
    }
    // The picked list is redrawn and the change posted even when nothing was added.
    windowRef->findWidget(kPBPickedList)->setRows(vl::RecipientListRows(picked_));
    owner_.getFaxPBRecipientModelPtr()->postFaxPBRecipientChanged(
        DFaxPhonebookSelectedRecipientModelChangedNotification);
}

void FaxPhonebookSelectWindowsClass::OnOK() {
    // An empty picked list leaves the owner's recipients as they were, yet the window still exits
    // with OK.
    if (!picked_.empty()) {
        FaxPBRecipientModel &list = *owner_.getFaxPBRecipientModelPtr();
        list.removeAllRecipient();
        for (const Record &r : picked_)
            list.addRecipient(r, false, false, GetPDEBundleRef());
    }
    setWinExitStateToOK();
    DeactivateWindow();
}

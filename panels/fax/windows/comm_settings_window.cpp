// Communication settings window. Sections: helpers; opening; destinations;
// OK.
#include "panels/fax/windows/comm_settings_window.h"

#include <algorithm>
#include <functional>

#include "panels/common/controls_basic.h"
#include "panels/common/pde_alert.h"
#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_phonebook_entry_rules.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/bundle.h"

namespace {

// The tags of the OK and Cancel buttons, which the constructor looks up in the window.
constexpr ControlTag kCSOk = 2401, kCSCancel = 2402;
// The alert title used by every refusal in OnAddDestination.
constexpr const char *kAddTitle = "Warning_Communication_Settings_Win_Add_Relay_Fax_ID";
// clang-format off
constexpr const char *kInvalidDestination =
    "Warning_Communication_Settings_Win_Add_Relay_Fax_Invalid_Destination_ID_Content_ID";
// clang-format on

const char *const kModeItems[] = {
    "Fax Phonebook Communication Settings Window Communication Mode G3 - Auto",
    "Fax Phonebook Communication Settings Window Communication Mode Overseas / F4800",
    "Fax Phonebook Communication Settings Window Communication Mode G4 - Auto"};
// Position 1, the extension, is stored as LineType 1. Position 0 is the outside line.
const char *const kLineItems[] = {"Fax Phonebook Communication Settings Window Line Outside Line",
                                  "Fax Phonebook Communication Settings Window Line Extension"};
// List position <-> stored "CommMode": G3 auto 0, overseas 2, G4 auto 1.
constexpr int kModeOfPosition[] = {0, 2, 1};

// Every input is enabled on each opening and disabled in read-only mode.
const ControlTag kAllInputs[] = {kCSModePopup,
                                 kCSLinePopup,
                                 kCSSendNoneRadio,
                                 kCSSendSecureRadio,
                                 kCSSendRelayRadio,
                                 kCSMailboxIdEdit,
                                 kCSMailboxPasscodeEdit,
                                 kCSRelayStationEdit,
                                 kCSRelayPrintCheck,
                                 kCSDestinationEdit,
                                 kCSGroupDestinationEdit,
                                 kCSGroupSendCheck,
                                 kCSDestinationList,
                                 kCSAddDestinationButton,
                                 kCSRemoveDestinationButton,
                                 kCSFCodeEdit,
                                 kCSFCodePasswordEdit};

// A button that runs the given handler on its UI event. An empty handler does nothing, and the
// event is still reported as handled.
class CSButton : public BaseButton {
  public:
    CSButton(vl::Widget *widget, const char *titleKey, std::function<void()> handler)
        : BaseButton(widget, titleKey), handler_(std::move(handler)) {}
    bool UIEventHandler() override {
        if (handler_)
            handler_();
        return true;
    }

  private:
    std::function<void()> handler_;
};

} // namespace

FaxPBCommunicationSettingsWindowsClass::FaxPBCommunicationSettingsWindowsClass(vl::Window *window)
    : FaxPBPopupWinInPanel(window, "Fax Phonebook Communication Settings Window Title String") {
    // Without a window no controls are created.
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    AddControl(std::make_unique<CSButton>(w(kCSOk), "OK Button Ctrl", [this] { OnOK(); }));
    AddControl(std::make_unique<CSButton>(w(kCSCancel), "Cancel Button Ctrl",
                                          [this] { CloseWith(false); }));
    AddControl(std::make_unique<CSButton>(w(kCSAddDestinationButton),
                                          "Fax Phonebook Communication Settings Window Add Ctrl",
                                          [this] { OnAddDestination(); }));
    AddControl(std::make_unique<CSButton>(w(kCSRemoveDestinationButton),
                                          "Fax Phonebook Communication Settings Window Remove Ctrl",
                                          [this] { OnRemoveDestinations(); }));
    // A plain pair, not a structured binding: clang before 16 cannot capture those.
    for (std::pair<ControlTag, int> radio :
         {std::pair{kCSSendNoneRadio, 0}, std::pair{kCSSendSecureRadio, 1},
          std::pair{kCSSendRelayRadio, 2}})
        if (vl::Widget *widget = w(radio.first))
            widget->setAction([this, type = radio.second](vl::Widget &) { SetSendType(type); });
}

// ---- Helpers ---------------------------------------------------------------------------------

std::string FaxPBCommunicationSettingsWindowsClass::Text(ControlTag tag) const {
    vl::Widget *widget = W(tag);
    // A missing widget reads as empty text.
    return widget ? widget->text() : std::string();
}

int FaxPBCommunicationSettingsWindowsClass::SendType() const {
    // Secure is checked before relay. When neither radio is set, the result is 0, none.
    if (W(kCSSendSecureRadio) && W(kCSSendSecureRadio)->intValue())
        return 1;
    if (W(kCSSendRelayRadio) && W(kCSSendRelayRadio)->intValue())
        return 2;
    return 0;
}

// Sets exactly one radio. In read-only mode the enabling is left as ActivateWindow set it, with
// everything disabled.
void FaxPBCommunicationSettingsWindowsClass::SetSendType(int type) {
    const ControlTag radios[] = {kCSSendNoneRadio, kCSSendSecureRadio, kCSSendRelayRadio};
    for (int i = 0; i < 3; ++i)
        if (vl::Widget *radio = W(radios[i]))
            radio->setIntValue(i == type ? 1 : 0);
    if (m_PanelState == kCommSettingsReadOnly)
        return;
    // Only the fields of the chosen send type can be filled in.
    for (ControlTag tag : {kCSMailboxIdEdit, kCSMailboxPasscodeEdit})
        if (vl::Widget *field = W(tag))
            field->setEnabled(type == 1);
    // The relay fields stay disabled when the queue has no relay send, even with relay chosen.
    for (ControlTag tag : {kCSRelayStationEdit, kCSRelayPrintCheck, kCSDestinationEdit,
                           kCSGroupDestinationEdit, kCSGroupSendCheck, kCSDestinationList,
                           kCSAddDestinationButton, kCSRemoveDestinationButton})
        if (vl::Widget *field = W(tag))
            field->setEnabled(type == 2 && !options_.noRelay);
}

void FaxPBCommunicationSettingsWindowsClass::RefreshDestinations() {
    // Rebuilds the list as one single-column row per destination, in stored order.
    if (vl::Widget *list = W(kCSDestinationList)) {
        std::vector<std::vector<std::string>> rows;
        for (const std::string &d : destinations_)
            rows.push_back({d});
        list->setRows(std::move(rows));
    }
}

void FaxPBCommunicationSettingsWindowsClass::Refuse(const std::string &titleKey,
                                                    const std::string &contentKey) const {
    // Shows a critical alert whose title and content are keys looked up in pdeBundleRef.
    vl::ShowCriticalAlert(pdeBundleRef, titleKey, contentKey);
}

// ---- Opening ------------------------------------------------------------------------------------

void FaxPBCommunicationSettingsWindowsClass::ShowRecord(const Record &r) {
    if (vl::Widget *mode = W(kCSModePopup)) {
        mode->removeAllItems();
        // Offers two modes, or three when options_.isdnG4Kit is set.
        for (size_t i = 0; i < (options_.isdnG4Kit ? 3u : 2u); ++i)
            mode->addItem(vl::LocalizedOrKey(pdeBundleRef, kModeItems[i]));
        int stored = static_cast<int>(vl::LeadingNumber(r.text(CommMode_Key)));
        // Maps the stored mode to a list position: 2 goes to 1 (overseas), and 1 goes to 2 (G4)
        // only with the G4 kit. Anything else goes to 0, so a stored 1 without the kit shows as G3
        // auto.
        int position = stored == 2 ? 1 : (stored == 1 && options_.isdnG4Kit ? 2 : 0);
        mode->selectItem(position);
    }
    if (vl::Widget *line = W(kCSLinePopup)) {
        line->removeAllItems();
        for (const char *item : kLineItems)
            line->addItem(vl::LocalizedOrKey(pdeBundleRef, item));
        line->selectItem(vl::LeadingNumber(r.text(LineType_Key)) == 1 ? 1 : 0);
    }
    int type = static_cast<int>(vl::LeadingNumber(r.text(SecureorRelay_Key)));
    // A queue without relay send only disables the choice: the record keeps its relay settings.
    if (type < 0 || type > 2)
        type = 0;
    auto set = [this](ControlTag tag, const std::string &text) {
        if (vl::Widget *field = W(tag))
            field->setText(text);
    };
    set(kCSMailboxIdEdit, type == 1 ? r.text(MailBoxId_Key) : "");
    set(kCSMailboxPasscodeEdit, type == 1 ? r.text(MailBoxPassword_Key) : "");
    set(kCSRelayStationEdit, type == 2 ? r.text(RlyID_Key) : "");
    set(kCSDestinationEdit, "");
    set(kCSGroupDestinationEdit, "");
    set(kCSFCodeEdit, r.text(FCode_Key));
    set(kCSFCodePasswordEdit, r.text(FCodePassword_Key));
    if (vl::Widget *box = W(kCSRelayPrintCheck))
        box->setIntValue(type == 2 && vl::LeadingNumber(r.text(Rlyprn_Key)) == 1 ? 1 : 0);
    if (vl::Widget *box = W(kCSGroupSendCheck))
        box->setIntValue(0);
    destinations_.clear();
    // Destinations are shown only for relay, and any beyond kMaxRelayDestinations are dropped.
    if (const Record::List *list = r.list(RlyDestList_Key); list && type == 2)
        destinations_.assign(list->begin(),
                             list->begin() + std::min(list->size(), kMaxRelayDestinations));
    RefreshDestinations();
    // Called last, so the enabling matches the type just shown.
    SetSendType(type);
}

bool FaxPBCommunicationSettingsWindowsClass::ActivateWindow(Record &record, int openState,
                                                            const Options &options) {
    if (!windowRef)
        return false;
    // The mode, the options and exitState are reset on every opening, because the same window
    // object is reused.
    m_PanelState = openState;
    options_ = options;
    exitState = false;
    ReInitializeUserPane();
    for (ControlTag tag : kAllInputs)
        if (vl::Widget *widget = W(tag))
            widget->setEnabled(true);
    m_CurrentEditRecordPtr = &record;
    // Edits go to a copy. The caller's record is written only when the window closes with
    // exitState set, outside read-only mode.
    m_CurrentEditRecord = record;
    ShowRecord(m_CurrentEditRecord);
    // The relay radio is disabled after ShowRecord, so a record that already holds relay still
    // shows it.
    if (options_.noRelay && W(kCSSendRelayRadio))
        W(kCSSendRelayRadio)->setEnabled(false);
    if (m_PanelState == kCommSettingsReadOnly)
        for (ControlTag tag : kAllInputs)
            if (vl::Widget *widget = W(tag))
                widget->setEnabled(false);
    // runModal blocks until the window is closed by OK or Cancel.
    windowRef->runModal();
    bool changed = exitState && m_PanelState != kCommSettingsReadOnly;
    if (changed)
        *m_CurrentEditRecordPtr = m_CurrentEditRecord;
    // The pointer to the caller's record is cleared once the result has been copied back.
    m_CurrentEditRecordPtr = nullptr;
    return changed;
}

// ---- Destinations ------------------------------------------------------------------------------

void FaxPBCommunicationSettingsWindowsClass::OnAddDestination() {
    // A full list is refused before anything else is checked.
    if (destinations_.size() >= kMaxRelayDestinations)
        return Refuse(kAddTitle,
                      "Warning_Communication_Settings_Win_Add_Relay_Fax_Group_Full_Content_ID");
    bool group = W(kCSGroupSendCheck) && W(kCSGroupSendCheck)->intValue();
    std::string entry;
    if (!group) {
        std::string d = Text(kCSDestinationEdit);
        if (d.empty())
            return Refuse(kAddTitle,
                          "Warning_Communication_Settings_Win_Add_Relay_Fax_Empty_Content_ID");
        // A destination is one or two characters of digits or '*', and not all zeros, so "0" and
        // "00" are refused.
        if (d.size() > 2 || d.find_first_not_of("*0123456789") != std::string::npos ||
            d.find_first_not_of('0') == std::string::npos)
            return Refuse(kAddTitle, "Warning_Communication_Settings_Win_Add_Relay_Fax_Content_ID");
        // A '*' followed by a digit gets its own message.
        if (d.size() == 2 && d[0] == '*' && d[1] >= '0' && d[1] <= '9')
            return Refuse(kAddTitle, kInvalidDestination);
        // Padded with zeros to three characters: "5" becomes "005", "12" becomes "012" and "*"
        // becomes "00*".
        entry = std::string(3 - d.size(), '0') + d;
    } else {
        std::string d = Text(kCSGroupDestinationEdit);
        if (d.empty())
            return Refuse(
                kAddTitle,
                "Warning_Communication_Settings_Win_Add_Relay_Fax_Group_Empty_Content_ID");
        // A group is a single digit from 1 to 9, stored as "0#" and the digit, so 5 becomes "0#5".
        if (d.size() != 1 || d[0] < '1' || d[0] > '9')
            return Refuse(kAddTitle,
                          "Warning_Communication_Settings_Win_Add_Relay_Fax_Group_Content_ID");
        entry = "0#" + d;
    }
    // A duplicate is ignored silently, and its field is not cleared.
    if (std::find(destinations_.begin(), destinations_.end(), entry) != destinations_.end())
        return;
    destinations_.push_back(entry);
    RefreshDestinations();
    if (vl::Widget *field = W(group ? kCSGroupDestinationEdit : kCSDestinationEdit))
        field->setText("");
}

void FaxPBCommunicationSettingsWindowsClass::OnRemoveDestinations() {
    vl::Widget *list = W(kCSDestinationList);
    if (!list)
        return;
    std::vector<int> rows = list->selectedRows();
    // Rows are erased from the highest down, so each erase leaves the rows still to go in place.
    // With rows {1,3}, row 3 goes first. Out-of-range rows are skipped.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        if (row >= 0 && row < int(destinations_.size()))
            destinations_.erase(destinations_.begin() + row);
    list->selectRows({});
    RefreshDestinations();
}

// ---- OK
// -------------------------------------------------------------------------------------------

std::string FaxPBCommunicationSettingsWindowsClass::SettingsFault() const {
    // Settings the device would refuse must not reach a ticket or the book; the
    // rules are the ones the phone book's entries are saved with.
    std::optional<EntryRefusal> refusal = CheckCommSettings(getCommunicationSettings());
    // Gives the message key of the first refusal, for the alert, or "" when the settings pass.
    return refusal ? refusal->messageKey : std::string();
}

Record FaxPBCommunicationSettingsWindowsClass::getCommunicationSettings() const {
    // Starts from the record being edited, so keys this window does not show keep their values.
    Record r = m_CurrentEditRecord;
    int position = W(kCSModePopup) ? W(kCSModePopup)->indexOfSelectedItem() : 0;
    // Turns the list position back into the stored mode: position 1 gives "2" and position 2 gives
    // "1". An unknown position stores 0.
    r.set(CommMode_Key,
          std::to_string(position >= 0 && position <= 2 ? kModeOfPosition[position] : 0));
    // LineType is written only from an enabled popup; otherwise the record's value stays. A
    // missing selection (-1) becomes 0.
    if (vl::Widget *line = W(kCSLinePopup); line && line->isEnabled())
        r.set(LineType_Key, std::to_string(std::max(0, line->indexOfSelectedItem())));
    int type = SendType();
    r.set(SecureorRelay_Key, std::to_string(type));
    // Mailbox values are cleared unless the type is secure.
    r.set(MailBoxId_Key, type == 1 ? Text(kCSMailboxIdEdit) : "");
    r.set(MailBoxPassword_Key, type == 1 ? Text(kCSMailboxPasscodeEdit) : "");
    if (type == 2) {
        r.set(RlyID_Key, Text(kCSRelayStationEdit));
        r.set(Rlyprn_Key, W(kCSRelayPrintCheck) && W(kCSRelayPrintCheck)->intValue() ? "1" : "0");
        // RlyNum always equals the number of destinations stored with it.
        r.set(RlyNum_Key, std::to_string(destinations_.size()));
        r.setList(RlyDestList_Key, destinations_);
    } else {
        r.set(RlyID_Key, "");
        r.set(Rlyprn_Key, "0");
        r.set(RlyNum_Key, "0");
        r.setList(RlyDestList_Key, {});
    }
    r.set(FCode_Key, Text(kCSFCodeEdit));
    r.set(FCodePassword_Key, Text(kCSFCodePasswordEdit));
    return r;
}

void FaxPBCommunicationSettingsWindowsClass::OnOK() {
    // In read-only mode OK closes at once, and ActivateWindow then ignores the result. Otherwise a
    // fault shows an alert and leaves the window open.
    if (m_PanelState != kCommSettingsReadOnly) {
        if (std::string fault = SettingsFault(); !fault.empty())
            return Refuse("Warning_String_Title_ID", fault);
        m_CurrentEditRecord = getCommunicationSettings();
    }
    CloseWith(true);
}

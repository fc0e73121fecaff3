// The communication settings window: how one fax recipient is reached
// (mode, line, secure send to a mailbox, relay send, F-code). It edits a
// working copy and writes it back only on an accepted OK in the editable
// state; the read-only state shows the values and writes nothing.
#pragma once

#include <string>
#include <vector>

#include "panels/common/base_print_panel.h"
#include "panels/fax/phonebook/fax_record.h"

// Widget tags of the window "FaxCommunicationSettings" (OK 2401, Cancel 2402).
enum : ControlTag {
    kCSModePopup = 2403,
    kCSLinePopup = 2404,
    kCSSendNoneRadio = 2405,
    kCSSendSecureRadio = 2406,
    kCSSendRelayRadio = 2407,
    kCSMailboxIdEdit = 2408,
    kCSMailboxPasscodeEdit = 2409,
    kCSRelayStationEdit = 2410,
    kCSRelayPrintCheck = 2411,
    kCSDestinationEdit = 2412,
    kCSGroupDestinationEdit = 2413,
    kCSGroupSendCheck = 2414,
    kCSDestinationList = 2415,
    kCSAddDestinationButton = 2416,
    kCSRemoveDestinationButton = 2417,
    kCSFCodeEdit = 2418,
    kCSFCodePasswordEdit = 2419,
};

inline constexpr int kCommSettingsEditable = 1;
inline constexpr int kCommSettingsReadOnly = 3;
inline constexpr size_t kMaxRelayDestinations = 20;

class FaxPBCommunicationSettingsWindowsClass : public FaxPBPopupWinInPanel {
  public:
    struct Options {
        bool isdnG4Kit = false; // offers G4 automatic
        bool noRelay = false;   // one recipient per job: no relay send
    };
    explicit FaxPBCommunicationSettingsWindowsClass(vl::Window *window);

    // Runs the window on record in m_PanelState openState; answers whether
    // the record was changed (OK in the editable state).
    bool ActivateWindow(Record &record, int openState, const Options &options);
    using FaxPBPopupWinInPanel::ActivateWindow;

    // The message key refusing the settings on screen; empty when they are
    // valid. Used by OK.
    std::string SettingsFault() const;
    // The settings on screen over the working copy (getCommunicationSettings).
    Record getCommunicationSettings() const;

  private:
    vl::Widget *W(ControlTag tag) const { return windowRef ? windowRef->findWidget(tag) : nullptr; }
    std::string Text(ControlTag tag) const;
    int SendType() const;
    void SetSendType(int type);
    void ShowRecord(const Record &record);
    void RefreshDestinations();
    void OnOK();
    void OnAddDestination();
    void OnRemoveDestinations();
    void Refuse(const std::string &titleKey, const std::string &contentKey) const;

    int m_PanelState = kCommSettingsEditable;
    Record *m_CurrentEditRecordPtr = nullptr;
    Record m_CurrentEditRecord;
    Options options_;
    std::vector<std::string> destinations_;
};

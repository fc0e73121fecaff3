// The recipient window of a fax job and its four child windows: recipient
// information, job confirmation, number confirmation and communication
// settings.
//
// The direct fax panel creates the window once (from the nib
// "RecipientSetting_Default00", which also holds the child windows) and runs
// it at every print: ActivateWindow empties the list (but for the recipients
// of a showing cancelled before) and re-reads the device options; the person
// types or picks recipients; OK hands over to the job confirmation window (run
// by the panel). SetValueToTicket writes the list,
// paper size and delayed-send time (fax_recipient_ticket.h).
//
// What the list takes is the recipient rules' matter (fax_recipient_rules.h):
// the window shows each refusal as its alert, and the list and the window stay
// as they were. A print that asks for its recipients itself (AddRequested)
// gets the same rules without the window being shown.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "panels/common/controls_basic.h"
#include "panels/common/controls_popup.h"
#include "panels/common/controls_text.h"
#include "panels/common/panel_framework.h"
#include "panels/fax/directory/directory_search.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/recipients/fax_pb_recipient_model.h"
#include "panels/fax/recipients/fax_recipient_rules.h"
#include "panels/fax/recipients/fax_recipient_ticket.h"
#include "platform/dates.h"

namespace vl {
class Nib;
}

// Window names in the nib "RecipientSetting_Default00".
inline constexpr const char *kRecipientWindowName = "RecipientSetting_Default00";
inline constexpr const char *kRecipientInfoWindowName = "FaxRecipientInformation";
inline constexpr const char *kJobConfirmationWindowName = "FaxJobConfirmation";
inline constexpr const char *kNumberConfirmWindowName = "FaxNumberConfirmation";
inline constexpr const char *kCommSettingWindowName = "FaxCommunicationSettings";

// Widget tags of those windows.
enum : ControlTag {
    // recipient window
    kDFNameTitle = 2001,
    kDFNameEdit = 2002,
    kDFListTitle = 2003,
    kDFRecipientList = 2004,
    kDFAddToButton = 2005,
    kDFFaxNumberTitle = 2006,
    kDFFaxNumberEdit = 2007,
    kDFSpeedDialTitle = 2008,
    kDFSpeedDialEdit = 2009,
    kDFCategoryTitle = 2010,
    kDFCategoryPopup = 2011,
    kDFCurrentPBTitle = 2012,
    kDFCurrentPBEdit = 2013,
    kDFLookUpButton = 2014,
    kDFInformationButton = 2015,
    kDFCommunicationButton = 2016,
    kDFDeleteButton = 2017,
    kDFAddToPhonebookButton = 2018,
    kDFOkButton = 2019,
    kDFCancelButton = 2020,
    kDFHelpButton = 2021,
    kDFDirectoryTitle = 2030,
    kDFDirectorySearch = 2031,
    kDFDirectoryStatus = 2032,
    kDFDirectoryResults = 2033,
    kDFDirectoryAddToList = 2034,
    kDFDirectoryAddToPhonebook = 2035,
    // recipient information window
    kRINameEdit = 2101,
    kRICategoryPopup = 2102,
    kRICompanyEdit = 2103,
    kRIFaxNumberEdit = 2104,
    kRISpeedDialEdit = 2105,
    kRITelEdit = 2106,
    kRIEmailEdit = 2107,
    kRIMemoEdit = 2108,
    kRIOkButton = 2109,
    kRICancelButton = 2110,
    kRINameTitle = 2111,
    kRICategoryTitle = 2112,
    kRICompanyTitle = 2113,
    kRIFaxNumberTitle = 2114,
    kRISpeedDialTitle = 2115,
    kRITelTitle = 2116,
    kRIEmailTitle = 2117,
    kRIMemoTitle = 2118,
    // job confirmation window
    kJCListTitle = 2201,
    kJCRecipientList = 2202,
    kJCDelayedSendCheck = 2203,
    kJCTimeTitle = 2204,
    kJCTimePicker = 2205,
    kJCTimePickerDummy = 2206,
    kJCOkButton = 2207,
    kJCAbortButton = 2208,
    kJCHelpButton = 2209,
    // number confirmation window
    kNCNumberLabel = 2301,
    kNCNumberEdit = 2302,
    kNCOkButton = 2303,
    kNCCancelButton = 2304,
    // communication settings window (completed with its own issue)
    kCSOkButton = 2401,
    kCSCancelButton = 2402,
};

namespace vl {
// Rows of a recipient list view: name, then number.
std::vector<std::vector<std::string>> RecipientListRows(const std::vector<Record> &records);
} // namespace vl

// Shows a refusal of the recipient rules as the recipient windows' alert: a
// critical alert, or for a question a warning with OK and Cancel; YES when
// the person takes the recipient anyway.
bool ShowRecipientRefusal(const vl::Bundle *bundle, const RecipientRefusal &refusal,
                          const std::string &table);

// A button that runs a handler when clicked.
class DFButtonCtrl : public BaseButton {
  public:
    DFButtonCtrl(vl::Widget *widget, const char *titleKey, std::function<void()> handler)
        : BaseButton(widget, titleKey), handler_(std::move(handler)) {}
    bool UIEventHandler() override;

  private:
    std::function<void()> handler_;
};

// A pop-up list that runs a handler after its own handling of a change.
class DFFaxCategoryPopupCtrl : public PopupControl {
  public:
    DFFaxCategoryPopupCtrl(vl::Widget *widget, const IniData *iniData,
                           std::function<void()> changed)
        : PopupControl(widget, iniData, nullptr, nullptr, nullptr), changed_(std::move(changed)) {}
    bool UIEventHandler() override;

  private:
    std::function<void()> changed_;
};

// The fax number (or IP fax address) field: limits follow the category;
// lower-case ASCII letters become upper case as they are typed.
class DFFacNumberTextEdit : public TextEditCtrl {
  public:
    explicit DFFacNumberTextEdit(vl::Widget *widget);
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    void SetIPFax(bool ipFax);
    const TextIniData &Limits() const;

  private:
    bool ipFax_ = false;
};

class FaxNumberConfirmWindowsClass;
class FaxPBJobConfirmationWindowsClass;
class FaxRecipientInfoWindowsClass;
class FaxPBCommunicationSettingsWindowsClass;
using FaxPBCommSettingWindowsClass = FaxPBCommunicationSettingsWindowsClass;
class FaxPhonebookSelectWindowsClass;
class FaxDirectorySection;

class FaxRecipientWindowsClass : public FaxPBPopupWinInPanel {
  public:
    // The window and its children come from nib (borrowed; outlives this).
    explicit FaxRecipientWindowsClass(vl::Nib &nib);
    ~FaxRecipientWindowsClass() override;

    int InitializeUserPane(vl::Bundle *bundle, ppd_file_t *ppd) override;
    void ReInitializeUserPaneControl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    int ActivateWindow() override;
    // Runs the window again with the list kept; exit state Cancel first.
    int ReActivateWindow();
    // The list, paper size, then the child windows (delayed send).
    int SetValueToTicket(vl::PrintSettings *settings, bool lock) override;
    using BasePrintPanel::SetValueToTicket;

    // The recipients of a print asked for without the window: the list
    // starts afresh as ActivateWindow starts it, then takes the request
    // through the recipient rules and the list's OK; the refusal that stopped
    // it, if any.
    std::optional<RecipientRefusal> AddRequested(const RecipientRequest &request);
    // The next ActivateWindow opens with these in the list (those the rules
    // refuse left out).
    void StartWith(RecipientRequest request) { startWith_ = std::move(request); }
    // The phone book selection window alone, as Look Up opens it; NO when the
    // queue takes no phone book entries.
    bool ShowPhonebookAlone();

    // The queue and device the list is made for (read at each showing).
    RecipientContext Context() const;
    int getFaxModule() const { return curFaxModule; }
    bool getISDNG4KitStates() const { return curISDNG4Kit; }
    int getRestrictMultiAddInput() const { return restrictMultiAddInput; }
    FaxPBRecipientModel *getFaxPBRecipientModelPtr() { return &faxPBRecipientData; }
    FaxPBJobConfirmationWindowsClass *getJobConfirmationWindow() const { return jobConfirm_; }
    FaxNumberConfirmWindowsClass *getNumberConfirmWindow() const { return numberConfirm_; }
    FaxRecipientInfoWindowsClass *getRecipientInfoWindow() const { return recipientInfo_; }
    TextEditCtrl *getCurrentPBEditCtrl() const { return currentPB_; }
    FaxPBCommSettingWindowsClass *getCommSettingWindow() const { return commSetting_; }
    const std::string &getOutlineNumber() const { return curOutlineNumber; }
    const std::string &getInlineNumber() const { return curInlineNumber; }
    // The office directory section (directory results shown, for tests).
    FaxDirectorySection *getDirectorySection() const { return directory_.get(); }
    // The phone book selection window, loaded from its nib on first need;
    // nullptr when the bundle has none.
    FaxPhonebookSelectWindowsClass *loadPhonebookWins();

    // Re-entry of a typed number in its window when "VLReEnter" is on; YES
    // when confirmed or not needed.
    bool ConfirmNumber(const std::string &number, int category);
    // Add to List of office directory results (this window's or the phone
    // book window's) into `list`: each person through the rules of a typed
    // fax number, its re-entry included; the first refusal shown ends it.
    void AddDirectoryPeople(FaxPBRecipientModel &list,
                            const std::vector<vl::DirectoryPerson> &people);
    // Shows a refusal as this window's alert (ShowRecipientRefusal).
    bool Answer(const RecipientRefusal &refusal);
    // Shows an alert of this window (title "Warning_Add_Recipient_to_List_Win_Title_ID").
    void ShowMessage(const std::string &key, const std::vector<std::string> &args = {});
    void RefreshRecipientList();
    // The current phone book's file name in its field, kept in the preferences.
    void ShowCurrentPhonebookName(const std::string &path);

  private:
    void OnAdd();
    void OnOK();
    void OnCancel();
    void OnDelete();
    void OnInformation();
    void OnCommunication();
    void OnLookUp();
    // The selected recipients become phone book entries (speed dials
    // excepted); a duplicate entry is replaced when the person agrees.
    void OnAddToPhonebook();
    void OnCategoryChanged();
    void ApplyRestriction();
    void ReadDeviceOptions();
    // ActivateWindow up to showing: the list emptied, the device options
    // read, the controls as the queue allows them.
    void StartJob();
    // After the window: a Cancel keeps the list for the next showing, an OK forgets it.
    void KeepOnCancel();

    vl::Nib &nib_;
    int needToConfirmAddress = -1;
    int restrictAddressType = -1;
    int restrictMultiAddInput = -1;
    int curFaxModule = 2;
    bool faxModuleStored = false;
    bool curPhonebookExpansion = false;
    bool curISDNG4Kit = false;
    std::string curOutlineNumber, curInlineNumber;
    FaxPBRecipientModel faxPBRecipientData;
    std::vector<Record> keptOnCancel_;
    std::optional<RecipientRequest> startWith_;

    TextEditCtrl *name_ = nullptr;
    DFFacNumberTextEdit *faxNumber_ = nullptr;
    TextEditCtrl *speedDial_ = nullptr;
    DFFaxCategoryPopupCtrl *category_ = nullptr;
    TextEditCtrl *currentPB_ = nullptr;
    FaxPBJobConfirmationWindowsClass *jobConfirm_ = nullptr;
    FaxNumberConfirmWindowsClass *numberConfirm_ = nullptr;
    FaxRecipientInfoWindowsClass *recipientInfo_ = nullptr;
    FaxPBCommSettingWindowsClass *commSetting_ = nullptr;
    std::unique_ptr<vl::Nib> phonebookNib_;
    FaxPhonebookSelectWindowsClass *phonebook_ = nullptr;
    std::unique_ptr<FaxDirectorySection> directory_;
};

// Shows the number just typed and asks for it again.
class FaxNumberConfirmWindowsClass : public FaxPBPopupWinInPanel {
  public:
    FaxNumberConfirmWindowsClass(vl::Window *window, FaxRecipientWindowsClass &owner);
    // Runs the window for the number of that category; answers the status.
    bool Confirm(const std::string &number, int category);

  private:
    FaxRecipientWindowsClass &owner_;
    std::string expected_;
    int category_ = kFaxCategoryFax;
};

// Edits the selected recipient.
class FaxRecipientInfoWindowsClass : public FaxPBPopupWinInPanel {
  public:
    FaxRecipientInfoWindowsClass(vl::Window *window, FaxRecipientWindowsClass &owner);
    // Runs the window on the recipient at index; YES when it was updated.
    bool Edit(int index);

  private:
    void OnOK();
    void OnCategoryChanged();
    FaxRecipientWindowsClass &owner_;
    int index_ = -1;
    DFFaxCategoryPopupCtrl *category_ = nullptr;
    DFFacNumberTextEdit *faxNumber_ = nullptr;
};

// The job confirmation: recipients and the optional delayed-send time.
class FaxPBJobConfirmationWindowsClass : public FaxPBPopupWinInPanel {
  public:
    FaxPBJobConfirmationWindowsClass(vl::Window *window, FaxRecipientWindowsClass &owner);
    int ActivateWindow() override;
    // Delayed send off, time 00:00.
    void ResetForJob();
    // Delayed-send keys (the date only when delayed send is on).
    int SetValueToTicket(vl::PrintSettings *settings, bool lock) override;
    using BasePrintPanel::SetValueToTicket;
    bool DelayedSend() const;
    // Where "now" comes from (tests fix it).
    void SetNowSource(std::function<vl::Date()> now) { now_ = std::move(now); }

  private:
    FaxRecipientWindowsClass &owner_;
    CheckBox *delayed_ = nullptr;
    std::function<vl::Date()> now_ = vl::Now;
};

// The job accounting panel. Sections: declaration tables; panel controls;
// the panel (building, opening, print); ticket information; the plug-in entry.
#include <netdb.h>
#include <unistd.h>

#include <cstring>

#include "panels/account/account_panels.h"
#include "panels/common/pde_utils.h"
#include "platform/bundle.h"
#include "platform/identity.h"
#include "platform/ip_address.h"
#include "platform/nib.h"
#include "platform/print_settings.h"

namespace {

// ---- Declaration tables ----------------------------------------------------------------

struct JBAProductInfo {
    // Product name matched against the first part of the PPD attribute's value in
    // PDEPanelsForType.
    const char *product;
    // Value passed to setPDEType; getPDENibFileNamePrintType uses it as an index back into this
    // table, so each row's type must equal its position.
    int type;
    // Nib file name, which is also the name of the main window loaded from it by panelView.
    const char *nib;
};
// clang-format off
constexpr JBAProductInfo kJBAProducts[] = {
    // product      pdeType  nib
    {"Default00",   0,       "VLPrintJBA_Default00"},
    {"Default01",   1,       "VLPrintJBA_Default01"},
    {"Default02",   2,       "VLPrintJBA_Default02"},
    {"Tesmora00",   3,       "VLPrintJBA_Tesmora00"},
    {"Printer00",   4,       "VLPrintJBA_Printer00"},
    {"Printer01",   5,       "VLPrintJBA_Printer01"},
};
// clang-format on

const char *const jbaListIniMenu[] = {"Job Authentication Type User Mode",
                                      "Job Authentication Type Administration Mode"};
// The menu's UI values start at 1: GetSummaryText shows jbaListIniMenu[value - 1], and
// getAccountMode maps 1 to the admin details window and 2 to the user one.
const IniData jbaListIniData = {.defaultValue = 2, .initialValue = -1, .menu = jbaListIniMenu};
// Integer value stored under a ticket key and also under a reference key.
const AccessInfo jbaListAcssInfo = {kValueInteger, VL_TICKET_KEY("JBAManageTypeListTicketKey"),
                                    VL_TICKET_KEY("JBAManageTypeListReference")};

const char *const jbaSetInfoModeListIniMenu[] = {"Case_1", "Case_2", "Case_3", "Case_4", "Case_5",
                                                 "Case_6", "Case_7", "Case_8", "Case_9"};
const IniData jbaSetInfoModeListIniData = {
    .defaultValue = 1, .initialValue = -1, .menu = jbaSetInfoModeListIniMenu};
// No reference key is given, so this list has only a ticket key; its value is set by Update from
// the VLSelectID prompt rather than chosen by the person.
const AccessInfo jbaSetInfoModeListAcssInfo = {kValueInteger,
                                               VL_TICKET_KEY("JBAInfoSetListTicketKey"), nullptr};
// Each entry names control 1008 as the one to update after this list changes.
const ControlTagList jbaSetInfoModeListUpdate[] = {{1008}, {1008}, {1008}};
const CnstrnInfo jbaSetInfoModeListCnstrnInfo = {.update = jbaSetInfoModeListUpdate};

// jbaSettingStr: the VLSelectID choices, their index is the prompt value.
const char *const jbaSettingStr[] = {"UserID_AccountID", "UserID", "AccountID", "None"};

// The item-1 details window's controls a non-administrator may not change.
const ControlTagList jbaMngTypeAdminCnstrnArray = {2003, 2005, 2010, 2006, 2011, 2007,
                                                   2008, 2012, 2009, 2023, 2024, 2017,
                                                   2019, 2018, 2020, 2021, 2022};

// Disabled in the details windows per case (offsets from the window's base;
// storage fields 13 to 16 are named though no window creates them).
#define JBA_USER_ID 10, 6, 11, 7, 8, 12, 9
#define JBA_DOMAIN 23, 24
#define JBA_ACCOUNT 19, 18
#define JBA_STORAGE 13, 14, 15, 16
// Indexed by case number minus one; each entry is a list of offsets added to a details window's
// tag base. For example, case 3 disables base+10, +6, +11, +7, +8, +12, +9, +23 and +24, while
// case 1 disables nothing.
const ControlTagList kCaseDisabledOffsets[] = {
    /* 1 */ {},
    /* 2 */ {JBA_ACCOUNT},
    /* 3 */ {JBA_USER_ID, JBA_DOMAIN},
    /* 4 */ {JBA_USER_ID, JBA_DOMAIN, JBA_ACCOUNT},
    /* 5 */ {JBA_STORAGE},
    /* 6 */ {JBA_ACCOUNT, JBA_STORAGE},
    /* 7 */ {JBA_USER_ID, JBA_DOMAIN, JBA_STORAGE},
    /* 8 */ {JBA_USER_ID, JBA_DOMAIN, JBA_ACCOUNT, JBA_STORAGE},
    /* 9 */ {JBA_USER_ID, JBA_DOMAIN, JBA_ACCOUNT},
};

// Null when the control's parent is not a JBAPDE, so every caller checks the result before use.
JBAPDE *PanelOf(const BaseControl &control) {
    return dynamic_cast<JBAPDE *>(control.GetParenetPanel());
}

// Adds one key/value line to the summary and appends the key to the order array, so lines appear
// in the order they were added.
void AddSummaryLine(vl::PlistValue &summary, vl::PlistValue &order, const std::string &key,
                    const std::string &value) {
    summary.set(key, vl::PlistValue(value));
    order.asArray().push_back(vl::PlistValue(key));
}

} // namespace

// ---- Panel controls -------------------------------------------------------------------------

void JBAListCtrl::LockForNonAdmin() {
    // Nothing to lock before the widget exists.
    if (!ControlPtr)
        return;
    // Only non-administrators are locked; an administrator's list keeps whatever enabled state the
    // base handler left.
    if (!IsUserAdmin())
        ControlPtr->setEnabled(false);
}

// The base handler runs first, then the lock is reapplied, so a non-administrator can never regain
// the list through an event.
bool JBAListCtrl::UIEventHandler() {
    PopupControl::UIEventHandler();
    LockForNonAdmin();
    return true;
}

// Same order as UIEventHandler for simulated events.
bool JBAListCtrl::SimulationUIEventHandler() {
    PopupControl::SimulationUIEventHandler();
    LockForNonAdmin();
    return true;
}

// Acts only for a non-administrator while the list is on item 1, the admin details window;
// otherwise that window's controls stay as they are.
void JBAListCtrl::InitializeConstrains(BasePrintPanel &adminWindow) {
    if (IsUserAdmin() || GetUIValue() != 1)
        return;
    for (ControlTag tag : jbaMngTypeAdminCnstrnArray) {
        // Tags the window does not have are skipped.
        if (BaseControl *control = adminWindow.GetPanelControl(tag))
            control->Disable();
    }
}

int JBAListCtrl::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    vl::Bundle *bundle = GetBundle();
    int item = GetCommittedValue();
    // Only committed values 1 to 2 have a menu entry; anything else, or a missing bundle, adds no
    // summary line.
    if (!bundle || item < 1 || item > int(std::size(jbaListIniMenu)))
        return 0;
    // A committed value of 2 adds the localized "JBA Account Mode" key with the localized second
    // menu entry as its value.
    AddSummaryLine(summary, order, Localized(bundle, "JBA Account Mode"),
                   Localized(bundle, jbaListIniMenu[item - 1]));
    return 0;
}

int JBAInfoSetListCtrl::Update() {
    JBAPDE *panel = PanelOf(*this);
    // Without a VLSelectID prompt in the PPD, the case is left as it is.
    if (!panel || !panel->checkIsCostomizeUserPromptExist())
        return 0;
    // Prompt values 0 to 3, the index into jbaSettingStr, map to cases 5 to 8; any other value
    // falls back to case 1.
    static constexpr int kCaseOfPrompt[] = {5, 6, 7, 8};
    int v = panel->getCostomizeUserPromptValue();
    // Example: prompt value 3 gives case 8, and -1 gives case 1.
    int caseNumber = (v >= 0 && v <= 3) ? kCaseOfPrompt[v] : 1;
    vl::Widget *mode =
        panel->getjbaMngTypeLboxCtrl() ? panel->getjbaMngTypeLboxCtrl()->GetControlPtr() : nullptr;
    vl::Widget *details = panel->getjbaInfoWndPushCtrlPtr()
                              ? panel->getjbaInfoWndPushCtrlPtr()->GetControlPtr()
                              : nullptr;
    // Case 8 turns off both the account-mode list and the details button for everyone.
    if (caseNumber == 8) {
        if (mode)
            mode->setEnabled(false);
        if (details)
            details->setEnabled(false);
    } else {
        // In every other case the details button is enabled, but the mode list is enabled only for
        // administrators, so the non-admin lock is kept.
        if (details)
            details->setEnabled(true);
        if (mode && IsUserAdmin())
            mode->setEnabled(true);
    }
    // The case is both shown and committed, so getInfoSetMode and the ticket see the same number.
    ShowValue(caseNumber);
    SetCommittedValue(caseNumber);
    return 0;
}

// Disables the details-window fields the current case rules out. Mode is the account mode from
// getAccountMode, and it must match the window: mode 0 only acts on the admin window and mode 1
// only on the user window.
void JBAInfoSetListCtrl::InitializeConstrains(BasePrintPanel &window, int mode) {
    JBAPDE *panel = PanelOf(*this);
    auto *details = dynamic_cast<JBAInfoWndBase *>(&window);
    if (!panel || !details || !panel->checkIsCostomizeUserPromptExist())
        return;
    if ((mode == 0 && details != panel->getjbaInfoAdminWnd()) ||
        (mode == 1 && details != panel->getjbaInfoWnd()) || mode < 0 || mode > 1)
        return;
    // Out-of-range cases are ignored rather than indexing past kCaseDisabledOffsets.
    int caseNumber = panel->getInfoSetMode();
    if (caseNumber < 1 || caseNumber > int(std::size(kCaseDisabledOffsets)))
        return;
    // Example: in case 2 the window's controls with tags base+19 and base+18 are disabled.
    for (ControlTag offset : kCaseDisabledOffsets[caseNumber - 1]) {
        // Only the window's own controls: the lookup would also reach the input window.
        for (auto &control : details->getCtrlGroupArrayRef())
            if (control->Tag() == details->Base() + offset)
                control->Disable();
    }
}

// ---- The panel
// -----------------------------------------------------------------------------------

JBAPDE::JBAPDE(vl::PDECallback *host, vl::Bundle *bundle) : BasePrintPanel(host) {
    // The bundle is kept so that the nib, localized strings and help can be loaded later.
    pdeBundleRef = bundle;
}

JBAPDE::~JBAPDE() = default;

std::string JBAPDE::getPDENibFileNamePrintType() const {
    // Out-of-range or negative types fall back to the first row; the unsigned cast makes a
    // negative pdeType fail the bounds test too.
    return kJBAProducts[unsigned(pdeType) < std::size(kJBAProducts) ? pdeType : 0].nib;
}

// Loads the main window lazily. nib_ is kept because CreatePanel later takes the three subwindows
// from the same nib; if loading fails, null is returned and the next call tries again.
vl::Window *JBAPDE::panelView() {
    if (!PDEMainView && pdeBundleRef) {
        std::string name = getPDENibFileNamePrintType();
        if ((nib_ = vl::Nib::Load(*pdeBundleRef, name)))
            PDEMainView = nib_->window(name);
    }
    return PDEMainView;
}

std::string JBAPDE::panelName() {
    // Computed once; later calls return the cached title even if the bundle or PPD changes.
    if (nameCache_.empty()) {
        vl::PDECallback *callback = GetCurrentPDECallbackObj();
        std::string table = GetLocalizableTableName(callback ? callback->ppdFile() : nullptr);
        // Looked up in the PPD-specific localization table; without a bundle the untranslated
        // placeholder is used.
        nameCache_ = pdeBundleRef ? pdeBundleRef->localizedString("Job Authentication Title",
                                                                  kNoTranslation, table)
                                  : kNoTranslation;
    }
    return nameCache_;
}

// Builds the panel's controls from the loaded window's widgets by tag, then the three subwindows.
// It is run once from SimulationOpenPDE before values are loaded.
void JBAPDE::CreatePanel(vl::Window *window) {
    BasePrintPanel::CreatePanel(window);
    ppd_file_t *ppd = GetCurrentPDECallbackObj() ? GetCurrentPDECallbackObj()->ppdFile() : nullptr;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    // Cleared so that any rebuild does not leave stale password widgets in the list.
    encryptArray_.clear();

    AddControl(
        std::make_unique<StaticTextEditControl>(w(jbaAcountMODETTID), "JBA Account Mode Text"));
    // modeList_ and caseList_ are kept because getAccountMode, getInfoSetMode and the details
    // windows read them directly.
    modeList_ = AddControl(std::make_unique<JBAListCtrl>(
        w(jbaMngTypeLboxID), &jbaListIniData, nullptr, &jbaListAcssInfo, vl::kPrefUserAny));
    caseList_ = AddControl(std::make_unique<JBAInfoSetListCtrl>(
        w(jbaAcountMODESETTingPOPUPLISTID), &jbaSetInfoModeListIniData,
        &jbaSetInfoModeListCnstrnInfo, &jbaSetInfoModeListAcssInfo, vl::kPrefUserAny));
    // The version text is marked present by default; when the PPD names a file in VLXCDFSetting,
    // the flag instead reflects whether that file can be read.
    bool cdf = true;
    if (ppd_attr_t *attr = ppd ? ppdFindAttr(ppd, "VLXCDFSetting", nullptr) : nullptr;
        attr && attr->value && *attr->value)
        cdf = access(attr->value, R_OK) == 0;
    AddControl(std::make_unique<VersionStringSText>(w(versionstringSTextCtrlIDJBA), cdf));
    // The button opens the details window that matches the current account mode, and does nothing
    // when the mode has no window.
    detailsButton_ = AddControl(
        std::make_unique<ActionButton>(w(jbaInfoWndPushID), "Detailed User Settings Btn", [this] {
            if (JBAInfoWndBase *details = CurrentDetailsWindow())
                details->ActivateWindow();
            return true;
        }));
    helpButton_ = AddControl(
        std::make_unique<HelpPageButton>(w(jbaHelpBtnID), "VLXAccountingSettings", "JBA_"));

    // Without the nib there are no subwindows, so the details button and print-time input have
    // nothing to show.
    if (!nib_)
        return;
    auto admin = std::make_unique<JBAInfoAdminWnd>(nib_->window(kJBAAdminWindowName), this);
    auto user = std::make_unique<JBAInfoWnd>(nib_->window(kJBAUserWindowName), this);
    auto input = std::make_unique<JBAInputWindow>(nib_->window(kJBAInputWindowName), this);
    // The input window first: the details windows' check boxes reach into it.
    admin->SetParenetPane(this);
    user->SetParenetPane(this);
    input->SetParenetPane(this);
    input->Build(&encryptArray_);
    // Set before the details windows build so that lookups into the input window can already reach
    // it; it is reassigned below to the pointer AddWindow returns once ownership has moved.
    inputWnd_ = input.get();
    // Both details windows add their password widgets to the same encryptArray_ as the input
    // window, so every password is encrypted when tickets are written.
    admin->Build(&encryptArray_);
    user->Build(&encryptArray_);
    adminWnd_ = AddWindow(std::move(admin));
    userWnd_ = AddWindow(std::move(user));
    inputWnd_ = AddWindow(std::move(input));
}

int JBAPDE::InitializeUserPane(vl::Bundle *bundle, ppd_file_t *ppd) {
    // The prompt is read before the base initialization, which may use the flag and value through
    // the case list's Update.
    bIsCostomizeUserPromptExist = CheckPPDKeyIsExist(ppd, "VLSelectID");
    if (bIsCostomizeUserPromptExist)
        iCostomizeUserPromptValue =
            GetValueFromPPD(ppd, "VLSelectID", jbaSettingStr, int(std::size(jbaSettingStr)));
    // The base result is returned unchanged.
    return BasePrintPanel::InitializeUserPane(bundle, ppd);
}

int JBAPDE::getAccountMode() const {
    // Without the list, -1 makes CurrentDetailsWindow return null.
    if (!modeList_)
        return -1;
    // UI value 1 gives mode 0 (admin window), and 2 gives mode 1 (user window).
    return modeList_->GetUIValue() - 1;
}

int JBAPDE::getInfoSetMode() const {
    // Case 1 is the default because it disables and hides nothing.
    return caseList_ ? caseList_->GetUIValue() : 1;
}

JBAInfoWndBase *JBAPDE::CurrentDetailsWindow() const {
    switch (getAccountMode()) {
    case 0:
        return adminWnd_;
    case 1:
        return userWnd_;
    default:
        return nullptr;
    }
}

bool JBAPDE::getbInputWndVisible() const {
    JBAInfoWndBase *details = CurrentDetailsWindow();
    // The input window is needed at print time only when the current details window's input radio
    // asks for details to be entered per job.
    return details && details->getbEnterUserDetails();
}

// Sets up the panel on its first use, whether or not the dialog ever showed it. Controls are built
// only when a PPD is present; preferences are read on the first call in any case; and the
// first-time flag is always cleared, so later calls only return the view.
bool JBAPDE::SimulationOpenPDE() {
    vl::PDECallback *callback = GetCurrentPDECallbackObj();
    ppd_file_t *ppd = callback ? callback->ppdFile() : nullptr;
    vl::Window *view = panelView();
    if (!view)
        return false;
    if (bFirstInitialzePDE && ppd) {
        CreatePanel(view);
        // The order matters: controls must exist before initialization, and ticket values must be
        // read before SetUIDataToIniData copies them.
        registerHelpBookFor106();
        InitializeUserPane(pdeBundleRef, ppd);
        SetCurrentPrintSettings(callback->printSettings(), ppd, callback, callback->printSession());
        SetUIDataToIniData();
    }
    if (bFirstInitialzePDE) {
        GetValueFromPreference();
        SetCurrentValueToUI();
    }
    bFirstInitialzePDE = false;
    return true;
}

bool JBAPDE::restoreValuesAndReturnError(std::string *) {
    // After the first opening only the view is made sure of; the values already in the controls
    // are kept.
    if (!bFirstInitialzePDE) {
        panelView();
        return true;
    }
    return SimulationOpenPDE();
}

bool JBAPDE::OnClickPrintCommand() {
    // The input window runs modally: its OK sets the status to go on, while Cancel or closing it
    // leaves the cancelled status that Present set.
    if (inputWnd_ && getbInputWndVisible())
        inputWnd_->Present();
    else
        JobStatus = kJBAJobGoOn;
    // Reports whether printing may proceed.
    return JobStatus == kJBAJobGoOn;
}

int JBAPDE::StorePreferences() {
    return SetValueToPreference();
}

bool JBAPDE::StoreAndWrite(vl::PrintSettings *settings) {
    // Values are copied from the UI only if the view was ever loaded; otherwise the controls' own
    // values are used.
    if (PDEMainView)
        SetValueFromUIToControl();
    // A preference failure stops the save before anything is written to the ticket.
    if (StorePreferences() != 0)
        return false;
    if (settings) {
        // The password widgets listed in encryptArray_ are written encrypted.
        SetValueToTicket(settings, false, &encryptArray_);
        SetInformationToTicket(settings, false);
    }
    return true;
}

bool JBAPDE::shouldPrint() {
    vl::PDECallback *callback = GetCurrentPDECallbackObj();
    vl::PrintSession *session = callback ? callback->printSession() : nullptr;
    // Anything not sent to a printer, such as preview or saving to a file, prints without asking.
    if (!vl::PrintsToPrinter(session))
        return true;
    if (!callback->ppdFile())
        return true;
    // A panel never opened is set up first, so that defaults and preferences exist before the
    // prompt and the ticket write.
    if (bFirstInitialzePDE && !SimulationOpenPDE())
        return false;
    // A cancelled input window stops the job before anything is written.
    if (!OnClickPrintCommand())
        return false;
    return StoreAndWrite(callback->printSettings());
}

bool JBAPDE::saveValuesAndReturnError(std::string *) {
    // An unopened panel has no values to save, so saving succeeds without writing.
    if (bFirstInitialzePDE)
        return true;
    return StoreAndWrite(GetCurrentPMPrintSettings());
}

bool JBAPDE::shouldShowHelp() {
    // Returns false when the help button opened its page itself, and true to leave help to the
    // host.
    return !(helpButton_ && helpButton_->OpenHelp());
}

// ---- Ticket information -------------------------------------------------------------------------

std::string CFStringTicketText(const std::string &text, unsigned low, unsigned high, int max) {
    // The text and its terminator must fit max bytes.
    size_t room = max < 1 ? 256 : std::min<size_t>(size_t(max), 256);
    // Example: with max 64, room is 64, so text of 64 bytes or more yields an empty value, while
    // 63 bytes is accepted and then cut to at most 32 bytes.
    if (!vl::IsValidUTF8(text) || text.size() >= room)
        return {};
    // Cut on a character boundary: a split character would make the value
    // unreadable and the setter refuse it.
    std::string value(vl::CutUTF8(text, std::min<size_t>(room, 32)));
    // Empty text and text made only of spaces both give an empty value.
    if (value.find_first_not_of(' ') == std::string::npos)
        return {};
    std::string out;
    // Each byte outside low to high becomes one underscore; with the 0x20 to 0xFE range used for
    // the computer name, a tab byte becomes '_' and lead and trailing bytes of other UTF-8
    // characters pass unchanged.
    for (size_t i = 0; i < value.size(); ++i) {
        auto byte = static_cast<unsigned char>(value[i]);
        // This three-byte sequence is replaced by three underscores, one per byte, so the output
        // length stays the same as the input.
        if (byte == 0xE2 && value.compare(i, 3, "\xE2\x80\x99") == 0) {
            out += "___";
            i += 2;
        } else if (byte < low || byte > high) {
            out += '_';
        } else {
            out += char(byte);
        }
    }
    return out;
}

// Filters the text and then writes it. Text that is filtered to nothing is still written as an
// empty value; the result is true only when the setter returns 0.
bool SetCFStringToTicketWithByteFilter(vl::PrintSettings *settings, const std::string &text,
                                       const char *key, bool lock, unsigned low, unsigned high,
                                       int max) {
    std::string value = CFStringTicketText(text, low, high, max);
    return SetValueToSettingsWithTicketKeyAndLock(value.c_str(), settings, key, lock) == 0;
}

bool SetCStringToTicket(vl::PrintSettings *settings, const std::string &text, const char *key,
                        bool lock) {
    // Text longer than 255 bytes or not valid UTF-8 is replaced by an empty string rather than
    // skipped, so the key is always written.
    std::string value = (text.size() <= 255 && vl::IsValidUTF8(text)) ? text : std::string();
    if (settings)
        settings->setValue(key, value, lock);
    return SetValueToSettingsWithTicketKeyAndLock(value.c_str(), settings, key, lock) == 0;
}

void GetClientIPAddress(std::string *host, std::string *address) {
    // Both outputs are cleared first, so any failure leaves them empty rather than stale.
    host->clear();
    address->clear();
    // The buffer is zeroed and one byte fewer is passed, so the name stays terminated even if it
    // is truncated.
    char name[65] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return;
    *host = name;
    addrinfo hints{};
    // AF_UNSPEC accepts both IPv4 and IPv6 results.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0)
        return;
    // The first entry that formats as a numeric address is used; the loop stops once the address
    // is set.
    for (addrinfo *a = list; a && address->empty(); a = a->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) ==
            0)
            *address = vl::EncodeIPAddress(text);
    }
    // Reached only after getaddrinfo succeeded, so list is valid to free.
    freeaddrinfo(list);
}

// Writes three client-identification values in order: the computer name (bytes 0x20 to 0xFE, at
// most 64 bytes), the network host name, and the encoded IP address. The first failed write stops
// the rest.
bool JBAPDE::SetInformationToTicket(vl::PrintSettings *settings, bool lock) {
    if (!SetCFStringToTicketWithByteFilter(settings, vl::ComputerName(),
                                           vl::ticket::JBAMacHostNameStringTicket, lock, 0x20, 0xFE,
                                           64))
        return false;
    std::string host, address;
    GetClientIPAddress(&host, &address);
    if (!SetCStringToTicket(settings, host, VL_TICKET_KEY("JBAHostNameStringTicket"), lock))
        return false;
    return SetCStringToTicket(settings, address, vl::ticket::JBAIPAddressStringTicket, lock);
}

// ---- Plug-in entry ------------------------------------------------------------------------------

bool PrintAccountPDEPlugIn::initWithBundle(vl::Bundle &bundle) {
    // The first bundle given is kept; later calls do not replace it.
    if (!pluginBundle)
        pluginBundle = &bundle;
    return true;
}

std::vector<std::unique_ptr<vl::PDEPanel>>
PrintAccountPDEPlugIn::PDEPanelsForType(const std::string &type, vl::PDECallback &host) {
    std::vector<std::unique_ptr<vl::PDEPanel>> panels;
    ppd_file_t *ppd = host.ppdFile();
    // Panels are offered only for the print dialog and only when the printer has a PPD.
    if (type != vl::kPrintDialogPDEType || !ppd)
        return panels;
    // The bundle found by identifier is preferred; the plug-in's own bundle is used only when that
    // lookup fails.
    vl::Bundle *bundle = vl::Bundle::BundleWithIdentifier(kAccountBundleIdentifier);
    if (!bundle)
        bundle = pluginBundle;
    if (!bundle)
        return panels;
    // The product and help suffix of a kind; nullopt when it is not offered.
    auto offered = [&](const char *attribute, const char *helpPrefix,
                       auto nibOf) -> std::optional<std::string> {
        // GetAppResourceName splits the attribute's value: part 0 is the product and part 1 the
        // help-page suffix, which is appended to helpPrefix.
        ppd_attr_t *attr = ppdFindAttr(ppd, attribute, nullptr);
        if (!attr || !attr->value)
            return std::nullopt;
        std::string product = GetAppResourceName(attr->value, 0);
        std::string help = helpPrefix + GetAppResourceName(attr->value, 1);
        // The kind is offered only when both its help page and its nib are in the bundle; a
        // missing resource drops the panel without an error.
        if (!bundle->pathForResource(help, "htm", "Help") ||
            !bundle->pathForResource(nibOf(product), "nib"))
            return std::nullopt;
        return product;
    };
    // The nib checked is the nib the panel loads.
    if (auto product = offered("VLXAccountingSettings", "JBA_", [](const std::string &p) {
            for (const JBAProductInfo &row : kJBAProducts)
                if (p == row.product)
                    return std::string(row.nib);
            return std::string(kJBAProducts[0].nib);
        })) {
        auto panel = std::make_unique<JBAPDE>(&host, bundle);
        // A new panel starts with the first-time flag set, so SimulationOpenPDE builds it on first
        // use.
        panel->setFirstInitialize(true);
        // The type is set only when the product matches a row exactly.
        for (const JBAProductInfo &row : kJBAProducts)
            if (*product == row.product) {
                panel->setPDEType(row.type);
                panel->setIsOPSPDFDriver(false);
            }
        panels.push_back(std::move(panel));
    }
    // The print-type panel follows the same steps, with its product table reached through
    // getPTProductInfoPtr and getPTProductInfoCont.
    if (auto product = offered("VLXPrintTypeSettings", "SelectJobType_", [](const std::string &p) {
            for (int i = 0; i < getPTProductInfoCont(); ++i)
                if (p == getPTProductInfoPtr()[i].product)
                    return std::string(getPTProductInfoPtr()[i].nib);
            return std::string(getPTProductInfoPtr()[0].nib);
        })) {
        auto panel = std::make_unique<PrintTypePDE>(&host, bundle);
        panel->setFirstInitialize(true);
        for (int i = 0; i < getPTProductInfoCont(); ++i)
            if (*product == getPTProductInfoPtr()[i].product) {
                panel->setPDEType(getPTProductInfoPtr()[i].type);
                panel->setIsOPSPDFDriver(false);
            }
        panels.push_back(std::move(panel));
    }
    return panels;
}

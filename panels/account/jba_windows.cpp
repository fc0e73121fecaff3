// The accounting details windows and the input window. Sections: field
// rules; declaration tables of the details windows (one set per window, made
// from the window's tag base and key stem); input window tables; controls;
// details windows; input window.
#include <array>
#include <cstring>

#include "panels/account/account_panels.h"
#include "panels/common/pde_utils.h"
#include "platform/bundle.h"
#include "platform/identity.h"
#include "platform/print_settings.h"

namespace {

// ---- Field rules ----------------------------------------------------------------------------

// J-set: the characters a user ID may hold.
constexpr InputFilterData kJSet = {17,
                                   {{0x0020, 0x007E},
                                    {0x00A2, 0x00A3},
                                    {0x00A5, 0x00A5},
                                    {0x00A7, 0x00A8},
                                    {0x00AC, 0x00AC},
                                    {0x00B0, 0x00B6},
                                    {0x00D7, 0x00D7},
                                    {0x00F7, 0x00F7},
                                    {0x0391, 0x03A9},
                                    {0x03B1, 0x03C1},
                                    {0x03C3, 0x03C9},
                                    {0x0401, 0x0401},
                                    {0x0410, 0x0451},
                                    {0x2010, 0x2103},
                                    {0x2116, 0x2121},
                                    {0x212B, 0xFA2D},
                                    {0xFF01, 0xFFE5}},
                                   InputFilterData::Codes::utf16InShiftJIS};
// Single-byte ranges: printable ASCII plus 0xA1 to 0xDF.
constexpr InputFilterData kBytesKana = {2, {{0x20, 0x7E}, {0xA1, 0xDF}}};
// Printable ASCII bytes only.
constexpr InputFilterData kBytesAscii = {1, {{0x20, 0x7E}}};
// Printable ASCII plus U+00A5, checked through the same code conversion as kJSet.
constexpr InputFilterData kAsciiYen = {
    2, {{0x0020, 0x007E}, {0x00A5, 0x00A5}}, InputFilterData::Codes::utf16InShiftJIS};

// Each plain field and its masked twin share identical filters and warning, so switching between
// them never changes what is accepted.
const TextEditFilterData userIDFltrData = {kBytesKana, kJSet, "Warning32", DeviceValue::quoted};
const TextEditFilterData userIDMaskedFltrData = {kBytesKana, kJSet, "Warning32",
                                                 DeviceValue::quoted};
// The password rule leaves the device-value setting at its default.
const TextEditFilterData passwordFltrData = {kBytesKana, kAsciiYen, "Warning33"};
const TextEditFilterData domainFltrData = {kBytesAscii, kBytesAscii, "Warning35",
                                           DeviceValue::quoted};
const TextEditFilterData domainMaskedFltrData = {kBytesAscii, kBytesAscii, "Warning35",
                                                 DeviceValue::quoted};
const TextEditFilterData accountIDFltrData = {kBytesKana, kAsciiYen, "Warning34",
                                              DeviceValue::quoted};
const TextEditFilterData accountIDMaskedFltrData = {kBytesKana, kAsciiYen, "Warning34",
                                                    DeviceValue::quoted};

// Lengths checked by LengthOutOfRange against ctrlDataSize: a user ID needs 1 to 32, so an empty
// ID fails while 32 passes; a password needs 4 to 12.
const TextIniData userIDIniData = {.defaultText = "", .minLength = 1, .maxLength = 32};
const TextIniData passwordIniData = {.defaultText = "", .minLength = 4, .maxLength = 12};
// Minimum 0 allows an empty domain or account ID.
const TextIniData domainIniData = {.defaultText = "", .minLength = 0, .maxLength = 64};
const TextIniData accountIDIniData = {.defaultText = "", .minLength = 0, .maxLength = 32};

// List value 1 selects the first entry and means the login name is used; see
// getbUseLoginNameSelect and the summary.
const char *const userIDListMenu[] = {"JBA Login Name", "JBA Input Name"};

// ---- Details window tables ----------------------------------------------------------------------

ControlTagList Tags(ControlTag base, std::initializer_list<ControlTag> offsets) {
    ControlTagList list;
    int i = 0;
    for (ControlTag offset : offsets)
        list.tags[i++] = base + offset;
    return list;
}

// Holds one details window's access, initial and constraint tables. The AccessInfo entries point
// into the key strings held here, so the tables must outlive every control built from them;
// TablesFor keeps them as function statics.
struct DetailTables {
    // Per field name: index 0 is the ticket key and index 1 the reference (preference) key.
    std::string keys[9][2]; // ticket, preference
    AccessInfo commonRadio, userIDList, domain, userID, login, password, inputRadio, accountID,
        lastInput, userIDFormat, accountIDFormat;
    IniData commonRadioIni, userIDListIni, inputRadioIni, lastInputIni, userIDFormatIni,
        accountIDFormatIni;
    ControlTagList commonRadioDisable[1], commonRadioUpdate[2];
    ControlTagList userIDListDisable[2], userIDListHide[2];
    ControlTagList inputRadioDisable[1], inputRadioUpdate[2], inputRadioValidate;
    ControlTagList userIDFormatHide[2], accountIDFormatHide[2];
    CnstrnInfo commonRadioCnstrn, userIDListCnstrn, inputRadioCnstrn;

    // Keys are built as prefix + stem + field name + "Ticket" or "Reference"; for example, stem
    // "JBAAdmin" and "UserIDTextEdit" give the prefix followed by "JBAAdminUserIDTextEditTicket".
    DetailTables(ControlTag b, const char *stem) {
        static constexpr const char *names[9] = {
            "UserSettingRadioBtn", "UserIDListCtrl",    "DomainNameTextEdit",
            "UserIDTextEdit",      "LoginTextEdit",     "UserPasswordTextEdit",
            "UserInputRadioBtn",   "AccountIDTextEdit", "LastInfoCheckbox"};
        for (int i = 0; i < 9; ++i) {
            keys[i][0] = std::string(vl::ticket::kKeyPrefix) + stem + names[i] + "Ticket";
            keys[i][1] = std::string(vl::ticket::kKeyPrefix) + stem + names[i] + "Reference";
        }
        // pref false leaves the reference key null; only the login field uses it, as its value
        // always comes from the login name.
        auto access = [this](int i, uint32_t kind, bool pref = true) {
            return AccessInfo{kind, keys[i][0].c_str(), pref ? keys[i][1].c_str() : nullptr};
        };
        commonRadio = access(0, kValueInteger);
        userIDList = access(1, kValueInteger);
        domain = access(2, kValueText);
        userID = access(3, kValueText);
        login = access(4, kValueText, false);
        password = access(5, kValuePassword);
        inputRadio = access(6, kValueInteger);
        accountID = access(7, kValueText);
        lastInput = access(8, kValueInteger);
        // Although userIDFormatKeys is declared after the constructor, it is constructed before
        // the constructor body runs, so assigning it here is well defined.
        userIDFormatKeys[0] =
            std::string(vl::ticket::kKeyPrefix) + stem + "UserIDFormatCheckboxTicket";
        userIDFormatKeys[1] =
            std::string(vl::ticket::kKeyPrefix) + stem + "UserIDFormatCheckboxReference";
        accountIDFormatKeys[0] =
            std::string(vl::ticket::kKeyPrefix) + stem + "AccountIDFormatCheckboxTicket";
        accountIDFormatKeys[1] =
            std::string(vl::ticket::kKeyPrefix) + stem + "AccountIDFormatCheckboxReference";
        // These pointers stay valid because the key strings belong to the same long-lived object.
        userIDFormat = {kValueInteger, userIDFormatKeys[0].c_str(), userIDFormatKeys[1].c_str()};
        accountIDFormat = {kValueInteger, accountIDFormatKeys[0].c_str(),
                           accountIDFormatKeys[1].c_str()};

        commonRadioIni = {.ownValue = 1, .defaultValue = 1, .title = "JBA Common User Info Type"};
        inputRadioIni = {.ownValue = 2, .defaultValue = 0, .title = "JBA Job User Type"};
        userIDListIni = {.defaultValue = 1, .menu = userIDListMenu};
        lastInputIni = {.defaultValue = 1, .title = "JBA Last Info Setting"};
        userIDFormatIni = {.defaultValue = 1, .title = "JBA User ID Format"};
        accountIDFormatIni = {.defaultValue = 1, .title = "JBA Account ID Format"};

        // Offsets the common-settings radio disables in its own window: user ID, login, password,
        // account ID and domain fields.
        commonRadioDisable[0] = Tags(b, {10, 6, 11, 7, 12, 9, 19, 18, 23, 24});
        // Either radio tells the other to follow it.
        commonRadioUpdate[0] = commonRadioUpdate[1] = Tags(b, {17});
        commonRadioCnstrn = {.disable = commonRadioDisable, .update = commonRadioUpdate};
        // The user-ID list disables base+8 in its first state; one of base+7 and base+8 is hidden
        // in each of its two states.
        userIDListDisable[0] = Tags(b, {8});
        userIDListHide[0] = Tags(b, {7});
        userIDListHide[1] = Tags(b, {8});
        userIDListCnstrn = {.disable = userIDListDisable, .hide = userIDListHide};
        // The input radio disables base+20 to +22 and, before it may switch, requires base+7, +9
        // and +18 to pass validation (see JBAWndRadioButton::UIEventHandler).
        inputRadioDisable[0] = Tags(b, {20, 21, 22});
        inputRadioUpdate[0] = inputRadioUpdate[1] = Tags(b, {5});
        inputRadioValidate = Tags(b, {7, 9, 18});
        inputRadioCnstrn = {.disable = inputRadioDisable, .update = inputRadioUpdate};
        // In the input window: masked user ID and domain shown while on, plain ones while off.
        userIDFormatHide[0] = {jbaInputUserIDMasked, jbaInputDomainMasked};
        userIDFormatHide[1] = {jbaInputUserID, jbaInputDomain};
        accountIDFormatHide[0] = {jbaInputAccountIDMasked};
        accountIDFormatHide[1] = {jbaInputAccountID};
    }
    // Kept as owning strings for the same reason as keys.
    std::string userIDFormatKeys[2], accountIDFormatKeys[2];
};

// Tables are built on first call and live for the program. Any base other than the admin base gets
// the user window's tables.
const DetailTables &TablesFor(ControlTag base) {
    static const DetailTables admin(kAdminWndBase, "JBAAdmin");
    static const DetailTables user(kUserWndBase, "JBA");
    return base == kAdminWndBase ? admin : user;
}

// ---- Input window tables ---------------------------------------------------------------------

const AccessInfo inputAuthRadioAcssInfo = {kValueInteger, vl::ticket::JBAInputAuthRadioBtnTicketKey,
                                           VL_TICKET_KEY("JBAInputAuthRadioBtnReference")};
// The plain and masked fields share ticket and reference keys and differ only in value kind;
// SycnContents copies the visible one into the hidden one, and a hidden field does not write its
// ticket.
const AccessInfo inputDomainAcssInfo = {kValueText, vl::ticket::JBAInputDomainNameTextEditTicket,
                                        VL_TICKET_KEY("JBAInputDomainNameTextEditReference")};
const AccessInfo inputDomainMaskedAcssInfo = {kValuePassword,
                                              vl::ticket::JBAInputDomainNameTextEditTicket,
                                              VL_TICKET_KEY("JBAInputDomainNameTextEditReference")};
const AccessInfo inputUserIDAcssInfo = {kValueText, vl::ticket::JBAInputUserIDTextEditTicket,
                                        VL_TICKET_KEY("JBAInputUserIDTextEditReference")};
const AccessInfo inputUserIDMaskedAcssInfo = {kValuePassword,
                                              vl::ticket::JBAInputUserIDTextEditTicket,
                                              VL_TICKET_KEY("JBAInputUserIDTextEditReference")};
const AccessInfo inputPasswordAcssInfo = {kValuePassword,
                                          vl::ticket::JBAInputUserPasswordTextEditTicket,
                                          VL_TICKET_KEY("JBAInputUserPasswordTextEditReference")};
const AccessInfo inputAccountIDAcssInfo = {kValueText, vl::ticket::JBAInputAccountIDTextEditTicket,
                                           VL_TICKET_KEY("JBAInputAccountIDTextEditReference")};
const AccessInfo inputAccountIDMaskedAcssInfo = {
    kValuePassword, vl::ticket::JBAInputAccountIDTextEditTicket,
    VL_TICKET_KEY("JBAInputAccountIDTextEditReference")};

const IniData inputAuthRadioIniData = {.ownValue = 1, .defaultValue = 1, .title = "JBA Auth Radio"};
// The auth radio's hide list covers the domain, user ID, password and account ID fields of the
// input window.
const ControlTagList inputAuthRadioHide[] = {
    {4020, 4021, 4022, 4005, 4006, 4015, 4007, 4008, 4016, 4017, 4018}};
const CnstrnInfo inputAuthRadioCnstrnInfo = {.hide = inputAuthRadioHide};

const char *const inputCaseListMenu[] = {"Case_1", "Case_2", "Case_3", "Case_4", "Case_5",
                                         "Case_6", "Case_7", "Case_8", "Case_9"};
const IniData inputCaseListIniData = {
    .defaultValue = 1, .initialValue = -1, .menu = inputCaseListMenu};
// Case 4 disables only the auth radio and hides nothing.
const ControlTagList kAuthRadioOnly = {jbaInputAuthRadio};

// Hidden in the input window per case (the storage radio, 4009 to 4014, is
// named though the window does not create it).
#define IN_STORAGE 4009, 4010, 4011, 4012, 4013, 4014
#define IN_ACCOUNT 4016, 4017, 4018
#define IN_USER_ID 4005, 4006, 4015
#define IN_DOMAIN 4020, 4021, 4022
#define IN_PASSWORD 4007, 4008
// Indexed by case minus one, as in ApplyCase. Cases 5 to 9 also hide 4004 and the storage tags;
// case 8 hides every input field group.
const ControlTagList kCaseHiddenInInput[] = {
    /* 1 */ {},
    /* 2 */ {IN_ACCOUNT},
    /* 3 */ {IN_USER_ID, IN_DOMAIN, IN_PASSWORD},
    /* 4 */ {},
    /* 5 */ {4004, IN_STORAGE},
    /* 6 */ {4004, IN_STORAGE, IN_ACCOUNT},
    /* 7 */ {4004, IN_STORAGE, IN_USER_ID, IN_DOMAIN, IN_PASSWORD},
    /* 8 */ {4004, IN_STORAGE, IN_USER_ID, IN_DOMAIN, IN_PASSWORD, IN_ACCOUNT},
    /* 9 */ {4004, IN_STORAGE},
};

// jbaInputWndDafaultArray
constexpr ControlTag jbaInputWndDafaultArray[] = {4006, 4008, 4015, 4021, 4022, 4017, 4018};

// Null for a missing window or a parent that is not the accounting panel.
JBAPDE *AccountPanelOf(const BasePrintPanel *window) {
    return window ? dynamic_cast<JBAPDE *>(window->GetParentWnd()) : nullptr;
}

// Copies UI values into the controls, then checks each control in order and stops at the first
// failure, so only one error is shown. withPre adds each control's PreInvalidateData before its
// InvalidateData.
bool RunAll(BasePrintPanel &window, bool withPre) {
    window.SycValueFromUI();
    for (auto &control : window.getCtrlGroupArrayRef()) {
        if (withPre && !control->PreInvalidateData())
            return false;
        if (!control->InvalidateData())
            return false;
    }
    return true;
}

} // namespace

// ---- Controls ---------------------------------------------------------------------------------

bool JBAWndTextEditCtrl::LengthOutOfRange() const {
    // Without initial data there are no limits. Example with user ID limits 1 to 32: sizes 0 and
    // 33 are out of range.
    return textEditIniDataPtr && (ctrlDataSize < textEditIniDataPtr->minLength ||
                                  ctrlDataSize > textEditIniDataPtr->maxLength);
}

bool JBAWndTextEditCtrl::InvalidateData() {
    // Controls IsOutOfReach reports are accepted without a check.
    if (IsOutOfReach(*this))
        return true;
    GetValueFromUI();
    // Empty text is left to the base check; text made only of spaces is refused unless the control
    // allows it.
    if (!allowsAllSpace_ && ctrlDataSize != 0 && IsAllSpace(GetUIText())) {
        ShowErrMsg();
        return false;
    }
    return TextEditCtrl::InvalidateData();
}

bool JBAWndTextEditCtrl::SetValueToPreference() {
    // A hidden field stores nothing and still reports success, so its stale preference is kept.
    return (ControlPtr && ControlPtr->isHidden()) || TextEditCtrl::SetValueToPreference();
}

// The length check runs before the all-space and base checks, so an over-long ID shows the length
// warning.
bool JBAWndUserIDTextEditCtrl::InvalidateData() {
    if (IsOutOfReach(*this))
        return true;
    GetValueFromUI();
    if (LengthOutOfRange()) {
        ShowErrMsg();
        return false;
    }
    return JBAWndTextEditCtrl::InvalidateData();
}

std::string JBAWndLoginTECtrl::LoginText() const {
    // The name is cut to 32 bytes on a character boundary, matching the user ID maximum.
    std::string name(vl::CutUTF8(vl::LoginName(), 32));
    // An empty name, or one the user-ID filter rejects, is replaced by "UnknownUser".
    if (name.empty() || !validateInput(name, textEditFilterDataPtr))
        return "UnknownUser";
    return name;
}

bool JBAWndLoginTECtrl::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    JBAWndTextEditCtrl::InitializeCtrl(bundle, ppd);
    if (ControlPtr)
        ControlPtr->setFormatter(nullptr);
    return true;
}

// The initial value is always the login name rather than any stored one.
void JBAWndLoginTECtrl::SetUIValueToIniData() {
    SetControlValueToDefault();
}

// The UI block, the data block and the size are all derived from the same login text, so they
// agree.
void JBAWndLoginTECtrl::SetControlValueToDefault() {
    SetControlValueToUIBlk(LoginText());
    if (!ctrlUIDataBlkPtr.empty())
        SetBlockText(ctrlUIDataBlkPtr, LoginText());
    ctrlDataSize = uint32_t(GetStringLength(LoginText()));
}

bool JBAWndRadioButton::UIEventHandler() {
    // Before the radio may switch, every listed field in its window must pass validation.
    if (validate_ && ctrlParentPanelPtr) {
        for (ControlTag tag : *validate_) {
            BaseControl *field = ctrlParentPanelPtr->GetPanelControl(tag);
            // On the first failing field, the radio's value is shown again, its partner is set to
            // the opposite value, and the event is reported as handled without the base handler
            // running, so the switch does not happen.
            if (field && !field->InvalidateData()) {
                int32_t previous = GetUIValue();
                ShowValue(previous);
                if (RadioButton *other = GetAnotherRadioCtrlFromGroup()) {
                    if (other->GetControlPtr())
                        other->GetControlPtr()->setIntValue(previous ? 0 : 1);
                    if (previous == 0)
                        other->SetGrpcurRadio();
                }
                return true;
            }
        }
    }
    return RadioButton::UIEventHandler();
}

bool JBAWndListCtrl::UIEventHandler() {
    // When the selection differs from the control's value, the password field whose tag was given
    // at build time is asked to correct its display before the base handler runs.
    if (ctrlParentPanelPtr && GetUIValue() != SelectedItemNumber()) {
        if (auto *password =
                dynamic_cast<TextEditCtrl *>(ctrlParentPanelPtr->GetPanelControl(password_)))
            password->CorrectCtrlUI();
    }
    return PopupControl::UIEventHandler();
}

bool JBAWndCheckBox::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    CheckBox::InitializeCtrl(bundle, ppd);
    JBAPDE *panel = AccountPanelOf(ctrlParentPanelPtr);
    const char *title = title_;
    // For the user-ID format box of either details window, PDE types other than 5 (the "Printer01"
    // row) use the title without domain.
    if (ControlPtr && panel && panel->getPDEType() != 5 &&
        (Tag() == kAdminWndBase + jbaWndUserIDFormat || Tag() == kUserWndBase + jbaWndUserIDFormat))
        title = "JBA User ID Format No Domain";
    SetLocalizedTitle(bundle, title);
    return true;
}

bool JBAWndCheckBox::IsOn() const {
    return GetUIValue() != 0;
}

void JBAWndCheckBox::InitializeConstrains() {
    // appliedHide_ records which hide list is applied: -1 none, 0 off, 1 on. If the state is
    // unchanged, nothing is redone.
    int value = IsOn() ? 1 : 0;
    if (appliedHide_ == value)
        return;
    ReleaseConstrains();
    // Example: turning on shows the off list's controls again and hides list 1; for the user-ID
    // box that is the plain user ID and domain, so the masked ones stay visible.
    HideControlConstrains(ListAt(inputHide_, value));
    appliedHide_ = value;
}

void JBAWndCheckBox::ReleaseConstrains() {
    // Shows again whatever the last applied list hid and marks none applied, so the next
    // InitializeConstrains always reapplies.
    if (appliedHide_ >= 0)
        ShowControlConstrains(ListAt(inputHide_, appliedHide_));
    appliedHide_ = -1;
}

// ---- Details windows
// -----------------------------------------------------------------------------

JBAInfoWndBase::JBAInfoWndBase(vl::Window *window, const char *titleKey, ControlTag base,
                               JBAPDE *panel)
    : PopupWinInPanel(window, titleKey), base_(base), panel_(panel) {}

// Both details windows share this code: every widget is found at base_ + offset, and the tables
// come from TablesFor(base_). A window without its widget set builds nothing.
void JBAInfoWndBase::Build(EncryptList *encryptArray) {
    vl::Window *window = GetPanelControlPtr();
    if (!window)
        return;
    const DetailTables &t = TablesFor(base_);
    auto w = [window, this](ControlTag offset) { return window->findWidget(base_ + offset); };
    using vl::kPrefUserCurrent;
    radios_ = std::make_unique<RadioGroup>();

    AddControl(std::make_unique<ActionButton>(w(jbaWndOK), "JBA Info OK Btn", [this] {
        OnOK();
        return true;
    }));
    AddControl(std::make_unique<ActionButton>(w(jbaWndCancel), "JBA Info CANCEL Btn", [this] {
        DeactivateWindow();
        return true;
    }));
    AddControl(std::make_unique<ActionButton>(w(jbaWndRestore), "JBA Info RESTORE Btn", [this] {
        // Restore puts defaults into the UI only; nothing is stored until OK.
        for (auto &control : fCtrlGroupArray)
            control->SetDefaultValueToUI();
        return true;
    }));
    AddControl(
        std::make_unique<HelpPageButton>(w(jbaWndHelp), "VLXAccountingSettings", "DetailedUS_"));
    // The common and input radios share one group, so only one of them is on at a time.
    radios_->RunTimeAddNewControl(AddControl(std::make_unique<JBAWndRadioButton>(
        w(jbaWndCommonRadio), &t.commonRadioIni, &t.commonRadioCnstrn, &t.commonRadio,
        kPrefUserCurrent, nullptr)));
    AddControl(
        std::make_unique<StaticTextEditControl>(w(jbaWndUserIDListLabel), "JBA Specify Name text"));
    // The list is given the password field's tag so its event handler can correct that field.
    userIDList_ = AddControl(
        std::make_unique<JBAWndListCtrl>(w(jbaWndUserIDList), &t.userIDListIni, &t.userIDListCnstrn,
                                         &t.userIDList, kPrefUserCurrent, base_ + jbaWndPassword));
    AddControl(std::make_unique<StaticTextEditControl>(w(jbaWndDomainLabel), "Domain Name text"));
    AddControl(std::make_unique<JBAWndTextEditCtrl>(w(jbaWndDomain), &domainIniData, nullptr,
                                                    &t.domain, kPrefUserCurrent, &domainFltrData,
                                                    false));
    AddControl(std::make_unique<StaticTextEditControl>(w(jbaWndUserIDLabel), "User ID text"));
    AddControl(std::make_unique<JBAWndUserIDTextEditCtrl>(w(jbaWndUserID), &userIDIniData, nullptr,
                                                          &t.userID, kPrefUserCurrent,
                                                          &userIDFltrData, false));
    AddControl(std::make_unique<JBAWndLoginTECtrl>(w(jbaWndLogin), &userIDIniData, nullptr,
                                                   &t.login, kPrefUserCurrent, &userIDFltrData,
                                                   false));
    AddControl(
        std::make_unique<StaticTextEditControl>(w(jbaWndPasswordLabel), "User ID Password text"));
    // The password widget is listed for encryption only when its control was added and a list was
    // given.
    if (AddControl(std::make_unique<JBAWndTextEditCtrlExtPwd>(
            w(jbaWndPassword), &passwordIniData, nullptr, &t.password, kPrefUserCurrent,
            &passwordFltrData, true)) &&
        encryptArray)
        encryptArray->push_back(w(jbaWndPassword));
    inputRadio_ = AddControl(std::make_unique<JBAWndRadioButton>(
        w(jbaWndInputRadio), &t.inputRadioIni, &t.inputRadioCnstrn, &t.inputRadio, kPrefUserCurrent,
        &t.inputRadioValidate));
    radios_->RunTimeAddNewControl(inputRadio_);
    AddControl(std::make_unique<StaticTextEditControl>(w(jbaWndAccountIDLabel), "Account ID text"));
    AddControl(std::make_unique<JBAWndTextEditCtrl>(w(jbaWndAccountID), &accountIDIniData, nullptr,
                                                    &t.accountID, kPrefUserCurrent,
                                                    &accountIDFltrData, false));
    lastInput_ = AddControl(std::make_unique<JBAWndLastInputCheckBox>(
        w(jbaWndLastInput), &t.lastInputIni, nullptr, &t.lastInput, kPrefUserCurrent,
        "JBA Last Info Setting"));
    userIDFormat_ = AddControl(std::make_unique<JBAWndCheckBox>(
        w(jbaWndUserIDFormat), &t.userIDFormatIni, nullptr, &t.userIDFormat, kPrefUserCurrent,
        "JBA User ID Format", t.userIDFormatHide));
    accountIDFormat_ = AddControl(std::make_unique<JBAWndCheckBox>(
        w(jbaWndAccountIDFormat), &t.accountIDFormatIni, nullptr, &t.accountIDFormat,
        kPrefUserCurrent, "JBA Account ID Format", t.accountIDFormatHide));
}

// The window's own controls come first; tags from jbaInputOK to jbaInputDomainMasked are then
// looked up in the input window so the format boxes can hide its fields.
BaseControl *JBAInfoWndBase::GetPanelControl(ControlTag tag) const {
    if (BaseControl *own = PopupWinInPanel::GetPanelControl(tag))
        return own;
    // The format check boxes hide controls of the input window.
    if (tag >= jbaInputOK && tag <= jbaInputDomainMasked && panel_ && panel_->getjbaInputWnd())
        return panel_->getjbaInputWnd()->GetPanelControl(tag);
    return nullptr;
}

// A window opened before is reinitialized from stored values; the first opening only marks it
// active. Values go to the UI and constraints are applied before the modal run, which returns when
// the window is closed.
int JBAInfoWndBase::ActivateWindow() {
    if (!windowRef)
        return -1;
    if (IsActived()) {
        ReInitializeUserPane();
        SetUIDataToIniData();
    } else {
        ChangeActivedStatus();
    }
    SetCurrentValueToUI();
    InitializePaneConstrains();
    windowRef->runModal();
    return 0;
}

// The non-admin lock applies only to the admin window, while the case disables apply to whichever
// window matches the account mode.
void JBAInfoWndBase::InitializePaneConstrains() {
    if (!panel_)
        return;
    if (base_ == kAdminWndBase && panel_->getjbaMngTypeLboxCtrl())
        panel_->getjbaMngTypeLboxCtrl()->InitializeConstrains(*this);
    if (panel_->getjbaInfoSetListCtrlPtr())
        panel_->getjbaInfoSetListCtrlPtr()->InitializeConstrains(*this, panel_->getAccountMode());
}

bool JBAInfoWndBase::OnOK() {
    // A failed check leaves the window open with nothing committed.
    if (!RunAll(*this, false))
        return false;
    SetValueFromUIToControl();
    DeactivateWindow();
    return true;
}

// Missing controls give false, except getbDisplayPrevious, which defaults to true so that the last
// input is kept.
bool JBAInfoWndBase::getbEnterUserDetails() const {
    return inputRadio_ && inputRadio_->GetUIValue() != 0;
}
bool JBAInfoWndBase::getbDisplayPrevious() const {
    return !lastInput_ || lastInput_->IsOn();
}
bool JBAInfoWndBase::getbHideUserID() const {
    return userIDFormat_ && userIDFormat_->IsOn();
}
bool JBAInfoWndBase::getbHideAccountID() const {
    return accountIDFormat_ && accountIDFormat_->IsOn();
}
bool JBAInfoWndBase::getbUseLoginNameSelect() const {
    return userIDList_ && userIDList_->GetUIValue() == 1;
}

int JBAInfoWndBase::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    // Only the details window for the current account mode adds summary lines.
    if (!panel_ || panel_->CurrentDetailsWindow() != this)
        return 0;
    vl::Bundle *bundle = GetPDEBundleRef();
    if (!bundle)
        return 0;
    auto line = [&](const std::string &key, const std::string &value) {
        summary.set(key, vl::PlistValue(value));
        order.asArray().push_back(vl::PlistValue(key));
    };
    auto text = [this](int offset) {
        auto *field = dynamic_cast<TextEditCtrl *>(GetPanelControl(base_ + offset));
        return field ? field->GetCommittedText() : std::string();
    };
    // With details entered at print time, only the three check boxes are summarized; otherwise the
    // stored name, password (masked), domain and account ID are.
    if (!getbEnterUserDetails()) {
        line(Localized("JBA Specify Name"),
             Localized(userIDListMenu[getbUseLoginNameSelect() ? 0 : 1]));
        // The user ID comes from the login field when the login name is selected, and from the
        // typed field otherwise.
        line(Localized("User ID"), text(getbUseLoginNameSelect() ? jbaWndLogin : jbaWndUserID));
        line(Localized("User ID Password"), MaskedSummary(text(jbaWndPassword)));
        line(Localized("Domain Name"), text(jbaWndDomain));
        line(Localized("Account ID"), text(jbaWndAccountID));
    } else {
        for (JBAWndCheckBox *box : {lastInput_, userIDFormat_, accountIDFormat_})
            if (box && box->GetControlPtr())
                line(box->GetControlPtr()->title(), Localized(box->IsOn() ? "On" : "Off"));
    }
    return 0;
}

// ---- Input window
// -----------------------------------------------------------------------------------

bool JBAInputWndTextEditCtrl::KeepsLastInput() const {
    // With no current details window, the last input is kept.
    JBAPDE *panel = AccountPanelOf(ctrlParentPanelPtr);
    JBAInfoWndBase *details = panel ? panel->CurrentDetailsWindow() : nullptr;
    return !details || details->getbDisplayPrevious();
}

bool JBAInputWndTextEditCtrl::SetValueToPreference() {
    // When the last input is not kept, nothing is stored and success is reported.
    return !KeepsLastInput() || JBAWndTextEditCtrl::SetValueToPreference();
}

bool JBAInputWndTextEditCtrl::SetValueToTicket(vl::PrintSettings *settings, bool lock) {
    // Of each plain/masked pair sharing a key, only the visible field writes to the ticket.
    return (ControlPtr && ControlPtr->isHidden()) ||
           JBAWndTextEditCtrl::SetValueToTicket(settings, lock);
}

bool JBAInputWndTextEditCtrl::SetValueToTicketWithVSPEnc(vl::PrintSettings *settings, bool lock) {
    return (ControlPtr && ControlPtr->isHidden()) ||
           JBAWndTextEditCtrl::SetValueToTicketWithVSPEnc(settings, lock);
}

// Checks only the length, during RunAll's pre pass, so every input field's length is checked
// before the all-space and base checks.
bool JBAInputWndTextEditCtrlExt::PreInvalidateData() {
    if (IsOutOfReach(*this))
        return true;
    GetValueFromUI();
    if (LengthOutOfRange()) {
        ShowErrMsg();
        return false;
    }
    return true;
}

int JBAInputWndInfoSetListCtrl::DoSelfUpdate() {
    // The list is always hidden; it only records and applies the case.
    if (ControlPtr)
        ControlPtr->setHidden(true);
    return 0;
}

void JBAInputWndInfoSetListCtrl::ApplyCase(int caseNumber) {
    // Cases outside 1 to 9 are ignored.
    if (caseNumber < 1 || caseNumber > int(std::size(kCaseHiddenInInput)))
        return;
    ShowValue(caseNumber);
    GetValueFromUI();
    // The value is shown and read even when unchanged; the hide work is done only when the case
    // changes.
    if (applied_ == caseNumber)
        return;
    // Release what the previous case held.
    if (applied_ > 0) {
        // Example: going from case 4 to case 2 shows nothing again (case 4 hid nothing),
        // re-enables the auth radio, then hides the account ID fields.
        ShowControlConstrains(&kCaseHiddenInInput[applied_ - 1]);
        if (applied_ == 4)
            EnableControlConstrains(&kAuthRadioOnly);
    }
    HideControlConstrains(&kCaseHiddenInInput[caseNumber - 1]);
    if (caseNumber == 4)
        DisableControlConstrains(&kAuthRadioOnly);
    applied_ = caseNumber;
}

JBAInputWindow::JBAInputWindow(vl::Window *window, JBAPDE *panel)
    : PopupWinInPanel(window, "Input Window Title String"), panel_(panel) {}

void JBAInputWindow::Build(EncryptList *encryptArray) {
    vl::Window *window = GetPanelControlPtr();
    if (!window)
        return;
    auto w = [window](ControlTag tag) { return window->findWidget(tag); };
    using vl::kPrefUserCurrent;
    radios_ = std::make_unique<RadioGroup>();
    // OK runs the input window's own OnOK, which sets the job status only on success.
    AddControl(std::make_unique<ActionButton>(w(jbaInputOK), "JBA Input OK Btn", [this] {
        OnOK();
        return true;
    }));
    AddControl(std::make_unique<ActionButton>(w(jbaInputCancel), "JBA Input CANCEL Btn", [this] {
        // Cancel marks the job cancelled, so OnClickPrintCommand returns false.
        panel_->setJobStatus(kJBAJobCancelled);
        DeactivateWindow();
        return true;
    }));
    AddControl(
        std::make_unique<HelpPageButton>(w(jbaInputHelp), "VLXAccountingSettings", "EnterUD_"));
    radios_->RunTimeAddNewControl(AddControl(std::make_unique<JBAWndRadioButton>(
        w(jbaInputAuthRadio), &inputAuthRadioIniData, &inputAuthRadioCnstrnInfo,
        &inputAuthRadioAcssInfo, kPrefUserCurrent, nullptr)));
    AddControl(std::make_unique<StaticTextEditControl>(w(jbaInputDomainLabel), "Domain Name text"));
    AddControl(std::make_unique<JBAInputWndTextEditCtrlExt>(
        w(jbaInputDomain), &domainIniData, nullptr, &inputDomainAcssInfo, kPrefUserCurrent,
        &domainFltrData, false));
    AddControl(std::make_unique<JBAInputWndTextEditCtrlExt>(
        w(jbaInputDomainMasked), &domainIniData, nullptr, &inputDomainMaskedAcssInfo,
        kPrefUserCurrent, &domainMaskedFltrData, false));
    AddControl(std::make_unique<StaticTextEditControl>(w(jbaInputUserIDLabel), "User ID text"));
    AddControl(std::make_unique<JBAInputWndTextEditCtrlExt>(
        w(jbaInputUserID), &userIDIniData, nullptr, &inputUserIDAcssInfo, kPrefUserCurrent,
        &userIDFltrData, false));
    AddControl(
        std::make_unique<StaticTextEditControl>(w(jbaInputPasswordLabel), "User ID Password text"));
    // As in the details windows, the password widget goes into the shared encryption list.
    if (AddControl(std::make_unique<JBAInputWndPasswordCtrl>(
            w(jbaInputPassword), &passwordIniData, nullptr, &inputPasswordAcssInfo,
            kPrefUserCurrent, &passwordFltrData, true)) &&
        encryptArray)
        encryptArray->push_back(w(jbaInputPassword));
    AddControl(std::make_unique<JBAInputWndTextEditCtrlExt>(
        w(jbaInputUserIDMasked), &userIDIniData, nullptr, &inputUserIDMaskedAcssInfo,
        kPrefUserCurrent, &userIDMaskedFltrData, false));
    AddControl(
        std::make_unique<StaticTextEditControl>(w(jbaInputAccountIDLabel), "Account ID text"));
    // The account ID fields use the class without the pre-pass length check; their minimum length
    // is 0.
    AddControl(std::make_unique<JBAInputWndTextEditCtrl>(
        w(jbaInputAccountID), &accountIDIniData, nullptr, &inputAccountIDAcssInfo, kPrefUserCurrent,
        &accountIDFltrData, false));
    AddControl(std::make_unique<JBAInputWndTextEditCtrl>(
        w(jbaInputAccountIDMasked), &accountIDIniData, nullptr, &inputAccountIDMaskedAcssInfo,
        kPrefUserCurrent, &accountIDMaskedFltrData, false));
    // The case list has no access info, so its value is never stored; ApplyCase drives it.
    caseList_ = AddControl(std::make_unique<JBAInputWndInfoSetListCtrl>(
        w(jbaInputCaseList), &inputCaseListIniData, nullptr, nullptr, nullptr));
}

int JBAInputWindow::Present() {
    // Closing the window (its close box) cancels, as its Cancel button does.
    panel_->setJobStatus(kJBAJobCancelled);
    // ActivateWindow runs modally, so the status set here stands unless OK replaces it.
    return ActivateWindow();
}

// Same steps as the details windows, plus InitializePaneCtrlData before the values reach the UI,
// so defaults or preferences are what is shown.
int JBAInputWindow::ActivateWindow() {
    if (!windowRef)
        return -1;
    if (IsActived()) {
        ReInitializeUserPane();
        SetUIDataToIniData();
    } else {
        ChangeActivedStatus();
    }
    InitializePaneCtrlData();
    SetCurrentValueToUI();
    InitializePaneConstrains();
    windowRef->runModal();
    return 0;
}

void JBAInputWindow::InitializePaneCtrlData() {
    // Every listed field is reset first; preferences are then loaded over the defaults only when
    // the details window keeps the last input.
    SetControlDataToDefault();
    JBAInfoWndBase *details = panel_->CurrentDetailsWindow();
    if (details && !details->getbDisplayPrevious())
        return;
    for (auto &control : fCtrlGroupArray) {
        bool ok = control->GetValueFromPreference();
        (void)ok; // a value never stored keeps its default
    }
}

void JBAInputWindow::InitializePaneConstrains() {
    // Without a current details window, the input window's layout is left as it is.
    JBAInfoWndBase *details = panel_->CurrentDetailsWindow();
    if (!details)
        return;
    auto focus = [this](ControlTag tag) {
        vl::Widget *w = windowRef->findWidget(tag);
        if (w)
            windowRef->makeFirstResponder(w);
    };
    auto link = [this](ControlTag from, ControlTag to) {
        vl::Widget *a = windowRef->findWidget(from);
        if (a)
            a->setNextKeyView(windowRef->findWidget(to));
    };
    // The other details window's options no longer apply.
    for (JBAInfoWndBase *other : {panel_->getjbaInfoAdminWnd(), panel_->getjbaInfoWnd()})
        if (other && other != details)
            for (JBAWndCheckBox *box : {other->userIDFormatBox(), other->accountIDFormatBox()})
                if (box)
                    box->ReleaseConstrains();
    if (JBAWndCheckBox *box = details->userIDFormatBox())
        box->InitializeConstrains();
    bool hideUserID = details->getbHideUserID();
    // Focus and tab order follow whichever of each plain/masked pair is visible.
    focus(hideUserID ? jbaInputUserIDMasked : jbaInputUserID);
    link(jbaInputHelp, hideUserID ? jbaInputDomainMasked : jbaInputDomain);
    if (JBAWndCheckBox *box = details->accountIDFormatBox())
        box->InitializeConstrains();
    link(jbaInputPassword,
         details->getbHideAccountID() ? jbaInputAccountIDMasked : jbaInputAccountID);
    // The case is applied only when the PPD has the VLSelectID prompt; the list is hidden either
    // way.
    if (caseList_) {
        if (panel_->checkIsCostomizeUserPromptExist())
            caseList_->ApplyCase(panel_->getInfoSetMode());
        caseList_->DoSelfUpdate();
    }
}

void JBAInputWindow::SycnContents() {
    // Run before validation, so the hidden twin of each field holds the same text as the visible
    // one it shares ticket keys with.
    JBAInfoWndBase *details = panel_->CurrentDetailsWindow();
    if (!details)
        return;
    // What the person sees is copied into its hidden twin.
    auto copy = [this](ControlTag from, ControlTag to) {
        vl::Widget *a = windowRef->findWidget(from);
        vl::Widget *b = windowRef->findWidget(to);
        if (a && b)
            b->setText(a->text());
    };
    if (details->getbHideUserID()) {
        copy(jbaInputUserIDMasked, jbaInputUserID);
        copy(jbaInputDomainMasked, jbaInputDomain);
    } else {
        copy(jbaInputUserID, jbaInputUserIDMasked);
        copy(jbaInputDomain, jbaInputDomainMasked);
    }
    if (details->getbHideAccountID())
        copy(jbaInputAccountIDMasked, jbaInputAccountID);
    else
        copy(jbaInputAccountID, jbaInputAccountIDMasked);
}

bool JBAInputWindow::SetControlDataToDefault() {
    // Stops at the first missing control and returns false; fields after it in the array keep
    // their current values.
    for (ControlTag tag : jbaInputWndDafaultArray) {
        BaseControl *control = GetPanelControl(tag);
        if (!control)
            return false;
        control->SetControlValueToDefault();
    }
    return true;
}

bool JBAInputWindow::SetDefaultValueToPreference() {
    // Each field is reset and stored in turn; the first failed store stops the loop.
    for (ControlTag tag : jbaInputWndDafaultArray) {
        BaseControl *control = GetPanelControl(tag);
        if (!control)
            return false;
        control->SetControlValueToDefault();
        if (!control->SetValueToPreference())
            return false;
    }
    return true;
}

bool JBAInputWindow::OnOK() {
    // Fields are synchronized before validation so checks and stored values match what the person
    // typed; the job goes on only after every check passes.
    SycnContents();
    if (!RunAll(*this, true))
        return false;
    panel_->setJobStatus(kJBAJobGoOn);
    SetValueFromUIToControl();
    DeactivateWindow();
    return true;
}

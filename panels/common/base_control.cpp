/*
 * Implements the generic side of a panel control, which keeps two byte blocks: the committed value
 * and the UI value. Widget changes arrive through a weakly bound action and run the update,
 * self-update, hide and disable chains, which reach other controls of the parent panel by tag
 * through the per-value constraint lists. Enable/disable and show/hide are counted, so several
 * constraints can hold one control at once. The committed value is written to the preferences
 * under a key made from the current printer, and to the ticket either slash-decimal escaped or
 * encrypted and base64-encoded. Concrete controls override the virtual defaults here, most of
 * which do nothing and report success.
 */
#include "panels/common/base_control.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "panels/common/base_print_panel.h"
#include "panels/common/pde_utils.h"
#include "platform/bundle.h"
#include "platform/preferences.h"
#include "platform/print_settings.h"

// ---- Free helpers -------------------------------------------------------------

std::string vl::SlashDecimalEscape(std::string_view text) {
    // Bytes are read as unsigned, so a UTF-8 byte such as 0xC3 is written as "/195", not as a
    // negative number. Example: "/x" starts with '/', so it becomes "/47/120".
    bool escape = !text.empty() && text.front() == '/';
    escape = escape || text.find_first_of("',\\") != std::string_view::npos;
    if (!escape)
        return std::string(text);
    std::string out;
    for (unsigned char byte : text)
        out += '/' + std::to_string(byte);
    return out;
}

// Example: "aé" is three bytes (a, 0xC3, 0xA9). With maxBytes 2, text[2] is the continuation byte
// 0xA9, so end steps back to 1 and the result is "a". Reading text[maxBytes] is in range because
// this branch needs size > maxBytes.
std::string_view vl::CutUTF8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// ---- Creation -------------------------------------------------------------------

BaseControl::BaseControl() : alive_(std::make_shared<BaseControl *>(this)) {}

BaseControl::~BaseControl() = default;

// The parent panel pointer, the preference user and the alive_ token are left as they are; only
// value, constraint and PPD state start over.
void BaseControl::CreateControl(vl::Widget *widget) {
    ctrlConstrainCount = 0;
    ctrlHideCount = 0;
    ctrlDataSize = 0;
    ctrlDataBlkPtr.clear();
    ctrlUIDataBlkPtr.clear();
    ctrlConstrainControlArray = nullptr;
    ctrlDataAccessInfoPtr = nullptr;
    m_paPPDChoices.clear();
    m_ptPPDOptions = nullptr;
    LocalizeTableName.reset();
    ControlPtr = widget;
    ctrlInWhichGroup = -1;
}

void BaseControl::StoreTables(const CnstrnInfo *constrain, const AccessInfo *access,
                              const char *usernamein) {
    ctrlConstrainControlArray = constrain;
    ctrlDataAccessInfoPtr = access;
    // A null domain name falls back to the current user.
    userNameinPreference = usernamein ? usernamein : vl::kPrefUserCurrent;
}

// Both blocks get the same size and start zeroed; ctrlDataSize is not touched here.
void BaseControl::AllocateBlocks(size_t size) {
    ctrlDataBlkPtr.assign(size, 0);
    ctrlUIDataBlkPtr.assign(size, 0);
}

// ---- Overridable defaults ------------------------------------------------------------

bool BaseControl::InitializeCtrl(vl::Bundle *, ppd_file_t *ppd) {
    // Without a PPD the table name stays as it was, which after CreateControl means none.
    if (ppd)
        LocalizeTableName = GetLocalizableTableName(ppd);
    return true;
}

bool BaseControl::ReInitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    // The virtual call runs a subclass's InitializeCtrl, so reinitialising repeats whatever setup
    // that override does.
    return InitializeCtrl(bundle, ppd);
}
int BaseControl::ConstrainPanelControlFromPPD(ppd_file_t *) {
    return 0;
}
int BaseControl::UpdateConflictsPanelControlFromPPD(ppd_file_t *) {
    return 0;
}
// The base reads nothing from the widget; it only hands back the UI block, or nullptr when none is
// allocated.
uint8_t *BaseControl::GetValueFromUI() {
    return GetValueFromUIDataBlk();
}
uint8_t *BaseControl::GetValueFromControl() {
    return nullptr;
}
bool BaseControl::GetValueToPreset() {
    return false;
}
bool BaseControl::SetControlValueToUI() {
    return true;
}
bool BaseControl::SetExternalValueToUI(const void *, uint32_t) {
    return true;
}
bool BaseControl::ConvertToPreferenceString(std::string *) {
    return true;
}
bool BaseControl::ConvertFromPreferenceString(const std::string &) {
    return true;
}
bool BaseControl::ConvertToTickectData(std::string *) {
    return true;
}
const void *BaseControl::GetDefaultDataBlk() {
    return nullptr;
}
uint32_t BaseControl::GetDefaultDataSize() {
    return 0;
}
const void *BaseControl::GetIniDataBlk() {
    return nullptr;
}
uint32_t BaseControl::GetIniDataSize() {
    return 0;
}
int BaseControl::GetCurrentControlArrayNumber() {
    return 0;
}
int BaseControl::DoControlConstrain() {
    return 0;
}
int BaseControl::DoControlHideConstrain() {
    return 0;
}
int BaseControl::DoSelfUpdate() {
    return 0;
}
int BaseControl::Update() {
    return 0;
}
bool BaseControl::InvalidateData() {
    return true;
}
bool BaseControl::InvalidateDataAndReturnError() {
    return true;
}
bool BaseControl::InvalidateDataOnCancel() {
    return true;
}
bool BaseControl::PreInvalidateData() {
    return true;
}
bool BaseControl::PreInvalidateDataOnCancel() {
    return true;
}
int BaseControl::GetSummaryText(vl::PlistValue &, vl::PlistValue &) {
    return 0;
}
int BaseControl::Open() {
    return 0;
}
int BaseControl::Close() {
    return 0;
}
void BaseControl::pdeTerminate() {}
bool BaseControl::SetControlData(const void *) {
    return true;
}

// ---- Values ---------------------------------------------------------------------------

void BaseControl::SetValueFromUIToControl() {
    if (ctrlDataBlkPtr.empty() || ctrlUIDataBlkPtr.empty() || ctrlDataSize == 0)
        return;
    // The copy is clamped to the smallest of the three, e.g. ctrlDataSize 8 with 4-byte blocks
    // copies 4 bytes.
    size_t n = std::min<size_t>({ctrlDataSize, ctrlDataBlkPtr.size(), ctrlUIDataBlkPtr.size()});
    std::memcpy(ctrlDataBlkPtr.data(), ctrlUIDataBlkPtr.data(), n);
}

// ctrlDataSize records the requested size even when the copy is cut to the block: a size of 600
// into a 512-byte block copies 512 bytes and stores 600.
bool BaseControl::CopyToBlock(std::vector<uint8_t> &block, const void *data, uint32_t size) {
    if (!data || block.empty())
        return false;
    std::memcpy(block.data(), data, std::min<size_t>(size, block.size()));
    ctrlDataSize = size;
    return true;
}

void BaseControl::SetUIValueToIniData() {
    // With the base's nullptr initial data, CopyToBlock refuses and the UI block keeps its zeros.
    CopyToBlock(ctrlUIDataBlkPtr, GetIniDataBlk(), GetIniDataSize());
}

void BaseControl::SetControlValueToDefault() {
    // With the base's nullptr default, CopyToBlock refuses and the committed block is unchanged.
    CopyToBlock(ctrlDataBlkPtr, GetDefaultDataBlk(), GetDefaultDataSize());
}

void BaseControl::SetDefaultValueToUI() {
    // The default goes straight to the widget through SetExternalValueToUI; neither block is
    // changed here.
    if (!ctrlDataBlkPtr.empty())
        SetExternalValueToUI(GetDefaultDataBlk(), GetDefaultDataSize());
}

// Both branches change only the committed block, and the answer is true even when nothing was
// written (no block, null value, unknown type).
bool BaseControl::setExternalValueToData(const void *value, uint32_t size, int valueType) {
    if (ctrlDataBlkPtr.empty() || !value)
        return true;
    if (valueType == 0) {
        // For bytes, the first 256 bytes are cleared before the copy, so a shorter value leaves no
        // tail of the previous one inside that range.
        std::fill_n(ctrlDataBlkPtr.begin(), std::min<size_t>(256, ctrlDataBlkPtr.size()), 0);
        std::memcpy(ctrlDataBlkPtr.data(), value, std::min<size_t>(size, ctrlDataBlkPtr.size()));
    } else if (valueType == 2) {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        SetBlockInt(ctrlDataBlkPtr, v);
    }
    return true;
}

// The first four bytes in host byte order; a block shorter than four bytes reads as 0.
int32_t BaseControl::BlockInt(const std::vector<uint8_t> &block) {
    int32_t v = 0;
    if (block.size() >= sizeof v)
        std::memcpy(&v, block.data(), sizeof v);
    return v;
}

// A block shorter than four bytes is left unchanged.
void BaseControl::SetBlockInt(std::vector<uint8_t> &block, int32_t value) {
    if (block.size() >= sizeof value)
        std::memcpy(block.data(), &value, sizeof value);
}

std::string BaseControl::BlockText(const std::vector<uint8_t> &block) {
    // Stops at the first NUL; a block without one is taken whole.
    auto end = std::find(block.begin(), block.end(), uint8_t(0));
    return std::string(block.begin(), end);
}

void BaseControl::SetBlockText(std::vector<uint8_t> &block, std::string_view text) {
    if (block.empty())
        return;
    std::fill(block.begin(), block.end(), 0);
    // The text is first cut at any embedded NUL, then to size - 1 bytes on a character boundary,
    // so the last byte stays 0. Example: a 4-byte block and "abcdef" store "abc" and a terminator.
    std::string_view cut = vl::CutUTF8(text.substr(0, text.find('\0')), block.size() - 1);
    std::memcpy(block.data(), cut.data(), cut.size());
}

// ---- Events -----------------------------------------------------------------------------

void BaseControl::setTargetandAction() {
    if (!ControlPtr)
        return;
    // Only the control owns alive_, so once the control is destroyed the lock fails and the
    // widget's action does nothing instead of calling into freed memory.
    std::weak_ptr<BaseControl *> self = alive_;
    ControlPtr->setAction([self](vl::Widget &sender) {
        if (auto control = self.lock())
            (*control)->RequestControlAction(&sender);
    });
}

void BaseControl::RequestControlAction(vl::Widget *) {
    // The handlers run before the widget is read, so during them the UI block still holds the
    // value from before this change.
    UIEventHandler();
    GetValueFromUI();
}

bool BaseControl::UIEventHandler() {
    // Dependent controls are updated first, then the control itself, then hiding and disabling are
    // applied.
    DoControlUpdateConstrain();
    DoSelfUpdate();
    DoControlHideConstrain();
    DoControlConstrain();
    return true;
}

bool BaseControl::SimulationUIEventHandler() {
    // The qualified call runs the base chain even when a subclass overrides UIEventHandler.
    BaseControl::UIEventHandler();
    // The UI block now holds the value whose lists were applied, so the
    // user's first change releases them.
    GetValueFromUI();
    return true;
}

int BaseControl::DoControlUpdateConstrain() {
    if (!ctrlParentPanelPtr)
        return 0;
    // A negative index is clamped to 0 here, so -1 uses the first update list, unlike the hide and
    // disable getters, which answer nothing for negative indices.
    const ControlTagList *list = UpdateListAt(std::max(0, GetCurrentControlArrayNumber()));
    if (!list)
        return 0;
    for (ControlTag tag : *list) {
        // Tags not found in the parent panel are skipped.
        if (BaseControl *target = ctrlParentPanelPtr->GetPanelControl(tag))
            target->Update();
    }
    return 0;
}

// ---- Counted state ----------------------------------------------------------------------

void BaseControl::Disable() {
    // Example: two constraints each call Disable, giving a count of 2; after the first Enable the
    // count is 1 and the widget stays disabled, and only the second Enable brings it to 0 and
    // enables it.
    ++ctrlConstrainCount;
    if (ctrlConstrainCount > 0 && ControlPtr && ControlPtr->isEnabled())
        ControlPtr->setEnabled(false);
}

void BaseControl::Enable() {
    --ctrlConstrainCount;
    if (ctrlConstrainCount <= 0 && ControlPtr && !ControlPtr->isEnabled())
        ControlPtr->setEnabled(true);
}

void BaseControl::Hide() {
    // Works like Disable: the widget is shown again only after as many Show calls as Hide calls.
    ++ctrlHideCount;
    if (ctrlHideCount > 0 && ControlPtr)
        ControlPtr->setHidden(true);
}

void BaseControl::Show() {
    --ctrlHideCount;
    if (ctrlHideCount < 1 && ControlPtr)
        ControlPtr->setHidden(false);
}

// This bypasses the hide count, so it does not undo or add to counted hides.
void BaseControl::PPDCtrlShow() {
    if (ControlPtr)
        ControlPtr->setHidden(false);
}

void BaseControl::PPDCtrlHide() {
    if (ControlPtr)
        ControlPtr->setHidden(true);
}

// Both counts go back to zero, and the widget is enabled and shown, whatever constraints were
// pending.
void BaseControl::ResetStatus() {
    ctrlConstrainCount = 0;
    ctrlHideCount = 0;
    if (!ControlPtr)
        return;
    if (!ControlPtr->isEnabled())
        ControlPtr->setEnabled(true);
    if (ControlPtr->isHidden())
        ControlPtr->setHidden(false);
}

// ---- Constraint lists ---------------------------------------------------------------------

const ControlTagList *BaseControl::ListAt(std::span<const ControlTagList> lists, int index) {
    // Negative or past-the-end indices answer nullptr, so a value without its own list changes
    // nothing.
    if (index < 0 || static_cast<size_t>(index) >= lists.size())
        return nullptr;
    return &lists[static_cast<size_t>(index)];
}

const ControlTagList *BaseControl::DisableListAt(int index) const {
    return ctrlConstrainControlArray ? ListAt(ctrlConstrainControlArray->disable, index) : nullptr;
}

const ControlTagList *BaseControl::HideListAt(int index) const {
    return ctrlConstrainControlArray ? ListAt(ctrlConstrainControlArray->hide, index) : nullptr;
}

const ControlTagList *BaseControl::UpdateListAt(int index) const {
    return ctrlConstrainControlArray ? ListAt(ctrlConstrainControlArray->update, index) : nullptr;
}

namespace {

// Does nothing when there is no parent panel or no list.
template <class F> void ForEachTarget(BasePrintPanel *panel, const ControlTagList *list, F &&act) {
    if (!panel || !list)
        return;
    for (ControlTag tag : *list) {
        if (BaseControl *target = panel->GetPanelControl(tag))
            act(*target);
    }
}

} // namespace

void BaseControl::HideControlConstrains(const ControlTagList *list) {
    ForEachTarget(ctrlParentPanelPtr, list, [](BaseControl &c) { c.Hide(); });
}

void BaseControl::ShowControlConstrains(const ControlTagList *list) {
    ForEachTarget(ctrlParentPanelPtr, list, [](BaseControl &c) { c.Show(); });
}

void BaseControl::EnableControlConstrains(const ControlTagList *list) {
    ForEachTarget(ctrlParentPanelPtr, list, [](BaseControl &c) { c.Enable(); });
}

void BaseControl::DisableControlConstrains(const ControlTagList *list) {
    ForEachTarget(ctrlParentPanelPtr, list, [](BaseControl &c) { c.Disable(); });
}

void BaseControl::HideControlConstrains() {
    // Show uses the same hide list as Hide, and Enable the same disable list as Disable. Each
    // reads the current index at call time, so an undo matches its earlier call only while that
    // index is unchanged.
    HideControlConstrains(HideListAt(GetCurrentControlArrayNumber()));
}
void BaseControl::ShowControlConstrains() {
    ShowControlConstrains(HideListAt(GetCurrentControlArrayNumber()));
}
void BaseControl::EnableControlConstrains() {
    EnableControlConstrains(DisableListAt(GetCurrentControlArrayNumber()));
}
void BaseControl::DisableControlConstrains() {
    DisableControlConstrains(DisableListAt(GetCurrentControlArrayNumber()));
}

// ---- Preferences ---------------------------------------------------------------------------

namespace {

// An unknown domain name counts as the current user.
vl::PrefUser UserDomain(const std::string &name) {
    return vl::PrefUserFromName(name).value_or(vl::PrefUser::current);
}

} // namespace

// Fails without a parent panel, access info or preference key; the stored key depends on the
// panel's current printer.
bool BaseControl::PreferenceKey(std::string *key) const {
    if (!ctrlParentPanelPtr || !ctrlDataAccessInfoPtr || !ctrlDataAccessInfoPtr->preferenceKey)
        return false;
    return CreateKeyWithCurrentPrinter(ctrlDataAccessInfoPtr->preferenceKey,
                                       ctrlParentPanelPtr->GetCurrentPrinterString().c_str(), key);
}

vl::PrintSettings *BaseControl::ParentPrintSettings() const {
    return ctrlParentPanelPtr ? ctrlParentPanelPtr->GetCurrentPMPrintSettings() : nullptr;
}

bool BaseControl::HasPreferenceKey() const {
    return ctrlDataAccessInfoPtr && ctrlDataAccessInfoPtr->preferenceKey;
}

// The optional answer has two meanings: a value is the final answer of the writer, while nullopt
// means text is ready to be stored. The text is cut to 254 bytes.
std::optional<bool> BaseControl::PreferenceTextToStore(std::string *text) {
    if (!HasPreferenceKey())
        return true;
    if (ctrlDataBlkPtr.empty())
        return false;
    // Values for all users are changed by administrators only; for others the
    // save succeeds without storing.
    if (UserDomain(userNameinPreference) != vl::PrefUser::current && !IsUserAdmin())
        return true;
    std::string converted;
    if (!ConvertToPreferenceString(&converted))
        return false;
    *text = vl::CutUTF8(converted, kPreferenceBufferSize - 1);
    return std::nullopt;
}

// A missing value answers false; a found one is cut to 254 bytes before conversion.
bool BaseControl::TakePreferenceText(const std::optional<std::string> &stored) {
    return stored && ConvertFromPreferenceString(
                         std::string(vl::CutUTF8(*stored, kPreferenceBufferSize - 1)));
}

// setValue and synchronize must both succeed; when setValue fails, synchronize is not attempted.
bool BaseControl::SetValueToPreference() {
    std::string text, key;
    if (auto answer = PreferenceTextToStore(&text))
        return *answer;
    if (!PreferenceKey(&key))
        return false;
    vl::PrefUser user = UserDomain(userNameinPreference);
    return vl::Preferences::setValue(key, text, vl::kAnyApplication, user, vl::PrefHost::current) &&
           vl::Preferences::synchronize(vl::kAnyApplication, user, vl::PrefHost::current);
}

// No key at all answers true, but a missing block or printer key answers false before any lookup.
bool BaseControl::GetValueFromPreference() {
    if (!HasPreferenceKey())
        return true;
    std::string key;
    if (ctrlDataBlkPtr.empty() || !PreferenceKey(&key))
        return false;
    return TakePreferenceText(vl::Preferences::copyValue(
        key, vl::kAnyApplication, UserDomain(userNameinPreference), vl::PrefHost::current));
}

// ---- Ticket -----------------------------------------------------------------------------------

bool BaseControl::SetTicketText(vl::PrintSettings *settings, const std::string &text, bool lock) {
    // This does not check the access info itself; it relies on the caller having gone through
    // TicketText, which requires both the access info and the ticket key.
    return SetValueToSettingsWithTicketKeyAndLock(
               text.c_str(), settings, ctrlDataAccessInfoPtr->ticketKey, lock) == vl::kNoErr;
}

bool BaseControl::TicketText(std::string *text) {
    std::string converted;
    if (!ctrlDataAccessInfoPtr || !ctrlDataAccessInfoPtr->ticketKey ||
        !ConvertToTickectData(&converted))
        return false;
    *text = vl::CutUTF8(converted, kTicketBufferSize - 1);
    return true;
}

bool BaseControl::SetValueToTicket(vl::PrintSettings *settings, bool lock) {
    std::string text;
    return TicketText(&text) && SetTicketText(settings, vl::SlashDecimalEscape(text), lock);
}

bool BaseControl::SetValueToTicketWithVSPEnc(vl::PrintSettings *settings, bool lock) {
    std::string text;
    if (!TicketText(&text))
        return false;
    std::string b64;
    // An empty value is written as an empty string without encryption.
    if (!text.empty()) {
        // Every byte of the value is encrypted (its byte length, not its width).
        unsigned char encrypted[255];
        int encryptedLen = 0;
        // A nonzero result from either step answers false, and the ticket key is left unwritten.
        if (VSPEncrypt(reinterpret_cast<const unsigned char *>(text.data()),
                       static_cast<int>(text.size()), encrypted, &encryptedLen,
                       sizeof encrypted) != 0)
            return false;
        char encoded[255];
        int encodedLen = 0;
        if (VSPBinToB64(encrypted, encryptedLen, encoded, &encodedLen, sizeof encoded) != 0)
            return false;
        b64.assign(encoded, static_cast<size_t>(encodedLen));
    }
    return SetTicketText(settings, b64, lock);
}

bool BaseControl::SetValueToTicket(vl::PrintSettings *settings, bool lock,
                                   const EncryptList *encryptArray) {
    bool encrypt = false;
    if (encryptArray && ControlPtr) {
        // Widgets are matched by tag, not by pointer, and null entries are skipped; with no list
        // or no widget the plain writer is used.
        encrypt =
            std::any_of(encryptArray->begin(), encryptArray->end(),
                        [this](const vl::Widget *w) { return w && w->tag() == ControlPtr->tag(); });
    }
    return encrypt ? SetValueToTicketWithVSPEnc(settings, lock) : SetValueToTicket(settings, lock);
}

// ---- Localisation ------------------------------------------------------------------------------

vl::Bundle *BaseControl::GetBundle() const {
    return ctrlParentPanelPtr ? ctrlParentPanelPtr->GetPDEBundleRef() : nullptr;
}

std::string BaseControl::Localized(const vl::Bundle *bundle, const std::string &key,
                                   bool defaultTable) const {
    if (!bundle)
        return kNoTranslation;
    // The default table is named by an empty string, which is also used when the control has no
    // table of its own.
    std::string table = defaultTable ? std::string() : LocalizeTableName.value_or(std::string());
    return bundle->localizedString(key, kNoTranslation, table);
}

bool BaseControl::SetLocalizedTitle(const vl::Bundle *bundle, const char *key, bool defaultTable) {
    if (!ControlPtr || !key || !bundle)
        return false;
    std::string title = Localized(bundle, key, defaultTable);
    // When the lookup returns the fallback text, the current title is kept and the answer is
    // false.
    if (title == kNoTranslation)
        return false;
    ControlPtr->setTitle(title);
    return true;
}

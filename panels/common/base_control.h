// BaseControl: the wrapper of one widget of a panel.
//
// A control owns its value in two byte blocks: the committed value (shown on
// request, stored in the preferences and written to the ticket) and the UI
// value (last read from the widget). It reads its behaviour from static
// declaration tables (declaration_tables.h) and does four generic duties:
// value to and from the widget, counted enable/disable and show/hide of other
// controls by its constraint lists, preferences, and the ticket.
//
// Life cycle (driven by BasePrintPanel):
//   create (tables stored) -> added to a panel (parent set)
//   -> InitializeCtrl (blocks allocated, titles localised) -> setTargetandAction
//   -> SetUIValueToIniData, GetValueFromPreference or SetControlValueToDefault,
//      SetControlValueToUI, SimulationUIEventHandler (constraints applied)
//   -> RequestControlAction on each user change
//   -> print: GetValueFromUI, PreInvalidateData, InvalidateData,
//      SetValueFromUIToControl, SetValueToPreference, SetValueToTicket
//   -> pdeTerminate -> destroyed.
//
// Ownership: the panel owns its controls; the widget belongs to its window and
// the tables are static, both borrowed. The widget's action holds no owning
// reference: after the control is gone it does nothing.
#pragma once

#include <cups/ppd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/common/declaration_tables.h"
#include "panels/common/pde_choice.h"
#include "panels/common/pde_text.h"
#include "platform/plist.h"
#include "platform/widgets.h"

namespace vl {
class Bundle;
class PrintSettings;
} // namespace vl

class BasePrintPanel;

// The fallback text of a failed localisation lookup.
inline constexpr char kNoTranslation[] = "no translation";

// Limits of the value texts (bytes, terminator included).
inline constexpr size_t kPreferenceBufferSize = 255;
inline constexpr size_t kTicketBufferSize = 256;
inline constexpr size_t kEscapedTicketBufferSize = 1024;
inline constexpr size_t kTextBlockSize = 512;

namespace vl {
// A text begins with '/' or holds an apostrophe, comma or backslash: every byte
// becomes '/' and its decimal value ("a,b" -> "/97/44/98"). Other texts as given.
std::string SlashDecimalEscape(std::string_view text);
// The longest prefix of text of at most maxBytes bytes that ends on a UTF-8
// character boundary.
std::string_view CutUTF8(std::string_view text, size_t maxBytes);
} // namespace vl

// Widgets listed for the encrypted ticket writer.
using EncryptList = std::vector<vl::Widget *>;

class BaseControl {
  public:
    BaseControl();
    virtual ~BaseControl();
    BaseControl(const BaseControl &) = delete;
    BaseControl &operator=(const BaseControl &) = delete;

    // ---- Creation and accessors ---------------------------------------------
    // Resets counts, size, blocks, tables, PPD references and table name, and
    // stores the widget.
    void CreateControl(vl::Widget *widget);
    void SetControlPtr(vl::Widget *widget) { ControlPtr = widget; }
    vl::Widget *GetControlPtr() const { return ControlPtr; }
    void SetParenetPanel(BasePrintPanel *panel) { ctrlParentPanelPtr = panel; }
    BasePrintPanel *GetParenetPanel() const { return ctrlParentPanelPtr; }
    uint8_t *GetControlBlkPtr() { return ctrlDataBlkPtr.empty() ? nullptr : ctrlDataBlkPtr.data(); }
    void setDataBlkSize(uint32_t size) { ctrlDataSize = size; }
    uint32_t GetDataBlkSize() const { return ctrlDataSize; }
    int32_t GetConstrainCount() const { return ctrlConstrainCount; }
    int32_t GetHideCount() const { return ctrlHideCount; }
    const CnstrnInfo *GetConstrainInfo() const { return ctrlConstrainControlArray; }
    const AccessInfo *GetAccessInfo() const { return ctrlDataAccessInfoPtr; }
    const std::string &GetUserNameInPreference() const { return userNameinPreference; }
    // The widget's tag, 0 without widget.
    int Tag() const { return ControlPtr ? ControlPtr->tag() : 0; }
    // What the concrete creators store after CreateControl: the constraint
    // lists, the access info and a copy of the preference user domain
    // (vl::kPrefUserCurrent or vl::kPrefUserAny; nullptr: current user).
    void StoreTables(const CnstrnInfo *constrain, const AccessInfo *access, const char *usernamein);

    // ---- What a concrete control overrides ----------------------------------
    // Base: sets the localisation table from the PPD; YES.
    virtual bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd);
    virtual bool ReInitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd);
    virtual int ConstrainPanelControlFromPPD(ppd_file_t *ppd);
    virtual int UpdateConflictsPanelControlFromPPD(ppd_file_t *ppd);
    // Reads the widget into the UI block; answers the UI block (nullptr: none).
    virtual uint8_t *GetValueFromUI();
    virtual uint8_t *GetValueFromControl();
    virtual bool GetValueToPreset();
    virtual bool SetControlValueToUI();
    virtual bool SetExternalValueToUI(const void *value, uint32_t size);
    virtual bool ConvertToPreferenceString(std::string *out);
    virtual bool ConvertFromPreferenceString(const std::string &text);
    virtual bool ConvertToTickectData(std::string *out);
    virtual const void *GetDefaultDataBlk();
    virtual uint32_t GetDefaultDataSize();
    virtual const void *GetIniDataBlk();
    virtual uint32_t GetIniDataSize();
    // Index selecting the constraint lists of the current value.
    virtual int GetCurrentControlArrayNumber();
    virtual int DoControlConstrain();
    virtual int DoControlHideConstrain();
    virtual int DoSelfUpdate();
    virtual int Update();
    virtual bool InvalidateData();
    virtual bool InvalidateDataAndReturnError();
    virtual bool InvalidateDataOnCancel();
    virtual bool PreInvalidateData();
    virtual bool PreInvalidateDataOnCancel();
    virtual int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order);
    virtual int Open();
    virtual int Close();
    virtual void pdeTerminate();
    virtual bool SetControlData(const void *data);

    // ---- Values -------------------------------------------------------------
    virtual void SetValueFromUIToControl();  // copies ctrlDataSize bytes UI -> committed
    virtual void SetUIValueToIniData();      // initial value into the UI block
    virtual void SetControlValueToDefault(); // default into the committed block
    virtual void SetDefaultValueToUI();      // shows the default
    // type 0: bytes (the first 256 bytes of the block cleared first); type 2:
    // one int32; other types: nothing. YES.
    virtual bool setExternalValueToData(const void *value, uint32_t size, int valueType);
    uint8_t *GetValueFromUIDataBlk() {
        return ctrlUIDataBlkPtr.empty() ? nullptr : ctrlUIDataBlkPtr.data();
    }
    const std::vector<PDEChoice> &getPPDChoices() const { return m_paPPDChoices; }
    void setPPDChoices(std::vector<PDEChoice> choices) { m_paPPDChoices = std::move(choices); }
    ppd_option_t *getPPDOptions() const { return m_ptPPDOptions; }
    void setPPDOptions(ppd_option_t *option) { m_ptPPDOptions = option; }

    // ---- Events ---------------------------------------------------------------
    // Makes the control the widget's target with action RequestControlAction.
    virtual void setTargetandAction();
    // The widget's action: UIEventHandler (UI block still holds the previous
    // value), then GetValueFromUI.
    void RequestControlAction(vl::Widget *sender);
    // DoControlUpdateConstrain, DoSelfUpdate, DoControlHideConstrain,
    // DoControlConstrain; YES.
    virtual bool UIEventHandler();
    // The same chain for the value shown after building (the UI block holds
    // the initial value, -1: no previous value), then GetValueFromUI.
    virtual bool SimulationUIEventHandler();
    virtual int DoControlUpdateConstrain();

    // ---- Counted state --------------------------------------------------------
    virtual void Enable();
    virtual void Disable();
    virtual void Show();
    virtual void Hide();
    virtual void PPDCtrlShow();
    virtual void PPDCtrlHide();
    virtual void ResetStatus();

    // ---- Constraint lists -------------------------------------------------------
    // Each tag is looked up in the parent panel; unknown tags are skipped.
    void HideControlConstrains(const ControlTagList *list);
    void ShowControlConstrains(const ControlTagList *list);
    void EnableControlConstrains(const ControlTagList *list);
    void DisableControlConstrains(const ControlTagList *list);
    // The lists of the current index (negative: nothing).
    void HideControlConstrains();
    void ShowControlConstrains();
    void EnableControlConstrains();
    void DisableControlConstrains();
    // The list at index of a table, nullptr when there is none.
    static const ControlTagList *ListAt(std::span<const ControlTagList> lists, int index);
    const ControlTagList *DisableListAt(int index) const;
    const ControlTagList *HideListAt(int index) const;
    const ControlTagList *UpdateListAt(int index) const;

    // ---- Preferences ------------------------------------------------------------
    virtual bool SetValueToPreference();
    virtual bool GetValueFromPreference();

    // ---- Ticket -----------------------------------------------------------------
    // ConvertToTickectData, slash-decimal escape, set under the ticket key.
    virtual bool SetValueToTicket(vl::PrintSettings *settings, bool lock);
    // ConvertToTickectData, encrypted and base64-encoded, never escaped.
    virtual bool SetValueToTicketWithVSPEnc(vl::PrintSettings *settings, bool lock);
    // The encrypted writer when the widget is in the list, else the plain one.
    bool SetValueToTicket(vl::PrintSettings *settings, bool lock, const EncryptList *encryptArray);

    // ---- Localisation -------------------------------------------------------------
    const std::optional<std::string> &GetLocalizeTableName() const { return LocalizeTableName; }
    // The key in this control's table (or the default table) of the bundle,
    // "no translation" when missing.
    std::string Localized(const vl::Bundle *bundle, const std::string &key,
                          bool defaultTable = false) const;
    // The parent panel's bundle, nullptr when none.
    vl::Bundle *GetBundle() const;
    // The localised key as the widget's title; NO without widget, key, bundle
    // or translation.
    bool SetLocalizedTitle(const vl::Bundle *bundle, const char *key, bool defaultTable = false);

  protected:
    // Value blocks as one int32 or a NUL-terminated text.
    static int32_t BlockInt(const std::vector<uint8_t> &block);
    static void SetBlockInt(std::vector<uint8_t> &block, int32_t value);
    static std::string BlockText(const std::vector<uint8_t> &block);
    // Clears the block and stores the text cut to the block (terminator kept).
    static void SetBlockText(std::vector<uint8_t> &block, std::string_view text);
    void AllocateBlocks(size_t size);
    // Copies size bytes (cut to the block) and makes size the data size; NO
    // without data or block.
    bool CopyToBlock(std::vector<uint8_t> &block, const void *data, uint32_t size);
    // The current printer's key for the preference key; false when none.
    bool PreferenceKey(std::string *key) const;
    bool HasPreferenceKey() const;
    // The first steps of both preference writers: the text to store (cut to
    // the preference buffer), or the answer when nothing is to be stored (no
    // key: YES; no block: NO; a value for all users, and the user no
    // administrator: YES; conversion failed: NO).
    std::optional<bool> PreferenceTextToStore(std::string *text);
    // A stored text, when found, as the committed value.
    bool TakePreferenceText(const std::optional<std::string> &stored);
    vl::PrintSettings *ParentPrintSettings() const;
    // The ticket text cut to the ticket buffer; NO without ticket key or when
    // the conversion fails.
    bool TicketText(std::string *text);
    bool SetTicketText(vl::PrintSettings *settings, const std::string &text, bool lock);

    vl::Widget *ControlPtr = nullptr;
    int32_t ctrlInWhichGroup = -1;
    BasePrintPanel *ctrlParentPanelPtr = nullptr;
    uint32_t ctrlDataSize = 0;
    std::vector<uint8_t> ctrlDataBlkPtr;   // empty: no block
    std::vector<uint8_t> ctrlUIDataBlkPtr; // empty: no block
    int32_t ctrlConstrainCount = 0;
    int32_t ctrlHideCount = 0;
    const CnstrnInfo *ctrlConstrainControlArray = nullptr;
    const AccessInfo *ctrlDataAccessInfoPtr = nullptr;
    std::string userNameinPreference;
    std::vector<PDEChoice> m_paPPDChoices;
    ppd_option_t *m_ptPPDOptions = nullptr;
    std::optional<std::string> LocalizeTableName;

  private:
    // Lets the widget's action see whether the control still exists.
    std::shared_ptr<BaseControl *> alive_;
};

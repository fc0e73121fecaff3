// Text fields with their input filters and formatter.
//
// Value: a UTF-8 text in 512-byte blocks (at most 511 bytes); the size is the
// text's width count (1 for a character of one Shift-JIS byte, else 2).
//
//   // printable ASCII without '[' and ']'
//   static const TextEditFilterData optOutlineNumberFltrData = {
//       .byteFilter = {3, {{32, 90}, {92, 92}, {94, 126}}},
//       .characterFilter = {3, {{32, 90}, {92, 92}, {94, 126}}},
//       .messageKey = "Warning527",
//   };
//   static const TextIniData optOutlineNumberEtxtIniData = {.defaultText = "", .minLength = 0,
//   .maxLength = 5}; AddControl(std::make_unique<TextEditCtrl>(win->findWidget(5009),
//   &optOutlineNumberEtxtIniData,
//                                             &optOutlineNumberEtxtCnstrnInfo,
//                                             &optOutlineNumberEtxtAcssInfo, vl::kPrefUserAny,
//                                             &optOutlineNumberFltrData));
#pragma once

#include <cstdint>
#include <string>

#include "panels/common/base_control.h"
#include "platform/widgets.h"

// Whether a code (of the kind the filter holds) or a byte falls in one of its ranges.
bool ISWordValid(uint32_t unit, const InputFilterData &filter);
bool ISWordSpace(uint32_t unit, const InputFilterData &filter);
bool ISByteValid(uint8_t byte, const InputFilterData &filter);
// The one character check of every text filter: each character's code, as
// the character filter's `codes` says (its Shift-JIS code, or its UTF-16
// units), in one of its ranges, and nothing that would leave the field's
// place on the device. An empty text passes, malformed UTF-8 does not.
// Without filter: YES.
bool validateInput(const std::string &utf8, const TextEditFilterData *filter);
// Empty, or only U+0020 and U+3000.
bool IsAllSpace(const std::string &utf8);

// Vets each edit: every character passes validateInput and the width count
// stays within the maximum; otherwise the edit is refused with a beep.
class TextEditFormatter : public vl::Formatter {
  public:
    // initWithFilter:withMaxlength:
    TextEditFormatter(const TextEditFilterData *filter, uint32_t maxLength)
        : FilterDataPtr(filter), maxlength(maxLength) {}
    bool isPartialStringValid(const std::string &proposedText) override;
    // The refusal text of the last refused edit.
    const std::string &errorDescription() const { return error_; }

  protected:
    const TextEditFilterData *FilterDataPtr;
    uint32_t maxlength;
    std::string error_;
};

class TextEditCtrl : public BaseControl {
  public:
    // CreateControl:IniData:Constrain:AccessInfo:usernamein:FilterData:
    TextEditCtrl(vl::Widget *widget, const TextIniData *iniData, const CnstrnInfo *constrain,
                 const AccessInfo *access, const char *usernamein,
                 const TextEditFilterData *filter);

    // Base; blocks cleared (first initialisation only); formatter attached.
    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    // A TextEditFormatter when both filter and IniData exist.
    virtual void InitializeCtrlFormat();
    uint8_t *GetValueFromUI() override;
    bool SetControlValueToUI() override;
    // Stores a text (cut to the block) as the committed value.
    bool SetControlValueToUIBlk(const std::string &text);
    void SetControlValueToDefault() override;
    void SetValueFromUIToControl() override;
    // Widget emptied, UI block cleared, size 0.
    void CorrectCtrlUI();
    bool ConvertToPreferenceString(std::string *out) override;
    bool ConvertFromPreferenceString(const std::string &text) override;
    bool ConvertToTickectData(std::string *out) override;
    // Valid when empty, or within the lengths with every character passing
    // the filter; otherwise the filter's message is shown and NO answered.
    bool InvalidateData() override;
    // The same checks without a message.
    bool InvalidateDataAndReturnError() override;
    // A critical alert with the filter's message; the field gets the focus
    // back. Only with a message key and a bundle.
    virtual void ShowErrMsg();

    std::string GetCommittedText() const { return BlockText(ctrlDataBlkPtr); }
    std::string GetUIText() const { return BlockText(ctrlUIDataBlkPtr); }
    const TextIniData *GetTextIniData() const { return textEditIniDataPtr; }
    const TextEditFilterData *GetFilterData() const { return textEditFilterDataPtr; }

  protected:
    bool CheckValue() const;

    const TextIniData *textEditIniDataPtr;
    const TextEditFilterData *textEditFilterDataPtr;
};

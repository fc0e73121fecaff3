/*
 * Text entry checking and a text field control. Range filters test codes against up to kMaxRanges
 * ranges. validateInput combines the device placement check with the range check on Shift-JIS
 * codes or UTF-16 units, and TextEditFormatter applies it on each edit together with the maximum
 * width count. TextEditCtrl keeps a committed block and a UI block. The shared size field holds
 * the width count of the last text it was set from, and an empty size makes commits store empty
 * text.
 */
#include "panels/common/controls_text.h"

#include <algorithm>
#include <cstring>

#include "panels/common/base_print_panel.h"
#include "panels/common/pde_text.h"
#include "platform/bundle.h"
#include "platform/text_encoding.h"
#include "platform/ui_driver.h"
#include "ticket/device_values.h"

// ---- Filters ----------------------------------------------------------------------

namespace {

bool InRanges(int64_t code, const InputFilterData &filter) {
    // The count is clamped so the loop stays within the fixed range table. With ranges {32,90},
    // {92,92} and {94,126}, for example, '[' (91) matches none and fails.
    int count = std::clamp<int32_t>(filter.inputItemCount, 0, InputFilterData::kMaxRanges);
    for (int i = 0; i < count; ++i) {
        if (filter.inputScale[i].minChar <= code && code <= filter.inputScale[i].maxChar)
            return true;
    }
    return false;
}

} // namespace

// All three checks use the same range test; they differ only in the type of value passed.
bool ISWordValid(uint32_t unit, const InputFilterData &filter) {
    return InRanges(unit, filter);
}
bool ISWordSpace(uint32_t unit, const InputFilterData &filter) {
    return InRanges(unit, filter);
}
bool ISByteValid(uint8_t byte, const InputFilterData &filter) {
    return InRanges(byte, filter);
}

namespace {

// Whether every UTF-16 unit of a UTF-8 text passes; malformed UTF-8 does not.
template <class Pass> bool EveryUnit(const std::string &utf8, Pass &&pass) {
    // Malformed UTF-8 yields no units and fails; an empty text passes, because all_of over nothing
    // is true.
    auto units = vl::UTF8ToUTF16(utf8);
    return units && std::all_of(units->begin(), units->end(), pass);
}

} // namespace

namespace {

bool StaysInPlace(const std::string &utf8, const TextEditFilterData &filter) {
    // An enum value outside the listed cases fails.
    switch (filter.deviceValue) {
    case DeviceValue::none:
        return true;
    case DeviceValue::quoted:
        return !vl::BreaksOut(utf8);
    case DeviceValue::itemField:
        return !vl::ItemBreaksOut(utf8);
    }
    return false;
}

} // namespace

bool validateInput(const std::string &utf8, const TextEditFilterData *filter) {
    if (!filter)
        return true;
    if (!StaysInPlace(utf8, *filter))
        return false;
    const InputFilterData &ranges = filter->characterFilter;
    auto inRanges = [&](uint32_t code) { return ISWordValid(code, ranges); };
    if (ranges.codes == InputFilterData::Codes::utf16)
        return EveryUnit(utf8, inRanges);
    // For any codes setting other than utf16, the text must convert to Shift-JIS; a text that
    // cannot be converted fails.
    auto codes = vl::ShiftJISCodes(utf8);
    if (!codes)
        return false;
    if (ranges.codes == InputFilterData::Codes::shiftJIS)
        return std::all_of(codes->begin(), codes->end(), inRanges);
    // For the remaining codes settings, conversion to Shift-JIS is still required, but the ranges
    // are tested against UTF-16 units.
    return EveryUnit(utf8, inRanges);
}

bool IsAllSpace(const std::string &utf8) {
    // U+3000 is the ideographic space.
    return EveryUnit(utf8, [](char16_t u) { return u == 0x0020 || u == 0x3000; });
}

bool TextEditFormatter::isPartialStringValid(const std::string &proposedText) {
    // Both the filter and the width count must pass. The same "String too long." text is kept even
    // when it was the filter that refused the edit.
    if (validateInput(proposedText, FilterDataPtr) &&
        static_cast<uint32_t>(GetStringLength(proposedText)) <= maxlength)
        return true;
    error_ = "String too long.";
    vl::Beep();
    return false;
}

// ---- TextEditCtrl ----------------------------------------------------------------------

TextEditCtrl::TextEditCtrl(vl::Widget *widget, const TextIniData *ini, const CnstrnInfo *constrain,
                           const AccessInfo *access, const char *usernamein,
                           const TextEditFilterData *filter)
    : textEditIniDataPtr(ini), textEditFilterDataPtr(filter) {
    // The widget and tables are set up here in the body rather than through a base constructor
    // with arguments.
    CreateControl(widget);
    StoreTables(constrain, access, usernamein);
}

bool TextEditCtrl::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    BaseControl::InitializeCtrl(bundle, ppd);
    // Blocks are allocated only when none exist, so a repeated initialisation keeps the committed
    // text.
    if (ctrlDataBlkPtr.empty()) {
        AllocateBlocks(kTextBlockSize);
        ctrlDataSize = kTextBlockSize;
    }
    InitializeCtrlFormat();
    return true;
}

void TextEditCtrl::InitializeCtrlFormat() {
    if (ControlPtr && textEditFilterDataPtr && textEditIniDataPtr)
        ControlPtr->setFormatter(std::make_unique<TextEditFormatter>(
            textEditFilterDataPtr, textEditIniDataPtr->maxLength));
}

uint8_t *TextEditCtrl::GetValueFromUI() {
    if (ControlPtr && !ctrlUIDataBlkPtr.empty() && ctrlDataAccessInfoPtr) {
        // The UI block and the size are only updated when a widget, a UI block and access info
        // exist.
        SetBlockText(ctrlUIDataBlkPtr, ControlPtr->text());
        ctrlDataSize = static_cast<uint32_t>(GetStringLength(GetUIText()));
    }
    return GetValueFromUIDataBlk();
}

bool TextEditCtrl::SetControlValueToUI() {
    if (!ControlPtr || ctrlDataBlkPtr.empty() || !ctrlDataAccessInfoPtr)
        return false;
    std::string text = GetCommittedText();
    ctrlDataSize = static_cast<uint32_t>(GetStringLength(text));
    // A width count of 0 shows an empty field.
    ControlPtr->setText(ctrlDataSize == 0 ? std::string() : text);
    return true;
}

bool TextEditCtrl::SetControlValueToUIBlk(const std::string &text) {
    if (ctrlDataBlkPtr.empty())
        return false;
    SetBlockText(ctrlDataBlkPtr, text);
    return true;
}

void TextEditCtrl::SetControlValueToDefault() {
    if (ctrlDataBlkPtr.empty())
        return;
    // defaultText is a fixed array that may fill it completely, so its length is bounded by
    // strnlen.
    std::string def = textEditIniDataPtr
                          ? std::string(textEditIniDataPtr->defaultText,
                                        strnlen(textEditIniDataPtr->defaultText,
                                                sizeof textEditIniDataPtr->defaultText))
                          : std::string();
    SetBlockText(ctrlDataBlkPtr, def);
    // Here the size is the byte length of the stored default.
    ctrlDataSize = static_cast<uint32_t>(GetCommittedText().size());
}

void TextEditCtrl::SetValueFromUIToControl() {
    if (ctrlDataBlkPtr.empty())
        return;
    // A size of 0 commits an empty text, whatever the UI block holds.
    SetBlockText(ctrlDataBlkPtr, ctrlDataSize != 0 ? GetUIText() : std::string());
}

void TextEditCtrl::CorrectCtrlUI() {
    if (ControlPtr)
        ControlPtr->setText("");
    // The UI block is zero-filled rather than freed, so later reads see empty text.
    std::fill(ctrlUIDataBlkPtr.begin(), ctrlUIDataBlkPtr.end(), 0);
    ctrlDataSize = 0;
}

bool TextEditCtrl::ConvertToPreferenceString(std::string *out) {
    *out = GetCommittedText();
    return true;
}

bool TextEditCtrl::ConvertFromPreferenceString(const std::string &text) {
    if (!SetControlValueToUIBlk(text))
        return false;
    ctrlDataSize = static_cast<uint32_t>(GetStringLength(GetCommittedText()));
    return true;
}

bool TextEditCtrl::ConvertToTickectData(std::string *out) {
    *out = GetCommittedText();
    return true;
}

bool TextEditCtrl::CheckValue() const {
    // An empty value passes even when minLength is above 0. With a maxLength of 5, for example, a
    // width count of 6 fails.
    if (ctrlDataSize == 0)
        return true;
    if (textEditIniDataPtr && (ctrlDataSize < textEditIniDataPtr->minLength ||
                               ctrlDataSize > textEditIniDataPtr->maxLength))
        return false;
    // Characters are checked in the UI text, not in the committed text.
    return validateInput(GetUIText(), textEditFilterDataPtr);
}

bool TextEditCtrl::InvalidateData() {
    if (CheckValue())
        return true;
    ShowErrMsg();
    return false;
}

bool TextEditCtrl::InvalidateDataAndReturnError() {
    return CheckValue();
}

void TextEditCtrl::ShowErrMsg() {
    vl::Bundle *bundle = GetBundle();
    if (!textEditFilterDataPtr || !textEditFilterDataPtr->messageKey || !bundle)
        return;
    vl::Alert alert;
    alert.style = vl::AlertStyle::warning;
    // The alert icon is loaded from the bundle's resources folder.
    alert.iconPath = bundle->resourcesPath() + "/" + "AlertIcon.png";
    alert.informativeText = Localized(bundle, textEditFilterDataPtr->messageKey);
    alert.buttons = {Localized(bundle, "Alert OK Btn")};
    vl::RunAlert(alert);
    if (ControlPtr && ControlPtr->window())
        ControlPtr->window()->makeFirstResponder(ControlPtr);
}

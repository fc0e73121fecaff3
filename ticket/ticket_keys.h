// The job ticket's key names: the one contract between the dialog panels,
// which write these print settings, and job_filter, which reads them from the
// job's CUPS options. Every key is the prefix followed by its name.
#pragma once

#include <algorithm>
#include <string_view>

// Joins the prefix and the name by adjacent string literal concatenation at compile time, so the
// name must itself be a string literal; VL_TICKET_KEY("DFRecipientListCountTicket") yields one
// literal with the prefix in front.
#define VL_TICKET_KEY(name) "com.vantorel.kqd.printsettings." name

namespace vl::ticket {

// The prefix alone, made by the macro with an empty name; every key below begins with exactly this
// text.
inline constexpr std::string_view kKeyPrefix = VL_TICKET_KEY("");

// Keys job_filter reads, in the order of its reading tables.
// A recipient item's key is DFRecipientListItemKeyTicket followed by its index from 0.
inline constexpr char PrintTypeTicketKey[] = VL_TICKET_KEY("PrintTypeTicketKey");
// Each key is a char array, not a pointer, so sizeof counts the terminating null; the arrays decay
// to const char * where kSealedKeys lists them.
inline constexpr char PrintTypeUserNameTicketKey[] = VL_TICKET_KEY("PrintTypeUserNameTicketKey");
inline constexpr char PrintTypePasswordTicketKey[] = VL_TICKET_KEY("PrintTypePasswordTicketKey");
inline constexpr char DocumentNameTypeTicketKey[] = VL_TICKET_KEY("DocumentNameTypeTicketKey");
inline constexpr char DocumentNameTicketKey[] = VL_TICKET_KEY("DocumentNameTicketKey");
inline constexpr char DelayPrintTicketKey[] = VL_TICKET_KEY("DelayPrintTicketKey");
inline constexpr char PrintTypeMBNTicketKey[] = VL_TICKET_KEY("PrintTypeMBNTicketKey");
inline constexpr char PrintTypeMBNPasswordTicketKey[] =
    VL_TICKET_KEY("PrintTypeMBNPasswordTicketKey");
inline constexpr char JBAMacHostNameStringTicket[] = VL_TICKET_KEY("JBAMacHostNameStringTicket");
inline constexpr char JBAIPAddressStringTicket[] = VL_TICKET_KEY("JBAIPAddressStringTicket");
inline constexpr char JBAManageTypeListTicketKey[] = VL_TICKET_KEY("JBAManageTypeListTicketKey");
inline constexpr char JBAUserSettingRadioBtnTicket[] =
    VL_TICKET_KEY("JBAUserSettingRadioBtnTicket");
inline constexpr char JBAUserIDListCtrlTicket[] = VL_TICKET_KEY("JBAUserIDListCtrlTicket");
inline constexpr char JBAUserIDTextEditTicket[] = VL_TICKET_KEY("JBAUserIDTextEditTicket");
inline constexpr char JBAUserPasswordTextEditTicket[] =
    VL_TICKET_KEY("JBAUserPasswordTextEditTicket");
inline constexpr char JBADomainNameTextEditTicket[] = VL_TICKET_KEY("JBADomainNameTextEditTicket");
inline constexpr char JBAInputDomainNameTextEditTicket[] =
    VL_TICKET_KEY("JBAInputDomainNameTextEditTicket");
inline constexpr char JBAAccountIDTextEditTicket[] = VL_TICKET_KEY("JBAAccountIDTextEditTicket");
inline constexpr char JBAStorageIDTextEditTicket[] = VL_TICKET_KEY("JBAStorageIDTextEditTicket");
inline constexpr char JBAStoragePasswordTextEditTicket[] =
    VL_TICKET_KEY("JBAStoragePasswordTextEditTicket");
inline constexpr char JBAUserInputRadioBtnTicket[] = VL_TICKET_KEY("JBAUserInputRadioBtnTicket");
inline constexpr char JBAInputAuthRadioBtnTicketKey[] =
    VL_TICKET_KEY("JBAInputAuthRadioBtnTicketKey");
inline constexpr char JBAInputStrgRadioBtnTicketKey[] =
    VL_TICKET_KEY("JBAInputStrgRadioBtnTicketKey");
inline constexpr char JBAInputStorageIDTextEditTicket[] =
    VL_TICKET_KEY("JBAInputStorageIDTextEditTicket");
inline constexpr char JBAInputStoragePasswordTextEditTicket[] =
    VL_TICKET_KEY("JBAInputStoragePasswordTextEditTicket");
inline constexpr char JBAInputUserIDTextEditTicket[] =
    VL_TICKET_KEY("JBAInputUserIDTextEditTicket");
inline constexpr char JBAInputUserPasswordTextEditTicket[] =
    VL_TICKET_KEY("JBAInputUserPasswordTextEditTicket");
inline constexpr char JBAInputAccountIDTextEditTicket[] =
    VL_TICKET_KEY("JBAInputAccountIDTextEditTicket");
inline constexpr char JBAAdminUserSettingRadioBtnTicket[] =
    VL_TICKET_KEY("JBAAdminUserSettingRadioBtnTicket");
inline constexpr char JBAAdminUserIDListCtrlTicket[] =
    VL_TICKET_KEY("JBAAdminUserIDListCtrlTicket");
inline constexpr char JBAAdminUserIDTextEditTicket[] =
    VL_TICKET_KEY("JBAAdminUserIDTextEditTicket");
inline constexpr char JBAAdminDomainNameTextEditTicket[] =
    VL_TICKET_KEY("JBAAdminDomainNameTextEditTicket");
inline constexpr char JBAAdminUserPasswordTextEditTicket[] =
    VL_TICKET_KEY("JBAAdminUserPasswordTextEditTicket");
inline constexpr char JBAAdminAccountIDTextEditTicket[] =
    VL_TICKET_KEY("JBAAdminAccountIDTextEditTicket");
inline constexpr char JBAAdminStorageIDTextEditTicket[] =
    VL_TICKET_KEY("JBAAdminStorageIDTextEditTicket");
inline constexpr char JBAAdminStoragePasswordTextEditTicket[] =
    VL_TICKET_KEY("JBAAdminStoragePasswordTextEditTicket");
inline constexpr char JBAAdminUserInputRadioBtnTicket[] =
    VL_TICKET_KEY("JBAAdminUserInputRadioBtnTicket");
inline constexpr char TabMarginSwitchTicket[] = VL_TICKET_KEY("TabMarginSwitchTicket");
inline constexpr char TrimmerSwitchTicket[] = VL_TICKET_KEY("TrimmerSwitchTicket");
inline constexpr char BookletMarginSwitchTicket[] = VL_TICKET_KEY("BookletMarginSwitchTicket");
inline constexpr char TabMarginMMShiftTicket[] = VL_TICKET_KEY("TabMarginMMShiftTicket");
inline constexpr char TrimmerMMCuttingSizeTicket[] = VL_TICKET_KEY("TrimmerMMCuttingSizeTicket");
inline constexpr char NumInSequenceSwitchTicket[] = VL_TICKET_KEY("NumInSequenceSwitchTicket");
inline constexpr char NumInSequenceLArrowTicket[] = VL_TICKET_KEY("NumInSequenceLArrowTicket");
inline constexpr char OffsetStackingListTicket[] = VL_TICKET_KEY("OffsetStackingListTicket");
inline constexpr char OffsetStackingPagesLArrowTicket[] =
    VL_TICKET_KEY("OffsetStackingPagesLArrowTicket");
inline constexpr char OffsetStackingUnitsLArrowTicket[] =
    VL_TICKET_KEY("OffsetStackingUnitsLArrowTicket");
inline constexpr char SeparatorPageListTicket[] = VL_TICKET_KEY("SeparatorPageListTicket");
inline constexpr char SeparatorPageTicket[] = VL_TICKET_KEY("SeparatorPageTicket");
inline constexpr char AutoFitSwitchTicket[] = VL_TICKET_KEY("AutoFitSwitchTicket");
inline constexpr char BookletMarginMMShiftTicket[] = VL_TICKET_KEY("BookletMarginMMShiftTicket");
inline constexpr char EjectOptionsListTicket[] = VL_TICKET_KEY("EjectOptionsListTicket");
inline constexpr char VPIFCommandFileNameTicket[] = VL_TICKET_KEY("VPIFCommandFileNameTicket");
inline constexpr char DeviceOptionFaxModuleTypePopupListTicket[] =
    VL_TICKET_KEY("DeviceOptionFaxModuleTypePopupListTicket");
inline constexpr char DeviceOptionOutsideExtensionKitPopupListTicket[] =
    VL_TICKET_KEY("DeviceOptionOutsideExtensionKitPopupListTicket");
inline constexpr char DFaxSendHeaderTicket[] = VL_TICKET_KEY("DFaxSendHeaderTicket");
inline constexpr char DFFaxResolutionPopupListTicket[] =
    VL_TICKET_KEY("DFFaxResolutionPopupListTicket");
inline constexpr char DFTransmissionReportPopupListTicket[] =
    VL_TICKET_KEY("DFTransmissionReportPopupListTicket");
inline constexpr char DFDelaySendDummyKeyTicket[] = VL_TICKET_KEY("DFDelaySendDummyKeyTicket");
inline constexpr char DFDelaySendKeyTicket[] = VL_TICKET_KEY("DFDelaySendKeyTicket");
// The count key does not begin with the item key's text, so IsSealedKey leaves it unsealed.
inline constexpr char DFRecipientListCountTicket[] = VL_TICKET_KEY("DFRecipientListCountTicket");
inline constexpr char DFRecipientPaperSizeTicket[] = VL_TICKET_KEY("DFRecipientPaperSizeTicket");
// An item key is this key followed by the item's index, as in this key followed by 0, 1, 2;
// IsSealedKey therefore matches by prefix, which also counts the bare key, without an index, as
// sealed.
inline constexpr char DFRecipientListItemKeyTicket[] =
    VL_TICKET_KEY("DFRecipientListItemKeyTicket");
inline constexpr char PrintTypeProductTypeTicketKey[] =
    VL_TICKET_KEY("PrintTypeProductTypeTicketKey");

// Values sealed for the filter on their way through the scheduler (the job's
// options reach the filter's command line, which every local user can read):
// the secrets, whose cipher form is no protection, and the recipient items,
// which carry the mailbox and F-code passwords with the numbers.
inline constexpr const char *kSealedKeys[] = {
    PrintTypePasswordTicketKey,
    PrintTypeMBNPasswordTicketKey,
    JBAUserPasswordTextEditTicket,
    JBAStoragePasswordTextEditTicket,
    JBAInputStoragePasswordTextEditTicket,
    JBAInputUserPasswordTextEditTicket,
    JBAAdminUserPasswordTextEditTicket,
    JBAAdminStoragePasswordTextEditTicket,
};
// Exact match against the eight password keys, or a prefix match for recipient items: the item key
// followed by 3 is sealed, while DFRecipientListCountTicket and PrintTypeUserNameTicketKey, each
// with the prefix, are not.
inline bool IsSealedKey(std::string_view key) {
    // std::find compares each const char * entry with the string_view by content, not by address,
    // so a key built at run time from a job's options matches as well.
    return key.starts_with(DFRecipientListItemKeyTicket) ||
           std::find(std::begin(kSealedKeys), std::end(kSealedKeys), key) != std::end(kSealedKeys);
}

} // namespace vl::ticket

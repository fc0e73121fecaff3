// Recipients asked for without the recipient window: the print session's
// data item a front end sets before printing (vlfax send). When the session
// carries it, the direct fax panel adds the recipients through the recipient
// rules (fax_recipient_rules.h) instead of running the recipient window; a
// refusal stops the print, and the session's kPrintStopItem (platform/pde.h)
// says why, with the refusal's kind under kRequestRefusalKindKey.
#pragma once

// A dictionary:
//   "Phonebook"   string: a phone book file to open first, as Open in the
//                 phone book window does (it becomes the current book)
//   "Recipients"  array of dictionaries, in order, each either
//                 "Category" (0 fax, 1 speed dial, 2 IP fax), "Name", "Number"
//                 and, for queues that ask for every number twice, "Again";
//                 or "Entry": a phone book entry's Id or name;
//                 or "Directory": a text searched in the office directories
//                 (the one person found is added as a typed fax number,
//                 with "Again" when the queue asks for it twice).
inline constexpr char kRecipientRequestItem[] = "com.vantorel.m7.pde.DirectFax.RecipientRequest";
inline constexpr char kRequestPhonebookKey[] = "Phonebook";
inline constexpr char kRequestRecipientsKey[] = "Recipients";
inline constexpr char kRequestCategoryKey[] = "Category";
inline constexpr char kRequestNameKey[] = "Name";
inline constexpr char kRequestNumberKey[] = "Number";
inline constexpr char kRequestAgainKey[] = "Again";
inline constexpr char kRequestEntryKey[] = "Entry";
inline constexpr char kRequestDirectoryKey[] = "Directory";

// Recipients the recipient window starts with in its list (send again), in
// the dictionary of kRecipientRequestItem; the person goes on as usual. Those
// the rules refuse are left out. Taken once: the item is removed.
inline constexpr char kRecipientStartItem[] = "com.vantorel.m7.pde.DirectFax.RecipientStart";

// A print that shows the phone book selection window alone (any value): the
// person works on the phone book under the queue's rules, and the print
// goes no further.
inline constexpr char kPhonebookAloneItem[] = "com.vantorel.m7.pde.DirectFax.PhonebookAlone";

// In the stop item: what kind of refusal stopped the print, for front ends
// that word some of them their own way.
inline constexpr char kRequestRefusalKindKey[] = "RecipientRefusal";
inline constexpr char kRefusalNumberNotGivenTwice[] = "NumberNotGivenTwice";

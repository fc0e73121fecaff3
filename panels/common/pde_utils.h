// Utilities of every panel and control: the print session and ticket, the
// per-printer preferences, the administrator test and the help book. They
// report by return value and accept missing arguments.
//
// The text, PPD, date and cipher helpers live in pde_text.h, pde_ppd.h,
// pde_dates.h and ticket_cipher.h; this header includes them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "panels/common/pde_dates.h"
#include "panels/common/pde_ppd.h"
#include "panels/common/pde_text.h"
#include "panels/common/ticket_cipher.h"
#include "platform/bundle.h"
#include "platform/preferences.h"
#include "platform/print_settings.h"

// ---- Session and ticket --------------------------------------------------

// The session data item under key as a 32-bit integer: 0, -30891 when there
// is no such item, -50 when an argument is missing or the item is no number.
int GetTicketFromSession(const vl::PrintSession *session, const char *key, std::int32_t *out);

// Appends the current printer's identifier to text: 0, or 1 when there is
// no text, no session or no current printer.
int SetPrinterString(const vl::PrintSession *session, std::string *text);

// out += printerId + key. false when an argument is missing.
bool CreateKeyWithCurrentPrinter(const char *key, const char *printerId, std::string *out);

// Sets the UTF-8 text under key with the lock flag, every U+FFE4 (fullwidth
// broken bar) turned into U+00A6 (broken bar). -50 when an argument is
// missing, -108 when the text is not UTF-8, else the setter's status (0 set,
// -50 invalid key, -9606 a locked value in the way).
int SetValueToSettingsWithTicketKeyAndLock(const char *utf8, vl::PrintSettings *settings,
                                           const char *key, bool lock);
// The decimal text of value through the function above.
int SetIntegerValueToSettings(int value, vl::PrintSettings *settings, const char *key, bool lock);

// ---- Per-printer preferences ---------------------------------------------
// Stored in the any-application, current-host domain of a user under the
// key printerId + key.

// The value stored for that user; false when there is none.
bool GetValueFromPreference(const char *key, vl::PrefUser user, const char *printerId,
                            std::string *out);
// Stores the decimal text of value for the current user and synchronizes.
// true when it was written; false without key or printer, or on failure.
bool SetDataToPreference(const char *key, const char *printerId, int value);
// The current user's value as an int (its leading number, as atoi reads it,
// saturating) into out, answering true. Not stored: the first min(size,
// sizeof(int)) bytes of defaultBlock go into out, answering true. No key
// could be formed (or no out): the default goes into out, answering false.
bool SetPreferenceToDataBlk(const void *defaultBlock, std::size_t size, const char *key,
                            const char *printerId, int *out);

// ---- Administrator test --------------------------------------------------

// Whether name is an administrator (root, or a member of vl::AdminGroupNames()).
// A step that fails logs one of "UtilityService - CSIdentity... failed." and
// answers false.
bool checkIfAdminUser(const char *name);
// checkIfAdminUser for the account of the process's real user.
bool IsUserAdmin();

// ---- Files ------------------------------------------------------------------

bool IsFileExist(const std::string &path);
// Removes a file; true when nothing is left at path.
bool DeleteFile(const std::string &path);

// ---- Help ----------------------------------------------------------------

inline constexpr char kDirectFaxBundleIdentifier[] = "com.vantorel.m7.pde.DirectFax";
inline constexpr char kAccountBundleIdentifier[] = "com.vantorel.q9.pde.Account";

// Registers the help book of the loaded plug-in bundle with that identifier:
// -43 when no such bundle is loaded, else the registration status.
int RegisterMyHelpBook(const std::string &bundleIdentifier = kDirectFaxBundleIdentifier);
// Registers the bundle's help book: the registration status, -43 without
// bundle.
int RegisterHelpBook(const vl::Bundle *bundle);
// Drops the help cache's entry for the identifier when its first element's
// "url" lies in a ".lproj" folder (and the identifier's first place in
// "RegistrationOrder"), so the next registration records the book afresh.
// true when the cache was rewritten.
bool RemoveHelpCacheForBundleID(const std::string &identifier);
// Opens page at anchor in the bundle's help book, the book named by the
// bundle's text for bookNameKey (default table; "no translation" when
// missing). -43 without bundle, -50 without key; else the opening status.
int GotoHelpPage(const vl::Bundle *bundle, const std::string &page, const std::string &anchor,
                 const char *bookNameKey);
// As above, the book named by the bundle's "CFBundleHelpBookName"; -43 when
// that is missing.
int GotoHelpPage(const vl::Bundle *bundle, const std::string &page, const std::string &anchor);

namespace vl {
// True when the print session sends the job to a printer (not a preview, a
// file or a fax of the system's own); false without a session.
bool PrintsToPrinter(const vl::PrintSession *session);
} // namespace vl

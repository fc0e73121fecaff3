/*
 * Connects the panels to the print session, the settings ticket, per-printer preference storage,
 * the identity service and the help system, reporting results as status codes or booleans.
 * Reading, writing and default-filling of per-printer preferences all go through one key-forming
 * step that puts the printer identifier before the caller's key. Settings writes funnel through
 * one function that checks UTF-8 and rewrites one character before handing the text to the
 * settings object. Help-cache pruning reads, edits, re-parses and atomically rewrites a property
 * list, so a failed edit leaves the file as it was.
 */
#include "panels/common/pde_utils.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/folders.h"
#include "platform/help_book.h"
#include "platform/identity.h"
#include "platform/log.h"
#include "platform/plist.h"
#include "platform/status.h"

// ---- Session and ticket --------------------------------------------------

int GetTicketFromSession(const vl::PrintSession *session, const char *key, std::int32_t *out) {
    if (!session || !key || !out)
        return vl::kParamErr;
    vl::PlistValue item;
    // A lookup failure passes the session's own status through unchanged.
    if (const int status = session->dataItem(key, item); status != vl::kNoErr)
        return status;
    switch (item.type()) {
    case vl::PlistValue::Type::integer:
        *out = static_cast<std::int32_t>(item.asInteger());
        return vl::kNoErr;
    case vl::PlistValue::Type::real:
        *out = static_cast<std::int32_t>(item.asReal());
        return vl::kNoErr;
    case vl::PlistValue::Type::boolean:
        *out = item.asBool() ? 1 : 0;
        return vl::kNoErr;
    default:
        return vl::kParamErr;
    }
}

int SetPrinterString(const vl::PrintSession *session, std::string *text) {
    // This function fails with 1 rather than with a platform status.
    if (!session || !text || !session->currentPrinter())
        return 1;
    *text += *session->currentPrinter();
    return 0;
}

// The text is appended rather than assigned, so callers start from an empty string. The printer
// comes first: printerId "P1" and key "Tray" give "P1Tray".
bool CreateKeyWithCurrentPrinter(const char *key, const char *printerId, std::string *out) {
    if (!key || !printerId || !out)
        return false;
    *out += printerId;
    *out += key;
    return true;
}

int SetValueToSettingsWithTicketKeyAndLock(const char *utf8, vl::PrintSettings *settings,
                                           const char *key, bool lock) {
    if (!utf8 || !settings || !key)
        return vl::kParamErr;
    std::string text = utf8;
    // Invalid text is rejected before any rewriting, so the byte search below only ever sees
    // well-formed sequences.
    if (!vl::IsValidUTF8(text))
        return vl::kMemFullErr;
    // The device's character set has the broken bar but not its fullwidth form.
    static const std::string fullwidthBrokenBar = "\xEF\xBF\xA4", brokenBar = "\xC2\xA6";
    // The scan resumes after the inserted two-byte replacement, so each three-byte occurrence is
    // replaced once and replaced bytes are never searched again.
    for (size_t at = 0; (at = text.find(fullwidthBrokenBar, at)) != std::string::npos;
         at += brokenBar.size())
        text.replace(at, fullwidthBrokenBar.size(), brokenBar);
    return settings->setValue(key, text, lock);
}

int SetIntegerValueToSettings(int value, vl::PrintSettings *settings, const char *key, bool lock) {
    // Example: -12 is stored as the text "-12".
    return SetValueToSettingsWithTicketKeyAndLock(std::to_string(value).c_str(), settings, key,
                                                  lock);
}

// ---- Per-printer preferences ---------------------------------------------

namespace {

// Every per-printer read uses the any-application domain on the current host; only the user
// varies.
std::optional<std::string> CopyPrinterValue(const std::string &key, vl::PrefUser user) {
    return vl::Preferences::copyValue(key, vl::kAnyApplication, user, vl::PrefHost::current);
}

} // namespace

bool GetValueFromPreference(const char *key, vl::PrefUser user, const char *printerId,
                            std::string *out) {
    std::string fullKey;
    // The key is built into a fresh string because CreateKeyWithCurrentPrinter appends.
    if (!out || !CreateKeyWithCurrentPrinter(key, printerId, &fullKey))
        return false;
    auto value = CopyPrinterValue(fullKey, user);
    if (!value)
        return false;
    *out = std::move(*value);
    return true;
}

bool SetDataToPreference(const char *key, const char *printerId, int value) {
    std::string fullKey;
    if (!CreateKeyWithCurrentPrinter(key, printerId, &fullKey))
        return false;
    // A failed write returns before synchronizing.
    if (!vl::Preferences::setValue(fullKey, std::to_string(value), vl::kAnyApplication,
                                   vl::PrefUser::current, vl::PrefHost::current))
        return false;
    // The result is that of synchronizing, so a value that was set but cannot be flushed reports
    // false.
    return vl::Preferences::synchronize(vl::kAnyApplication, vl::PrefUser::current,
                                        vl::PrefHost::current);
}

bool SetPreferenceToDataBlk(const void *defaultBlock, std::size_t size, const char *key,
                            const char *printerId, int *out) {
    if (!out)
        return false;
    // At most sizeof(int) bytes are copied, so a larger block gives only its first bytes; without
    // a block out keeps its previous value.
    auto useDefault = [&] {
        if (defaultBlock)
            std::memcpy(out, defaultBlock, std::min(size, sizeof *out));
    };
    std::string fullKey;
    // Without a key there is no lookup, but the default is still applied so out holds something
    // usable.
    if (!CreateKeyWithCurrentPrinter(key, printerId, &fullKey)) {
        useDefault();
        return false;
    }
    if (auto value = CopyPrinterValue(fullKey, vl::PrefUser::current))
        *out = vl::LeadingInt(*value).value_or(0);
    else
        useDefault();
    return true;
}

// ---- Administrator test --------------------------------------------------

bool checkIfAdminUser(const char *name) {
    bool member = false;
    // A null name is mapped to the query-creation failure, so it logs and answers false like a
    // failed query.
    const auto status = name ? vl::QueryAdministratorMembership(name, member)
                             : vl::GroupQueryStatus::queryCreateFailed;
    switch (status) {
    case vl::GroupQueryStatus::ok:
        return member;
    case vl::GroupQueryStatus::queryCreateFailed:
        vl::Log("UtilityService - CSIdentityQueryCreateForName failed.");
        break;
    case vl::GroupQueryStatus::queryExecuteFailed:
        vl::Log("UtilityService - CSIdentityQueryExecute failed.");
        break;
    case vl::GroupQueryStatus::noResults:
        vl::Log("UtilityService - CSIdentityQueryCopyResults failed.");
        break;
    case vl::GroupQueryStatus::membershipQueryFailed:
        vl::Log("UtilityService - CSIdentityCreateGroupMembershipQuery failed.");
        break;
    }
    // Every status other than ok ends here with false after its log line.
    return false;
}

bool IsUserAdmin() {
    // The temporary name string lives until the end of the full expression, so the pointer stays
    // valid during the check.
    return checkIfAdminUser(vl::LoginName().c_str());
}

// ---- Files ------------------------------------------------------------------

bool IsFileExist(const std::string &path) {
    return vl::FileExists(path);
}

bool DeleteFile(const std::string &path) {
    return vl::RemoveItem(path);
}

// ---- Help ----------------------------------------------------------------

int RegisterMyHelpBook(const std::string &bundleIdentifier) {
    const vl::Bundle *bundle = vl::Bundle::BundleWithIdentifier(bundleIdentifier);
    return bundle ? RegisterHelpBook(bundle) : vl::kFileNotFoundErr;
}

int RegisterHelpBook(const vl::Bundle *bundle) {
    // A bundle without a path is treated like a missing one.
    if (!bundle || bundle->path().empty())
        return vl::kFileNotFoundErr;
    return vl::HelpBook::Register(*bundle);
}

bool RemoveHelpCacheForBundleID(const std::string &identifier) {
    // The cache is a property list whose root must be a dictionary holding "RegisteredBooks".
    const std::string path = vl::HelpBook::HelpCachePath();
    auto cache = vl::ReadPlistFile(path);
    if (!cache || !cache->isDict())
        return false;
    vl::PlistValue *books = cache->find("RegisteredBooks");
    vl::PlistValue *entry = books ? books->find(identifier) : nullptr;
    // Only an entry whose first element records a "url" inside a ".lproj" folder is removed; any
    // other case leaves the file untouched and answers false.
    if (!entry || !entry->isArray() || entry->asArray().empty())
        return false;
    const auto url = entry->asArray().front().stringFor("url");
    if (!url || url->find(".lproj") == std::string::npos)
        return false;

    // books is non-null here because entry was found through it.
    books->erase(identifier);
    if (vl::PlistValue *order = cache->find("RegistrationOrder"); order && order->isArray()) {
        auto &ids = order->asArray();
        // Only the first matching identifier is removed from the order, matching the single erase
        // from the books.
        for (auto it = ids.begin(); it != ids.end(); ++it)
            if (it->isString() && it->asString() == identifier) {
                ids.erase(it);
                break;
            }
    }
    const std::string xml = vl::WritePlistString(*cache);
    // The serialized text is parsed back before writing, so the file is replaced only by a list
    // that reads.
    if (!vl::ReadPlistString(xml)) {
        vl::Log("Illegal Property List");
        return false; // never replace the cache by something unreadable
    }
    // With an atomic write, readers see either the old cache or the new one.
    return vl::WriteFileAtomically(path, xml);
}

int GotoHelpPage(const vl::Bundle *bundle, const std::string &page, const std::string &anchor,
                 const char *bookNameKey) {
    if (!bundle)
        return vl::kFileNotFoundErr;
    if (!bookNameKey)
        return vl::kParamErr;
    // The key is looked up with "no translation" as the fallback book name.
    return vl::HelpBook::GotoPage(bundle->localizedString(bookNameKey, "no translation"), page,
                                  anchor);
}

int GotoHelpPage(const vl::Bundle *bundle, const std::string &page, const std::string &anchor) {
    if (!bundle)
        return vl::kFileNotFoundErr;
    // The book name comes from the bundle's info dictionary rather than from its localized
    // strings.
    const auto book = bundle->infoString("CFBundleHelpBookName");
    return book ? vl::HelpBook::GotoPage(*book, page, anchor) : vl::kFileNotFoundErr;
}

bool vl::PrintsToPrinter(const vl::PrintSession *session) {
    vl::DestinationType destination;
    // destination is read only when the session reported 0; any other status counts as not
    // printing.
    return session && session->destinationType(destination) == 0 &&
           destination == vl::DestinationType::printer;
}

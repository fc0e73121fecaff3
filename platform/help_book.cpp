// Help books: registration (with the per-user help cache) and page opening.
#include "platform/help_book.h"

#include <algorithm>
#include <map>

#include "platform/bundle.h"
#include "platform/folders.h"
#include "platform/plist.h"
#include "platform/ui_driver.h"

namespace vl {

namespace {

// Registered books: name -> help folder.
std::map<std::string, std::string> &Books() {
    // Function-local static, so the map exists on first use; registering the same book name again
    // replaces its folder.
    static std::map<std::string, std::string> books;
    return books;
}

// Tries Resources/Help first, then Resources/<lang>.lproj/Help for each preferred language in
// order, and answers the first of these that exists as a folder.
std::optional<std::string> HelpFolder(const Bundle &bundle) {
    std::vector<std::string> places{JoinPath(bundle.resourcesPath(), "Help")};
    for (const std::string &lang : Bundle::PreferredLanguages())
        places.push_back(JoinPath(JoinPath(bundle.resourcesPath(), lang + ".lproj"), "Help"));
    for (const std::string &p : places)
        if (FolderExists(p))
            return p;
    return std::nullopt;
}

} // namespace

std::string HelpBook::HelpCachePath() {
    return JoinPath(UserPreferencesFolder(), "com.apple.help.plist");
}

int HelpBook::Register(const Bundle &bundle) {
    std::string name = bundle.helpBookName();
    auto folder = HelpFolder(bundle);
    if (name.empty() || !folder)
        return kFileNotFoundErr;
    // The book is recorded here before the cache is touched, so GotoPage can open it even when the
    // cache write below fails with kIOErr.
    Books()[name] = *folder;

    // Record the book in the help cache; an unreadable cache starts afresh.
    std::string id = bundle.identifier();
    if (id.empty())
        return kNoErr;
    std::string cachePath = HelpCachePath();
    auto read = ReadPlistFile(cachePath);
    // A missing, unparsable or non-dictionary cache is replaced by an empty dictionary, and that
    // dictionary, with the new entry, then overwrites the file.
    PlistValue cache = read && read->isDict() ? std::move(*read) : PlistValue::dict();
    PlistValue entry = PlistValue::dict();
    entry.set("name", name);
    entry.set("url", "file://" + *folder + "/");
    if (!cache.find("RegisteredBooks") || !cache.find("RegisteredBooks")->isDict())
        cache.set("RegisteredBooks", PlistValue::dict());
    PlistValue books(PlistValue::Array{entry});
    if (!cache.find("RegistrationOrder") || !cache.find("RegistrationOrder")->isArray())
        cache.set("RegistrationOrder", PlistValue::array());
    auto &order = cache.find("RegistrationOrder")->asArray();
    // Every print dialog registers its books again: a book already there as
    // it is keeps its place, and the file is not written.
    const PlistValue *known = cache.find("RegisteredBooks")->find(id);
    // The write is skipped only when the stored entry equals the new one and the identifier
    // appears exactly once in RegistrationOrder.
    if (known && *known == books && std::count(order.begin(), order.end(), PlistValue(id)) == 1)
        return kNoErr;
    cache.find("RegisteredBooks")->set(id, std::move(books));
    // Every copy of the identifier is removed before it is appended, so it ends up last and only
    // once.
    std::erase(order, PlistValue(id));
    order.push_back(id);
    if (!CreateFolder(UserPreferencesFolder()) || !WritePlistFile(cache, cachePath))
        return kIOErr;
    return kNoErr;
}

int HelpBook::GotoPage(const std::string &bookName, const std::string &page,
                       const std::string &anchor) {
    auto it = Books().find(bookName);
    if (it == Books().end())
        return kFileNotFoundErr;
    HelpRequest request{bookName, page, anchor, {}};
    // A page containing ".." or naming a missing file leaves request.path empty; the driver is
    // still asked and gets only the book, page and anchor names.
    if (!page.empty() && page.find("..") == std::string::npos) {
        std::string file = PathExtension(page).empty() ? page + ".htm" : page;
        std::string path = JoinPath(it->second, file);
        if (FileExists(path))
            request.path = path;
    }
    return CurrentUIDriver().openHelpPage(request);
}

// Clears only the in-memory books; the help cache file keeps its entries.
void HelpBook::ForgetRegistrations() {
    Books().clear();
}

} // namespace vl

// Phone book model: files and persistence.
#include "panels/fax/phonebook/fax_phonebook_model.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "panels/common/controls_text.h"
#include "panels/common/pde_text.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_phonebook_internal.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/bundle.h"
#include "platform/dates.h"
#include "platform/folders.h"
#include "platform/notification_center.h"
#include "platform/plist.h"
#include "platform/text_encoding.h"

using namespace vl::phonebook_detail;

// ---- Files and persistence ----------------------------------------------------------------------

std::optional<std::string> FaxPhonebookModel::getFaxPBPreferencesFileDirectory() {
    std::string folder = vl::UserPreferencesFolder();
    // An empty preferences folder is treated as none.
    if (folder.empty())
        return std::nullopt;
    return folder;
}

std::optional<std::string> FaxPhonebookModel::getMyFaxFileDirectory() {
    auto folder = AbifGAPFile_GetFileDirectory();
    if (!folder)
        return std::nullopt;
    // Ends with a slash so a file name can be appended directly.
    return *folder + "/";
}

std::optional<std::string> FaxPhonebookModel::getMyFaxFileNameForSandbox() {
    auto folder = getMyFaxFileDirectory();
    if (!folder)
        return std::nullopt;
    return *folder + kDefaultPhonebookFileName;
}

std::optional<std::string> FaxPhonebookModel::getMyFaxFileNameFromConfig() const {
    // A pinned path wins over the preferences file.
    if (m_pinnedPath)
        return m_pinnedPath;
    auto folder = getFaxPBPreferencesFileDirectory();
    if (!folder)
        return std::nullopt;
    std::string prefs = vl::JoinPath(*folder, kFaxPBPreferencesFileName);
    // With no preferences file yet, the folder and a file naming the sandbox book are created, and
    // that path is returned.
    if (!vl::FileExists(prefs)) {
        auto path = getMyFaxFileNameForSandbox();
        if (!path || !vl::CreateFolder(*folder))
            return std::nullopt;
        vl::PlistValue dict = vl::PlistValue::dict();
        dict.set(kFaxPBCurrentPathKey, *path);
        if (!vl::WritePlistFile(dict, prefs))
            return std::nullopt;
        return path;
    }
    auto plist = vl::ReadPlistFile(prefs);
    if (!plist)
        return std::nullopt;
    // With a preferences file, the path stored under kFaxPBCurrentPathKey is returned as stringFor
    // gives it.
    return plist->stringFor(kFaxPBCurrentPathKey);
}

bool FaxPhonebookModel::setMyFaxFileNameToPreferenceFile(const std::string &path) const {
    auto folder = getFaxPBPreferencesFileDirectory();
    if (!folder)
        return false;
    std::string prefs = vl::JoinPath(*folder, kFaxPBPreferencesFileName);
    // Only an existing preferences file is updated; a new dictionary holding just the path is
    // written over it.
    if (!vl::FileExists(prefs))
        return false;
    vl::PlistValue dict = vl::PlistValue::dict();
    dict.set(kFaxPBCurrentPathKey, path);
    return vl::WritePlistFile(dict, prefs);
}

std::optional<std::string> FaxPhonebookModel::currentPath() const {
    return getMyFaxFileNameFromConfig();
}

ABIFDataPtr FaxPhonebookModel::readMyFaxFileFromABIF(const std::string &path, int fileType) {
    // A save killed before its rename leaves its temporary file beside the book.
    if (fileType == kFaxFilePhoneBook)
        vl::RemoveAtomicWriteLeftovers(path);
    ABIFDataPtr ds(ABIFData_Create());
    if (!ds)
        return nullptr;
    // Unknown file types get kABIF_BadPath, so they yield nullptr like a failed read.
    int32_t status = fileType == kFaxFileAddressBook ? AbifGADFile_Read(path.c_str(), ds.get(), 1)
                     : fileType == kFaxFilePhoneBook ? AbifGAPFile_Read(path.c_str(), ds.get(), 1)
                                                     : kABIF_BadPath;
    return status == kABIF_NoErr ? std::move(ds) : nullptr;
}

bool FaxPhonebookModel::reloadFrom(const std::string &path) {
    ABIFDataPtr ds = readMyFaxFileFromABIF(path, kFaxFilePhoneBook);
    if (!ds)
        return false;
    // The model is cleared only after a read succeeds, so a failed read leaves the book in memory
    // as it was.
    clearPhonebookData();
    addMyFaxRecordsFrom(ds.get());
    return true;
}

// The return value reports the read; *valid reports the checks, which may have trimmed or cleared
// what was read.
bool FaxPhonebookModel::readMyFaxFile(const std::string &path, bool *valid) {
    if (!reloadFrom(path))
        return false;
    bool checked = checkGAPIsValidate();
    if (valid)
        *valid = checked;
    return true;
}

bool FaxPhonebookModel::initialFaxPhoneBook() {
    auto path = currentPath();
    // The configured path is tried first, then the sandbox book, which is recorded as the
    // preferred path unless a path is pinned.
    if (path && readMyFaxFile(*path))
        return true;
    auto fallback = getMyFaxFileNameForSandbox();
    if (!fallback)
        return false;
    if (!m_pinnedPath)
        setMyFaxFileNameToPreferenceFile(*fallback);
    if (readMyFaxFile(*fallback))
        return true;
    // An existing book that cannot be read is left alone rather than replaced by an empty one.
    if (vl::FileExists(*fallback))
        return false;
    // With no file there at all, the book in memory is saved to the current path to create one.
    return saveTo();
}

bool FaxPhonebookModel::saveTo() {
    m_saveRefusal.clear();
    auto path = currentPath();
    return path && saveMyFaxDataAs(*path);
}

bool FaxPhonebookModel::saveMyFaxDataAs(const std::string &path) {
    m_saveRefusal.clear();
    // The save builds the file bytes, parses them back into a separate model and checks that too;
    // it writes only when both the model and its read-back pass.
    ABIFDataPtr ds(ABIFData_Create());
    if (!ds || !writeMyFaxRecordsTo(ds.get()))
        return false;
    // The book is checked as it will read back from the file, before anything is written: a
    // value the file cannot hold must never replace a good book with one that is lost.
    if (std::string fault = describeFirstFault(); !fault.empty()) {
        m_saveRefusal = fault;
        return false;
    }
    std::string bytes;
    ABIFDataPtr back(ABIFData_Create());
    if (!back || WriteGAP(ds.get(), bytes) != kABIF_NoErr) {
        m_saveRefusal = "an entry does not fit the phone book file";
        return false;
    }
    if (ReadGAP(bytes, back.get()) != kABIF_NoErr) {
        m_saveRefusal = "the phone book file would not read back";
        return false;
    }
    // A fresh model holds the parsed copy, so values that change in the round trip are checked as
    // the file will hold them.
    FaxPhonebookModel readBack;
    readBack.addMyFaxRecordsFrom(back.get());
    if (std::string fault = readBack.describeFirstFault(); !fault.empty()) {
        m_saveRefusal = "as the file would hold it, " + fault;
        return false;
    }
    // A failed write leaves m_saveRefusal empty.
    if (!vl::WritePrivateFileAtomically(path, bytes))
        return false;
    // Reload from what was written, so Ids and texts are what the file holds.
    clearPhonebookData();
    addMyFaxRecordsFrom(back.get());
    return true;
}

bool FaxPhonebookModel::saveMyFaxData() {
    return saveTo();
}
// The new book replaces the old file in one step, so there is no delete before the write.
bool FaxPhonebookModel::resaveFaxPhonebookData() {
    return saveTo();
}

bool FaxPhonebookModel::createEmptyFaxPhoneBook(const std::string &path) {
    return GADFileWrite(path, nullptr) == kABIF_NoErr;
}

void FaxPhonebookModel::postFaxPhonebookChanged(const std::string &name) {
    // The book is reloaded from its file before observers are told, with this model as the sender.
    initialFaxPhoneBook();
    vl::NotificationCenter::DefaultCenter().post(name, this);
}

void FaxPhonebookModel::clearPhonebookData() {
    // All four containers are emptied together, keeping m_PhoneBookIDs and m_idValues in step with
    // the records.
    m_DFaxAddrs.clear();
    m_DFaxGroups.clear();
    m_PhoneBookIDs.clear();
    m_idValues.clear();
}

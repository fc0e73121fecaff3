// The user's fax phone book in memory: individual and group entries, loaded from and saved to
// a phone book file. Imports of other files are vl::ImportContactsFile's (exchange room).
//
// Contract: one model per owner (a window, or the command-line tool); every call runs on the
// dialog's thread. Every change that is saved rewrites the whole phone book file; changes are
// announced through the default notification center with the model as object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "panels/fax/phonebook/abif_data.h"
#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_record.h"

// Record type arguments and file type arguments.
enum : int { kFaxRecordIndividual = 0, kFaxRecordGroup = 1 };
enum : int { kFaxFileAddressBook = 0, kFaxFilePhoneBook = 1 };

inline constexpr int kMaxPhonebookIndividuals = 9999;
inline constexpr int kMaxPhonebookGroups = 5000;
inline constexpr int kMaxPhonebookGroupMembers = 50;
inline constexpr int kMaxAddressBookGroupMembers = 30;

inline constexpr const char *kFaxPBPreferencesFileName = "com.vantorel.m7.pde.DirectFax.plist";
inline constexpr const char *kFaxPBCurrentPathKey =
    "com.vantorel.m7.pde.DirectFax.CurrentPhonebookPath";
inline constexpr const char *kDefaultPhonebookFileName = "default.gap";

using ABIFDataPtr = std::unique_ptr<ABIFDATA, ABIFDataDeleter>;

class FaxPhonebookModel {
  public:
    FaxPhonebookModel() = default;
    FaxPhonebookModel(const FaxPhonebookModel &) = delete;
    FaxPhonebookModel &operator=(const FaxPhonebookModel &) = delete;

    // ---- Templates and access
    static Record initFax();
    static Record initFaxGroup();
    // The live array of individuals or groups; nullptr for another record type.
    std::vector<Record> *getAddrsByType(int recordType);
    int getFaxCountByType(int recordType) const;
    const Record *getMyFaxRecordByID(const std::string &id) const;
    void addAddrsFromPBByType(const Record &entry, int recordType);
    // Appends the entry with a new Id; answers that Id (empty for another record type).
    std::string addFaxRecordsToPBByType(Record entry, int recordType);
    bool replaceFaxRecordsFromPBByID(const Record &entry, int recordType);
    bool delectFaxRecordsFromPB(const std::vector<Record> *entries);
    // skipId: the entry being edited, left out of the comparison.
    bool checkDuplicate(const Record &entry, int recordType, const std::string &skipId = {}) const;
    const Record *CheckDuplication(const Record &entry, const std::string &skipId = {}) const;
    bool checkDuplicateID(int n, const std::string &id, int fileType, int recordType) const;
    static bool checkStrIsValidate(const std::string &text, const TextIniData &iniData,
                                   const TextEditFilterData &filterData);

    // ---- Files and persistence
    static std::optional<std::string> getFaxPBPreferencesFileDirectory();
    static std::optional<std::string> getMyFaxFileDirectory(); // ends with "/"
    std::optional<std::string> getMyFaxFileNameFromConfig() const;
    bool setMyFaxFileNameToPreferenceFile(const std::string &path) const;
    // The default book: the phone book folder + "default.gap" (the first current book, and the
    // one that replaces a current book that cannot be read).
    static std::optional<std::string> getMyFaxFileNameForSandbox();
    // Works on this file instead of the current phone book of the preferences (tools, tests).
    void usePhonebookFile(std::optional<std::string> path) { m_pinnedPath = std::move(path); }

    static ABIFDataPtr readMyFaxFileFromABIF(const std::string &path, int fileType);
    // Reads and checks a phone book file; false when it cannot be read. The
    // check's result goes to *valid (a book that fails it is emptied).
    bool readMyFaxFile(const std::string &path, bool *valid = nullptr);
    bool initialFaxPhoneBook();
    bool saveMyFaxData();
    bool resaveFaxPhonebookData();
    // Writes the book to that file (as a save does) without making it the current phone book.
    bool saveMyFaxDataAs(const std::string &path);
    static bool createEmptyFaxPhoneBook(const std::string &path);
    // Why the last save wrote nothing because the book would not read back valid; empty
    // otherwise (also after a failed write).
    const std::string &saveRefusal() const { return m_saveRefusal; }
    void postFaxPhonebookChanged(const std::string &name);

    // ---- Checks
    // Runs after every load; a failing book is emptied (see the truncation rule of duplicate Ids).
    bool checkGAPIsValidate();
    // The first fault of the book, without changing it; empty when the book is valid.
    std::string describeFirstFault() const;
    // Why one entry would fail the check on its own (its Id aside); empty when it passes.
    static std::string describeEntryFault(const Record &entry, int recordType);
    void clearPhonebookData();

    // ---- CSV records as entries (the import itself is vl::ImportContactsFile)
    static void FillinData(Record &entry, const ABIF_VSABF &record, int dataFormatVersion);
    static void FillinData(Record &entry, const ABIF_EWSCVS &record, int dataFormatVersion);
    static int GetCSVSecureRly(const std::string &secure, const std::string &relay);
    static int GetRlyNum(const std::string &relayText);
    static Record::List GetRlyList(const std::string &relayText);

    // ---- Conversions between entries and records
    void addMyFaxRecordsFrom(const ABIFDATA *ds);
    bool writeMyFaxRecordsTo(ABIFDATA *ds) const;
    static void writeToABIF_MYFAX(const Record &entry, ABIF_MYFAX &record);
    static void writeToABIF_MYFAX_GROUP(const Record &entry, ABIF_MYFAX_GROUP &record);

    int32_t IDMaxValue = 2000000000;

  private:
    std::optional<std::string> currentPath() const;
    bool saveTo();
    bool reloadFrom(const std::string &path); // without the check
    void appendIndividual(Record entry);
    std::string newIndividualId() const;
    // Walks the book; answers the index of the first failing entry (or -1) and why.
    struct Fault {
        bool individual;
        size_t index;
        bool duplicateIdText;
        std::string reason;
    };
    std::optional<Fault> firstFault() const;

    std::vector<Record> m_DFaxAddrs;
    std::vector<Record> m_DFaxGroups;
    std::vector<std::string> m_PhoneBookIDs;
    std::multiset<int64_t> m_idValues; // numeric values of m_PhoneBookIDs, for new Ids
    std::optional<std::string> m_pinnedPath;
    std::string m_saveRefusal;
};

// Exchange of the phone book with desktop address books and directories: vCard (2.1, 3.0, 4.0)
// and LDIF import and export, and export as the device's own EWS CSV.
//
// Import runs in two steps, the same for the command-line tool and the phone book windows:
// a reader turns the file into cards (one per contact or group, values already decoded), then
// `ImportContacts` checks every value with the phone book's own field checks, skips duplicates
// and contacts without a fax number, builds the groups, and saves the book only when every card
// passes and the whole book fits its limits. The report lists what happened to each card.
//
// Several fax numbers on one contact: each number becomes its own individual (same name, other
// address), and a group that names the contact gets all of them. An IP fax (SIP) address is one
// more such individual, of address type 4.
//
// Secrets (mailbox passcode, F-code password) leave the book only when asked for, and then in the
// encrypted form the phone book file holds; an import decrypts them with this machine's key.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "panels/fax/phonebook/abif_data.h"
#include "panels/fax/phonebook/fax_record.h"

class FaxPhonebookModel;

namespace vl {

enum class ExchangeFormat { vCard, vCard3, ldif, ewsCsv };

// How a row of the mapping table carries its value.
enum class ExchangeKind {
    text,    // one value; a second one is reported and not kept
    fax,     // a fax number: every one becomes an individual (address type 0)
    ipFax,   // an IP fax (SIP) address: every one becomes an individual (address type 4)
    list,    // a list of texts
    secret,  // an encrypted password, only with secrets
    members, // a group's members, by the reference (UID, DN) of each
};

// One row of the mapping between phone book keys and vCard properties and LDIF attributes. The
// first row of a key (for its entry kind) is what the writers use; later rows are read only.
struct ExchangeField {
    const char *key; // phone book key
    ExchangeKind kind;
    bool group;            // a group's field, else an individual's
    const char *vcard;     // property name, upper case; nullptr when vCard does not carry it
    const char *vcardType; // the TYPE a TEL or IMPP needs for this row; nullptr for any
    const char *ldif;      // attribute name; nullptr when LDIF does not carry it
};
std::span<const ExchangeField> ExchangeFields();

// The row for a vCard property (with its TYPE values, lower case) or an LDIF attribute of an
// individual or a group; nullptr when the table has none.
const ExchangeField *FindVCardField(std::string_view property,
                                    const std::vector<std::string> &types, bool group);
const ExchangeField *FindLdifField(std::string_view attribute, bool group);

// One contact or group of a file, as a reader found it.
struct ExchangeCard {
    int line = 0; // where it begins in the file
    bool group = false;
    std::string ref;                  // UID or DN: how groups name it
    Record fields;                    // keys of the table with one value, lists and secrets
    std::vector<std::string> faxes;   // in file order
    std::vector<std::string> ipFaxes; // in file order
    std::vector<std::string> members; // a group's member references
    std::vector<std::string> notes;   // what the file holds that the phone book does not keep
    size_t notesLeftOut = 0;          // notes beyond kMaxCardNotes, counted only
    std::string error;                // why the card cannot be taken; empty when it can
};

struct ExchangeFile {
    std::vector<ExchangeCard> cards;
    std::string error;            // why the file as a whole cannot be imported; empty when it can
    bool secretsEncrypted = true; // as our exports write them; CSV exports hold them plain
};

// Kind by content: vCard, LDIF, the device's address book (UTF-16 magic), or none of them.
bool LooksLikeVCard(std::string_view bytes);
bool LooksLikeLdif(std::string_view bytes);
bool LooksLikeAddressBook(std::string_view bytes);

ExchangeFile ReadVCards(std::string_view bytes);
ExchangeFile ReadLdif(std::string_view bytes);
// The device's CSV exports (EWS or VSABF), through the CSV reader and its record checks; a file
// with more records than the reader keeps is refused whole.
ExchangeFile ReadCsvCards(const std::string &path);
// The device's address-book file ("fad"): refused whole when it fails the address book's own
// check; group members name individuals by their address-book Id.
ExchangeFile ReadAddressBookCards(const std::string &path);
ExchangeFile AddressBookCards(const ABIFDATA *ds);

// Applies the table's value to a card, so that both readers treat a value alike.
void AddExchangeValue(ExchangeCard &card, const ExchangeField &field, std::string value);
// Notes a card keeps word for word; beyond them a count, so that a card repeating a value
// many times costs memory for its values, not for a sentence about each.
inline constexpr size_t kMaxCardNotes = 20;
void AddExchangeNote(ExchangeCard &card, std::string note);

struct ImportReport {
    enum class Outcome { added, merged, duplicate, skipped, refused, note };
    struct Item {
        Outcome outcome;
        int line;         // of the card in the file; 0 for the file as a whole
        std::string who;  // name of the contact or group
        std::string what; // what was done, or the field and the reason
    };
    std::vector<Item> items;
    int added = 0, groupsAdded = 0, merged = 0, duplicates = 0, skipped = 0, refused = 0;
    std::string fileError;
    bool written = false;

    bool accepted() const { return fileError.empty() && refused == 0; }
    // One line an item and a summary, for people.
    std::string text() const;
};

// Adds the cards to the model's book (in memory only) when every card passes and the book stays
// within its limits; otherwise the book is left as it was. The report says why either way.
ImportReport AddExchangeCards(FaxPhonebookModel &model, const ExchangeFile &file);

// Reads a vCard, LDIF, address-book or CSV file (kind by content; a damaged ".fad" file as an
// address book), adds its cards and, unless
// `dryRun`, saves the book. Nothing is saved when anything is refused. The phone book window's
// Import and `vlphonebook import` both run this.
ImportReport ImportContactsFile(FaxPhonebookModel &model, const std::string &path, bool dryRun);

struct ExportResult {
    std::string bytes;
    std::vector<std::string> leftOut; // what the file does not carry, for people
    // Entries the format cannot carry as they are, each with its Id and the field: they are not
    // in `bytes`, and a tool writes nothing when there are any.
    std::vector<std::string> refused;
};

// Where LDIF entries go and what they carry. By default only standard attributes (inetOrgPerson,
// groupOfNames), which any directory with the core, cosine and inetorgperson schemas loads; our
// own fields (the vlFax attributes, under the auxiliary class vlFaxEntry that
// resources/ldap/vlfax.ldif defines) only with `driverFields`.
struct LdifOptions {
    std::string base = "ou=phonebook";
    bool driverFields = false;
};

ExportResult ExportPhonebook(const std::vector<Record> &individuals,
                             const std::vector<Record> &groups, ExchangeFormat format,
                             bool withSecrets, const LdifOptions &ldif = {});

// The writers behind ExportPhonebook.
std::string WriteVCards(const std::vector<Record> &individuals, const std::vector<Record> &groups,
                        bool withSecrets, bool version3 = false);
std::string WriteLdif(const std::vector<Record> &individuals, const std::vector<Record> &groups,
                      bool withSecrets, const LdifOptions &options = {});

// Shared by the readers and writers.
namespace exchange_detail {
// References the writers give entries, so that groups can name their members.
std::string VCardUid(const Record &entry);
std::string LdifDn(const Record &entry, const std::string &base);
// Whether a directory takes the value as a telephone or fax number (a printable string).
bool LdifPrintable(std::string_view value);
// Secrets: the encrypted form for a file, and back to plain text (nullopt when it does not
// decrypt).
std::string SecretForFile(const std::string &plain);
} // namespace exchange_detail

} // namespace vl

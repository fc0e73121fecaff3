// vlphonebook: list, change, import and check fax phone books from scripts.
//
//   vlphonebook list [--book FILE] [--json]
//   vlphonebook add [--book FILE] [--group] KEY=VALUE...
//   vlphonebook edit [--book FILE] ID KEY=VALUE...
//   vlphonebook delete [--book FILE] ID...
//   vlphonebook import [--book FILE] [--dry-run] FILE
//       (vCard, LDIF, EWS or VSABF CSV, or an address-book file: all or nothing, with a report
//       of every entry, the same import as the phone book window's)
//   vlphonebook export [--book FILE] --format vcard|vcard3|ldif|csv [--with-secrets]
//       [--base DN] [--with-driver-fields] FILE
//       (LDIF: entries under DN, ou=phonebook by default; standard attributes only unless
//       --with-driver-fields)
//   vlphonebook check [--book FILE]
//   vlphonebook new FILE
//   vlphonebook directory search [--uri URI --base DN] TEXT [--json]
//       (the office directories of the settings, or the one named; directory_settings.h)
//
// Without --book the user's current phone book is used. Every refusal prints its reason on
// standard error and exits with status 1, leaving the book unchanged; usage errors exit with 2.
// add and edit run the OK rules of the phone book's entry windows (fax_phonebook_entry_rules.h):
// what a person is refused there is refused here, with the window's message in English.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "panels/fax/directory/directory_search.h"
#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/phonebook/fax_phonebook_entry_rules.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/bundle.h"
#include "platform/folders.h"
#include "platform/localization.h"

namespace {

// The usage text is stored untranslated: --help prints it as it stands, while usage errors pass it
// through vl::Tr before printing it on standard error.
constexpr const char *kUsage = vl::TrLater(
    "usage: vlphonebook list [--book FILE] [--json]\n"
    "       vlphonebook add [--book FILE] [--group] KEY=VALUE...\n"
    "       vlphonebook edit [--book FILE] ID KEY=VALUE...\n"
    "       vlphonebook delete [--book FILE] ID...\n"
    "       vlphonebook import [--book FILE] [--dry-run] FILE\n"
    "       vlphonebook export [--book FILE] --format vcard|vcard3|ldif|csv [--with-secrets] "
    "[--base DN]\n"
    "           [--with-driver-fields] FILE\n"
    "       vlphonebook check [--book FILE]\n"
    "       vlphonebook new FILE\n"
    "       vlphonebook directory search [--uri URI --base DN] TEXT [--json]\n"
    "Keys of an individual: Name Address AddressType (0 fax, 4 IP fax) Company Memo Tel Email\n"
    "  Furigana CommMode LineType SecureorRelay MailBoxId MailBoxPassword Rlyprn RlyID RlyNum\n"
    "  RlyDestList (comma-separated) FCode FCodePassword. Keys of a group (--group): "
    "GroupName\n"
    "  Furigana EntryList (comma-separated individual Ids). edit changes the given keys of "
    "the\n"
    "  entry with that Id (a group's Id begins with G) and keeps the others.\n"
    "add and edit apply the checks and limits of the phone book's entry windows: name up to "
    "18\n"
    "characters, number up to 100 (IP fax address 128), no duplicate individual or group "
    "name,\n"
    "groups of 1 to 50 members, at most 9999 individuals and 5000 groups.\n");

// Every refusal goes through here: the reason gets the program's prefix on standard error, and the
// 1 it returns becomes the exit status, so callers can write return Refuse(...).
int Refuse(const std::string &reason) {
    std::cerr << "vlphonebook: " << reason << "\n";
    return 1;
}

// Prefers the model's own save refusal, when it gives one, over the generic message.
std::string SaveFailure(const FaxPhonebookModel &model) {
    if (!model.saveRefusal().empty())
        return vl::Tr("the phone book was not saved: %1", {model.saveRefusal()});
    return vl::Tr("the phone book could not be saved");
}

// Filled by ParseOptions with no check of which flags suit which command; main makes those checks.
// args holds the words that are not options, in their order.
struct Options {
    std::string command;
    std::optional<std::string> book;
    bool json = false;
    bool group = false;
    bool dryRun = false;
    bool withSecrets = false;
    bool withDriverFields = false;
    std::optional<std::string> format;
    std::optional<std::string> uri, base;
    std::vector<std::string> args;
};

// Returns nullopt when there is no command word or when an argument starting with -- is not
// recognised. An option that needs a value but comes last, such as a trailing --book, fails its i
// + 1 < argc test and falls through to the unknown-option branch, so it is a usage error too.
std::optional<Options> ParseOptions(int argc, char **argv) {
    if (argc < 2)
        return std::nullopt;
    Options o;
    o.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--book" && i + 1 < argc)
            o.book = argv[++i];
        else if (a == "--json")
            o.json = true;
        else if (a == "--group")
            o.group = true;
        else if (a == "--dry-run")
            o.dryRun = true;
        else if (a == "--with-secrets")
            o.withSecrets = true;
        else if (a == "--with-driver-fields")
            o.withDriverFields = true;
        else if (a == "--format" && i + 1 < argc)
            o.format = argv[++i];
        else if (a == "--uri" && i + 1 < argc)
            o.uri = argv[++i];
        else if (a == "--base" && i + 1 < argc)
            o.base = argv[++i];
        else if (a.rfind("--", 0) == 0)
            return std::nullopt;
        else
            o.args.push_back(a);
    }
    return o;
}

// Why a phone book file cannot be read.
std::string ReadFailure(const std::string &path) {
    // The model's reader gives no reason for a failure, so the file is read a second time here
    // only to get the status code. The code is printed as eight hex digits, so status 5 becomes
    // 0x00000005 and -1 becomes 0xffffffff.
    if (!vl::FileExists(path))
        return vl::Tr("no phone book at %1", {path});
    ABIFDataPtr ds(ABIFData_Create());
    int32_t status = AbifGAPFile_Read(path.c_str(), ds.get(), 1);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(status));
    return vl::Tr("cannot read phone book %1: %2 (%3)", {path, ABIFStatusText(status), code});
}

// Loads the book as the file holds it (the check would empty a failing book).
bool Load(FaxPhonebookModel &model, const Options &o, std::string &error) {
    // The path comes from --book or, without it, from the preferences after the model has been
    // initialised.
    std::string path;
    if (o.book) {
        path = *o.book;
    } else {
        model.initialFaxPhoneBook();
        auto current = model.getMyFaxFileNameFromConfig();
        if (!current)
            return error = "cannot find the current phone book in the preferences", false;
        path = *current;
    }
    ABIFDataPtr ds = FaxPhonebookModel::readMyFaxFileFromABIF(path, kFaxFilePhoneBook);
    // A null result means the file was unreadable, and ReadFailure explains why.
    if (!ds)
        return error = ReadFailure(path), false;
    model.usePhonebookFile(path);
    // Clears what initialisation may have loaded, so the model holds only the records of this
    // file.
    model.clearPhonebookData();
    model.addMyFaxRecordsFrom(ds.get());
    return true;
}

std::string JsonString(const std::string &s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\')
            out += '\\', out += static_cast<char>(c);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

bool IsSecretKey(const std::string &key) {
    return key == MailBoxPassword_Key || key == FCodePassword_Key;
}

// Builds one JSON object per record, with keys in the order values() yields them. List values
// become arrays and other values become strings. Secret keys become true or false, so a mailbox
// passcode of 1234 is written as true.
std::string Json(const Record &r) {
    std::string out = "{";
    bool first = true;
    for (const auto &[key, value] : r.values()) {
        out += (first ? "" : ", ") + JsonString(key) + ": ";
        first = false;
        if (IsSecretKey(key)) {
            out += r.text(key).empty() ? "false" : "true"; // whether it is set, never the secret
        } else if (const auto *list = std::get_if<Record::List>(&value)) {
            out += "[";
            for (size_t i = 0; i < list->size(); ++i)
                out += (i ? ", " : "") + JsonString((*list)[i]);
            out += "]";
        } else {
            out += JsonString(std::get<std::string>(value));
        }
    }
    return out + "}";
}

// Joins with bare commas, so {"3","5"} becomes "3,5". A null list gives "".
std::string Joined(const Record::List *list) {
    std::string out;
    if (list)
        for (size_t i = 0; i < list->size(); ++i)
            out += (i ? "," : "") + (*list)[i];
    return out;
}

int List(FaxPhonebookModel &model, const Options &o) {
    // An invalid book is still listed, and the exit status stays 0. Only a warning goes to
    // standard error.
    if (std::string fault = model.describeFirstFault(); !fault.empty())
        std::cerr << "vlphonebook: " << vl::Tr("warning: the phone book is not valid: %1", {fault})
                  << "\n";
    const auto &people = *model.getAddrsByType(kFaxRecordIndividual);
    const auto &groups = *model.getAddrsByType(kFaxRecordGroup);
    // Prints a single array with the individuals first and then the groups. An empty book prints
    // [] on one line.
    if (o.json) {
        std::cout << "[";
        bool first = true;
        for (const auto *list : {&people, &groups})
            for (const Record &r : *list) {
                std::cout << (first ? "\n  " : ",\n  ") << Json(r);
                first = false;
            }
        std::cout << (first ? "]\n" : "\n]\n");
        return 0;
    }
    for (const Record &r : people) {
        std::cout << r.text(Id_Key) << "\t" << r.text(Name_Key) << "\t"
                  << (r.text(AddressType_Key) == "4" ? "ipfax" : "fax") << "\t"
                  << r.text(Address_Key);
        // Passcodes are never printed. Their presence is only noted.
        if (!r.text(MailBoxPassword_Key).empty())
            std::cout << "\tmailbox passcode set";
        if (!r.text(FCodePassword_Key).empty())
            std::cout << "\tF-code password set";
        std::cout << "\n";
    }
    for (const Record &g : groups)
        std::cout << g.text(Id_Key) << "\t" << g.text(GroupName_Key) << "\tgroup\t"
                  << Joined(g.list(EntryList_Key)) << "\n";
    return 0;
}

// Splits on commas with getline, so "3,,5" gives {"3","","5"}. A trailing comma adds nothing: "3,"
// gives {"3"}, and "" gives an empty list.
Record::List SplitList(const std::string &text) {
    Record::List items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(item);
    return items;
}

// The fax plug-in's bundle, for the entry windows' messages: the plug-in folders of
// VL_PLUGIN_PATH, beside this program as installed, where it was installed, the build tree.
std::unique_ptr<vl::Bundle> FaxBundle() {
    // If VL_PLUGIN_PATH is set and not empty, only its colon-separated folders are tried, with
    // empty parts skipped. Otherwise three places are tried in order: beside the executable, the
    // install folder and the build folder.
    std::vector<std::string> candidates;
    if (const char *path = std::getenv("VL_PLUGIN_PATH"); path && *path) {
        std::stringstream in(path);
        for (std::string folder; std::getline(in, folder, ':');)
            if (!folder.empty())
                candidates.push_back(folder + "/fax_panels.plugin");
    } else {
        std::error_code ec;
        // The error_code overload means a missing /proc just drops this candidate instead of
        // throwing.
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            candidates.push_back((self.parent_path() / VL_FAX_BUNDLE_RELATIVE_DIR).string());
        candidates.push_back(VL_FAX_BUNDLE_INSTALL_DIR);
        candidates.push_back(VL_FAX_BUNDLE_BUILD_DIR);
    }
    // The first candidate that has an Info.plist and opens is used. The result is null when none
    // does.
    for (const std::string &c : candidates)
        if (vl::FileExists(c + "/Info.plist"))
            if (auto bundle = vl::Bundle::Open(c))
                return bundle;
    return nullptr;
}

// A refusal of the entry rules: the field, then the window's message.
int Refuse(const EntryRefusal &refusal) {
    // Static, so the bundle is looked up once per run, at the first refusal of the entry rules.
    static const std::unique_ptr<vl::Bundle> bundle = FaxBundle();
    std::string text = RefusalText(bundle.get(), refusal);
    if (!refusal.detail.empty())
        text += " (" + refusal.detail + ")";
    // The output takes the form "Field: message (detail)", and the field prefix is dropped when
    // the field is empty.
    return Refuse(refusal.field.empty() ? text : refusal.field + ": " + text);
}

// The only keys add and edit accept for an individual. ApplyValues refuses any other key.
const std::vector<std::string> kIndividualKeys = {
    Name_Key,          Address_Key,     AddressType_Key,     Company_Key,      Memo_Key,
    Tel_Key,           Email_Key,       Furigana_Key,        CommMode_Key,     LineType_Key,
    SecureorRelay_Key, MailBoxId_Key,   MailBoxPassword_Key, Rlyprn_Key,       RlyID_Key,
    RlyNum_Key,        RlyDestList_Key, FCode_Key,           FCodePassword_Key};
// The only keys accepted with --group, or when an edited Id contains G.
const std::vector<std::string> kGroupKeys = {GroupName_Key, Furigana_Key, EntryList_Key};

// Sets the KEY=VALUE arguments (from `first` on) into the entry; false after a refusal.
bool ApplyValues(const FaxPhonebookModel &model, Record &entry,
                 const std::vector<std::string> &args, size_t first, bool group, int &status) {
    const auto &allowed = group ? kGroupKeys : kIndividualKeys;
    // For edit, first is 1, so an Id with no pairs after it is refused here.
    if (args.size() <= first)
        return status = Refuse(vl::Tr("nothing to change: give KEY=VALUE pairs")), false;
    for (size_t i = first; i < args.size(); ++i) {
        const std::string &a = args[i];
        // The key is the text before the first '=' and the value is the rest, so "Memo=a=b" sets
        // Memo to "a=b". An argument with no '=' is refused.
        size_t eq = a.find('=');
        std::string key = a.substr(0, eq);
        if (eq == std::string::npos ||
            std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            return status = Refuse(vl::Tr("unknown or malformed value \"%1\"", {a})), false;
        std::string value = a.substr(eq + 1);
        // The two list keys are split on commas. Every other key is stored as text.
        if (key == RlyDestList_Key || key == EntryList_Key)
            entry.setList(key, SplitList(value));
        else
            entry.set(key, value);
    }
    if (group) {
        // The window offers only the book's individuals as members, each once.
        if (const Record::List *members = entry.list(EntryList_Key))
            for (auto m = members->begin(); m != members->end(); ++m) {
                if (!model.getMyFaxRecordByID(*m))
                    return status = Refuse(vl::Tr("EntryList: no individual with Id %1", {*m})),
                           false;
                // Looks for an earlier copy between the start of the list and m. With "3,5,3", the
                // third item finds the first one and is refused.
                if (std::find(members->begin(), m, *m) != m)
                    return status = Refuse(vl::Tr("EntryList: Id %1 is listed twice", {*m})), false;
            }
    } else if (entry.text(AddressType_Key) != "0" && entry.text(AddressType_Key) != "4") {
        // The window's category list holds fax and IP fax only.
        return status = Refuse(vl::Tr("AddressType: must be 0 (fax) or 4 (IP fax)")), false;
    }
    return true;
}

// Add passes a null original and edit passes the entry as it was before the changes. An entry is
// treated as IP fax only when its AddressType is exactly "4". On success the Id from the save
// result is printed on its own line.
int Save(FaxPhonebookModel &model, Record entry, bool group, const Record *original) {
    EntrySaveResult r =
        group ? SaveGroupEntry(model, std::move(entry), original)
              : SaveIndividualEntry(model, entry, entry.text(AddressType_Key) == "4", original);
    if (r.refusal)
        return Refuse(*r.refusal);
    std::cout << r.id << "\n";
    return 0;
}

int Add(FaxPhonebookModel &model, const Options &o) {
    Record entry = o.group ? FaxPhonebookModel::initFaxGroup() : FaxPhonebookModel::initFax();
    // Starts at 1, the refusal status; ApplyValues replaces it with the value Refuse returns.
    int status = 1;
    if (!ApplyValues(model, entry, o.args, 0, o.group, status))
        return status;
    return Save(model, std::move(entry), o.group, nullptr);
}

int Edit(FaxPhonebookModel &model, const Options &o) {
    if (o.args.empty())
        return Refuse(vl::Tr("edit needs an Id and KEY=VALUE pairs"));
    const std::string &id = o.args[0];
    // An Id counts as a group's when it contains a G anywhere, not only at the start.
    bool group = id.find('G') != std::string::npos;
    const std::vector<Record> &list =
        *model.getAddrsByType(group ? kFaxRecordGroup : kFaxRecordIndividual);
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Record &r) { return r.text(Id_Key) == id; });
    if (it == list.end())
        return Refuse(vl::Tr("no entry with Id %1", {id}));
    // The original is taken as a copy, not as a reference into the model's list, and that copy is
    // what Save receives.
    const Record original = *it;
    Record entry = original;
    int status = 1;
    if (!ApplyValues(model, entry, o.args, 1, group, status))
        return status;
    return Save(model, std::move(entry), group, &original);
}

// Every Id is checked before anything is deleted, so one unknown Id refuses the whole command and
// leaves the book unchanged.
int Delete(FaxPhonebookModel &model, const Options &o) {
    if (o.args.empty())
        return Refuse(vl::Tr("nothing to delete: give Ids"));
    std::vector<Record> gone;
    for (const std::string &id : o.args) {
        const auto &list = *model.getAddrsByType(
            id.find('G') != std::string::npos ? kFaxRecordGroup : kFaxRecordIndividual);
        if (std::none_of(list.begin(), list.end(),
                         [&](const Record &r) { return r.text(Id_Key) == id; }))
            return Refuse(vl::Tr("no entry with Id %1", {id}));
        // Records holding only the Id are what the delete call receives.
        Record r;
        r.set(Id_Key, id);
        gone.push_back(r);
    }
    if (!model.delectFaxRecordsFromPB(&gone))
        return Refuse(SaveFailure(model));
    return 0;
}

int Import(FaxPhonebookModel &model, const Options &o) {
    if (o.args.size() != 1)
        return Refuse(vl::Tr("import takes one file"));
    const std::string &path = o.args[0];
    // The bytes are read only to confirm the file can be opened. The import itself reads the file
    // again from its path.
    auto bytes = vl::ReadWholeFile(path);
    if (!bytes)
        return Refuse(vl::Tr("cannot open %1", {path}));
    // With --dry-run the flag goes to the import, and the report is printed in either case, even
    // when the import is refused.
    vl::ImportReport report = vl::ImportContactsFile(model, path, o.dryRun);
    std::cout << report.text();
    if (report.accepted())
        return 0;
    return Refuse(report.fileError.empty()
                      ? vl::Tr("nothing imported: %1 refused", {std::to_string(report.refused)})
                      : vl::Tr("nothing imported: %1", {report.fileError}));
}

int Export(FaxPhonebookModel &model, const Options &o) {
    static const std::pair<const char *, vl::ExchangeFormat> kFormats[] = {
        {"vcard", vl::ExchangeFormat::vCard},
        {"vcard3", vl::ExchangeFormat::vCard3},
        {"ldif", vl::ExchangeFormat::ldif},
        {"csv", vl::ExchangeFormat::ewsCsv}};
    // A missing --format is an empty optional, which matches no name, so it is refused like an
    // unknown format. The name "csv" selects the EWS CSV format.
    auto format = std::find_if(std::begin(kFormats), std::end(kFormats),
                               [&](const auto &f) { return o.format == f.first; });
    if (format == std::end(kFormats))
        return Refuse(vl::Tr("export needs --format vcard, vcard3, ldif or csv"));
    if (o.args.size() != 1)
        return Refuse(vl::Tr("export takes one file"));
    if (o.withSecrets && format->second == vl::ExchangeFormat::ewsCsv)
        return Refuse(vl::Tr("the CSV format would carry passwords unencrypted: export them as "
                             "vCard or LDIF"));
    if ((o.base || o.withDriverFields) && format->second != vl::ExchangeFormat::ldif)
        return Refuse(vl::Tr("--base and --with-driver-fields are for --format ldif"));
    vl::LdifOptions ldif;
    // Without --base, the default value of LdifOptions is kept.
    ldif.base = o.base.value_or(ldif.base);
    ldif.driverFields = o.withDriverFields;
    vl::ExportResult r = vl::ExportPhonebook(*model.getAddrsByType(kFaxRecordIndividual),
                                             *model.getAddrsByType(kFaxRecordGroup), format->second,
                                             o.withSecrets, ldif);
    // A single refused entry stops the whole export. Each refused entry is listed, and the file is
    // not written.
    if (!r.refused.empty()) {
        for (const std::string &l : r.refused)
            std::cerr << vl::Tr("not exported: %1", {l}) << "\n";
        return Refuse(vl::Tr("nothing written: change those entries or export as vCard or LDIF"));
    }
    // Passwords make the export private to its owner.
    if (!(o.withSecrets ? vl::WritePrivateFileAtomically(o.args[0], r.bytes)
                        : vl::WriteFileAtomically(o.args[0], r.bytes)))
        return Refuse(vl::Tr("cannot write %1", {o.args[0]}));
    // Fields left out are reported only after the file has been written.
    for (const std::string &l : r.leftOut)
        std::cout << "left out: " << l << "\n";
    // The counts are those of the whole book, read from the model rather than from the export
    // result.
    std::cout << model.getFaxCountByType(kFaxRecordIndividual) << " individuals and "
              << model.getFaxCountByType(kFaxRecordGroup) << " groups exported\n";
    return 0;
}

// "directory search TEXT": the people with a fax number, one a line or as JSON.
int DirectorySearch(const Options &o) {
    std::vector<vl::DirectorySettings> directories;
    // main accepts --uri only together with --base, so *o.base is present here.
    if (o.uri) {
        std::string error;
        auto one =
            vl::DirectoryFromSettings({{"uri", *o.uri}, {"base", *o.base}}, "command line", &error);
        if (!one)
            return Refuse(error);
        directories.push_back(std::move(*one));
    } else {
        std::string problems;
        directories = vl::ConfiguredDirectories(&problems);
        // Settings problems are printed even when some directories are usable.
        std::cerr << problems;
        if (directories.empty())
            return Refuse(vl::Tr("no office directory is set up: give --uri and --base, or see "
                                 "vantorel/directories/ in the settings folders"));
    }
    // args[0] is "search", and args[1] is the text to look for.
    vl::DirectoryAnswer answer = vl::SearchDirectories(directories, o.args[1]);
    if (o.json) {
        std::cout << "[";
        for (size_t i = 0; i < answer.people.size(); ++i) {
            const vl::DirectoryPerson &p = answer.people[i];
            std::cout << (i ? ",\n  " : "\n  ") << "{\"name\": " << JsonString(p.name)
                      << ", \"company\": " << JsonString(p.company)
                      << ", \"fax\": " << JsonString(p.fax) << ", \"mail\": " << JsonString(p.mail)
                      << ", \"phone\": " << JsonString(p.phone)
                      << ", \"directory\": " << JsonString(p.directory) << "}";
        }
        std::cout << (answer.people.empty() ? "]\n" : "\n]\n");
    } else {
        for (const vl::DirectoryPerson &p : answer.people)
            std::cout << p.name << "\t" << p.company << "\t" << p.fax << "\n";
    }
    // A truncated answer still prints the people it holds, and only adds a warning.
    if (answer.truncated)
        std::cerr << vl::Tr("more people match than the directory's limit: type more of the name")
                  << "\n";
    // A failing status still lets the people found be printed first, and then the command exits 1
    // with the directory's message.
    if (answer.status != vl::DirectoryAnswer::Status::ok)
        return Refuse(answer.message);
    return 0;
}

} // namespace

// Help is looked for before any parsing, so --help or -h anywhere prints the usage and exits 0.
// For example, "add --bogus --help" shows help instead of a usage error.
int main(int argc, char **argv) {
    // "vlphonebook --help", "vlphonebook help" and "vlphonebook COMMAND --help".
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h" ||
            (i == 1 && std::string(argv[i]) == "help")) {
            std::cout << kUsage;
            return 0;
        }
    auto options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << vl::Tr(kUsage);
        return 2;
    }
    const Options &o = *options;

    // new runs before Load because there is no book yet. It refuses to overwrite an existing file
    // and takes no --book.
    if (o.command == "new") {
        if (o.args.size() != 1 || o.book) {
            std::cerr << vl::Tr(kUsage);
            return 2;
        }
        if (vl::FileExists(o.args[0]))
            return Refuse(vl::Tr("%1 exists", {o.args[0]}));
        if (!FaxPhonebookModel::createEmptyFaxPhoneBook(o.args[0]))
            return Refuse(vl::Tr("cannot write %1", {o.args[0]}));
        return 0;
    }
    // directory needs no phone book, so it also returns before Load. Its argument list must be
    // exactly "search" and the text.
    if (o.command == "directory") {
        if (o.args.size() != 2 || o.args[0] != "search" || o.book || o.group || o.dryRun ||
            o.format || o.withSecrets || o.uri.has_value() != o.base.has_value()) {
            std::cerr << vl::Tr(kUsage);
            return 2;
        }
        return DirectorySearch(o);
    }
    // --uri is only for directory, which has already returned. --base and --with-driver-fields are
    // only for export.
    if (o.uri || ((o.base || o.withDriverFields) && o.command != "export")) {
        std::cerr << vl::Tr(kUsage);
        return 2;
    }
    bool known = o.command == "list" || o.command == "add" || o.command == "edit" ||
                 o.command == "delete" || o.command == "import" || o.command == "check" ||
                 o.command == "export";
    // Each flag is allowed only with its own command, and list and check take no further words.
    // Any mismatch is a usage error, exit 2, before the book is read.
    if (!known || (o.command != "list" && o.json) || (o.command != "add" && o.group) ||
        (o.command != "import" && o.dryRun) ||
        (o.command != "export" && (o.format || o.withSecrets)) ||
        ((o.command == "list" || o.command == "check") && !o.args.empty())) {
        std::cerr << vl::Tr(kUsage);
        return 2;
    }

    FaxPhonebookModel model;
    std::string error;
    if (!Load(model, o, error))
        return Refuse(error);
    if (o.command == "list")
        return List(model, o);
    // export refuses an invalid book, while list has only warned.
    if (o.command == "export") {
        if (std::string fault = model.describeFirstFault(); !fault.empty())
            return Refuse(vl::Tr("the phone book is not valid, fix it first: %1", {fault}));
        return Export(model, o);
    }
    // check reports the fault. add, edit, delete and import all refuse to change an invalid book.
    std::string fault = model.describeFirstFault();
    if (o.command == "check") {
        if (!fault.empty())
            return Refuse(vl::Tr("the phone book is not valid: %1", {fault}));
        std::cout << "valid: " << model.getFaxCountByType(kFaxRecordIndividual) << " individuals, "
                  << model.getFaxCountByType(kFaxRecordGroup) << " groups\n";
        return 0;
    }
    if (!fault.empty())
        return Refuse(vl::Tr("the phone book is not valid, fix it first: %1", {fault}));
    if (o.command == "add")
        return Add(model, o);
    if (o.command == "edit")
        return Edit(model, o);
    if (o.command == "delete")
        return Delete(model, o);
    // Every other command has returned by now, so only import is left.
    return Import(model, o);
}

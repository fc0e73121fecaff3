// The phone book selection window through the plug-in: phone book files (new,
// open, save as, import) on real files, search, picking limits, deleting, and
// a whole road from a device CSV to the job's recipient items.
#include "panels/fax/tests/fax_panels_fixture.h"

#include <sys/wait.h>

#include "panels/common/pde_alert.h"
#include "panels/fax/phonebook/abif_file.h"
#include "panels/fax/windows/fax_phonebook_entry_windows.h"
#include "platform/folders.h"
#include "platform/widgets.h"

using namespace fax_test;
using namespace fax_test::steps;
using namespace vl::script;

namespace {

// Drives the fax plug-in's phone book selection window with scripted window steps, then checks the
// results on real phone book files in the test folders. Each test writes books with WriteBook and
// opens the plug-in. It then queues file panel and alert answers and per-window scripts on the
// driver, and runs Select, which reaches the selection window through the recipient window's
// look-up button. Results are read from the names the list shows, from the files through NamesIn
// and CurrentBookPath, and from the alerts, panels and recipient records kept by the driver and
// the plug-in. Cases call clearRecords first, so alert and panel counts belong to one case only.
constexpr const char *kNotUsable = "Warning_Specified_File_Not_Valiable_Win_Content_ID";
constexpr const char *kNotWritten = "Warning_Phonebook_Not_Written_Win_Content_ID";
constexpr const char *kNotExist = "Warning_Specified_File_Not_Exist_Win_Content_ID";
constexpr const char *kImportDone = "Fax Phonebook Import Done String";
constexpr const char *kImportRefused = "Fax Phonebook Import Refused String";

// An individual for WriteBook. type is the address type, "0" unless given; the picking test passes
// "4" for its IP fax address.
struct Person {
    std::string name, address, type = "0";
};

// A phone book file of these individuals (Ids 1, 2, ...) and groups (name,
// member Ids).
void WriteBook(const std::string &path, const std::vector<Person> &people,
               const std::vector<std::pair<std::string, std::vector<std::string>>> &groups = {}) {
    // The folder must exist before the empty book is created in it. ASSERT_TRUE inside this void
    // helper returns from the helper only, not from the calling test.
    std::filesystem::create_directories(vl::DeletingLastPathComponent(path));
    ASSERT_TRUE(FaxPhonebookModel::createEmptyFaxPhoneBook(path));
    FaxPhonebookModel book;
    // Records are added through a model bound to the new file and written once by saveMyFaxData at
    // the end. No Id is set on them, so a group's member list must use the Ids that the order of
    // people yields, e.g. {"1", "3"} for the first and third person.
    book.usePhonebookFile(path);
    for (const Person &p : people) {
        Record e = FaxPhonebookModel::initFax();
        e.set(Name_Key, p.name);
        e.set(Address_Key, p.address);
        e.set(AddressType_Key, p.type);
        book.addFaxRecordsToPBByType(e, kFaxRecordIndividual);
    }
    for (const auto &[name, members] : groups) {
        Record g = FaxPhonebookModel::initFaxGroup();
        g.set(GroupName_Key, name);
        // The count is set from the list's size. A test that needs the two to disagree changes the
        // count later, in the book the window has loaded.
        g.set(EntryNum_Key, std::to_string(members.size()));
        g.setList(EntryList_Key, members);
        book.addFaxRecordsToPBByType(g, kFaxRecordGroup);
    }
    ASSERT_TRUE(book.saveMyFaxData());
}

// Names (individuals) and group names of a phone book file, in order.
std::vector<std::string> NamesIn(const std::string &path) {
    FaxPhonebookModel book;
    bool valid = false;
    // A file that cannot be read and one that reads but fails the book check both give the same
    // single marker. Comparing against expected names therefore also checks that the file is a
    // valid book.
    if (!book.readMyFaxFile(path, &valid) || !valid)
        return {"<not a valid book>"};
    std::vector<std::string> names;
    // Individuals are listed before groups. This matches the order the list window shows in these
    // tests, e.g. Sato, Saito, Ito, then Sales.
    for (const Record &e : *book.getAddrsByType(kFaxRecordIndividual))
        names.push_back(e.text(Name_Key));
    for (const Record &g : *book.getAddrsByType(kFaxRecordGroup))
        names.push_back(g.text(GroupName_Key));
    return names;
}

std::string CurrentBookPath() {
    return FaxPhonebookModel().getMyFaxFileNameFromConfig().value_or("<none>");
}

// Helpers shared by the tests below. driver, plugin and folders come from FaxPanelsTest.
class PhonebookWindowTest : public FaxPanelsTest {
  protected:
    // Runs the selection window once with these steps from a recipient
    // window that is cancelled afterwards.
    void Select(std::vector<vl::ScriptAction> steps, std::vector<vl::ScriptAction> before = {}) {
        // The selection window's script is registered first because it runs while the recipient
        // window's script is still inside the look-up press. The recipient window is then
        // cancelled, so Print returns false and no job is made.
        driver.onWindow(kPhonebookWindowName, std::move(steps));
        // Any steps passed as before run in the recipient window ahead of the look-up press.
        before.push_back(press(kDFLookUpButton));
        before.push_back(press(kDFCancelButton));
        driver.onWindow(kRecipientWindowName, before);
        EXPECT_FALSE(Print());
        EXPECT_EQ(driver.problems(), "");
    }
    // Records the names shown in the book list at this point of a script.
    vl::ScriptAction ShownNames(std::vector<std::string> *out) {
        // Column 1 of each row holds the name. The names are taken when this step runs, so one
        // window script can sample the list several times, as the search test does with four
        // vectors.
        return check([out](vl::Window &w) {
            out->clear();
            for (const auto &row : w.findWidget(kPBBookList)->rows())
                out->push_back(row.at(1));
        });
    }
    std::vector<std::string> MessageKeys() const {
        std::vector<std::string> keys;
        for (const auto &a : driver.alerts())
            keys.push_back(a.alert.informativeText);
        return keys;
    }
    // Expected messages are built through the plug-in's own bundle, so tests compare localized
    // text rather than keys.
    std::string Text(const char *key) const {
        return plugin->bundle().localizedString(key, "", "");
    }
    // Addresses of the plug-in's recipient records, in their order, read after the windows have
    // closed.
    std::vector<std::string> PickedAddresses() {
        std::vector<std::string> out;
        for (const Record &r : Recipients().getFaxPBRecipientModelPtr()->getRecipientArray())
            out.push_back(r.text(Address_Key));
        return out;
    }
    // A file in the test folder. The name may include a folder that does not exist, as the
    // unwritable cases use.
    std::string Book(const char *name) const { return folders.dir().file(name); }
};

// Three files are opened in turn. Garbage and a book that fails the check must leave the default
// book current and shown, with the not-usable message. A valid book replaces it.
TEST_F(PhonebookWindowTest, OpenMakesOnlyAValidBookCurrentAndKeepsThePreviousOneOtherwise) {
    WriteBook(folders.defaultBook(), {{"Sato", "0611112222"}});
    WriteBook(Book("other.gap"), {{"Ito", "0622223333"}});
    WriteFile(Book("garbage.gap"), "not a phone book");
    {
        // Readable, but an individual without number fails the book check.
        FaxPhonebookModel bad;
        Record e = FaxPhonebookModel::initFax();
        e.set(Id_Key, "1");
        e.set(Name_Key, "Nobody");
        bad.addAddrsFromPBByType(e, kFaxRecordIndividual);
        // The records go into an ABIF data set, and AbifGAPFile_Write puts that on disk; a return
        // of 0 is required.
        ABIFDataPtr ds(ABIFData_Create());
        ASSERT_TRUE(bad.writeMyFaxRecordsTo(ds.get()));
        ASSERT_EQ(AbifGAPFile_Write(Book("invalid.gap").c_str(), ds.get(), 0), 0);
    }
    struct Case {
        const char *file;
        std::vector<std::string> shown; // after the open
        std::string current;
        std::vector<std::string> messages;
    } cases[] = {
        {"garbage.gap", {"Sato"}, folders.defaultBook(), {Text(kNotUsable)}},
        {"invalid.gap", {"Sato"}, folders.defaultBook(), {Text(kNotUsable)}},
        {"other.gap", {"Ito"}, Book("other.gap"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Open();
        // The default book is made current before each case. The setter may return false when it
        // already is, so the assertion also accepts the path already being the default.
        ASSERT_TRUE(FaxPhonebookModel().setMyFaxFileNameToPreferenceFile(folders.defaultBook()) ||
                    CurrentBookPath() == folders.defaultBook());
        // After this, panels().at(0) below is the panel opened by this case's Open button.
        driver.clearRecords();
        driver.answerPanel(Book(c.file));
        std::vector<std::string> shown;
        Select({press(kPBOpenButton), ShownNames(&shown), press(kPBCancelButton)});
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(CurrentBookPath(), c.current);
        EXPECT_EQ(Messages(), c.messages);
        // Whatever the case, the default book keeps its one entry on disk.
        EXPECT_EQ(NamesIn(folders.defaultBook()), std::vector<std::string>{"Sato"});
        EXPECT_EQ(driver.panels().at(0).panel.allowedFileTypes, std::vector<std::string>{"gap"});
    }
}

// The stored current book points at a file that is not a book. Opening the selection window must
// fall back to the default book, store it as current, show its names in the list and its file name
// in the recipient window, and leave the bad file untouched.
TEST_F(PhonebookWindowTest, ACurrentBookThatCannotBeUsedGivesWayToTheDefaultBook) {
    WriteBook(folders.defaultBook(), {{"Sato", "0611112222"}});
    WriteFile(Book("garbage.gap"), "not a phone book");
    Open();
    CurrentBookPath(); // makes the preference file
    ASSERT_TRUE(FaxPhonebookModel().setMyFaxFileNameToPreferenceFile(Book("garbage.gap")));
    ASSERT_EQ(CurrentBookPath(), Book("garbage.gap"));
    std::vector<std::string> shown;
    std::string field;
    // The recipient script is written out here instead of using Select, so that a check can read
    // the current-book field after the selection window has closed.
    driver.onWindow(kPhonebookWindowName, {ShownNames(&shown), press(kPBCancelButton)});
    driver.onWindow(kRecipientWindowName, {press(kDFLookUpButton), check([&](vl::Window &w) {
                                               field = w.findWidget(kDFCurrentPBEdit)->text();
                                           }),
                                           press(kDFCancelButton)});
    EXPECT_FALSE(Print());
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(shown, std::vector<std::string>{"Sato"});
    EXPECT_EQ(CurrentBookPath(), folders.defaultBook());
    // The field holds only the file name, not the full path.
    EXPECT_EQ(field, "default.gap");
    EXPECT_EQ(ReadFile(Book("garbage.gap")), "not a phone book");
}

// New and Save As write the file first, and only a written file becomes current. The default book
// is reset each case and must come through unchanged.
TEST_F(PhonebookWindowTest, NewAndSaveAsWriteTheFileBeforeItBecomesCurrent) {
    const std::string office = Book("office.gap");
    // This folder is never created, so any write there fails and the not-written message is
    // expected.
    const std::string unwritable = Book("no such folder/x.gap");
    // In the first case the panel answers "office" without an extension: the new empty book
    // replaces office.gap, so Kato is gone and the list is empty. In the failing cases the current
    // book and office.gap stay as they were, and the list still shows the default book.
    struct Case {
        const char *name;
        ControlTag button;
        std::optional<std::string> answer; // the save panel's path; none: no panel
        bool removeCurrent;                // the current book file is missing
        std::string current;               // the current book afterwards
        std::vector<std::string> shown;
        std::vector<std::string> officeAfter; // office.gap afterwards
        std::vector<std::string> messages;
    } cases[] = {
        {"new replaces a file of that name, extension added",
         kPBNewBookButton,
         Book("office"),
         false,
         office,
         {},
         {},
         {}},
        {"new that cannot be written",
         kPBNewBookButton,
         unwritable,
         false,
         folders.defaultBook(),
         {"Sato", "Ueda"},
         {"Kato"},
         {Text(kNotWritten)}},
        {"save as", kPBSaveAsButton, office, false, office, {"Sato", "Ueda"}, {"Sato", "Ueda"}, {}},
        {"save as that cannot be written",
         kPBSaveAsButton,
         unwritable,
         false,
         folders.defaultBook(),
         {"Sato", "Ueda"},
         {"Kato"},
         {Text(kNotWritten)}},
        {"save as without a current book file",
         kPBSaveAsButton,
         std::nullopt,
         true,
         folders.defaultBook(),
         {"Sato", "Ueda"},
         {"Kato"},
         {Text(kNotExist)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both books are rewritten for each case because the successful cases overwrite
        // office.gap.
        WriteBook(folders.defaultBook(), {{"Sato", "0611112222"}, {"Ueda", "0633334444"}});
        WriteBook(office, {{"Kato", "0655556666"}});
        Open();
        FaxPhonebookModel().setMyFaxFileNameToPreferenceFile(folders.defaultBook());
        std::vector<vl::ScriptAction> before;
        // These steps are joined ahead of the button press in the selection window's own script.
        // The file is removed after the window has loaded the book, so Save As finds no current
        // file.
        if (c.removeCurrent)
            before.push_back(check([&](vl::Window &) { vl::RemoveItem(folders.defaultBook()); }));
        driver.clearRecords();
        if (c.answer)
            driver.answerPanel(*c.answer);
        std::vector<std::string> shown;
        Select(Join({before, {press(c.button), ShownNames(&shown), press(kPBCancelButton)}}));
        EXPECT_EQ(CurrentBookPath(), c.current);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(NamesIn(office), c.officeAfter);
        EXPECT_EQ(Messages(), c.messages);
        // A panel opens only when the case gives an answer. The case without a current file
        // refuses before asking for a path.
        EXPECT_EQ(driver.panels().size(), c.answer ? 1u : 0u);
        // A removed default file cannot be read back, so its contents are checked only in the
        // other cases.
        if (!c.removeCurrent) {
            EXPECT_EQ(NamesIn(folders.defaultBook()), (std::vector<std::string>{"Sato", "Ueda"}));
        }
    }
}

TEST_F(PhonebookWindowTest, ImportAddsCSVAndAddressBookFilesFromTheHomeFolder) {
    const std::string csv = Book("device.csv"), fad = Book("book.fad"), bad = Book("bad.fad");
    WriteFile(csv, EwsCsv(5, 3, {FaxRow("Abe", "0311112222")}));
    WriteFile(fad, GADBuilder().header().individual(1, u"Ueda").group(2, u"Team", {1}).bytes);
    WriteFile(bad, "not an address book");
    // type is the item picked in the import window's data type popup: 0 is CSV and 1 an address
    // book, matching the allowed file types checked below. In the CSV case Sato already holds Id
    // 1, so Abe is added as Id 2.
    struct Case {
        const char *name;
        int type; // item of the import window; -1: cancelled
        std::string file;
        std::vector<std::string> after;
        const char *message; // of the report's alert; nullptr: none shown
        std::string reportHas;
    } cases[] = {
        {"CSV", 0, csv, {"Sato", "Abe"}, kImportDone, "\"Abe\": added: fax 0311112222 as Id 2"},
        {"address book",
         1,
         fad,
         {"Sato", "Ueda", "Team"},
         kImportDone,
         "\"Team\": added: as G1 with 1 members"},
        {"unreadable address book",
         1,
         bad,
         {"Sato"},
         kImportRefused,
         "refused: " + bad + " is not a valid address-book file"},
        {"cancelled", -1, "", {"Sato"}, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBook(folders.defaultBook(), {{"Sato", "0611112222"}});
        Open();
        driver.clearRecords();
        // A cancelled import window gets no panel answer, and no file panel is expected
        // afterwards.
        if (c.type < 0) {
            driver.onWindow(kImportWindowName, {press(kIMCancelButton)});
        } else {
            driver.onWindow(kImportWindowName,
                            {pick(kIMDataTypePopup, c.type), press(kIMOkButton)});
            // The file panel opens after the import window's OK, so its answer is queued for this
            // case's file.
            driver.answerPanel(c.file);
        }
        std::vector<std::string> shown;
        Select({press(kPBImportButton), ShownNames(&shown), press(kPBCancelButton)});
        EXPECT_EQ(shown, c.after);
        // The book on disk must equal the list, so the import is saved into the current book file.
        EXPECT_EQ(NamesIn(folders.defaultBook()), c.after);
        if (!c.message) {
            EXPECT_TRUE(driver.alerts().empty());
        } else {
            ASSERT_EQ(driver.alerts().size(), 1u);
            EXPECT_EQ(driver.alerts()[0].alert.message, Text(c.message));
            // Only a fragment of the report is required here. The full report is printed if the
            // check fails.
            EXPECT_NE(Messages()[0].find(c.reportHas), std::string::npos) << Messages()[0];
        }
        if (c.type >= 0) {
            ASSERT_EQ(driver.panels().size(), 1u);
            // The import panel starts at the home folder and allows only the extension of the
            // chosen type.
            EXPECT_EQ(driver.panels()[0].panel.directory, vl::HomeFolder());
            EXPECT_EQ(driver.panels()[0].panel.allowedFileTypes,
                      std::vector<std::string>{c.type == 0 ? "csv" : "fad"});
        }
    }
}

// The window's Import and `vlphonebook import` are one import: the same files give the same
// report, word for word, and leave the same book.
TEST_F(PhonebookWindowTest, ImportIsTheSameThroughTheWindowAndTheTool) {
    // One row more than a CSV import takes.
    std::vector<Row> full;
    // With kMaxPhonebookIndividuals at 9999, this makes 10001 rows, the count the report names.
    // Numbers are "03" followed by 10000000 + i, e.g. "0310000001" for i = 1, so no two rows share
    // a number.
    for (int i = 1; i <= kMaxPhonebookIndividuals + 2; ++i)
        full.push_back(FaxRow("P" + std::to_string(i), "03" + std::to_string(10000000 + i)));
    // One refused row refuses the whole file. In that case the "Ok" row is not added either, and
    // the book keeps only Sato. A duplicate, by contrast, is only skipped while the rest of the
    // file is added.
    struct Case {
        const char *name;
        int type; // item of the import window
        std::string bytes;
        bool accepted;
        std::vector<std::string> after;
        std::string reportHas;
    } cases[] = {
        {"EWS CSV",
         0,
         EwsCsv(5, 3, {FaxRow("Abe", "0311112222"), FaxRow("Sato", "0611112222")}),
         true,
         {"Sato", "Abe"},
         "\"Sato\": skipped as duplicate: fax 0611112222: same name, number and address type as "
         "Id 1"},
        {"CSV with a refused row",
         0,
         VsabfCsv(
             {{{"DisplayName", std::string(60, 'w')}, {"FaxNumber", "2"}, {"E-mailAddress", "a@b"}},
              {{"DisplayName", "Ok"}, {"FaxNumber", "3"}, {"E-mailAddress", "c@d"}}}),
         false,
         {"Sato"},
         ": refused: fax 2: "},
        {"CSV that does not fit the book",
         0,
         EwsCsv(5, 3, full),
         false,
         {"Sato"},
         "holds 10001 records; the phone book holds at most 9999 individuals"},
        {"address book",
         1,
         GADBuilder().header().individual(1, u"Ueda").group(2, u"Team", {1}).bytes,
         true,
         {"Sato", "Ueda", "Team"},
         "\"Team\": added: as G1 with 1 members"},
        {"vCard",
         2,
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kato\r\nTEL;TYPE=fax:0322223333\r\nEND:VCARD\r\n",
         true,
         {"Sato", "Kato"},
         "\"Kato\": added: fax 0322223333 as Id 2"},
        {"LDIF",
         3,
         "version: 1\n\ndn: cn=Mori,ou=people\ncn: Mori\nfacsimileTelephoneNumber: 0344445555\n",
         true,
         {"Sato", "Mori"},
         "\"Mori\": added: fax 0344445555 as Id 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The array is indexed by the popup item, so item 2 gives a .vcf and item 3 an .ldif file.
        const char *kExtension[] = {".csv", ".fad", ".vcf", ".ldif"};
        const std::string file = Book("import") + kExtension[c.type];
        WriteFile(file, c.bytes);

        // The book is reset before each of the two imports, so the window and the tool both start
        // from Sato alone.
        WriteBook(folders.defaultBook(), {{"Sato", "0611112222"}});
        Open();
        driver.clearRecords();
        driver.onWindow(kImportWindowName, {pick(kIMDataTypePopup, c.type), press(kIMOkButton)});
        driver.answerPanel(file);
        Select({press(kPBImportButton), press(kPBCancelButton)});
        ASSERT_EQ(driver.alerts().size(), 1u);
        // The alert is copied because the tool's output is compared with its whole informative
        // text below.
        const vl::Alert window = driver.alerts()[0].alert;
        EXPECT_EQ(window.message, Text(c.accepted ? kImportDone : kImportRefused));
        EXPECT_NE(window.informativeText.find(c.reportHas), std::string::npos)
            << window.informativeText;
        EXPECT_EQ(NamesIn(folders.defaultBook()), c.after);

        WriteBook(folders.defaultBook(), {{"Sato", "0611112222"}});
        const std::string out = Book("out.txt");
        // The tool runs through the shell with its standard output in out.txt and its errors
        // discarded. It must exit with 0 for an accepted file and 1 for a refused one.
        int rc = std::system(
            (std::string(VLPHONEBOOK_PATH) + " import " + file + " >" + out + " 2>/dev/null")
                .c_str());
        // A tool ended by a signal has no exit status to compare, so that case stops the test
        // here.
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), c.accepted ? 0 : 1);
        // The tool's output must match the window's report word for word, not just in the
        // fragment.
        EXPECT_EQ(ReadFile(out), window.informativeText);
        EXPECT_EQ(NamesIn(folders.defaultBook()), c.after);
    }
}

// "SA" matches Sato, Saito and the group Sales regardless of case. "0622" matches by number and
// leaves only Saito, and "zz" leaves nothing. After "sai", row 0 is Saito, although it is row 1 of
// the full list, so the picked address shows that row indices refer to the filtered list. Clearing
// the field brings back every row, with groups last.
TEST_F(PhonebookWindowTest, SearchFiltersAsOneTypesAndPicksTheRowsShown) {
    WriteBook(folders.defaultBook(),
              {{"Sato", "0611112222"}, {"Saito", "0622223333"}, {"Ito", "0633334444"}},
              {{"Sales", {"1", "3"}}});
    Open();
    std::vector<std::string> sa, number, none, all;
    Select({type(kPBSearchField, "SA"), ShownNames(&sa), type(kPBSearchField, "0622"),
            ShownNames(&number), type(kPBSearchField, "zz"), ShownNames(&none),
            type(kPBSearchField, "sai"), select(kPBBookList, {0}), press(kPBAddToListButton),
            type(kPBSearchField, ""), ShownNames(&all), press(kPBOkButton)});
    EXPECT_EQ(sa, (std::vector<std::string>{"Sato", "Saito", "Sales"}));
    EXPECT_EQ(number, std::vector<std::string>{"Saito"});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(all, (std::vector<std::string>{"Sato", "Saito", "Ito", "Sales"}));
    EXPECT_EQ(PickedAddresses(), std::vector<std::string>{"0622223333"});
}

// Alert answers are used in order. The first delete's question gets Cancel and changes nothing,
// and the second gets OK and removes Sato.
TEST_F(PhonebookWindowTest, DeletingEntriesAsksFirstAndTakesThemOutOfGroups) {
    WriteBook(folders.defaultBook(), {{"Sato", "0611112222"}, {"Ito", "0633334444"}},
              {{"Sales", {"1", "2"}}});
    Open();
    driver.answerAlert(vl::kAlertSecondButton); // Cancel
    driver.answerAlert(vl::kAlertFirstButton);  // OK
    std::vector<std::string> afterCancel, afterOK;
    Select({select(kPBBookList, {0}), press(kPBDeleteEntriesButton), ShownNames(&afterCancel),
            select(kPBBookList, {0}), press(kPBDeleteEntriesButton), ShownNames(&afterOK),
            press(kPBCancelButton)});
    EXPECT_EQ(Messages(),
              std::vector<std::string>(2, Text("Warning_Delete_Entries_Win_Content_ID")));
    EXPECT_EQ(afterCancel, (std::vector<std::string>{"Sato", "Ito", "Sales"}));
    EXPECT_EQ(afterOK, (std::vector<std::string>{"Ito", "Sales"}));
    FaxPhonebookModel book;
    // Sato's Id 1 leaves the group, while Ito keeps Id 2, so member Ids are not renumbered after a
    // delete.
    ASSERT_TRUE(book.readMyFaxFile(folders.defaultBook()));
    EXPECT_EQ(*book.getAddrsByType(kFaxRecordGroup)->at(0).list(EntryList_Key),
              std::vector<std::string>{"2"});
}

// The typed recipient is row 0 of the picked list. In the second case, picking book rows 0 and 1
// gives Typed, Sato, Ito; deleting picked rows 0 and 2 removes Typed and Ito and leaves only Sato.
TEST_F(PhonebookWindowTest, ThePickedListStartsAsTheRecipientsAndOKMakesItTheirs) {
    WriteBook(folders.defaultBook(), {{"Sato", "0611112222"}, {"Ito", "0633334444"}});
    struct Case {
        const char *name;
        std::vector<vl::ScriptAction> steps;
        std::vector<std::string> recipients;
    } cases[] = {
        {"a pick is added after the typed recipient",
         {select(kPBBookList, {0}), press(kPBAddToListButton), press(kPBOkButton)},
         {"0399998888", "0611112222"}},
        {"deleted from the picked list",
         {select(kPBBookList, {0, 1}), press(kPBAddToListButton), select(kPBPickedList, {0, 2}),
          press(kPBDeleteFromListButton), press(kPBOkButton)},
         {"0611112222"}},
        {"cancel keeps the recipients",
         {select(kPBBookList, {0}), press(kPBAddToListButton), press(kPBCancelButton)},
         {"0399998888"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        driver.clearRecords();
        driver.onWindow(kPhonebookWindowName, c.steps);
        driver.onWindow(kRecipientWindowName,
                        Join({Fax("Typed", "0399998888"),
                              {press(kDFLookUpButton), check([](vl::Window &w) {
                                   EXPECT_EQ(w.findWidget(kDFCurrentPBEdit)->text(), "default.gap");
                               }),
                               press(kDFCancelButton)}}));
        EXPECT_FALSE(Print());
        EXPECT_EQ(driver.problems(), "");
        EXPECT_EQ(PickedAddresses(), c.recipients);
    }
}

// Properties with nothing selected and with two rows selected each give the edit warning. With row
// 1 selected, Ito's entry window opens. New Entry opens the type window, and after the book file
// is removed it gives the not-exist message.
TEST_F(PhonebookWindowTest, EntryButtonsNeedABookFileAndOneSelectedRow) {
    WriteBook(folders.defaultBook(), {{"Sato", "0611112222"}, {"Ito", "0633334444"}});
    Open();
    const std::string edit = Text("Warning_Edit_Recipients_Win_Content_ID");
    // One row opens its entry window; New asks for the entry type.
    driver.onWindow(
        kIndividualEntryWindowName,
        {check([](vl::Window &w) { EXPECT_EQ(w.findWidget(kIENameEdit)->text(), "Ito"); }),
         press(kIECancelButton)});
    driver.onWindow(kNewEntryWindowName, {press(kNECancelButton)});
    Select({press(kPBPropertiesButton), select(kPBBookList, {0, 1}), press(kPBPropertiesButton),
            select(kPBBookList, {1}), press(kPBPropertiesButton), press(kPBNewEntryButton),
            check([&](vl::Window &) { vl::RemoveItem(folders.defaultBook()); }),
            press(kPBNewEntryButton), press(kPBCancelButton)});
    EXPECT_EQ(Messages(), (std::vector<std::string>{edit, edit, Text(kNotExist)}));
}

TEST_F(PhonebookWindowTest, PicksFollowTheLimitsAndTheFaxModule) {
    // Ids 1-50 fax numbers, 51 an IP fax address, 52 a fax number in no group.
    std::vector<Person> people;
    std::vector<std::string> fifty;
    for (int i = 1; i <= 50; ++i) {
        people.push_back({"P" + std::to_string(i), "06" + std::to_string(1000 + i)});
        fifty.push_back(std::to_string(i));
    }
    people.push_back({"Net", "10.0.0.9", "4"});
    people.push_back({"Extra", "0699"});
    WriteBook(folders.defaultBook(), people,
              {{"Fifty", fifty},
               {"Ten", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
               {"Mixed", {"1", "51", "77", "2"}}});
    // Rows 0-49 hold P1-P50, row 50 Net and row 51 Extra, followed by the three groups in the
    // order written.
    const int extraRow = 51, fiftyRow = 52, tenRow = 53, mixedRow = 54;
    // Six speed-dial patterns of 99 addresses each: 594 of the 600.
    auto fill = [this](int patterns) {
        return check([this, patterns](vl::Window &) {
            auto &list = Recipients().getFaxPBRecipientModelPtr()->getRecipientArray();
            for (int i = 0; i < patterns; ++i) {
                Record r;
                r.set(RecodeType_Key, "1");
                r.set(Name_Key, "Pattern " + std::to_string(i));
                r.set(Address_Key, "**");
                list.push_back(r);
            }
        });
    };
    const std::string tooMany =
        Text("Warning_Add_Recipient_Exceeding_Maximum_Num_Content_Title_ID");
    // The limit message takes the limit and the number left out. 50 picked plus Extra is 51 on a
    // 50-recipient module, giving 50 and 1. 594 speed-dial addresses plus Ten's 10 is 604 of 600,
    // so 6 are added and 4 are left out. In Mixed, Id 77 has no individual and is skipped without
    // a message. Without a module option, Net is refused and 1 and 2 are added. On module "3", 1
    // and 2 are each refused with a message and only Net is added.
    struct Case {
        const char *name;
        std::optional<std::string> module;
        int patterns; // speed-dial recipients listed before
        std::vector<int> rows;
        size_t added; // phone book recipients after OK
        std::vector<std::string> messages;
    } cases[] = {
        {"a group of 50 and one more on a 50-recipient module",
         "1",
         0,
         {extraRow, fiftyRow},
         50,
         {vl::FormatWith(tooMany, {"50", "1"})}},
        {"the 600 addresses",
         std::nullopt,
         6,
         {tenRow},
         6,
         {vl::FormatWith(tooMany, {"600", "4"})}},
        {"missing members skipped, IP fax refused without the kit",
         std::nullopt,
         0,
         {mixedRow},
         2,
         {Text("Warning_Add_Recipient_SIP_Kit_Unsupport_Content_Title_ID")}},
        {"fax numbers refused by an IP-fax-only module",
         "3",
         0,
         {mixedRow},
         1,
         {Text("Warning_Add_Recipient_FAX_Kit_Unsupport_Content_Title_ID"),
          Text("Warning_Add_Recipient_FAX_Kit_Unsupport_Content_Title_ID")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases without a module value pass std::nullopt for the device option.
        SetDeviceOption("FaxModuleTypePopupListReference", c.module);
        Open();
        driver.clearRecords();
        driver.onWindow(kPhonebookWindowName, {select(kPBBookList, c.rows),
                                               press(kPBAddToListButton), press(kPBOkButton)});
        driver.onWindow(kRecipientWindowName,
                        {fill(c.patterns), press(kDFLookUpButton), press(kDFCancelButton)});
        EXPECT_FALSE(Print());
        EXPECT_EQ(driver.problems(), "");
        EXPECT_EQ(Messages(), c.messages);
        size_t fromBook = 0;
        for (const Record &r : Recipients().getFaxPBRecipientModelPtr()->getRecipientArray())
            fromBook += r.text(RecodeType_Key) == "2";
        EXPECT_EQ(fromBook, c.added);
    }
}

// Row 3 is Team. The group's count is changed only in the book the window has loaded, never in the
// file. A count of "1" stops after the first member, and "9" stops at the end of the two-member
// list.
TEST_F(PhonebookWindowTest, AGroupIsWalkedNoFurtherThanItsCountOrItsList) {
    WriteBook(folders.defaultBook(), {{"A", "0611"}, {"B", "0622"}, {"C", "0633"}},
              {{"Team", {"1", "2"}}});
    for (const char *count : {"1", "9"}) {
        SCOPED_TRACE(count);
        Open();
        Select({check([&](vl::Window &) {
                    Recipients()
                        .loadPhonebookWins()
                        ->book()
                        .getAddrsByType(kFaxRecordGroup)
                        ->at(0)
                        .set(EntryNum_Key, count);
                }),
                select(kPBBookList, {3}), press(kPBAddToListButton), press(kPBOkButton)});
        const std::vector<std::string> expected = std::string(count) == "1"
                                                      ? std::vector<std::string>{"0611"}
                                                      : std::vector<std::string>{"0611", "0622"};
        EXPECT_EQ(PickedAddresses(), expected);
    }
}

// A device CSV imported into a new phone book, a group made of its entries,
// then a group and an individual picked: the job names every member in order.
TEST_F(PhonebookWindowTest, FromADeviceCSVToTheRecipientItemsOfAJob) {
    const std::string csv = Book("device.csv"), team = Book("team.gap");
    WriteFile(csv, EwsCsv(5, 3,
                          {FaxRow("Abe", "0311112222"), FaxRow("Baba", "0322223333"),
                           FaxRow("Chiba", "0333334444"), FaxRow("Doi", "0344445555")}));
    Open();
    // The panel answers are used in the order the panels open: New's save panel takes team.gap,
    // then the import's file panel takes the CSV.
    driver.answerPanel(team);
    driver.onWindow(kImportWindowName, {pick(kIMDataTypePopup, 0), press(kIMOkButton)});
    driver.answerPanel(csv);
    Select({press(kPBNewBookButton), press(kPBImportButton), press(kPBCancelButton)});
    ASSERT_EQ(driver.alerts().size(), 1u); // the import's report
    EXPECT_EQ(driver.alerts()[0].alert.message, Text(kImportDone));
    // New made team.gap current, and the import filled it with the four CSV rows in file order.
    ASSERT_EQ(CurrentBookPath(), team);
    ASSERT_EQ(NamesIn(team), (std::vector<std::string>{"Abe", "Baba", "Chiba", "Doi"}));
    {
        // The group entry window's work: Doi, Abe and Chiba, in that order.
        FaxPhonebookModel book;
        // The group is built and saved straight through the model. The window below then shows it
        // as row 4, after the four individuals, so it was saved into team.gap.
        ASSERT_TRUE(book.initialFaxPhoneBook());
        // idOf gives an empty string for a name it does not find. All four names come from the
        // import, so each is found here.
        auto idOf = [&](const char *name) {
            for (const Record &e : *book.getAddrsByType(kFaxRecordIndividual))
                if (e.text(Name_Key) == name)
                    return e.text(Id_Key);
            return std::string();
        };
        Record g = FaxPhonebookModel::initFaxGroup();
        g.set(GroupName_Key, "Team");
        g.set(EntryNum_Key, "3");
        g.setList(EntryList_Key, {idOf("Doi"), idOf("Abe"), idOf("Chiba")});
        book.addFaxRecordsToPBByType(g, kFaxRecordGroup);
        ASSERT_TRUE(book.resaveFaxPhonebookData());
    }
    driver.clearRecords();
    // Rows: Abe, Baba, Chiba, Doi, Team.
    driver.onWindow(kPhonebookWindowName,
                    {select(kPBBookList, {4}), press(kPBAddToListButton), select(kPBBookList, {1}),
                     press(kPBAddToListButton), press(kPBOkButton)});
    // This time both windows end with OK, so Print returns true and the job's ticket is written.
    driver.onWindow(kRecipientWindowName, {press(kDFLookUpButton), press(kDFOkButton)});
    driver.onWindow(kJobConfirmationWindowName, {press(kJCOkButton)});
    EXPECT_TRUE(Print());
    EXPECT_EQ(driver.problems(), "");
    // Team's three members come first, in their list order, followed by Baba, the individual
    // picked second.
    EXPECT_EQ(Ticket("DFRecipientListCountTicket"), "4");
    const char *numbers[] = {"0344445555", "0311112222", "0333334444", "0322223333"};
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(Ticket("DFRecipientListItemKeyTicket" + std::to_string(i)).find(numbers[i]),
                  std::string::npos)
            << i << ": " << Ticket("DFRecipientListItemKeyTicket" + std::to_string(i));
}

} // namespace

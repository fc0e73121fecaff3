// The phone book's entry windows on a real book file, played by the scripted
// driver: the OK rules and their messages, the limits, the communication
// settings of an entry, and a write that fails leaving the previous book.
#include <gtest/gtest.h>

#include <filesystem>

#include "panels/fax/phonebook/fax_field_tables.h"
#include "panels/fax/phonebook/fax_phonebook_entry_rules.h"
#include "panels/fax/windows/comm_settings_window.h"
#include "panels/fax/windows/fax_phonebook_entry_windows.h"
#include "platform/bundle.h"
#include "platform/nib.h"
#include "platform/scripted_driver.h"
#include "tests/support/phonebook_fixtures.h"
#include "tests/support/recipient_cases.h"

using namespace fax_test;
using namespace vl::script;

namespace {

// English texts of the messages, as the bundle holds them.
const std::string kEmptyNumber =
    "The number is empty or too long. Enter a fax number of up to 100 characters, an IP fax "
    "address of up to 128, or a speed-dial number.";
// Both the "letters" and the "no digit" cases expect this text, and the tests compare whole texts,
// so every space and punctuation mark has to match the bundle.
const std::string kNotDiallable = "The fax number must hold at least one digit and no letters. "
                                  "Spaces, brackets, dashes and dots are left out when it is "
                                  "dialled.";
// The spaces-only case is the one refusal whose alert title is "The recipient cannot be added";
// the other individual cases expect the window title "New Individual Entry".
const std::string kBlankNumber = "The number consists of spaces only. Enter a fax number.";
// All three must match. The same name and number under the IP fax category is saved, and so is
// Sato's number under the name Kato.
const std::string kDuplicate =
    "An individual with this name, number and category is already in the phone book.";
const std::string kNameTooLong =
    "The name is too long: at most 18 characters (a double-width character counts as two).";
// Expected when the book in memory already holds kMaxPhonebookIndividuals individuals; this
// refusal closes the window, so its script needs no Cancel.
const std::string kBookFull = "The phone book holds at most 9999 entries. Remove 1 to add these.";
const std::string kNoGroupName = "Enter a group name.";
const std::string kNoMember = "A group needs at least one member.";
// The group being edited is left out of this comparison, so saving Sales under its own name draws
// no alert.
const std::string kSameGroupName = "A group with this name is already in the phone book.";
const std::string kGroupsFull = "The phone book holds at most 5000 groups.";
const std::string kGroupOf50 = "A group holds at most 50 members. Remove 1 to add these.";
const std::string kNotSaved = "The phone book could not be written. It is unchanged.";

// Wraps the fixture's Individual with an address type: "0" by default, and "4" for IP fax entries,
// the two values the book check in the model tests accepts.
Record Person(const std::string &name, const std::string &number, const std::string &type = "0") {
    Record e = Individual(name, number);
    e.set(AddressType_Key, type);
    return e;
}

// Each test gets its own folders, scripted driver, windows and a book file that holds two
// individuals and one group. Tests register window scripts with driver.onWindow before they call
// OpenNew or OpenEdit.
class EntryWindowsTest : public ::testing::Test {
  protected:
    // Checks here use EXPECT rather than ASSERT, since gtest's fatal assertions need a function
    // returning void; a failed load is reported and the test goes on.
    EntryWindowsTest() {
        bundle = vl::Bundle::Open(FAX_PANELS_BUNDLE_DIR);
        EXPECT_NE(bundle, nullptr);
        nib = vl::Nib::Load(*bundle, "Phonebook_Default00");
        recipientNib = vl::Nib::Load(*bundle, "RecipientSetting_Default00");
        EXPECT_TRUE(nib && recipientNib);
        // The settings window comes from the recipient nib, not the phone book nib; it is owned
        // here and handed to the entry windows as a raw pointer.
        comm = std::make_unique<FaxPBCommunicationSettingsWindowsClass>(
            recipientNib->window(kCommSettingWindowName));
        comm->InitializeUserPane(bundle.get(), nullptr);
        parent.SetPDEBundleRef(bundle.get());
        // windows is declared after comm and bundle, so it is destroyed before them and never
        // outlives the objects it was given.
        windows = std::make_unique<FaxPhonebookEntryWindows>(parent, *nib, comm.get());
        // The book: Sato, Ito (IP fax) and the group Sales of both.
        EXPECT_TRUE(book.initialFaxPhoneBook());
        // Added in this order to a new book, Sato and Ito take Ids "1" and "2", the two members
        // listed for Sales.
        book.addFaxRecordsToPBByType(Person("Sato", "0611112222"), kFaxRecordIndividual);
        book.addFaxRecordsToPBByType(Person("Ito", "10.0.0.9", "4"), kFaxRecordIndividual);
        book.addFaxRecordsToPBByType(Group("Sales", {"1", "2"}), kFaxRecordGroup);
        // Writing here makes the seed the file every test compares against; the later in-memory
        // additions in the limit tests are never written.
        EXPECT_TRUE(book.resaveFaxPhonebookData());
    }

    // Returns the informative text of each alert since the last clearRecords, in order; tests
    // compare the whole vector, so an extra alert fails them.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto &a : driver.alerts())
            out.push_back(a.alert.informativeText);
        return out;
    }
    // Comparing these bytes before and after a refusal shows that nothing was written to the
    // default book.
    std::string BookBytes() const { return ReadFile(folders.defaultBook()); }
    // The book as a fresh reader finds it.
    std::vector<Record> Reloaded(int type) const {
        // A separate model reads the file, so the result shows what was saved, not the fixture's
        // in-memory book. The read must succeed and the book must pass its check. getAddrsByType
        // is dereferenced, so type must be the individual or the group type.
        FaxPhonebookModel again;
        bool valid = false;
        EXPECT_TRUE(again.readMyFaxFile(folders.defaultBook(), &valid));
        EXPECT_TRUE(valid);
        return *again.getAddrsByType(type);
    }

    UserFolders folders;
    vl::ScriptedDriver driver;
    // use is built from driver, which is declared just before it and so already exists; use is
    // also destroyed before driver.
    vl::ScopedUIDriver use{driver};
    std::unique_ptr<vl::Bundle> bundle;
    std::unique_ptr<vl::Nib> nib, recipientNib;
    std::unique_ptr<FaxPBCommunicationSettingsWindowsClass> comm;
    // Built with two null pointers; the constructor gives it the bundle before the entry windows
    // are made from it.
    FaxPBPopupWinInPanel parent{nullptr, nullptr};
    std::unique_ptr<FaxPhonebookEntryWindows> windows;
    FaxPhonebookModel book;
};

// The category is picked before the name and number are typed; the default is the fax category.
std::vector<vl::ScriptAction> Typed(const std::string &name, const std::string &number,
                                    int category = kEntryCategoryFax) {
    return {pick(kIECategoryPopup, category), type(kIENameEdit, name), type(kIENumberEdit, number)};
}

// Appends more after first, so a case's typing runs before the OK and Cancel presses that a test
// adds.
std::vector<vl::ScriptAction> Then(std::vector<vl::ScriptAction> first,
                                   std::vector<vl::ScriptAction> more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// In each case New Entry's OK opens the individual window. There OK is refused and Cancel closes
// it, so OpenNew returns false. Exactly one alert with the case's text and title must appear, and
// the file must keep its bytes.
TEST_F(EntryWindowsTest, NewIndividualRefusalsKeepTheWindowOpen) {
    struct Case {
        const char *name;
        std::vector<vl::ScriptAction> typing;
        std::string message, title;
    } cases[] = {
        {"empty number", Typed("Kato", ""), kEmptyNumber, "New Individual Entry"},
        {"spaces only", Typed("Kato", "   "), kBlankNumber, "The recipient cannot be added"},
        {"letters", Typed("Kato", "YAMADA"), kNotDiallable, "New Individual Entry"},
        {"no digit", Typed("", "(-.-)"), kNotDiallable, "New Individual Entry"},
        {"same name, number and category", Typed("Sato", "0611112222"), kDuplicate,
         "New Individual Entry"},
    };
    const std::string before = BookBytes();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's alerts, so Messages and alerts()[0] see only this case's.
        driver.clearRecords();
        driver.onWindow(kNewEntryWindowName, {press(kNEOkButton)});
        // OK refused: the window is still there for Cancel.
        driver.onWindow(kIndividualEntryWindowName,
                        Then(c.typing, {press(kIEOkButton), press(kIECancelButton)}));
        EXPECT_FALSE(windows->OpenNew(book));
        EXPECT_EQ(driver.problems(), "");
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        // Asserted before alerts()[0] is read, so an empty list stops the case instead of indexing
        // past the end.
        ASSERT_EQ(driver.alerts().size(), 1u);
        EXPECT_EQ(driver.alerts()[0].alert.message, c.title);
        EXPECT_EQ(BookBytes(), before);
    }
}

// Both runs share the driver's records without clearing. The single kDuplicate therefore comes
// from the first run's first OK, and the second entry is not refused.
TEST_F(EntryWindowsTest, NewIndividualIsSavedAndSameNumberOtherCategoryIsNoDuplicate) {
    // A duplicate corrected in the open window, then an IP fax with a fax entry's number.
    driver.onWindow(kNewEntryWindowName, {press(kNEOkButton)});
    // After the refusal only the name changes, so Kato keeps Sato's number and category and is
    // saved together with the telephone and memo.
    driver.onWindow(kIndividualEntryWindowName,
                    Then(Typed("Sato", "0611112222"),
                         {press(kIEOkButton), type(kIENameEdit, "Kato"), type(kIETelEdit, "03-1"),
                          type(kIEMemoEdit, "front desk"), press(kIEOkButton)}));
    EXPECT_TRUE(windows->OpenNew(book));
    driver.onWindow(kNewEntryWindowName, {press(kNEOkButton)});
    driver.onWindow(kIndividualEntryWindowName,
                    Then(Typed("Sato", "0611112222", kEntryCategoryIPFax), {press(kIEOkButton)}));
    // Sato's name and number under the IP fax category make a different entry, so this one is
    // saved too.
    EXPECT_TRUE(windows->OpenNew(book));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{kDuplicate});
    std::vector<Record> people = Reloaded(kFaxRecordIndividual);
    // The seeds are Ids 1 and 2. Kato is appended as Id "3" at index 2, and the IP fax entry is at
    // index 3.
    ASSERT_EQ(people.size(), 4u);
    EXPECT_EQ(people[2].text(Id_Key), "3");
    EXPECT_EQ(people[2].text(Name_Key), "Kato");
    EXPECT_EQ(people[2].text(Tel_Key), "03-1");
    EXPECT_EQ(people[2].text(Memo_Key), "front desk");
    // Only the length is checked here: twelve characters, as the book check requires of a time
    // stamp.
    EXPECT_EQ(people[2].text(TimeStamp_Key).size(), 12u);
    EXPECT_EQ(people[3].text(AddressType_Key), "4");
}

// The loop adds kMaxPhonebookIndividuals minus 2 entries to the two seeds, so the book is exactly
// full; there is no resave, so the file still holds only the seeds.
TEST_F(EntryWindowsTest, TheNinetyNineNinetyNinthIndividualIsTheLast) {
    // The full book is built in memory only: the refusal must write nothing.
    for (int i = 3; i <= kMaxPhonebookIndividuals; ++i)
        book.addFaxRecordsToPBByType(Person("P" + std::to_string(i), std::to_string(i)),
                                     kFaxRecordIndividual);
    const std::string before = BookBytes();
    driver.onWindow(kNewEntryWindowName, {press(kNEOkButton)});
    driver.onWindow(kIndividualEntryWindowName, Then(Typed("New", "123"), {press(kIEOkButton)}));
    EXPECT_FALSE(windows->OpenNew(book));
    // The script has no Cancel, as this refusal closes the window.
    EXPECT_EQ(driver.problems(), "") << "the limit closes the window";
    EXPECT_EQ(Messages(), std::vector<std::string>{kBookFull});
    // The count stays at the limit, so the refused entry was not added in memory either.
    EXPECT_EQ(book.getFaxCountByType(kFaxRecordIndividual), kMaxPhonebookIndividuals);
    EXPECT_EQ(BookBytes(), before);
}

TEST_F(EntryWindowsTest, EditingAnIndividual) {
    // A long imported name must be shortened before the entry can be saved.
    Record imported = Person(std::string(30, 'n'), "0622223333");
    // The Id the model returned opens and later identifies the edited record; the resave puts the
    // record in the file before the edit.
    std::string id = book.addFaxRecordsToPBByType(imported, kFaxRecordIndividual);
    ASSERT_TRUE(book.resaveFaxPhonebookData());
    driver.onWindow(kIndividualEntryWindowName,
                    {check([](vl::Window &w) {
                         EXPECT_EQ(w.title(), "Edit Individual Entry");
                         EXPECT_EQ(w.findWidget(kIENumberEdit)->text(), "0622223333");
                     }),
                     press(kIEOkButton), type(kIENameEdit, "Ito"), type(kIENumberEdit, "10.0.0.9"),
                     pick(kIECategoryPopup, kEntryCategoryIPFax), press(kIEOkButton),
                     pick(kIECategoryPopup, kEntryCategoryFax), press(kIEOkButton)});
    EXPECT_TRUE(windows->OpenEdit(book, *book.getMyFaxRecordByID(id)));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(), (std::vector<std::string>{kNameTooLong, kDuplicate}));
    std::vector<Record> people = Reloaded(kFaxRecordIndividual);
    // There are still three individuals: editing replaced the record under its Id instead of
    // adding one.
    ASSERT_EQ(people.size(), 3u);
    EXPECT_EQ(people[2].text(Id_Key), id);
    EXPECT_EQ(people[2].text(Name_Key), "Ito");
    EXPECT_EQ(people[2].text(AddressType_Key), "0");
    // Editing keeps the time stamp the record already had rather than setting a new one.
    EXPECT_EQ(people[2].text(TimeStamp_Key), imported.text(TimeStamp_Key));

    // OK without a change writes nothing.
    const std::string before = BookBytes();
    driver.clearRecords();
    driver.onWindow(kIndividualEntryWindowName, {press(kIEOkButton)});
    // Record "1" is Sato; an OK with nothing changed returns false and writes nothing.
    EXPECT_FALSE(windows->OpenEdit(book, *book.getMyFaxRecordByID("1")));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(BookBytes(), before);
}

// The entry window's script presses the communication button, which runs the settings window's
// script, and then presses OK on the entry.
TEST_F(EntryWindowsTest, CommunicationSettingsOfAnEntry) {
    // Secure send without a mailbox is refused in the settings window; then
    // a mailbox, and the entry's OK saves it.
    driver.onWindow(kIndividualEntryWindowName,
                    {press(kIECommunicationButton), press(kIEOkButton)});
    // The control 2401 is pressed twice, once before and once after the mailbox is typed; only the
    // first press draws the alert counted below.
    driver.onWindow(kCommSettingWindowName, {press(kCSSendSecureRadio), press(2401),
                                             type(kCSMailboxIdEdit, "12"), press(2401)});
    EXPECT_TRUE(windows->OpenEdit(book, *book.getMyFaxRecordByID("1")));
    EXPECT_EQ(driver.problems(), "");
    ASSERT_EQ(driver.alerts().size(), 1u);
    // Only a non-empty informative text is required; its wording is not compared.
    EXPECT_NE(driver.alerts()[0].alert.informativeText, "");
    Record saved = Reloaded(kFaxRecordIndividual)[0];
    EXPECT_EQ(saved.text(SecureorRelay_Key), "1");
    EXPECT_EQ(saved.text(MailBoxId_Key), "12");

    // Read-only: nothing the view shows is written back.
    windows->individual()->setCommSettings(kCommSettingsReadOnly, {});
    const std::string before = BookBytes();
    driver.clearRecords();
    driver.onWindow(kIndividualEntryWindowName,
                    {press(kIECommunicationButton), press(kIEOkButton)});
    driver.onWindow(kCommSettingWindowName,
                    {check([](vl::Window &w) {
                         EXPECT_FALSE(w.findWidget(kCSMailboxIdEdit)->isEnabled());
                         EXPECT_EQ(w.findWidget(kCSMailboxIdEdit)->text(), "12");
                     }),
                     press(2401)});
    // Returns false and the file keeps its bytes, although the settings window showed the stored
    // mailbox.
    EXPECT_FALSE(windows->OpenEdit(book, *book.getMyFaxRecordByID("1")));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(BookBytes(), before);
}

// The spaces, brackets and dash are dropped, so "(03) 1234-5678" is stored as "0312345678"; back()
// below is this entry because new individuals are appended.
TEST_F(EntryWindowsTest, TheNumberIsSavedAsDialled) {
    driver.onWindow(kNewEntryWindowName, {press(kNEOkButton)});
    driver.onWindow(kIndividualEntryWindowName,
                    Then(Typed("Kato", "(03) 1234-5678"), {press(kIEOkButton)}));
    EXPECT_TRUE(windows->OpenNew(book));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Reloaded(kFaxRecordIndividual).back().text(Address_Key), "0312345678");
}

TEST_F(EntryWindowsTest, ARelayEntryOnAOneRecipientQueueKeepsItsRelaySettings) {
    Record relay = Person("Relay", "0633334444");
    relay.set(SecureorRelay_Key, "2");
    relay.set(RlyID_Key, "12");
    relay.set(Rlyprn_Key, "1");
    // RlyNum_Key "2" matches the two destinations, as the book check requires of a count and its
    // list, and each destination fits the four characters the file keeps.
    relay.set(RlyNum_Key, "2");
    relay.setList(RlyDestList_Key, {"005", "0#3"});
    std::string id = book.addFaxRecordsToPBByType(relay, kFaxRecordIndividual);
    ASSERT_TRUE(book.resaveFaxPhonebookData());
    const std::string before = BookBytes();
    // Editable, with noRelay set, which disables the relay choice checked below.
    windows->individual()->setCommSettings(kCommSettingsEditable, {.noRelay = true});
    driver.onWindow(kIndividualEntryWindowName,
                    {press(kIECommunicationButton), press(kIEOkButton)});
    driver.onWindow(kCommSettingWindowName,
                    {check([](vl::Window &w) {
                         // The choice is disabled; the record's relay send is still shown.
                         EXPECT_FALSE(w.findWidget(kCSSendRelayRadio)->isEnabled());
                         EXPECT_EQ(w.findWidget(kCSSendRelayRadio)->intValue(), 1);
                         EXPECT_EQ(w.findWidget(kCSRelayStationEdit)->text(), "12");
                     }),
                     press(2401)});
    // Nothing is written, so the record keeps SecureorRelay "2" and its relay settings even though
    // relay cannot be chosen.
    EXPECT_FALSE(windows->OpenEdit(book, *book.getMyFaxRecordByID(id)));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(BookBytes(), before);
}

// Each case picks the group radio in New Entry and runs its actions. Its OK is refused and Cancel
// closes the window, so OpenNew is false, one message appears and the file is unchanged. The two
// name cases add a member, so only the name is at fault.
TEST_F(EntryWindowsTest, GroupOKRules) {
    struct Case {
        const char *name;
        std::vector<vl::ScriptAction> actions;
        std::string message;
    } cases[] = {
        {"no name", {select(kGEBookList, {0}), press(kGEAddButton)}, kNoGroupName},
        {"blank name",
         {type(kGENameEdit, "   "), select(kGEBookList, {0}), press(kGEAddButton)},
         kNoGroupName},
        {"no member", {type(kGENameEdit, "Team")}, kNoMember},
        {"another group's name",
         {type(kGENameEdit, "Sales"), select(kGEBookList, {0}), press(kGEAddButton)},
         kSameGroupName},
    };
    const std::string before = BookBytes();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        driver.clearRecords();
        driver.onWindow(kNewEntryWindowName, {press(kNEGroupRadio), press(kNEOkButton)});
        driver.onWindow(kGroupEntryWindowName,
                        Then(c.actions, {press(kGEOkButton), press(kGECancelButton)}));
        EXPECT_FALSE(windows->OpenNew(book));
        EXPECT_EQ(driver.problems(), "");
        // A name of spaces draws the same message as no name at all, unlike an individual number
        // of spaces, which has its own message.
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(BookBytes(), before);
    }
}

// The new group is saved as "G2" after Sales, the group the constructor added. Sales is then
// edited, loses its first member and draws no duplicate-name alert.
TEST_F(EntryWindowsTest, NewGroupIsSavedAndRenamingKeepsItsOwnName) {
    driver.onWindow(kNewEntryWindowName, {press(kNEGroupRadio), press(kNEOkButton)});
    // Rows 1 and 0 are added together, then row 0 once more. The saved group still has exactly two
    // members, "1" and "2", with count "2".
    driver.onWindow(kGroupEntryWindowName,
                    {type(kGENameEdit, "Team"), select(kGEBookList, {1, 0}), press(kGEAddButton),
                     select(kGEBookList, {0}), press(kGEAddButton), press(kGEOkButton)});
    EXPECT_TRUE(windows->OpenNew(book));
    std::vector<Record> groups = Reloaded(kFaxRecordGroup);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].text(Id_Key), "G2");
    EXPECT_EQ(groups[1].text(EntryNum_Key), "2");
    EXPECT_EQ(*groups[1].list(EntryList_Key), (Record::List{"1", "2"}));

    // Editing Sales: its own name is no duplicate; dropping a member saves.
    driver.onWindow(kGroupEntryWindowName,
                    {check([](vl::Window &w) {
                         EXPECT_EQ(w.title(), "Edit Group Entry");
                         EXPECT_EQ(w.findWidget(kGEMembersList)->rows().size(), 2u);
                     }),
                     select(kGEMembersList, {0}), press(kGERemoveButton), press(kGEOkButton)});
    // The group passed is Sales as reread from the file, with members "1" and "2"; removing row 0
    // drops "1".
    EXPECT_TRUE(windows->OpenEdit(book, Reloaded(kFaxRecordGroup)[0]));
    EXPECT_EQ(driver.problems(), "");
    // No alert: the name Sales matches only the group being edited.
    EXPECT_TRUE(driver.alerts().empty());
    groups = Reloaded(kFaxRecordGroup);
    EXPECT_EQ(groups[0].text(GroupName_Key), "Sales");
    EXPECT_EQ(*groups[0].list(EntryList_Key), (Record::List{"2"}));
}

TEST_F(EntryWindowsTest, GroupLimits) {
    // A group of 50 members takes no 51st.
    Record::List fifty;
    // The loop runs from 3 to 52, so it adds 50 individuals and Big lists every Id the model
    // returned.
    for (int i = 3; i <= 52; ++i)
        fifty.push_back(book.addFaxRecordsToPBByType(Person("P" + std::to_string(i), "1"),
                                                     kFaxRecordIndividual));
    book.addFaxRecordsToPBByType(Group("Big", fifty), kFaxRecordGroup);
    ASSERT_TRUE(book.resaveFaxPhonebookData());
    const std::string before = BookBytes();
    // After Add the members list must still hold 50 rows, so no 51st member was taken.
    driver.onWindow(kGroupEntryWindowName,
                    {select(kGEBookList, {0}), press(kGEAddButton), check([](vl::Window &w) {
                         EXPECT_EQ(w.findWidget(kGEMembersList)->rows().size(), 50u);
                     }),
                     press(kGEOkButton)});
    EXPECT_FALSE(windows->OpenEdit(book, book.getAddrsByType(kFaxRecordGroup)->back()));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{kGroupOf50});
    EXPECT_EQ(BookBytes(), before);

    // The 5001st group: message, window closed, nothing written.
    for (int i = 3; i <= kMaxPhonebookGroups; ++i) {
        // Each group gets its Id set here, since addAddrsFromPBByType stores the record's own Id.
        // Together with Sales and Big this gives kMaxPhonebookGroups groups, held in memory only.
        Record g = Group("G" + std::to_string(i), {"1"});
        g.set(Id_Key, "G" + std::to_string(i));
        book.addAddrsFromPBByType(g, kFaxRecordGroup);
    }
    driver.clearRecords();
    driver.onWindow(kNewEntryWindowName, {press(kNEGroupRadio), press(kNEOkButton)});
    driver.onWindow(kGroupEntryWindowName, {type(kGENameEdit, "One more"), select(kGEBookList, {0}),
                                            press(kGEAddButton), press(kGEOkButton)});
    EXPECT_FALSE(windows->OpenNew(book));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{kGroupsFull});
    // The baseline was taken after Big was saved, and none of the extra groups were written, so
    // the bytes must still match it.
    EXPECT_EQ(BookBytes(), before);
}

TEST_F(EntryWindowsTest, AFailedWriteLeavesThePreviousBook) {
    // The book's folder is a file now: the write fails, the window stays open.
    const std::string before = BookBytes();
    // A plain file named "blocked" sits where a folder is needed, so writing "blocked/book.gap"
    // fails while the default book is never touched.
    const std::string blocked = folders.dir().file("blocked");
    WriteFile(blocked, "");
    book.usePhonebookFile(blocked + "/book.gap");
    driver.onWindow(kIndividualEntryWindowName, Then(Typed("Kato", "0633334444"),
                                                     {press(kIEOkButton), press(kIECancelButton)}));
    // Calling NewEntry on individual() needs only the individual window's script; OK is refused
    // with kNotSaved and Cancel then closes the window.
    EXPECT_FALSE(windows->individual()->NewEntry(book));
    EXPECT_EQ(driver.problems(), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{kNotSaved});
    // The model still holds only the two seeds, so the entry whose write failed is not kept in
    // memory, and Id "3" does not exist.
    EXPECT_EQ(book.getFaxCountByType(kFaxRecordIndividual), 2);
    EXPECT_EQ(book.getMyFaxRecordByID("3"), nullptr);
    EXPECT_EQ(BookBytes(), before);
}

TEST_F(EntryWindowsTest, NewNeedsTheBookFile) {
    std::filesystem::remove(folders.defaultBook());
    // With the default book removed, OpenNew returns false even though no window script is
    // registered.
    EXPECT_FALSE(windows->OpenNew(book));
    EXPECT_EQ(driver.problems(), "");
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.alerts()[0].alert.informativeText,
              "The current phone book file does not exist. Create or open a phone book first.");
}

} // namespace

// The entry rules take the names the recipient window takes, and Japanese in
// every text field; a character without a Shift-JIS form gets the field's own
// message.
TEST(EntryRules, JapaneseNamesAndTexts) {
    // For each name case a refusal is expected exactly when the case has no itemName, and the
    // refusal names the Name_Key field.
    for (const auto &n : recipient_cases::kJapaneseNames) {
        SCOPED_TRACE(n.label);
        Record e = FaxPhonebookModel::initFax();
        e.set(Name_Key, n.name);
        e.set(Address_Key, "0312345678");
        auto refusal = CheckIndividualFields(e, false, false);
        EXPECT_EQ(!refusal, n.itemName != nullptr);
        if (refusal)
            EXPECT_EQ(refusal->field, Name_Key);
    }
    // Pairs each text field with its filter data, so a refusal can be checked against that
    // filter's own messageKey.
    struct {
        const char *key;
        const TextEditFilterData &filter;
    } fields[] = {{Company_Key, companyFltrData}, {Tel_Key, telFltrData}, {Memo_Key, memoFltrData}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.key);
        Record e = FaxPhonebookModel::initFax();
        e.set(Name_Key, "鈴木花子");
        e.set(Address_Key, "0612345678");
        // Kanji together with half-width katakana and a space is accepted in each of the three
        // fields.
        e.set(f.key, "鈴木商事株式会社 ｽｽﾞｷ");
        EXPECT_FALSE(CheckIndividualFields(e, false, false));
        e.set(f.key, "鈴木😀");
        auto refusal = CheckIndividualFields(e, false, false);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->messageKey, f.filter.messageKey);
        EXPECT_EQ(refusal->field, f.key);
    }
}

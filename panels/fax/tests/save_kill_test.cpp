// A save killed at any step (after the temporary file is made, after each write, after the sync,
// after the rename) leaves the old book or the new one, valid, for every kind of change, also
// when the phone book window's file buttons make the change.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "panels/fax/exchange/contact_exchange.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "panels/fax/tests/fax_panels_fixture.h"
#include "panels/fax/windows/fax_phonebook_entry_windows.h"
#include "platform/bundle.h"
#include "platform/folders.h"
#include "platform/nib.h"
#include "platform/scripted_driver.h"
#include "tests/support/phonebook_fixtures.h"

using namespace fax_test;

namespace {

// g_steps counts hook calls in the forked child; g_killAt is the call to die at. Counting starts
// at 1, so 0 never matches and the child runs to the end.
int g_steps = 0;
int g_killAt = 0; // 0: never

// Called by the atomic write at each step; on call number g_killAt the process sends itself
// SIGKILL, so nothing after that step runs, not even destructors. With g_killAt 2, the first call
// counts to 1 and returns, the second counts to 2 and dies.
void KillAtStep(const char *) {
    if (++g_steps == g_killAt)
        kill(getpid(), SIGKILL);
}

// The book as it reads back, without time stamps (a new entry takes the current minute);
// nullopt when the file is missing; "unreadable" or "invalid" when it fails.
std::optional<std::string> BookState(const std::string &path) {
    // A missing file gives nullopt, which compares unequal to any string state.
    if (!vl::FileExists(path))
        return std::nullopt;
    FaxPhonebookModel model;
    if (!model.readMyFaxFile(path))
        return "unreadable";
    if (!model.describeFirstFault().empty())
        return "invalid: " + model.describeFirstFault();
    std::string out;
    // Individuals come before groups, and records keep the model's order, so two states are equal
    // only when entries and order both match.
    for (int type : {kFaxRecordIndividual, kFaxRecordGroup})
        for (Record r : *model.getAddrsByType(type)) {
            // The time stamp is dropped so a state written in one run compares equal to one
            // written in a later minute.
            r.erase(TimeStamp_Key);
            for (const auto &[key, value] : r.values()) {
                out += key + "=";
                // A list value becomes its items each followed by a comma, e.g. {"1","2"} gives
                // "1,2,"; each key ends with ";" and each record with a newline.
                if (const auto *list = std::get_if<Record::List>(&value))
                    for (const std::string &item : *list)
                        out += item + ",";
                else
                    out += std::get<std::string>(value);
                out += ";";
            }
            out += "\n";
        }
    return out;
}

// Runs the change in a child that is killed at step n of its writes; true when it finished.
bool RunKilledAt(int n, const std::function<void()> &change) {
    // The change runs in a forked child so SIGKILL ends only the child; the parent waits and reads
    // the book afterwards.
    pid_t pid = fork();
    if (pid == 0) {
        // The child starts its own count and installs the hook before the change; _exit(0) ends it
        // without running the parent's gtest teardown or atexit handlers.
        g_steps = 0;
        g_killAt = n;
        vl::SetAtomicWriteStepHook(KillAtStep);
        change();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by signal must be SIGKILL and means the kill step was reached; any normal exit returns
    // true, but only status 0 passes, so the child's exit codes 3 and 4 show up as failures here.
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        return false;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return true;
}

// Plays an entry window of the phone book nib through `run`: its OK writes the book.
void PlayEntryWindow(const char *window, std::vector<vl::ScriptAction> actions,
                     const std::function<void(FaxPhonebookEntryWindows &)> &run) {
    // Runs inside the child, so a missing bundle or nib ends the child with status 4 rather than
    // failing an assertion there.
    auto bundle = vl::Bundle::Open(FAX_PANELS_BUNDLE_DIR);
    auto nib = bundle ? vl::Nib::Load(*bundle, "Phonebook_Default00") : nullptr;
    if (!nib)
        _exit(4);
    FaxPBPopupWinInPanel parent(nullptr, nullptr);
    parent.SetPDEBundleRef(bundle.get());
    FaxPhonebookEntryWindows windows(parent, *nib, nullptr);
    vl::ScriptedDriver driver;
    // The scripted driver answers the entry window only while run executes, since the scope ends
    // with this function.
    vl::ScopedUIDriver use(driver);
    driver.onWindow(window, std::move(actions));
    run(windows);
}

// One kind of book change; writes says whether it should alter the book, which decides the
// expected number of kill points.
struct Change {
    const char *name;
    std::function<void(FaxPhonebookModel &, const UserFolders &)> run;
    bool writes;
};

} // namespace

TEST(SaveKill, EveryStepOfEverySaveLeavesTheOldOrTheNewBook) {
    UserFolders folders;
    vl::ScriptedDriver driver;
    vl::ScopedUIDriver use(driver);
    const std::string good = folders.dir().file("good.csv"), wide = folders.dir().file("wide.csv");
    WriteFile(good,
              VsabfCsv({{{"DisplayName", "Ito"}, {"FaxNumber", "4"}, {"E-mailAddress", "a@b"}},
                        {{"DisplayName", "Ueda"}, {"FaxNumber", "5"}, {"E-mailAddress", "c@d"}}}));
    WriteFile(wide, VsabfCsv({{{"DisplayName", std::string(60, 'w')},
                               {"FaxNumber", "6"},
                               {"E-mailAddress", "e@f"}}}));
    const std::string fresh = folders.dir().file("fresh.gap");

    // Each lambda runs in the child on a model already loaded from the current book.
    const Change changes[] = {
        {"add",
         [](FaxPhonebookModel &m, const UserFolders &) {
             m.addFaxRecordsToPBByType(Individual("New", "9"), kFaxRecordIndividual);
             m.resaveFaxPhonebookData();
         },
         true},
        {"edit",
         [](FaxPhonebookModel &m, const UserFolders &) {
             Record e = *m.getMyFaxRecordByID("1");
             e.set(Name_Key, "Edited");
             m.replaceFaxRecordsFromPBByID(e, kFaxRecordIndividual);
         },
         true},
        {"delete",
         [](FaxPhonebookModel &m, const UserFolders &) {
             Record gone;
             gone.set(Id_Key, "1");
             std::vector<Record> list{gone};
             m.delectFaxRecordsFromPB(&list);
         },
         true},
        {"accepted import",
         [&](FaxPhonebookModel &m, const UserFolders &) { vl::ImportContactsFile(m, good, false); },
         true},
        {"refused import",
         [&](FaxPhonebookModel &m, const UserFolders &) { vl::ImportContactsFile(m, wide, false); },
         false},
        {"individual entry window, new",
         [](FaxPhonebookModel &m, const UserFolders &) {
             using namespace vl::script;
             PlayEntryWindow(
                 kIndividualEntryWindowName,
                 {type(kIENameEdit, "Ueda"), type(kIENumberEdit, "3"), press(kIEOkButton)},
                 [&](FaxPhonebookEntryWindows &w) { w.individual()->NewEntry(m); });
         },
         true},
        {"individual entry window, edit",
         [](FaxPhonebookModel &m, const UserFolders &) {
             using namespace vl::script;
             PlayEntryWindow(kIndividualEntryWindowName,
                             {type(kIENameEdit, "Edited"), press(kIEOkButton)},
                             [&](FaxPhonebookEntryWindows &w) {
                                 w.individual()->EditEntry(m, *m.getMyFaxRecordByID("1"));
                             });
         },
         true},
        {"group entry window, new",
         [](FaxPhonebookModel &m, const UserFolders &) {
             using namespace vl::script;
             // Names the group, selects row 1 of the book list, adds it and confirms.
             PlayEntryWindow(kGroupEntryWindowName,
                             {type(kGENameEdit, "Desk"), select(kGEBookList, {1}),
                              press(kGEAddButton), press(kGEOkButton)},
                             [&](FaxPhonebookEntryWindows &w) { w.group()->NewGroup(m); });
         },
         true},
        {"new",
         [&](FaxPhonebookModel &, const UserFolders &) {
             // Writes fresh.gap instead of the default book; reset removes that file first, so its
             // old state is nullopt.
             FaxPhonebookModel::createEmptyFaxPhoneBook(fresh);
         },
         true},
    };

    for (const Change &c : changes) {
        const bool isNew = std::string(c.name) == "new";
        // The "new" change is checked on fresh.gap, every other change on the default book.
        const std::string path = isNew ? fresh : folders.defaultBook();
        // The old book: two individuals and a group.
        auto reset = [&] {
            vl::RemoveItem(fresh);
            vl::RemoveItem(folders.defaultBook());
            FaxPhonebookModel m;
            ASSERT_TRUE(m.initialFaxPhoneBook());
            m.addFaxRecordsToPBByType(Individual("Sato", "1"), kFaxRecordIndividual);
            m.addFaxRecordsToPBByType(Individual("Kato", "2"), kFaxRecordIndividual);
            Record g = FaxPhonebookModel::initFaxGroup();
            g.set(GroupName_Key, "Team");
            g.set(EntryNum_Key, "2");
            g.setList(EntryList_Key, {"1", "2"});
            m.addFaxRecordsToPBByType(g, kFaxRecordGroup);
            ASSERT_TRUE(m.resaveFaxPhonebookData());
        };
        auto change = [&] {
            FaxPhonebookModel m;
            // Exit code 3 tells the parent the current book could not be loaded in the child.
            if (!m.initialFaxPhoneBook())
                _exit(3);
            c.run(m, folders);
        };
        reset();
        const auto oldState = BookState(path);
        // An unkilled run gives the new state: it must differ from the old one exactly when the
        // change writes, and must read back valid.
        ASSERT_TRUE(RunKilledAt(0, change)) << c.name;
        const auto newState = BookState(path);
        EXPECT_EQ(newState != oldState, c.writes) << c.name;
        ASSERT_TRUE(newState) << c.name;
        EXPECT_TRUE(newState->rfind("unreadable", 0) != 0 && newState->rfind("invalid", 0) != 0)
            << c.name << ": " << *newState;

        int kills = 0;
        // Kills at steps 1, 2, … until the child finishes; each killed run must leave exactly the
        // old or the new book.
        for (int n = 1; n < 50; ++n) {
            reset();
            if (RunKilledAt(n, change))
                break;
            ++kills;
            const auto state = BookState(path);
            EXPECT_TRUE(state == oldState || state == newState)
                << c.name << " killed at step " << n << ": " << state.value_or("(no file)");
            // Opening the book clears what the killed save left beside it.
            FaxPhonebookModel reopened;
            reopened.readMyFaxFile(path);
            // After reopening, no file in the book's directory may start with the book's file name
            // followed by a dot.
            for (const auto &entry :
                 std::filesystem::directory_iterator(vl::DeletingLastPathComponent(path)))
                EXPECT_EQ(
                    entry.path().filename().string().rfind(vl::LastPathComponent(path) + ".", 0),
                    std::string::npos)
                    << c.name << " killed at step " << n << ": " << entry.path();
        }
        // Made, written, synced, renamed: each a place to die.
        EXPECT_EQ(kills, c.writes ? 4 : 0) << c.name;
    }
}

namespace {

// The phone book window's file buttons, killed at every write step (phone book files and the
// preference file alike): the previous book stays whole, a file written beside it is old or new,
// and the current phone book is always a valid one.
class WindowSaveKill : public FaxPanelsTest {};

// Each file button runs in a forked child, killed at each write step. It checks that both books
// read as old or new, and that the preference still names one of the two books, which must read as
// valid.
TEST_F(WindowSaveKill, ABookFileButtonKilledAtAnyStepLeavesThePreviousBookWhole) {
    const std::string book = folders.defaultBook(), office = folders.dir().file("office.gap");
    const std::string csv = folders.dir().file("add.csv");
    WriteFile(csv,
              VsabfCsv({{{"DisplayName", "Ueda"}, {"FaxNumber", "5"}, {"E-mailAddress", "a@b"}}}));
    auto write = [](const std::string &path,
                    std::vector<std::pair<const char *, const char *>> people) {
        FaxPhonebookModel m;
        m.usePhonebookFile(path);
        for (const auto &[name, number] : people)
            m.addFaxRecordsToPBByType(Individual(name, number), kFaxRecordIndividual);
        Record g = FaxPhonebookModel::initFaxGroup();
        g.set(GroupName_Key, "Team");
        g.set(EntryNum_Key, "1");
        g.setList(EntryList_Key, {"1"});
        m.addFaxRecordsToPBByType(g, kFaxRecordGroup);
        ASSERT_TRUE(m.saveMyFaxData());
    };
    // Rewrites the default book (Sato, Kato, group Team) and office.gap (Ito, group Team), then
    // points the preference at the default book.
    auto reset = [&] {
        std::filesystem::create_directories(folders.bookFolder());
        write(book, {{"Sato", "1"}, {"Kato", "2"}});
        write(office, {{"Ito", "3"}});
        FaxPhonebookModel().getMyFaxFileNameFromConfig();
        ASSERT_TRUE(FaxPhonebookModel().setMyFaxFileNameToPreferenceFile(book));
    };
    using namespace vl::script;
    struct Op {
        const char *name;
        std::vector<vl::ScriptAction> steps;
        std::function<void(vl::ScriptedDriver &)> answers;
    } ops[] = {
        {"new over another book",
         {press(kPBNewBookButton)},
         [&](vl::ScriptedDriver &d) { d.answerPanel(office); }},
        {"save as over another book",
         {press(kPBSaveAsButton)},
         [&](vl::ScriptedDriver &d) { d.answerPanel(office); }},
        {"open", {press(kPBOpenButton)}, [&](vl::ScriptedDriver &d) { d.answerPanel(office); }},
        {"import",
         {press(kPBImportButton)},
         [&](vl::ScriptedDriver &d) {
             d.onWindow(kImportWindowName, {pick(kIMDataTypePopup, 0), press(kIMOkButton)});
             d.answerPanel(csv);
         }},
    };
    for (const Op &op : ops) {
        // In the child: open the panel, set the panels' answers, press the button then Cancel in
        // the phone book window, and reach that window through Look Up and Cancel in the recipient
        // window.
        auto change = [&] {
            Open();
            op.answers(driver);
            std::vector<vl::ScriptAction> steps = op.steps;
            steps.push_back(press(kPBCancelButton));
            driver.onWindow(kPhonebookWindowName, steps);
            driver.onWindow(kRecipientWindowName, {press(kDFLookUpButton), press(kDFCancelButton)});
            Print();
        };
        reset();
        const auto oldBook = BookState(book), oldOffice = BookState(office);
        ASSERT_TRUE(RunKilledAt(0, change)) << op.name;
        const auto newBook = BookState(book), newOffice = BookState(office);
        // Open may write no book file, so only it is allowed to change nothing.
        EXPECT_TRUE(newBook != oldBook || newOffice != oldOffice || std::string(op.name) == "open")
            << op.name << " changed nothing";
        int kills = 0;
        for (int n = 1; n < 80; ++n) {
            reset();
            if (RunKilledAt(n, change))
                break;
            ++kills;
            const auto stateBook = BookState(book), stateOffice = BookState(office);
            EXPECT_TRUE(stateBook == oldBook || stateBook == newBook)
                << op.name << " killed at step " << n << ": " << stateBook.value_or("(no file)");
            EXPECT_TRUE(stateOffice == oldOffice || stateOffice == newOffice)
                << op.name << " killed at step " << n << ": " << stateOffice.value_or("(no file)");
            // The preference is read back after each kill: it must name one of the two books, and
            // that book must read as valid.
            std::optional<std::string> current = FaxPhonebookModel().getMyFaxFileNameFromConfig();
            ASSERT_TRUE(current) << op.name << " killed at step " << n;
            EXPECT_TRUE(*current == book || *current == office) << *current;
            const auto state = BookState(*current);
            EXPECT_TRUE(state && state->rfind("unreadable", 0) != 0 &&
                        state->rfind("invalid", 0) != 0)
                << op.name << " killed at step " << n << ": the current book is "
                << state.value_or("(no file)");
        }
        // The number of write steps differs between buttons, so only at least one kill is
        // required.
        EXPECT_GT(kills, 0) << op.name;
    }
}

} // namespace

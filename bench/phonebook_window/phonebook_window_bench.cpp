// Times the phone book selection window, headless, on a full book (9,999 individuals, 5,000
// groups, the first group of 50 members) through the fax plug-in and a scripted person:
//   open    from the look-up button to the window showing the book
//   search  one keystroke in the search field (the list filtered again), median of a few
//   pick    adding the 50-member group to the picked list
//   import  Import of a device CSV of 9,999 rows into an empty book, from the button to the
//           window showing the book again (the file read, checked, saved and shown)
//
//   phonebook_window_bench [RUNS]    median of RUNS (default 7) in milliseconds, wall clock and
//                                    the process's CPU time (which a loaded machine inflates less)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "panels/fax/panels/direct_fax_panel.h"
#include "panels/fax/windows/fax_phonebook_windows.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/plugin_loader.h"
#include "platform/preferences.h"
#include "platform/print_settings.h"
#include "platform/scripted_driver.h"
#include "tests/support/phonebook_fixtures.h"

using namespace fax_test;
using Clock = std::chrono::steady_clock;

// A wall-clock and a CPU-time point.
struct Stamp {
    Clock::time_point wall;
    double cpu = 0; // ms
    // CPU time is the whole process's, across all its threads.
    static Stamp Now() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return {Clock::now(), double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6};
    }
};

namespace {

std::string Text(const char *format, int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, i);
    return buf;
}

// Every individual and every group the book allows, then a save; the program exits if the save is
// refused, printing the reason.
void MakeFullBook(const std::string &path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FaxPhonebookModel model;
    model.usePhonebookFile(path);
    for (int i = 1; i <= kMaxPhonebookIndividuals; ++i) {
        Record e = FaxPhonebookModel::initFax();
        e.set(Name_Key, Text("Person %d", i));
        e.set(Address_Key, Text("03%08d", i));
        e.set(Company_Key, Text("Company %d", i % 97));
        model.addFaxRecordsToPBByType(e, kFaxRecordIndividual);
    }
    for (int k = 1; k <= kMaxPhonebookGroups; ++k) {
        Record group = FaxPhonebookModel::initFaxGroup();
        group.set(GroupName_Key, Text("Group %d", k));
        Record::List members;
        // Only group 1 is full-size; every other group has 10 members.
        int size = k == 1 ? kMaxPhonebookGroupMembers : 10;
        for (int m = 0; m < size; ++m)
            members.push_back(std::to_string((k * 7 + m * 131) % kMaxPhonebookIndividuals + 1));
        // The stated member count matches the list's length.
        group.set(EntryNum_Key, std::to_string(members.size()));
        group.setList(EntryList_Key, members);
        group.set(Id_Key, Text("G%d", k));
        model.addAddrsFromPBByType(group, kFaxRecordGroup);
    }
    if (!model.saveMyFaxData()) {
        std::fprintf(stderr, "the full book was not saved: %s\n", model.saveRefusal().c_str());
        std::exit(1);
    }
}

// Wall and CPU milliseconds between two stamps.
struct Span {
    double wall, cpu;
};
Span Ms(const Stamp &a, const Stamp &b) {
    return {std::chrono::duration<double, std::milli>(b.wall - a.wall).count(), b.cpu - a.cpu};
}

// Upper middle for an even count; 0 when empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Report(const char *what, const std::vector<Span> &spans, const std::string &note = {}) {
    std::vector<double> wall, cpu;
    for (const Span &s : spans) {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
    }
    std::printf("%-28s %8.1f %8.1f  %s\n", what, Median(wall), Median(cpu), note.c_str());
}

} // namespace

int main(int argc, char **argv) {
    // Defaults to 7 runs; a count below 1 becomes 1.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    UserFolders folders;
    std::filesystem::create_directories(folders.dir().file("machine"));
    vl::test::ScopedEnv machine("VL_SYSTEM_PREFERENCES_DIR", folders.dir().file("machine"));
    MakeFullBook(folders.defaultBook());

    std::string error;
    auto plugin = vl::LoadedPlugIn::Load(FAX_PANELS_BUNDLE_DIR, &error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    vl::PrintSession session;
    session.setCurrentPrinter("FaxQueue");
    vl::PrintSettings settings;
    vl::PPDFilePtr ppd = vl::OpenPPDFile(VL_SOURCE_DIR "/ppd/vldirectfax.ppd");
    vl::BasicPDECallback callback(&session, &settings, ppd.get());
    auto panels = plugin->plugIn().PDEPanelsForType(vl::kPrintDialogPDEType, callback);
    if (panels.size() != 2)
        return 1;
    for (auto &panel : panels)
        panel->restoreValuesAndReturnError(nullptr);

    using namespace vl::script;
    std::vector<Span> open, search, pick;
    size_t picked = 0, shownAfterSearch = 0;
    // This row only holds the first group while the list is unfiltered, which is why the script
    // types an empty search just before selecting it.
    const int groupRow = kMaxPhonebookIndividuals; // the first group follows the individuals
    for (int run = 0; run < runs; ++run) {
        vl::ScriptedDriver driver;
        vl::ScopedUIDriver use(driver);
        Stamp t0;
        // Records a stamp when the driver reaches it; between two marks lies exactly one scripted
        // action.
        auto mark = [](Stamp *t) { return check([t](vl::Window &) { *t = Stamp::Now(); }); };
        Stamp shown, picks0, picks1;
        std::vector<Stamp> keys(5);
        // `shown` is stamped as soon as the window appears. Each pair of neighbouring key stamps
        // brackets one longer prefix typed.
        driver.onWindow(kPhonebookWindowName,
                        {mark(&shown), mark(&keys[0]), type(kPBSearchField, "P"), mark(&keys[1]),
                         type(kPBSearchField, "Pe"), mark(&keys[2]), type(kPBSearchField, "Per"),
                         mark(&keys[3]), type(kPBSearchField, "Pers"), mark(&keys[4]),
                         check([&](vl::Window &w) {
                             // The number of rows still listed after "Pers", kept from the last
                             // run.
                             shownAfterSearch = w.findWidget(kPBBookList)->rows().size();
                         }),
                         type(kPBSearchField, ""), select(kPBBookList, {groupRow}), mark(&picks0),
                         press(kPBAddToListButton), mark(&picks1), check([&](vl::Window &w) {
                             // The size of the picked list after the group was added.
                             picked = w.findWidget(kPBPickedList)->rows().size();
                         }),
                         press(kPBCancelButton)});
        // t0 is taken just before look-up is pressed, so `open` runs from that press to the phone
        // book window's first step.
        driver.onWindow(kRecipientWindowName,
                        {mark(&t0), press(kDFLookUpButton), press(kDFCancelButton)});
        // Calling shouldPrint is what brings up the recipient window and so runs both scripts.
        for (auto &panel : panels)
            panel->shouldPrint();
        if (!driver.problems().empty()) {
            std::fprintf(stderr, "%s\n", driver.problems().c_str());
            return 1;
        }
        open.push_back(Ms(t0, shown));
        // Four keystrokes a run, each one sample of `search`.
        for (int k = 1; k < 5; ++k)
            search.push_back(Ms(keys[size_t(k - 1)], keys[size_t(k)]));
        pick.push_back(Ms(picks0, picks1));
    }
    // Import: an empty current book, the CSV chosen in the import window and the open panel.
    std::vector<Span> import;
    size_t imported = 0;
    {
        // One CSV row for each individual the book can hold, named P1 upwards.
        std::vector<fax_test::Row> rows;
        for (int i = 1; i <= kMaxPhonebookIndividuals; ++i)
            rows.push_back(FaxRow(Text("P%d", i), Text("03%08d", i)));
        WriteFile(folders.dir().file("device.csv"), EwsCsv(5, 3, rows));
    }
    for (int run = 0; run < runs; ++run) {
        // Every run starts from an empty book, so each import adds all the rows again.
        if (!FaxPhonebookModel::createEmptyFaxPhoneBook(folders.defaultBook()))
            return 1;
        vl::ScriptedDriver driver;
        vl::ScopedUIDriver use(driver);
        auto mark = [](Stamp *t) { return check([t](vl::Window &) { *t = Stamp::Now(); }); };
        Stamp before, after;
        // The import window takes the first data type and OK. The file panel is then answered with
        // the CSV's path.
        driver.onWindow(kImportWindowName,
                        {vl::script::pick(kIMDataTypePopup, 0), press(kIMOkButton)});
        driver.answerPanel(folders.dir().file("device.csv"));
        // Pressing import runs the import window and the file panel before the next mark, so
        // before-to-after covers reading, checking, saving and showing the book.
        driver.onWindow(
            kPhonebookWindowName,
            {mark(&before), press(kPBImportButton), mark(&after),
             check([&](vl::Window &w) { imported = w.findWidget(kPBBookList)->rows().size(); }),
             press(kPBCancelButton)});
        // As in the earlier runs, look-up on the recipient window is what opens the phone book
        // window.
        driver.onWindow(kRecipientWindowName, {press(kDFLookUpButton), press(kDFCancelButton)});
        for (auto &panel : panels)
            panel->shouldPrint();
        if (!driver.problems().empty()) {
            std::fprintf(stderr, "%s\n", driver.problems().c_str());
            return 1;
        }
        import.push_back(Ms(before, after));
    }

    // Medians are in milliseconds: wall time first, then the process's CPU time.
    std::printf("book: %d individuals, %d groups; %d runs, median ms\n", kMaxPhonebookIndividuals,
                kMaxPhonebookGroups, runs);
    std::printf("%-28s %8s %8s\n", "", "wall", "cpu");
    Report("open the selection window", open);
    Report("search, one keystroke", search,
           "(" + std::to_string(shownAfterSearch) + " rows left after \"Pers\")");
    Report("pick a 50-member group", pick, "(" + std::to_string(picked) + " picked)");
    Report("import a 9,999-row CSV", import, "(" + std::to_string(imported) + " rows shown)");
    return 0;
}

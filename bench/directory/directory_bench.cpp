// Times the office directory against a private slapd on loopback holding 10,000 people
// (StartTLS with the test CA, as a person's settings would have it):
//   search        one whole search (connect, StartTLS, search, answer), several texts
//   keystroke     one key typed in the recipient window's directory field: the windows'
//                 thread's share (the search itself runs on the worker)
//   answer shown  the answer put into the window's list on the windows' thread
//   phone book    one key typed in the phone book window's search on a full book (9,999),
//                 today's search, for comparison
//
//   directory_bench [RUNS]    medians of RUNS (default 7), milliseconds, wall and CPU
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "panels/fax/directory/directory_search.h"
#include "panels/fax/panels/direct_fax_panel.h"
#include "panels/fax/windows/fax_phonebook_windows.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/main_queue.h"
#include "platform/plugin_loader.h"
#include "platform/preferences.h"
#include "platform/print_settings.h"
#include "platform/scripted_driver.h"
#include "tests/support/phonebook_fixtures.h"
#include "tests/support/private_slapd.h"

using namespace fax_test;
using Clock = std::chrono::steady_clock;

namespace {

// A wall-clock point and the process's CPU time in milliseconds, taken together. Process CPU time
// covers all of its threads, so a worker thread's search counts in it too.
struct Stamp {
    Clock::time_point wall;
    double cpu = 0; // ms, the process's
    static Stamp Now() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        // Seconds times 1000 plus nanoseconds over a million: 2 s and 500000 ns give 2000.5 ms.
        return {Clock::now(), double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6};
    }
};
struct Span {
    double wall, cpu;
};
// Gives b minus a, so a must be the earlier stamp.
Span Ms(const Stamp &a, const Stamp &b) {
    return {std::chrono::duration<double, std::milli>(b.wall - a.wall).count(), b.cpu - a.cpu};
}
// Takes a copy and sorts it. With an even count it takes the upper of the two middle values:
// [1,2,3,9] gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
// The wall and CPU medians are taken separately, so the two may come from different runs.
void Report(const std::string &what, const std::vector<Span> &spans, const std::string &note = {}) {
    std::vector<double> wall, cpu;
    for (const Span &s : spans) {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
    }
    std::printf("%-34s %8.2f %8.2f  %s\n", what.c_str(), Median(wall), Median(cpu), note.c_str());
}

// Formats one int; output longer than 63 characters is cut short by snprintf.
std::string Text(const char *format, int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, i);
    return buf;
}

// Fills the book with the maximum number of individuals and no groups, then saves it. The program
// exits on a failed save, because the phone book timings need the full book.
void MakeFullBook(const std::string &path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FaxPhonebookModel model;
    model.usePhonebookFile(path);
    for (int i = 1; i <= kMaxPhonebookIndividuals; ++i) {
        Record e = FaxPhonebookModel::initFax();
        e.set(Name_Key, Text("Person %d", i));
        // "03" and eight zero-padded digits: person 777 gets "0300000777".
        e.set(Address_Key, Text("03%08d", i));
        e.set(Company_Key, Text("Company %d", i % 97));
        model.addFaxRecordsToPBByType(e, kFaxRecordIndividual);
    }
    if (!model.saveMyFaxData()) {
        std::fprintf(stderr, "the book was not saved\n");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv) {
    // A count below 1 becomes 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int people = 10000;
    UserFolders folders;
    std::filesystem::create_directories(folders.dir().file("machine"));
    vl::test::ScopedEnv machine("VL_SYSTEM_PREFERENCES_DIR", folders.dir().file("machine"));
    PrivateSlapd server(PrivateSlapd::ManyPeople(people));
    if (!server.ok()) {
        std::fprintf(stderr, "%s\n", server.why().c_str());
        return 1;
    }
    // The settings are written before ConfiguredDirectories is called below.
    server.writeSettings(folders.dir().file("config"), "office");
    MakeFullBook(folders.defaultBook());

    std::printf("directory: %d people on loopback (StartTLS); phone book: %d individuals; "
                "%d runs, median ms\n",
                people, kMaxPhonebookIndividuals, runs);
    std::printf("%-34s %8s %8s\n", "", "wall", "cpu");

    const std::vector<vl::DirectorySettings> directories = vl::ConfiguredDirectories();
    // Each text is searched `runs` times. The number found and the size-limit flag shown come from
    // the last run.
    for (const char *text : {"Person 04321", "Company 042", "03-0000-0777", "Person 0"}) {
        std::vector<Span> spans;
        size_t found = 0;
        bool truncated = false;
        for (int run = 0; run < runs; ++run) {
            Stamp a = Stamp::Now();
            vl::DirectoryAnswer answer = vl::SearchDirectories(directories, text);
            spans.push_back(Ms(a, Stamp::Now()));
            // Any failed search ends the bench with status 1.
            if (answer.status != vl::DirectoryAnswer::Status::ok) {
                std::fprintf(stderr, "%s\n", answer.message.c_str());
                return 1;
            }
            found = answer.people.size();
            truncated = answer.truncated;
        }
        Report(std::string("search \"") + text + "\"", spans,
               "(" + std::to_string(found) + (truncated ? ", size limit" : "") + ")");
    }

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
    // Without exactly two panels the bench exits with status 1 and prints nothing.
    if (panels.size() != 2)
        return 1;
    for (auto &panel : panels)
        panel->restoreValuesAndReturnError(nullptr);

    using namespace vl::script;
    std::vector<Span> keystroke, shown, answered, book;
    size_t rows = 0, bookRows = 0;
    for (int run = 0; run < runs; ++run) {
        vl::ScriptedDriver driver;
        vl::ScopedUIDriver use(driver);
        // A scripted check that stamps the time when the driver reaches it. Between two marks lies
        // one scripted action, so the difference times that action alone.
        auto mark = [](Stamp *t) { return check([t](vl::Window &) { *t = Stamp::Now(); }); };
        // Five stamps bracket four keystrokes: keys[k] minus keys[k-1] is keystroke k.
        std::vector<Stamp> keys(5), pb(5);
        Stamp posted, delivered;
        // Each entry replaces the field's text with a prefix one letter longer, as one more key
        // typed.
        const char *typed[] = {"P", "Pe", "Per", "Pers"};
        std::vector<vl::ScriptAction> recipient;
        for (int k = 0; k < 4; ++k) {
            recipient.push_back(mark(&keys[size_t(k)]));
            recipient.push_back(type(kDFDirectorySearch, typed[k]));
        }
        recipient.push_back(mark(&keys[4]));
        // Polls every 200 µs for up to 10 s wall. `posted` is stamped just before each
        // RunPostedTasks, so when a run of tasks leaves the status saying the answer came from the
        // directory, posted-to-delivered is the time that run took to put the answer in. On a
        // time-out, delivered is about 10 s after start.
        recipient.push_back(check([&](vl::Window &w) {
            // Wait for the answer without running it, then run it alone.
            Stamp start = Stamp::Now();
            while (Ms(start, Stamp::Now()).wall < 10000) {
                posted = Stamp::Now();
                if (vl::RunPostedTasks() > 0 &&
                    w.findWidget(kDFDirectoryStatus)->title().find("from the directory") !=
                        std::string::npos)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            delivered = Stamp::Now();
            // The row count printed is the one from the last run.
            rows = w.findWidget(kDFDirectoryResults)->rows().size();
        }));
        // Look-up is what leads to the phone book window, whose script is set below.
        recipient.push_back(press(kDFLookUpButton));
        recipient.push_back(press(kDFCancelButton));
        std::vector<vl::ScriptAction> selection;
        for (int k = 0; k < 4; ++k) {
            selection.push_back(mark(&pb[size_t(k)]));
            selection.push_back(type(kPBSearchField, typed[k]));
        }
        selection.push_back(mark(&pb[4]));
        selection.push_back(
            check([&](vl::Window &w) { bookRows = w.findWidget(kPBBookList)->rows().size(); }));
        selection.push_back(press(kPBCancelButton));
        // Scripts are matched to windows by name; shouldPrint on each panel is what opens the
        // windows and runs them.
        driver.onWindow(kRecipientWindowName, recipient);
        driver.onWindow(kPhonebookWindowName, selection);
        for (auto &panel : panels)
            panel->shouldPrint();
        // Any problem the driver met while running a script ends the bench with status 1.
        if (!driver.problems().empty()) {
            std::fprintf(stderr, "%s\n", driver.problems().c_str());
            return 1;
        }
        for (int k = 1; k < 5; ++k) {
            keystroke.push_back(Ms(keys[size_t(k - 1)], keys[size_t(k)]));
            book.push_back(Ms(pb[size_t(k - 1)], pb[size_t(k)]));
        }
        // From the last keystroke to the answer being in the list, including the worker's search
        // and the wait to deliver it.
        answered.push_back(Ms(keys[4], delivered));
        shown.push_back(Ms(posted, delivered));
    }
    Report("recipient window, one keystroke", keystroke, "(the windows' thread)");
    Report("answer put into the window", shown,
           "(" + std::to_string(rows) + " rows for \"Pers\", size limit)");
    Report("last keystroke to answer shown", answered);
    Report("phone book window, one keystroke", book,
           "(" + std::to_string(bookRows) + " rows left after \"Pers\")");
    return 0;
}

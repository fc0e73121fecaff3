// From "vlfax send FILE" to the fax dialog on screen, and from "vlfax
// phonebook" to the phone book window on a full book (9,999 individuals,
// 5,000 groups), as whole processes: each run starts this program again in the
// child role, which does what vlfax does and ends the moment its window has
// been drawn. Offscreen; run by hand:
//     QT_QPA_PLATFORM=offscreen build/bench/qt_window/qt_start_bench [RUNS]
// Prints the median and range of RUNS (default 9) in milliseconds. Then, in
// the phone book window on the full book, types "Person 12" in its search
// field a key at a time, each key until the window is drawn again.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "vlfax/phonebook_command.h"
#include "vlfax/send_dialog.h"

extern char **environ;

namespace {

// Ends the process once a top-level window is shown and drawn.
void EndWhenShown() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) {
            w->grab(); // the first picture
            std::fflush(stdout);
            _exit(0);
        }
    QTimer::singleShot(1, EndWhenShown);
}

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// Types into the shown window's search field, timing each key up to the
// window drawn again; prints the times and ends the process.
void TypeWhenShown() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            for (QLineEdit *field : w->findChildren<QLineEdit *>())
                if (field->isClearButtonEnabled()) { // the search field
                    w->grab();
                    for (char key : std::string("Person 12")) {
                        auto start = std::chrono::steady_clock::now();
                        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(key)));
                        QApplication::sendEvent(field, &press);
                        w->grab();
                        std::printf(" %.1f", Ms(start));
                    }
                    QTableView *table = w->findChild<QTableView *>();
                    std::printf(" (%d rows left)\n", table ? table->model()->rowCount() : -1);
                    std::fflush(stdout);
                    _exit(0);
                }
    QTimer::singleShot(1, TypeWhenShown);
}

int Child(int argc, char **argv) {
    QApplication app(argc, argv);
    std::vector<std::string> args(argv + 3, argv + argc);
    std::string what = argv[2];
    QTimer::singleShot(0, what == "typing" ? TypeWhenShown : EndWhenShown);
    if (what == "send") {
        vl::SendRequest req;
        if (!vl::ReadSendRequest(args, req).empty())
            return 2;
        return vl::RunFaxDialog(req, std::cout, std::cerr);
    }
    if (what == "phonebook" || what == "typing")
        return vl::RunPhonebookWindow(args, std::cout, std::cerr);
    return 2;
}

// Whole-process time of one child run, in ms; negative when it failed.
double RunOnce(const char *self, const std::vector<std::string> &args) {
    std::vector<char *> argv = {const_cast<char *>(self), const_cast<char *>("child")};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

void Report(const char *name, const char *self, const std::vector<std::string> &args, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double ms = RunOnce(self, args);
        if (ms < 0) {
            std::printf("%s: the run failed\n", name);
            return;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: median %.0f ms (%.0f to %.0f, %d runs)\n", name, times[times.size() / 2],
                times.front(), times.back(), runs);
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 3 && std::strcmp(argv[1], "child") == 0)
        return Child(argc, argv);
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VL_PLUGIN_PATH", VL_PLUGIN_BUILD_DIR, 0);
    const std::string ppd = VL_SOURCE_DIR "/ppd/vldirectfax.ppd";
    // Settings and the phone book in a folder of the bench's own.
    char home[] = "/tmp/vl-start-bench-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("XDG_RUNTIME_DIR", home, 1);
    Report("vlfax send FILE to the dialog drawn", argv[0],
           {"send", "--ppd", ppd, "--dry-run", VL_SOURCE_DIR "/tests/fixtures/pages/sample.pdf"},
           runs);
    std::string book = std::string(home) + "/full.gap";
    FaxPhonebookModel current; // the default book and its preference file first
    if (std::system((std::string(PHONEBOOK_BENCH " make 9999 5000 ") + book).c_str()) != 0 ||
        !current.initialFaxPhoneBook() || !current.setMyFaxFileNameToPreferenceFile(book)) {
        std::printf("cannot make the full phone book\n");
        return 1;
    }
    Report("vlfax phonebook to the window drawn, full book", argv[0], {"phonebook", "--ppd", ppd},
           runs);
    std::printf("typing \"Person 12\" in its search field, ms a key:");
    std::fflush(stdout);
    RunOnce(argv[0], {"typing", "--ppd", ppd});
    std::system((std::string("rm -rf ") + home).c_str());
}

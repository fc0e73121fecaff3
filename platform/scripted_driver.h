// The test driver: plays a script of user actions each time a window runs
// modally, answers alerts and file panels from queues, and records all it
// is shown. Example:
//
//     using namespace vl::script;
//     vl::ScriptedDriver driver;
//     vl::ScopedUIDriver use(driver);
//     driver.onWindow("RecipientSetting_Default00",
//                     {type(12, "0312345678"), pick(3, 2), press(1)});
//     driver.answerAlert(vl::kAlertSecondButton);
//     ... code that runs the window ...
//     EXPECT_EQ(driver.problems(), "");
//     EXPECT_EQ(driver.alerts()[0].alert.message, "Warning_Delete_Entries_Win_Content_ID");
//
// A person can only act on what is there: an action on a missing, hidden or
// disabled widget (or a disabled menu item) is skipped and noted as a
// problem, like a script that runs out while its window is still open
// (the window then ends with kModalResponseAbort), a window run without a
// script, or an open panel answered with a file not of its types.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_driver.h"

namespace vl {

struct ScriptAction {
    enum class Kind {
        type,
        enter,
        pick,
        pickTitle,
        press,
        select,
        doubleClick,
        setDate,
        close,
        check,
        waitUntil
    };
    Kind kind = Kind::check;
    int tag = 0;
    std::string text;
    int index = 0;
    std::vector<int> rows;
    Date date;
    std::function<void(Window &)> check;
    std::function<bool(Window &)> ready;
    std::string describe() const; // e.g. "press(1)", for problem notes
};

namespace script {
// Focuses the field, empties it and types the text one character at a time:
// each character passes the formatter (a refused one is dropped) and is
// followed by the text-did-change handler. No action is sent.
ScriptAction type(int tag, std::string text);
// Return in a text field: sends its action.
ScriptAction enter(int tag);
// Pop-up: selects item index (0-based) and sends the action.
ScriptAction pick(int tag, int index);
// Pop-up: selects the item with this title and sends the action.
ScriptAction pick(int tag, std::string title);
// Click: a button sends its action; a check box toggles, then sends; a radio
// switches on, then sends.
ScriptAction press(int tag);
inline ScriptAction toggle(int tag) {
    return press(tag);
}
// Table view: selects these rows (0-based) and sends the action.
ScriptAction select(int tag, std::vector<int> rows);
// Table view: selects the row and sends the double action.
ScriptAction doubleClick(int tag, int row);
// Time picker: sets the date and sends the action.
ScriptAction setDate(int tag, Date date);
// The window's close box: closes the window (ends its modal session).
ScriptAction close();
// Runs a check on the window at this point of the script.
ScriptAction check(std::function<void(Window &)> fn);
// Lets time pass as a person waiting would: runs the work worker threads
// post (platform/main_queue.h) until ready(window) holds; noted as a problem
// when it does not within the time.
ScriptAction waitUntil(std::function<bool(Window &)> ready, int timeoutMs = 10000);
} // namespace script

class ScriptedDriver : public UIDriver {
  public:
    struct AlertRecord {
        Alert alert;
        int answer; // the button index answered
    };
    struct PanelRecord {
        FilePanel panel;
        std::optional<std::string> answer;
    };

    // Queues a script for the next showing of the window with this name;
    // several calls queue scripts for successive showings.
    ScriptedDriver &onWindow(const std::string &windowName, std::vector<ScriptAction> actions);
    // Queued answers, used in order; an alert with none queued answers its
    // first button, a file panel with none queued is cancelled.
    ScriptedDriver &answerAlert(int button);
    ScriptedDriver &answerPanel(std::string path);
    ScriptedDriver &cancelPanel();

    // Plays actions at once on a window that is not run modally (a panel's
    // view inside the print dialog), with the same checks as a script.
    void perform(Window &window, const std::vector<ScriptAction> &actions);

    const std::vector<AlertRecord> &alerts() const { return alerts_; }
    const std::vector<PanelRecord> &panels() const { return panels_; }
    const std::vector<HelpRequest> &helpPages() const { return helpPages_; }
    const std::vector<std::string> &windowsRun() const { return windowsRun_; } // names, in order
    int beeps() const { return beeps_; }
    // Everything that did not go as scripted, one note a line; also scripts
    // and answers left unused. Empty when the run matched the script.
    std::string problems() const;
    void clearRecords(); // forgets records and problems, keeps queued scripts and answers

    int runModal(Window &window) override;
    int runAlert(const Alert &alert) override;
    std::optional<std::string> runFilePanel(const FilePanel &panel) override;
    void beep() override { ++beeps_; }
    int openHelpPage(const HelpRequest &request) override;

  private:
    void play(Window &window, const ScriptAction &action);
    void note(std::string problem) { problems_.push_back(std::move(problem)); }

    std::map<std::string, std::deque<std::vector<ScriptAction>>> scripts_;
    std::deque<int> alertAnswers_;
    std::deque<std::optional<std::string>> panelAnswers_;
    std::vector<AlertRecord> alerts_;
    std::vector<PanelRecord> panels_;
    std::vector<HelpRequest> helpPages_;
    std::vector<std::string> windowsRun_;
    std::vector<std::string> problems_;
    int beeps_ = 0;
};

} // namespace vl

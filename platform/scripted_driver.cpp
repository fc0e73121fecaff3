// The scripted test driver.
#include "platform/scripted_driver.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/folders.h"
#include "platform/main_queue.h"

namespace vl {

// ---- actions -------------------------------------------------------------

std::string ScriptAction::describe() const {
    using K = Kind;
    // Builds the text used in problem notes. Pick by index and pick by title both print "pick",
    // told apart by the quotes. waitUntil prints the timeout, which is kept in index.
    std::ostringstream s;
    switch (kind) {
    case K::type:
        s << "type(" << tag << ", \"" << text << "\")";
        break;
    case K::enter:
        s << "enter(" << tag << ")";
        break;
    case K::pick:
        s << "pick(" << tag << ", " << index << ")";
        break;
    case K::pickTitle:
        s << "pick(" << tag << ", \"" << text << "\")";
        break;
    case K::press:
        s << "press(" << tag << ")";
        break;
    case K::select: {
        s << "select(" << tag << ", {";
        for (size_t i = 0; i < rows.size(); ++i)
            s << (i ? ", " : "") << rows[i];
        s << "})";
        break;
    }
    case K::doubleClick:
        s << "doubleClick(" << tag << ", " << index << ")";
        break;
    case K::setDate:
        s << "setDate(" << tag << ")";
        break;
    case K::close:
        s << "close()";
        break;
    case K::check:
        s << "check()";
        break;
    case K::waitUntil:
        s << "waitUntil(" << index << " ms)";
        break;
    }
    return s.str();
}

namespace script {
namespace {
// Only kind and tag are set; the other fields keep their defaults. Actions that target no widget
// get tag 0.
ScriptAction Make(ScriptAction::Kind kind, int tag = 0) {
    ScriptAction a;
    a.kind = kind;
    a.tag = tag;
    return a;
}
} // namespace

ScriptAction type(int tag, std::string text) {
    ScriptAction a = Make(ScriptAction::Kind::type, tag);
    a.text = std::move(text);
    return a;
}
ScriptAction enter(int tag) {
    return Make(ScriptAction::Kind::enter, tag);
}
ScriptAction pick(int tag, int index) {
    ScriptAction a = Make(ScriptAction::Kind::pick, tag);
    a.index = index;
    return a;
}
ScriptAction pick(int tag, std::string title) {
    ScriptAction a = Make(ScriptAction::Kind::pickTitle, tag);
    a.text = std::move(title);
    return a;
}
ScriptAction press(int tag) {
    return Make(ScriptAction::Kind::press, tag);
}
ScriptAction select(int tag, std::vector<int> rows) {
    ScriptAction a = Make(ScriptAction::Kind::select, tag);
    a.rows = std::move(rows);
    return a;
}
ScriptAction doubleClick(int tag, int row) {
    ScriptAction a = Make(ScriptAction::Kind::doubleClick, tag);
    a.index = row;
    return a;
}
ScriptAction setDate(int tag, Date date) {
    ScriptAction a = Make(ScriptAction::Kind::setDate, tag);
    a.date = date;
    return a;
}
ScriptAction close() {
    return Make(ScriptAction::Kind::close);
}
ScriptAction check(std::function<void(Window &)> fn) {
    ScriptAction a = Make(ScriptAction::Kind::check);
    a.check = std::move(fn);
    return a;
}
ScriptAction waitUntil(std::function<bool(Window &)> ready, int timeoutMs) {
    ScriptAction a = Make(ScriptAction::Kind::waitUntil);
    a.ready = std::move(ready);
    // The timeout reuses the index field; describe and play read it back as milliseconds.
    a.index = timeoutMs;
    return a;
}
} // namespace script

// ---- queues and records --------------------------------------------------

ScriptedDriver &ScriptedDriver::onWindow(const std::string &windowName,
                                         std::vector<ScriptAction> actions) {
    // Each run of a window takes the oldest script queued for its name, so a window shown twice
    // needs two onWindow calls, in order.
    scripts_[windowName].push_back(std::move(actions));
    return *this;
}

ScriptedDriver &ScriptedDriver::answerAlert(int button) {
    alertAnswers_.push_back(button);
    return *this;
}

ScriptedDriver &ScriptedDriver::answerPanel(std::string path) {
    panelAnswers_.emplace_back(std::move(path));
    return *this;
}

ScriptedDriver &ScriptedDriver::cancelPanel() {
    // A queued nullopt plays the user cancelling the next file panel.
    panelAnswers_.emplace_back(std::nullopt);
    return *this;
}

// Lists the noted problems, then anything still queued. An empty result means the run used exactly
// what was scripted.
std::string ScriptedDriver::problems() const {
    std::string out;
    for (const std::string &p : problems_)
        out += p + "\n";
    for (const auto &[name, queue] : scripts_)
        if (!queue.empty())
            out +=
                std::to_string(queue.size()) + " script(s) for window \"" + name + "\" not used\n";
    if (!alertAnswers_.empty())
        out += std::to_string(alertAnswers_.size()) + " alert answer(s) not used\n";
    if (!panelAnswers_.empty())
        out += std::to_string(panelAnswers_.size()) + " file panel answer(s) not used\n";
    return out;
}

// Clears only the records; queued scripts and answers stay.
void ScriptedDriver::clearRecords() {
    alerts_.clear();
    panels_.clear();
    helpPages_.clear();
    windowsRun_.clear();
    problems_.clear();
    beeps_ = 0;
}

// ---- the driver ----------------------------------------------------------

int ScriptedDriver::runModal(Window &window) {
    windowsRun_.push_back(window.name());
    window.beginModalSession();
    auto found = scripts_.find(window.name());
    // A window with no script is stopped with an abort so the caller does not block. The session
    // is still ended to match beginModalSession.
    if (found == scripts_.end() || found->second.empty()) {
        note("window \"" + window.name() + "\" ran without a script");
        window.stopModal(kModalResponseAbort);
        return window.endModalSession();
    }
    // The script is moved out and popped before any action plays, so it counts as used even if the
    // window ends early.
    std::vector<ScriptAction> actions = std::move(found->second.front());
    found->second.pop_front();
    for (const ScriptAction &action : actions) {
        // Checked before each step, so steps left after the window stopped (for example, after
        // pressing OK) are reported, not played on a finished window.
        if (window.modalStopRequested()) {
            note("window \"" + window.name() + "\" ended before " + action.describe());
            break;
        }
        play(window, action);
    }
    // A script that leaves the window open counts as a problem. The window is aborted so
    // endModalSession can finish.
    if (!window.modalStopRequested()) {
        note("window \"" + window.name() + "\" still open after its script");
        window.stopModal(kModalResponseAbort);
    }
    return window.endModalSession();
}

// Plays actions without a modal session and without any checks that the window is still running.
void ScriptedDriver::perform(Window &window, const std::vector<ScriptAction> &actions) {
    for (const ScriptAction &action : actions)
        play(window, action);
}

namespace {

using K = ScriptAction::Kind;

// Which widget kinds each action is played on.
bool ActsOn(K kind, WidgetKind w) {
    switch (kind) {
    case K::type:
    case K::enter:
        return w == WidgetKind::textField || w == WidgetKind::secureTextField ||
               w == WidgetKind::searchField;
    case K::pick:
    case K::pickTitle:
        return w == WidgetKind::popUp;
    case K::press:
        return w == WidgetKind::checkBox || w == WidgetKind::radio || w == WidgetKind::button;
    case K::select:
    case K::doubleClick:
        return w == WidgetKind::tableView;
    case K::setDate:
        return w == WidgetKind::timePicker;
    case K::close:
    case K::check:
    // play handles these three before it looks up a widget, so these return paths are never
    // reached from it.
    case K::waitUntil:
        return false;
    }
    return false;
}

// Answers the byte count from the lead byte: for example, 0xE2 gives 3. A continuation byte counts
// as 1, so malformed text still moves forward.
size_t UTF8Length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// One UTF-8 character at a time, as a person types; the formatter vets each edit.
void TypeText(Window &window, Widget &w, const std::string &text) {
    // The field is cleared, with a change notice, so typing replaces its text rather than
    // appending to it.
    window.makeFirstResponder(&w);
    w.setText("");
    w.sendTextDidChange();
    for (size_t i = 0; i < text.size();) {
        const size_t n = UTF8Length(static_cast<unsigned char>(text[i]));
        std::string proposed = w.text() + text.substr(i, n);
        i += n;
        // A character the formatter rejects is dropped and typing goes on. For example, "1a2"
        // through a digits-only formatter leaves "12".
        if (w.formatter() && !w.formatter()->isPartialStringValid(proposed))
            continue;
        w.setText(proposed);
        w.sendTextDidChange();
    }
    // Only a search field gets its action after typing; other fields need an explicit enter.
    if (w.kind() == WidgetKind::searchField)
        w.sendAction();
}

// Empty when played, else why not.
std::string PickItem(Widget &w, const ScriptAction &action) {
    const int index = action.kind == K::pick ? action.index : w.indexOfItemWithTitle(action.text);
    // For a title that is not found, the index from indexOfItemWithTitle goes through the same
    // selectability check.
    if (!w.isItemSelectable(index))
        return "no such item, or the item is disabled";
    w.selectItem(index);
    w.sendAction();
    return {};
}

// A check box toggles, a radio button always turns on, and a plain button only sends its action.
void Press(Widget &w) {
    if (w.kind() == WidgetKind::checkBox)
        w.setIntValue(w.intValue() ? 0 : 1);
    else if (w.kind() == WidgetKind::radio)
        w.setIntValue(1);
    w.sendAction();
}

std::string SelectRows(Widget &w, const ScriptAction &action) {
    const std::vector<int> rows =
        action.kind == K::select ? action.rows : std::vector<int>{action.index};
    // Every row is checked before any is selected, so one bad row changes nothing.
    for (int r : rows)
        if (r < 0 || r >= static_cast<int>(w.rows().size()))
            return "no row " + std::to_string(r);
    w.selectRows(rows);
    // select sends the single action; doubleClick selects its one row and sends the double action
    // instead.
    if (action.kind == K::select)
        w.sendAction();
    else
        w.sendDoubleAction();
    return {};
}

} // namespace

void ScriptedDriver::play(Window &window, const ScriptAction &action) {
    // Polls every 5 ms, running posted main-queue tasks each round so work queued by earlier
    // actions can finish. It returns as soon as ready answers true. Without a ready function it
    // waits the whole timeout and then notes a problem.
    if (action.kind == K::waitUntil) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(action.index);
        for (;;) {
            RunPostedTasks();
            if (action.ready && action.ready(window))
                return;
            if (std::chrono::steady_clock::now() > end)
                return note(action.describe() + " in window \"" + window.name() +
                            "\": still not ready");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (action.kind == K::check) {
        if (action.check)
            action.check(window);
        return;
    }
    if (action.kind == K::close) {
        window.close();
        return;
    }
    const std::string where = action.describe() + " in window \"" + window.name() + "\": ";
    Widget *w = window.findWidget(action.tag);
    if (!w)
        return note(where + "no widget with that tag");
    // A hidden or disabled widget is refused, just as a person could not use it.
    if (w->isHidden() || !w->isEnabled())
        return note(where + "widget is " + (w->isHidden() ? "hidden" : "disabled"));
    if (!ActsOn(action.kind, w->kind()))
        return note(where + "not for a " + WidgetKindName(w->kind()));

    std::string problem;
    switch (action.kind) {
    case K::type:
        TypeText(window, *w, action.text);
        break;
    case K::enter:
        w->sendAction();
        break;
    case K::pick:
    case K::pickTitle:
        problem = PickItem(*w, action);
        break;
    case K::press:
        Press(*w);
        break;
    case K::select:
    case K::doubleClick:
        problem = SelectRows(*w, action);
        break;
    case K::setDate:
        w->setDateValue(action.date);
        w->sendAction();
        break;
    case K::close:
    case K::check:
    case K::waitUntil:
        break;
    }
    if (!problem.empty())
        note(where + problem);
}

int ScriptedDriver::runAlert(const Alert &alert) {
    // An alert with no buttons counts as having one, so answer 0 stays valid.
    int buttons = alert.buttons.empty() ? 1 : static_cast<int>(alert.buttons.size());
    int answer = kAlertFirstButton;
    if (!alertAnswers_.empty()) {
        answer = alertAnswers_.front();
        alertAnswers_.pop_front();
        // An out-of-range answer is noted and replaced by the first button. For example, answer 2
        // on a two-button alert gives the first button. With nothing queued, the first button is
        // answered silently.
        if (answer < 0 || answer >= buttons) {
            note("alert \"" + alert.message + "\" has no button " + std::to_string(answer));
            answer = kAlertFirstButton;
        }
    }
    alerts_.push_back({alert, answer});
    return answer;
}

std::optional<std::string> ScriptedDriver::runFilePanel(const FilePanel &panel) {
    std::optional<std::string> answer;
    // With no queued answer the panel answers nullopt, as if the user cancelled it.
    if (!panelAnswers_.empty()) {
        answer = std::move(panelAnswers_.front());
        panelAnswers_.pop_front();
    }
    // An open panel only offers files of its types.
    if (answer && panel.kind == FilePanel::Kind::open && !panel.allowedFileTypes.empty() &&
        std::find(panel.allowedFileTypes.begin(), panel.allowedFileTypes.end(),
                  PathExtension(*answer)) == panel.allowedFileTypes.end())
        note("open panel \"" + panel.title + "\" cannot choose " + *answer);
    // A path with a disallowed extension is noted above but is still recorded and returned.
    panels_.push_back({panel, answer});
    return answer;
}

int ScriptedDriver::openHelpPage(const HelpRequest &request) {
    helpPages_.push_back(request);
    // Only records the request; it always answers 0.
    return 0;
}

} // namespace vl

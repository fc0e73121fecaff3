// vlfax send on the command line. Sections: the command-line driver; the
// recipients and the panel's settings; print type and accounting; the run.
#include "vlfax/send_command.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>

#include "host/cover_settings.h"
#include "host/fax_jobs.h"
#include "host/print_host.h"
#include "panels/account/account_panels.h"
#include "panels/fax/panels/direct_fax_panel.h"
#include "panels/fax/recipients/fax_recipient_request.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/dates.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/scripted_driver.h"
#include "vlfax/fax_history.h"

namespace vl {

namespace {

// ---- The command-line driver ------------------------------------------------------------

// Plays the scripts; the first alert, refused keystroke or unexpected window
// ends every open window and is kept as the reason.
class CommandLineDriver : public ScriptedDriver {
  public:
    // Once a failure is recorded, each later modal window is opened and aborted at once, so no
    // further script runs; otherwise the window sits on open_ while it runs so fail can close it.
    int runModal(Window &window) override {
        if (!errors.empty()) {
            window.beginModalSession();
            window.stopModal(kModalResponseAbort);
            return window.endModalSession();
        }
        open_.push_back(&window);
        int code = ScriptedDriver::runModal(window);
        open_.pop_back();
        return code;
    }
    int runAlert(const Alert &alert) override {
        std::string text = alert.message;
        if (!alert.informativeText.empty())
            text += (text.empty() ? "" : ": ") + alert.informativeText;
        // A notice (informational) is passed on and acknowledged; any other
        // alert refuses the job.
        if (alert.style == AlertStyle::informational) {
            notices.push_back(text);
            return kAlertFirstButton;
        }
        fail(text);
        // Answers with the last button's index, taken as the cancelling one; an alert without
        // buttons gets 0.
        return alert.buttons.empty() ? 0 : int(alert.buttons.size()) - 1; // the cancelling one
    }
    void beep() override {
        // The words name the place and field that the scripts record just before typing, which is
        // why the typing steps set them first.
        fail(Tr("%1 does not accept \"%2\" (a character it refuses, or too long)", {place, field}));
    }
    // Only the first reason is kept, but every window on open_ is closed each time, so nested
    // modal sessions all unwind.
    void fail(const std::string &why) {
        if (errors.empty())
            errors.push_back(why);
        for (Window *w : open_)
            w->close();
    }

    std::vector<std::string> errors;
    std::vector<std::string> notices;
    std::string field; // what is being typed, for messages (never a password)
    // SetPrintType and SetAccounting replace this before their steps, so a refusal names the panel
    // or window being filled.
    std::string place = Tr("the fax settings panel");

  private:
    std::vector<Window *> open_;
};

// ---- The recipients and the panel's settings -----------------------------------------------

// The recipients as the print session's request to the fax panel, which adds
// them through the recipient rules instead of running the recipient window.
PlistValue RecipientRequestItem(const SendRequest &req) {
    // Phone book recipients go by entry alone, directory ones by entry plus the optional repeated
    // number, and any other category by name and number plus that repeat; the phone book key is
    // set only when one was named.
    PlistValue recipients = PlistValue::array();
    for (const SendRecipient &r : req.recipients) {
        PlistValue one = PlistValue::dict();
        if (r.category == kFromPhonebook) {
            one.set(kRequestEntryKey, r.entry);
        } else if (r.category == kFromDirectory) {
            one.set(kRequestDirectoryKey, r.entry);
            if (r.confirm)
                one.set(kRequestAgainKey, *r.confirm);
        } else {
            one.set(kRequestCategoryKey, r.category);
            one.set(kRequestNameKey, r.name);
            one.set(kRequestNumberKey, r.number);
            if (r.confirm)
                one.set(kRequestAgainKey, *r.confirm);
        }
        recipients.asArray().push_back(std::move(one));
    }
    PlistValue item = PlistValue::dict();
    item.set(kRequestRecipientsKey, std::move(recipients));
    if (!req.phonebook.empty())
        item.set(kRequestPhonebookKey, req.phonebook);
    return item;
}

// Why a panel stopped the print, when it said (a refused recipient), in the
// command line's words where they differ.
std::optional<std::string> StopReason(const PrintSession &session) {
    PlistValue stop;
    if (session.dataItem(kPrintStopItem, stop) != kNoErr)
        return std::nullopt;
    // Only the number-not-given-twice refusal is reworded, pointing at --confirm and naming the
    // refused number (empty when absent); other stops give the panel's own text, which may itself
    // be absent.
    if (stop.stringFor(kRequestRefusalKindKey) == kRefusalNumberNotGivenTwice)
        return Tr("this queue asks for every fax number twice: repeat the number of \"%1\" with "
                  "--confirm NUMBER",
                  {stop.stringFor(kRequestNumberKey).value_or("")});
    return stop.stringFor(kPrintStopTextKey);
}

// The panel's settings, set on its view as a person would.
std::string SetPanelSettings(ScriptedDriver &driver, PDEPanel &panel, const SendRequest &req) {
    Window *view = panel.panelView();
    if (!view)
        return Tr("the fax settings panel has no view");
    std::vector<ScriptAction> actions;
    if (req.resolutionChoice) {
        // The resolution is matched by its represented object; an unknown one returns before any
        // action runs, so nothing is half set.
        int index = view->findWidget(kDFResolutionPopup)
                        ->indexOfItemWithRepresentedObject(*req.resolutionChoice);
        if (index < 0)
            return Tr("this queue has no resolution %1", {*req.resolutionChoice});
        actions.push_back(script::pick(kDFResolutionPopup, index));
    }
    if (req.report)
        actions.push_back(script::pick(kDFReportPopup, *req.report));
    // The header box is pressed only when its value differs, because a press toggles it.
    if (req.header && view->findWidget(kDFSendHeaderCheck)->intValue() != *req.header)
        actions.push_back(script::press(kDFSendHeaderCheck));
    driver.perform(*view, actions);
    return driver.problems();
}

// ---- Print type and accounting ------------------------------------------------------------

// One password a line, from the file or standard input, else asked on the
// terminal without echo. The texts stay in memory only.
class PasswordSource {
  public:
    // A file or standard input is read whole here, one password per line in the order asked:
    // SetPanels asks for the secure print password before the accounting one. An unreadable file
    // sets error and yields no lines.
    explicit PasswordSource(const SendRequest &req) {
        if (!req.passwordFile.empty()) {
            std::ifstream in(req.passwordFile);
            if (!in)
                error = Tr("cannot read the password file %1", {req.passwordFile});
            for (std::string line; in && std::getline(in, line);)
                lines_.push_back(Trimmed(line));
        } else if (req.passwordStdin) {
            for (std::string line; std::getline(std::cin, line);)
                lines_.push_back(Trimmed(line));
        } else {
            ask_ = true;
        }
    }
    // The next password; nullopt (and error set) when there is none.
    std::optional<std::string> next(const std::string &prompt) {
        // Given lines are used up in order; asking past the last one sets error and returns
        // nullopt.
        if (!ask_) {
            if (lines_.empty()) {
                error =
                    Tr("no %1 given: one line a password in --password-file or --password-stdin",
                       {prompt});
                return std::nullopt;
            }
            std::string p = lines_.front();
            lines_.pop_front();
            return p;
        }
        // The terminal is opened directly so the prompt still works when standard input or output
        // is redirected.
        int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (tty < 0) {
            error = Tr("the %1 is needed and there is no terminal to ask it on: give "
                       "--password-file FILE or --password-stdin",
                       {prompt});
            return std::nullopt;
        }
        std::string ask = prompt + ": ";
        (void)!write(tty, ask.data(), ask.size());
        termios saved{}, quiet{};
        // When the descriptor is not a terminal, echo cannot be turned off and the text is read
        // unchanged; TCSAFLUSH also drops input typed before the prompt.
        bool hasTerm = tcgetattr(tty, &saved) == 0;
        quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        if (hasTerm)
            tcsetattr(tty, TCSAFLUSH, &quiet);
        std::string p;
        char c;
        // Reads byte by byte up to the newline, end of input or a read error.
        while (read(tty, &c, 1) == 1 && c != '\n')
            p += c;
        if (hasTerm)
            tcsetattr(tty, TCSAFLUSH, &saved);
        (void)!write(tty, "\n", 1);
        close(tty);
        return Trimmed(p);
    }
    std::string error;

  private:
    // Strips only trailing carriage returns and newlines, so a CRLF line yields the bare password
    // while leading and inner spaces are kept.
    static std::string Trimmed(std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
            s.pop_back();
        return s;
    }
    std::deque<std::string> lines_;
    bool ask_ = false;
};

// Today's local date with the given hour and minute and seconds zeroed: (14, 30) gives today at
// 14:30:00, even when that time has already passed.
Date TodayAt(std::pair<int, int> time) {
    GregorianDate at = LocalGregorianDate(Now());
    at.hour = static_cast<int8_t>(time.first);
    at.minute = static_cast<int8_t>(time.second);
    at.second = 0;
    return DateFromLocalGregorian(at);
}

// The print type panel's settings, typed into its view. Empty, or why not.
std::string SetPrintType(CommandLineDriver &driver, PDEPanel *panel, const SendRequest &req,
                         PasswordSource &passwords) {
    // Nothing asked means no panel is needed, so a queue without a print type panel is not an
    // error here.
    if (!req.printType && !req.userID && !req.documentName && !req.delayPrint)
        return {};
    Window *view = panel ? panel->panelView() : nullptr;
    if (!view)
        return Tr("this queue offers no print type");
    using namespace script;
    std::vector<ScriptAction> actions;
    if (req.printType)
        actions.push_back(pick(printTypeListTag, *req.printType));
    if (req.userID) {
        // Each check step records what is about to be typed so a beep message can name it; for the
        // password only the words "the password" are recorded.
        actions.push_back(check([&driver, &req](Window &) { driver.field = *req.userID; }));
        actions.push_back(type(printTypeUserIDInputTag, *req.userID));
    }
    // Only print type 1 reads a password, and it is read before any step runs, so a missing one
    // stops here.
    if (req.printType == 1) {
        auto password = passwords.next(Tr("secure print password"));
        if (!password)
            return passwords.error;
        actions.push_back(check([&driver](Window &) { driver.field = Tr("the password"); }));
        actions.push_back(type(printTypeUserPasswordInputTag, *password));
    }
    if (req.documentName) {
        // Item 1 of the document name list is picked before the name is typed.
        actions.push_back(pick(printTypeDocumentNameListTag, 1));
        actions.push_back(check([&driver, &req](Window &) { driver.field = *req.documentName; }));
        actions.push_back(type(printTypeDocumentNameInputTag, *req.documentName));
    }
    if (req.delayPrint)
        actions.push_back(setDate(printTypeDelayPrintTimeCtrlTag, TodayAt(*req.delayPrint)));
    driver.place = Tr("the print type panel");
    driver.perform(*view, actions);
    // An alert or refused keystroke is reported before leftover script problems, because it ended
    // the script first.
    if (!driver.errors.empty())
        return driver.errors.front();
    return driver.problems();
}

// The accounting details: the prompt window when the queue's details ask for
// it at print time, else the details window of the current mode.
std::string SetAccounting(CommandLineDriver &driver, PDEPanel *panel, const SendRequest &req,
                          PasswordSource &passwords) {
    Window *view = panel ? panel->panelView() : nullptr;
    bool given = req.accountUser || req.accountID || req.domain;
    if (!view)
        return given ? Tr("this queue offers no job accounting") : "";
    Widget *mode = view->findWidget(jbaMngTypeLboxID);
    Widget *details = view->findWidget(jbaInfoWndPushID);
    if (!mode || !details)
        return Tr("the job accounting panel has no details");
    // Mode index 0 selects the administrator window's tag base and name, any other index the user
    // window's; window tags below are offsets from that base.
    ControlTag base = mode->indexOfSelectedItem() == 0 ? kAdminWndBase : kUserWndBase;
    const char *name = base == kAdminWndBase ? kJBAAdminWindowName : kJBAUserWindowName;
    using namespace script;
    // Look at the stored details first.
    bool prompt = false, maskUser = true, maskAccount = true;
    // When the details button is enabled, the details window is opened once and cancelled, only to
    // read whether it prompts at print time and which fields are masked; the onWindow handler must
    // be registered before perform presses the button.
    if (details->isEnabled()) {
        driver.onWindow(name, {check([&](Window &w) {
                                   prompt = w.findWidget(base + jbaWndInputRadio)->intValue() != 0;
                                   maskUser = w.findWidget(base + jbaWndUserIDFormat)->intValue();
                                   maskAccount =
                                       w.findWidget(base + jbaWndAccountIDFormat)->intValue();
                               }),
                               press(base + jbaWndCancel)});
        driver.perform(*view, {press(jbaInfoWndPushID)});
    } else if (given) {
        return Tr("this queue takes no accounting details");
    }
    // Without values, a queue that prompts at print time cannot be satisfied; otherwise only
    // problems from the reading pass are returned.
    if (!given) {
        if (prompt)
            return Tr("this queue asks for accounting details at print time: give --account-user "
                      "and --account-id");
        return driver.problems();
    }
    std::optional<std::string> password;
    // The accounting password is read only when a user is given, and after the print type
    // password.
    if (req.accountUser && !(password = passwords.next(Tr("accounting password"))))
        return passwords.error;
    // Absent values are skipped; each typed value first records its shown text for a beep message.
    auto typeField = [&](std::vector<ScriptAction> &steps, ControlTag tag,
                         const std::optional<std::string> &value, const std::string &shown) {
        if (!value)
            return;
        steps.push_back(check([&driver, shown](Window &) { driver.field = shown; }));
        steps.push_back(type(tag, *value));
    };
    std::vector<ScriptAction> steps;
    // The input window appears only during the print, so its steps are registered and nothing is
    // performed; a refusal there surfaces after host.print in RunFaxSend.
    if (prompt) {
        typeField(steps, maskUser ? jbaInputUserIDMasked : jbaInputUserID, req.accountUser,
                  req.accountUser.value_or(""));
        typeField(steps, jbaInputPassword, password, Tr("the password"));
        typeField(steps, maskUser ? jbaInputDomainMasked : jbaInputDomain, req.domain,
                  req.domain.value_or(""));
        typeField(steps, maskAccount ? jbaInputAccountIDMasked : jbaInputAccountID, req.accountID,
                  req.accountID.value_or(""));
        steps.push_back(press(jbaInputOK));
        driver.onWindow(kJBAInputWindowName, steps);
        return {};
    }
    // Item 1 of the user ID list is picked before a user is typed.
    if (req.accountUser)
        steps.push_back(pick(base + jbaWndUserIDList, 1));
    typeField(steps, base + jbaWndUserID, req.accountUser, req.accountUser.value_or(""));
    typeField(steps, base + jbaWndPassword, password, Tr("the password"));
    typeField(steps, base + jbaWndDomain, req.domain, req.domain.value_or(""));
    typeField(steps, base + jbaWndAccountID, req.accountID, req.accountID.value_or(""));
    steps.push_back(press(base + jbaWndOK));
    driver.place = Tr("the accounting details window");
    driver.onWindow(name, steps);
    // The details window is opened a second time, now with the filling steps registered.
    driver.perform(*view, {press(jbaInfoWndPushID)});
    if (!driver.errors.empty())
        return driver.errors.front();
    return driver.problems();
}

// ---- The run --------------------------------------------------------------------------------

// The fax panel's settings, the print type and the accounting details of the
// request; empty when all were taken, else why (a line or more).
std::string SetPanels(CommandLineDriver &driver, PrintHost &host, PDEPanel &fax,
                      const SendRequest &req) {
    // Order matters: fax settings, then one shared PasswordSource, then print type, then
    // accounting, so password lines are consumed in that order.
    if (std::string problem = SetPanelSettings(driver, fax, req); !problem.empty())
        return Tr("the fax settings were not taken: %1", {problem});
    PasswordSource passwords(req);
    if (!passwords.error.empty())
        return passwords.error + "\n";
    if (std::string problem =
            SetPrintType(driver, host.panelOfKind(kPrintTypeKind), req, passwords);
        !problem.empty())
        return Tr("the print type was not taken: %1", {problem}) + "\n";
    if (std::string problem = SetAccounting(driver, host.panelOfKind(kAccountKind), req, passwords);
        !problem.empty())
        return Tr("the accounting details were not taken: %1", {problem}) + "\n";
    return {};
}

// What a person does in the job confirmation when the job is printed: the
// delayed send, then OK.
void ScriptJobConfirmation(CommandLineDriver &driver, const SendRequest &req) {
    // Registered before the print, since the confirmation window appears only while it runs; with
    // a delay the delayed send box is pressed before its time is set.
    std::vector<ScriptAction> confirmation;
    if (req.delay) {
        confirmation.push_back(script::press(kJCDelayedSendCheck));
        confirmation.push_back(script::setDate(kJCTimePicker, TodayAt(*req.delay)));
    }
    confirmation.push_back(script::press(kJCOkButton));
    driver.onWindow(kJobConfirmationWindowName, confirmation);
}

// --wait: the job's end in words; 0 only when it was handed to the printer.
int WaitAndTell(const SendRequest &req, int job, std::ostream &out, std::ostream &err) {
    // The same queue-job name that RunFaxSend prints after submitting.
    std::string name = req.queue + "-" + std::to_string(job), error;
    out.flush();
    std::optional<FaxJob> seen = WaitForJobEnd(job, cupsUser(), req.waitSeconds, &error);
    if (!seen) {
        err << "vlfax: " << name << ": cannot follow the job: " << error << "\n";
        return 1;
    }
    // A journal failure is only logged; the exit status comes from the job's state.
    if (std::string why; !RecordFaxEnds({*seen}, &why))
        Log("the fax journal was not written: " + why);
    FaxJobState state = StateOf(*seen);
    // Handed to the printer gives 0, still unfinished after the wait gives 3, and cancelled or
    // failed gives 1.
    if (state == FaxJobState::handedToPrinter) {
        out << name
            << ": handed to the printer (whether it was transmitted: the printer's "
               "transmission report, --report on)\n";
        return 0;
    }
    if (!HasEnded(state)) {
        err << "vlfax: " << name << ": still " << StateWords(*seen) << " after " << req.waitSeconds
            << " seconds\n";
        return 3;
    }
    err << "vlfax: " << name << ": "
        << (state == FaxJobState::cancelled ? "cancelled" : "not sent: " + FailureReason(*seen))
        << "\n";
    return 1;
}

} // namespace

// A present plug-in means the target is not one of its fax queues; a missing one lists every
// searched folder, comma-separated.
std::string NoFaxPanelReason(const PrintHost &host, const std::string &target) {
    if (host.hasPlugIn(kDirectFaxBundleIdentifier))
        return target + " is not a fax queue of this driver";
    std::string folders;
    for (const std::string &folder : host.searchedFolders())
        folders += (folders.empty() ? "" : ", ") + folder;
    return "no fax plug-in (" + std::string(kDirectFaxBundleIdentifier) +
           ") was found; looked in: " + folders;
}

// Steps run in order: command-line check (status 2), cover check, opening the host and finding the
// fax panel, the panels, the recipient request, the confirmation script, the print, then a dry run
// or a submission, the journal and an optional wait.
int RunFaxSend(const SendRequest &req, std::ostream &out, std::ostream &err) {
    if (std::string usage = CheckForCommandLine(req); !usage.empty()) {
        err << "vlfax send: " << usage << "\n" << Tr(SendUsage());
        return 2;
    }
    // The cover is checked before the host is opened; the hint about vlfax sender is added only
    // when the stored sender itself has a problem.
    const CoverRequestSettings cover{req.cover, req.subject, req.message, LoadCoverSender()};
    if (std::string problem = CheckCoverRequest(cover); !problem.empty()) {
        err << "vlfax: the cover page cannot be made: " << problem
            << (CheckCoverSender(cover.sender).empty() ? "" : " (vlfax sender sets it)") << "\n";
        return 1;
    }
    CommandLineDriver driver;
    // From here on the command-line driver answers every window and alert the panels raise.
    ScopedUIDriver use(driver);
    PrintHost host;
    std::string error;
    if (!host.open({.queue = req.queue, .ppdPath = req.ppd}, &error)) {
        err << "vlfax: " << error << "\n";
        return 1;
    }
    PDEPanel *panel = host.panelOfKind(kDirectFaxKind);
    if (!panel) {
        err << "vlfax: " << NoFaxPanelReason(host, req.queue.empty() ? req.ppd : req.queue) << "\n";
        return 1;
    }
    if (std::string problem = SetPanels(driver, host, *panel, req); !problem.empty()) {
        err << "vlfax: " << problem;
        return 1;
    }
    // Set after the panels and before the print, when the fax panel reads it instead of running
    // the recipient window.
    host.session().setDataItem(kRecipientRequestItem, RecipientRequestItem(req));
    ScriptJobConfirmation(driver, req);

    bool printed = host.print(&error);
    // Notices are printed even when the job then fails.
    for (const std::string &notice : driver.notices)
        err << "vlfax: " << Tr("note: %1", {notice}) << "\n";
    if (!driver.errors.empty()) {
        err << "vlfax: " << driver.errors.front() << "\n";
        return 1;
    }
    // The stop reason is consulted only when the print failed.
    if (std::optional<std::string> refusal = printed ? std::nullopt : StopReason(host.session())) {
        err << "vlfax: " << *refusal << "\n";
        return 1;
    }
    // A failed print without a stop reason reports the print's error; a print that succeeded with
    // leftover script problems means the confirmation did not take its input.
    if (!printed || !driver.problems().empty()) {
        err << "vlfax: " << (printed ? Tr("the job confirmation did not take the input") : error)
            << "\n"
            << driver.problems();
        return 1;
    }
    // Cover options are added after the print so they appear in jobOptions for both the dry run
    // and the submission.
    AddCoverOptions(cover, host.settings());
    if (req.dryRun) {
        for (const auto &[name, value] : host.jobOptions())
            out << name << "=" << value << "\n";
        return 0;
    }
    int job = host.submit(req.file, req.title.empty() ? req.file : req.title, &error);
    // Zero means the submission failed.
    if (!job) {
        err << "vlfax: " << error << "\n";
        return 1;
    }
    out << req.queue << "-" << job << "\n";
    std::string title = req.title.empty() ? req.file : req.title;
    // The journal is written after the job number is printed; a failure is only logged and does
    // not change the exit status.
    if (std::string why;
        !AddToFaxJournal(SentFaxOf(req.queue, job, title, host.jobOptions()), &why))
        Log("the fax journal was not written: " + why);
    // Without --wait the command returns 0 once the job is submitted.
    return req.wait ? WaitAndTell(req, job, out, err) : 0;
}

} // namespace vl

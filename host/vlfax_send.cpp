// vlfax send. Sections: arguments; the command-line driver; scripts for the
// panel and the windows; the run.
#include "host/vlfax_send.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>

#include "host/print_host.h"
#include "panels/account/account_panels.h"
#include "panels/fax/panels/direct_fax_panel.h"
#include "panels/fax/windows/fax_phonebook_windows.h"
#include "panels/fax/windows/fax_recipient_windows.h"
#include "platform/dates.h"
#include "platform/scripted_driver.h"

namespace vl {

namespace {

// Category value for a recipient picked with --book rather than typed; RecipientSteps sends such
// recipients to the phone book window, and --confirm refuses to follow one.
constexpr int kFromPhonebook = -1;

// ---- Arguments ----------------------------------------------------------------------

struct Recipient {
    // Used as the item index of the panel's category popup, so it must match that popup's item
    // order.
    int category = kFaxCategoryFax; // or kFromPhonebook
    // Matched against column 0 or column 1 of the phone book list rows; the first row that matches
    // wins.
    std::string entry;              // a phone book entry's Id or name
    std::string name, number;
    // Set only by a --confirm that directly follows this recipient; the driver types it when the
    // queue opens its number confirmation window.
    std::optional<std::string> confirm; // the number typed a second time
};

// Filled by ParseArguments, then read by SetPanels, ScriptPrintWindows and RunFaxSend; an optional
// that is left empty means the option was not given, so that setting is left as the panel has it.
struct Request {
    std::vector<Recipient> recipients;
    // report and header hold Choice indexes: report is on=0, onerror=1, off=2, used directly as
    // the report popup's item; header is off=0, on=1, compared with the check box's value.
    std::optional<int> resolution, report, header; // item indexes / check state
    // The represented object of a resolution item ("Normal", "Fine", "SuperFine" or "UltraFine"),
    // looked up in the popup rather than taken as a fixed index.
    std::optional<std::string> resolutionChoice;
    // Hour and minute from ParseTime, for the delayed send in the job confirmation window.
    std::optional<std::pair<int, int>> delay;
    // Exactly one of queue and ppd is given; ppd is allowed only with dryRun. An empty title falls
    // back to the file name on submit.
    std::string queue, ppd, file, title, phonebook;
    bool dryRun = false;
    // Print type and accounting.
    std::optional<int> printType; // list index: normal, secure, sample, delayed
    // Present even when given an empty value, so presence and not content decides whether the
    // print type and accounting panels are touched.
    std::optional<std::string> userID, documentName, accountUser, accountID, domain;
    std::optional<std::pair<int, int>> delayPrint;
    // At most one of passwordFile and passwordStdin; with neither, PasswordSource asks on the
    // terminal.
    std::string passwordFile;
    bool passwordStdin = false;
};

// Printed after every usage error and returned by FaxSendUsage for the combined help text.
const char *const kUsage =
    "  --to NUMBER | --to \"NAME <NUMBER>\"      a fax number\n"
    "  --ipfax ADDRESS | --ipfax \"NAME <ADDRESS>\" an IP fax address\n"
    "  --speed-dial NUMBER                     a speed-dial number of the device\n"
    "  --book ID-OR-NAME                       an individual or group of the phone book\n"
    "  --phonebook FILE                        the phone book to pick from; like Open in\n"
    "                                          the phone book window, it becomes current\n"
    "  --confirm NUMBER                        the preceding number typed again, for\n"
    "                                          queues that ask for every number twice\n"
    "  --resolution normal|fine|superfine|ultrafine\n"
    "  --report on|onerror|off                 transmission report\n"
    "  --header on|off                         send header\n"
    "  --delay HH:MM                           send later (today, or tomorrow when past)\n"
    "  --printer QUEUE | --ppd FILE            the fax queue, or a PPD (with --dry-run)\n"
    "  --title TITLE                           the job's title\n"
    "  --dry-run                               print the job's options, send nothing\n"
    "  --print-type normal|secure|sample|delayed\n"
    "  --user-id ID                            user ID of a secure or sample print\n"
    "  --document-name NAME                    the name the device shows (default: automatic)\n"
    "  --delay-print HH:MM                     start time of a delayed print\n"
    "  --account-user ID, --account-id ID, --domain NAME\n"
    "                                          job accounting details\n"
    "  --password-file FILE | --password-stdin passwords, one a line: the secure print\n"
    "                                          password first, then the accounting one;\n"
    "                                          without either they are asked on the terminal\n";

// Returned for any argument that starts with --password, other than the two allowed options, or
// with --account-password.
const char kPasswordOnCommandLine[] =
    "a password is never taken from the command line (other users can read it): give it in a "
    "file with --password-file FILE, on standard input with --password-stdin, or type it when "
    "asked";

// Accepts exactly "HH:MM": "09:30" gives {9, 30}; "9:30" fails the size check; "09:30x" makes
// sscanf return 3 and is refused; "24:00" fails the range check.
std::optional<std::pair<int, int>> ParseTime(const std::string &v) {
    int h = -1, m = -1;
    char extra = 0;
    if (std::sscanf(v.c_str(), "%2d:%2d%c", &h, &m, &extra) != 2 || v.size() != 5 || h < 0 ||
        h > 23 || m < 0 || m > 59)
        return std::nullopt;
    return std::pair{h, m};
}

// "NAME <NUMBER>" or "NUMBER".
Recipient ParseRecipient(int category, const std::string &text) {
    // The last '<' splits the text: "Sales <12 34>" gives name "Sales" (trailing spaces dropped)
    // and number "12 34"; text without a closing '>' is all number and leaves the name empty.
    Recipient r;
    r.category = category;
    size_t open = text.rfind('<');
    if (open != std::string::npos && text.size() > open + 1 && text.back() == '>') {
        r.number = text.substr(open + 1, text.size() - open - 2);
        r.name = text.substr(0, open);
        while (!r.name.empty() && r.name.back() == ' ')
            r.name.pop_back();
    } else {
        r.number = text;
    }
    return r;
}

// Index of the first word equal to value, compared case by case: Choice("onerror", {"on",
// "onerror", "off"}) is 1; an unknown word gives nullopt.
std::optional<int> Choice(const std::string &value, std::initializer_list<const char *> words) {
    int i = 0;
    for (const char *w : words) {
        if (value == w)
            return i;
        ++i;
    }
    return std::nullopt;
}

// Options whose value is kept as it stands.
const std::pair<const char *, std::string Request::*> kTextOptions[] = {
    {"--phonebook", &Request::phonebook},
    {"--password-file", &Request::passwordFile},
    {"--printer", &Request::queue},
    {"--ppd", &Request::ppd},
    {"--title", &Request::title}};
// Options whose presence is itself the signal, so even an empty value counts as given.
const std::pair<const char *, std::optional<std::string> Request::*> kOptionalTextOptions[] = {
    {"--user-id", &Request::userID},
    {"--document-name", &Request::documentName},
    {"--account-user", &Request::accountUser},
    {"--account-id", &Request::accountID},
    {"--domain", &Request::domain}};
// Options that each add a typed recipient.
const std::pair<const char *, int> kRecipientOptions[] = {{"--to", kFaxCategoryFax},
                                                          {"--ipfax", kFaxCategoryIPFax},
                                                          {"--speed-dial", kFaxCategorySpeedDial}};

// Linear search of a table of (option, target) pairs; returns a pointer to the matching row's
// target (a member pointer or a category), or nullptr when the option is not in that table.
template <typename Table> auto Lookup(const Table &table, const std::string &option) {
    auto it = std::find_if(std::begin(table), std::end(table),
                           [&](const auto &row) { return option == row.first; });
    return it == std::end(table) ? nullptr : &it->second;
}

// An option with its value: empty on success, else the usage error.
std::string ParseValueOption(const std::string &a, const std::string &v, Request &req) {
    if (auto field = Lookup(kTextOptions, a)) {
        // field points at a member pointer: *field is the member pointer and req.*(*field) the
        // Request field it names.
        req.**field = v;
    } else if (auto field = Lookup(kOptionalTextOptions, a)) {
        req.**field = v;
    } else if (auto category = Lookup(kRecipientOptions, a)) {
        req.recipients.push_back(ParseRecipient(*category, v));
    } else if (a == "--book") {
        // A phone book recipient keeps only the entry text; the name and number come from the book
        // when the job is printed.
        Recipient r;
        r.category = kFromPhonebook;
        r.entry = v;
        req.recipients.push_back(r);
    } else if (a == "--confirm") {
        // Refused with no recipient before it, after a --book, or when the previous recipient
        // already has its confirmation.
        if (req.recipients.empty() || req.recipients.back().confirm ||
            req.recipients.back().category == kFromPhonebook)
            return "--confirm repeats the number of the --to, --ipfax or --speed-dial before it";
        req.recipients.back().confirm = v;
    } else if (a == "--resolution") {
        // Aligned with the word list below, so the lowercase word's index picks the panel's
        // represented object.
        static const char *const kChoices[] = {"Normal", "Fine", "SuperFine", "UltraFine"};
        auto c = Choice(v, {"normal", "fine", "superfine", "ultrafine"});
        if (!c)
            return "--resolution takes normal, fine, superfine or ultrafine";
        req.resolutionChoice = kChoices[*c];
    } else if (a == "--report") {
        // The assignment stores the index or nullopt, and nullopt is what makes the option fail.
        if (!(req.report = Choice(v, {"on", "onerror", "off"})))
            return "--report takes on, onerror or off";
    } else if (a == "--header") {
        if (!(req.header = Choice(v, {"off", "on"})))
            return "--header takes on or off";
    } else if (a == "--delay" || a == "--delay-print") {
        // A reference to whichever of the two optional times the option sets, so one parse serves
        // both.
        auto &time = a == "--delay" ? req.delay : req.delayPrint;
        if (!(time = ParseTime(v)))
            return a + " takes a time HH:MM (00:00 to 23:59)";
    } else if (a == "--print-type") {
        if (!(req.printType = Choice(v, {"normal", "secure", "sample", "delayed"})))
            return "--print-type takes normal, secure, sample or delayed";
    } else {
        return "unknown option " + a;
    }
    return {};
}

// Empty on success, else the usage error.
std::string ParseArguments(const std::vector<std::string> &args, Request &req) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Runs on each argument before it is treated as an option, so "--password=x" or
        // "--account-password" stops the parse; values are consumed by ++i below and are not
        // checked here.
        if ((a.rfind("--password", 0) == 0 && a != "--password-file" && a != "--password-stdin") ||
            a.rfind("--account-password", 0) == 0)
            return kPasswordOnCommandLine;
        if (a == "--dry-run") {
            req.dryRun = true;
        } else if (a == "--password-stdin") {
            req.passwordStdin = true;
        } else if (a.rfind("--", 0) == 0) {
            if (i + 1 >= args.size())
                return a + " needs a value";
            if (std::string error = ParseValueOption(a, args[++i], req); !error.empty())
                return error;
        } else if (req.file.empty()) {
            req.file = a;
        } else {
            return "one document at a time";
        }
    }
    // The cross-option checks run only after every argument was read, in this order, so the first
    // failing rule is the message shown.
    if (req.recipients.empty())
        return "no recipient: give --to, --ipfax, --speed-dial or --book";
    if (req.passwordStdin && !req.passwordFile.empty())
        return "give either --password-file FILE or --password-stdin";
    // True when both are empty or both are given, either of which is refused.
    if (req.queue.empty() == req.ppd.empty())
        return "give either --printer QUEUE or --ppd FILE";
    if (!req.dryRun && req.ppd.size())
        return "--ppd can only be used with --dry-run: a job needs a queue";
    if (!req.dryRun && req.file.empty())
        return "no document to send";
    return {};
}

// ---- The command-line driver ------------------------------------------------------------

// Plays the scripts; the first alert, refused keystroke or unexpected window
// ends every open window and is kept as the reason.
class CommandLineDriver : public ScriptedDriver {
  public:
    // Once a reason is recorded, every later modal window is opened and aborted at once, so no
    // further input reaches the panels.
    int runModal(Window &window) override {
        if (!errors.empty()) {
            window.beginModalSession();
            window.stopModal(kModalResponseAbort);
            return window.endModalSession();
        }
        // The confirmation answer comes from pendingConfirm, which the recipient's check step set
        // just before its number was typed; without it the run fails with a hint to use --confirm.
        if (window.name() == kNumberConfirmWindowName) {
            if (!pendingConfirm) {
                fail("this queue asks for every fax number twice: repeat the number of \"" + field +
                     "\" with --confirm NUMBER");
                window.beginModalSession();
                window.stopModal(kModalResponseAbort);
                return window.endModalSession();
            }
            // Registers the answer for this window before the base driver plays the window's
            // script.
            onWindow(window.name(),
                     {script::type(kNCNumberEdit, *pendingConfirm), script::press(kNCOkButton)});
        }
        // open_ keeps the nested modal windows, innermost last, so fail can close them all; pushed
        // before and popped after the base run.
        open_.push_back(&window);
        int code = ScriptedDriver::runModal(window);
        open_.pop_back();
        return code;
    }
    // The message and informative text are joined with ": " when both are present, giving one line
    // for the error or note.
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
        // With three buttons this answers 2; with none it answers 0.
        return alert.buttons.empty() ? 0 : int(alert.buttons.size()) - 1; // the cancelling one
    }
    // field and place are set by check steps just before each typing, so the message names the
    // text and window that refused it.
    void beep() override {
        fail(place + " does not accept \"" + field + "\" (a character it refuses, or too long)");
    }
    // Only the first reason is kept; later calls still close every open window so nested modals
    // unwind.
    void fail(const std::string &why) {
        if (errors.empty())
            errors.push_back(why);
        for (Window *w : open_)
            w->close();
    }

    std::vector<std::string> errors;
    std::vector<std::string> notices;
    std::string field; // what is being typed, for messages (never a password)
    // SetPrintType and SetAccounting move this to their own window before typing, for the beep
    // message.
    std::string place = "the recipient window";
    std::optional<std::string> pendingConfirm;

  private:
    // Not owned; each pointer is valid only while its runModal call is on the stack.
    std::vector<Window *> open_;
};

// ---- Scripts -------------------------------------------------------------------------------

const char *CategoryName(int category) {
    // Used only in messages; any category other than speed-dial and IP fax reads as "fax number".
    switch (category) {
    case kFaxCategorySpeedDial:
        return "speed-dial";
    case kFaxCategoryIPFax:
        return "IP fax";
    default:
        return "fax number";
    }
}

// Picks a phone book entry by Id or name in the selection window.
std::vector<ScriptAction> PhonebookSteps(CommandLineDriver &driver, const Recipient &r) {
    using namespace script;
    // The check runs later, when the phone book window opens, so r is copied into it while driver
    // is held by reference and must outlive the print. Column 0 is matched as Id and column 1 as
    // name, and the first matching row is selected.
    return {check([&driver, r](Window &w) {
                Widget *list = w.findWidget(kPBBookList);
                int found = -1;
                for (size_t i = 0; i < list->rows().size() && found < 0; ++i) {
                    const auto &row = list->rows()[i];
                    if ((row.size() > 0 && row[0] == r.entry) ||
                        (row.size() > 1 && row[1] == r.entry))
                        found = int(i);
                }
                if (found < 0)
                    driver.fail("no entry \"" + r.entry + "\" in the phone book");
                else
                    list->selectRows({found});
            }),
            press(kPBAddToListButton), press(kPBOkButton)};
}

// bookOpened is shared by every recipient of the run, so the --phonebook file is opened once,
// before the first --book entry, and later entries pick from the same book.
std::vector<ScriptAction> RecipientSteps(CommandLineDriver &driver, const Recipient &r,
                                         const std::string &phonebook, bool &bookOpened) {
    using namespace script;
    std::vector<ScriptAction> steps;
    if (r.category == kFromPhonebook) {
        // A queue whose Look Up button is disabled takes no phone book entries; fail records that
        // and closes the windows.
        steps.push_back(check([&driver](Window &w) {
            if (!w.findWidget(kDFLookUpButton)->isEnabled())
                driver.fail("this queue does not take phone book entries");
        }));
        std::vector<ScriptAction> inBook;
        if (!phonebook.empty() && !bookOpened) {
            inBook.push_back(press(kPBOpenButton));
            // Queues the path as the answer to the file panel that the Open button brings up.
            driver.answerPanel(phonebook);
            bookOpened = true;
        }
        auto pick = PhonebookSteps(driver, r);
        inBook.insert(inBook.end(), pick.begin(), pick.end());
        // Steps for the phone book window, which the Look Up press below opens.
        driver.onWindow(kPhonebookWindowName, inBook);
        steps.push_back(press(kDFLookUpButton));
        return steps;
    }
    // Sets field and pendingConfirm before anything is typed, so a refused keystroke and the
    // confirmation window both refer to this recipient's number.
    steps.push_back(check([&driver, r](Window &w) {
        driver.field = r.number;
        driver.pendingConfirm = r.confirm;
        Widget *popup = w.findWidget(kDFCategoryPopup);
        // Add To disabled means typed numbers are refused; a category that cannot be selected, or
        // a disabled popup stuck on another category, means this kind is refused; otherwise the
        // popup is switched and its action sent, as a click would.
        if (!w.findWidget(kDFAddToButton)->isEnabled()) {
            driver.fail("this queue takes recipients from the phone book only");
        } else if (!popup->isItemSelectable(r.category) ||
                   (!popup->isEnabled() && popup->indexOfSelectedItem() != r.category)) {
            driver.fail(std::string("this queue does not accept ") + CategoryName(r.category) +
                        " recipients");
        } else if (popup->indexOfSelectedItem() != r.category) {
            popup->selectItem(r.category);
            popup->sendAction();
        }
    }));
    // Speed-dial recipients have only the speed-dial field; their name is not typed.
    if (r.category != kFaxCategorySpeedDial) {
        // field is updated before each typing, so a beep names the text being typed at that
        // moment.
        steps.push_back(check([&driver, r](Window &) { driver.field = r.name; }));
        steps.push_back(type(kDFNameEdit, r.name));
        steps.push_back(check([&driver, r](Window &) { driver.field = r.number; }));
        steps.push_back(type(kDFFaxNumberEdit, r.number));
    } else {
        steps.push_back(type(kDFSpeedDialEdit, r.number));
    }
    steps.push_back(press(kDFAddToButton));
    return steps;
}

// The panel's settings, set on its view as a person would.
std::string SetPanelSettings(ScriptedDriver &driver, PDEPanel &panel, const Request &req) {
    // A panel without a view cannot take any setting, so the run stops before anything else is
    // set.
    Window *view = panel.panelView();
    if (!view)
        return "the fax settings panel has no view";
    std::vector<ScriptAction> actions;
    if (req.resolutionChoice) {
        // A negative index means this queue's PPD has no item with that represented object.
        int index = view->findWidget(kDFResolutionPopup)
                        ->indexOfItemWithRepresentedObject(*req.resolutionChoice);
        if (index < 0)
            return "this queue has no resolution " + *req.resolutionChoice;
        actions.push_back(script::pick(kDFResolutionPopup, index));
    }
    if (req.report)
        actions.push_back(script::pick(kDFReportPopup, *req.report));
    // The check box is pressed only when its current value differs, since a press toggles it.
    if (req.header && view->findWidget(kDFSendHeaderCheck)->intValue() != *req.header)
        actions.push_back(script::press(kDFSendHeaderCheck));
    // The actions are played on the view now; the driver's problems() result is the answer, empty
    // when all were taken.
    driver.perform(*view, actions);
    return driver.problems();
}

// ---- Print type and accounting ------------------------------------------------------------

// One password a line, from the file or standard input, else asked on the
// terminal without echo. The texts stay in memory only.
class PasswordSource {
  public:
    // File or standard input lines are all read here, before any is used; standard input is read
    // to its end.
    explicit PasswordSource(const Request &req) {
        if (!req.passwordFile.empty()) {
            std::ifstream in(req.passwordFile);
            if (!in)
                error = "cannot read the password file " + req.passwordFile;
            // Lines are used in order: the secure print password is taken first, only when
            // --print-type secure, then the accounting one; with a normal print type the first
            // line becomes the accounting password.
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
        // From a file or standard input a missing line is an error; only with neither source is
        // the terminal asked.
        if (!ask_) {
            if (lines_.empty()) {
                error = "no " + prompt +
                        " given: one line a password in --password-file or "
                        "--password-stdin";
                return std::nullopt;
            }
            std::string p = lines_.front();
            lines_.pop_front();
            return p;
        }
        // The controlling terminal is opened directly so the prompt works even when standard input
        // and output are redirected.
        int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (tty < 0) {
            error = "the " + prompt +
                    " is needed and there is no terminal to ask it on: give "
                    "--password-file FILE or --password-stdin";
            return std::nullopt;
        }
        std::string ask = prompt + ": ";
        (void)!write(tty, ask.data(), ask.size());
        termios saved{}, quiet{};
        // When tcgetattr fails the answer is still read, but echo is left as it was.
        bool hasTerm = tcgetattr(tty, &saved) == 0;
        quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        if (hasTerm)
            tcsetattr(tty, TCSAFLUSH, &quiet);
        std::string p;
        char c;
        // Reads one byte at a time until a line end, end of input or a read error.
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
    // Strips only trailing CR and LF, so CRLF files work: "pw \r\n" becomes "pw ", and other
    // spaces are kept.
    static std::string Trimmed(std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
            s.pop_back();
        return s;
    }
    std::deque<std::string> lines_;
    bool ask_ = false;
};

// Today's local date at the given time with seconds zeroed: {14, 5} gives today at 14:05:00; the
// date stays today's whatever the hour.
Date TodayAt(std::pair<int, int> time) {
    GregorianDate at = LocalGregorianDate(Now());
    at.hour = static_cast<int8_t>(time.first);
    at.minute = static_cast<int8_t>(time.second);
    at.second = 0;
    return DateFromLocalGregorian(at);
}

// The print type panel's settings, typed into its view. Empty, or why not.
std::string SetPrintType(CommandLineDriver &driver, PDEPanel *panel, const Request &req,
                         PasswordSource &passwords) {
    // With none of these given the panel is left alone, even on a queue that has no print type
    // panel.
    if (!req.printType && !req.userID && !req.documentName && !req.delayPrint)
        return {};
    Window *view = panel ? panel->panelView() : nullptr;
    if (!view)
        return "this queue offers no print type";
    using namespace script;
    std::vector<ScriptAction> actions;
    if (req.printType)
        actions.push_back(pick(printTypeListTag, *req.printType));
    if (req.userID) {
        actions.push_back(check([&driver, &req](Window &) { driver.field = *req.userID; }));
        actions.push_back(type(printTypeUserIDInputTag, *req.userID));
    }
    // Index 1 of the --print-type words is "secure"; an empty optional compares unequal to 1, so
    // no password is asked then.
    if (req.printType == 1) {
        auto password = passwords.next("secure print password");
        if (!password)
            return passwords.error;
        // field names "the password" so a refusal message never shows the password itself.
        actions.push_back(check([&driver](Window &) { driver.field = "the password"; }));
        actions.push_back(type(printTypeUserPasswordInputTag, *password));
    }
    if (req.documentName) {
        // Item 1 of the document name list is picked before the name is typed into its field.
        actions.push_back(pick(printTypeDocumentNameListTag, 1));
        actions.push_back(check([&driver, &req](Window &) { driver.field = *req.documentName; }));
        actions.push_back(type(printTypeDocumentNameInputTag, *req.documentName));
    }
    if (req.delayPrint)
        actions.push_back(setDate(printTypeDelayPrintTimeCtrlTag, TodayAt(*req.delayPrint)));
    driver.place = "the print type panel";
    driver.perform(*view, actions);
    // A recorded driver error is reported in preference to the problems() result.
    if (!driver.errors.empty())
        return driver.errors.front();
    return driver.problems();
}

// The accounting details: the prompt window when the queue's details ask for
// it at print time, else the details window of the current mode.
std::string SetAccounting(CommandLineDriver &driver, PDEPanel *panel, const Request &req,
                          PasswordSource &passwords) {
    Window *view = panel ? panel->panelView() : nullptr;
    bool given = req.accountUser || req.accountID || req.domain;
    // Without a panel, only given details make this an error.
    if (!view)
        return given ? "this queue offers no job accounting" : "";
    Widget *mode = view->findWidget(jbaMngTypeLboxID);
    Widget *details = view->findWidget(jbaInfoWndPushID);
    if (!mode || !details)
        return "the job accounting panel has no details";
    // Item 0 of the management type list selects the administrator details window and its tags;
    // any other item selects the user window.
    ControlTag base = mode->indexOfSelectedItem() == 0 ? kAdminWndBase : kUserWndBase;
    const char *name = base == kAdminWndBase ? kJBAAdminWindowName : kJBAUserWindowName;
    using namespace script;
    // Look at the stored details first.
    bool prompt = false, maskUser = true, maskAccount = true;
    if (details->isEnabled()) {
        // The check reads the stored settings, then Cancel leaves them unchanged; capturing locals
        // by reference is fine here because perform below plays it before this function returns.
        driver.onWindow(name, {check([&](Window &w) {
                                   prompt = w.findWidget(base + jbaWndInputRadio)->intValue() != 0;
                                   maskUser = w.findWidget(base + jbaWndUserIDFormat)->intValue();
                                   maskAccount =
                                       w.findWidget(base + jbaWndAccountIDFormat)->intValue();
                               }),
                               press(base + jbaWndCancel)});
        driver.perform(*view, {press(jbaInfoWndPushID)});
    } else if (given) {
        return "this queue takes no accounting details";
    }
    // With nothing given, the run fails only when the queue will ask for details at print time.
    if (!given) {
        if (prompt)
            return "this queue asks for accounting details at print time: give --account-user "
                   "and --account-id";
        return driver.problems();
    }
    std::optional<std::string> password;
    // The accounting password is taken only when --account-user is given, from the next line or
    // the terminal.
    if (req.accountUser && !(password = passwords.next("accounting password")))
        return passwords.error;
    // Absent values add no steps; shown is what a refusal message names, "the password" for the
    // password.
    auto typeField = [&](std::vector<ScriptAction> &steps, ControlTag tag,
                         const std::optional<std::string> &value, const std::string &shown) {
        if (!value)
            return;
        steps.push_back(check([&driver, shown](Window &) { driver.field = shown; }));
        steps.push_back(type(tag, *value));
    };
    std::vector<ScriptAction> steps;
    // Print-time prompt: the steps wait for the input window that appears during the print, and
    // the masked or plain fields are picked from the stored format flags, the domain following the
    // user ID's flag.
    if (prompt) {
        typeField(steps, maskUser ? jbaInputUserIDMasked : jbaInputUserID, req.accountUser,
                  req.accountUser.value_or(""));
        typeField(steps, jbaInputPassword, password, "the password");
        typeField(steps, maskUser ? jbaInputDomainMasked : jbaInputDomain, req.domain,
                  req.domain.value_or(""));
        typeField(steps, maskAccount ? jbaInputAccountIDMasked : jbaInputAccountID, req.accountID,
                  req.accountID.value_or(""));
        steps.push_back(press(jbaInputOK));
        driver.onWindow(kJBAInputWindowName, steps);
        // Nothing is played yet; errors from the input window surface in RunFaxSend after the
        // print.
        return {};
    }
    // Item 1 of the user ID list is picked before a user ID is typed.
    if (req.accountUser)
        steps.push_back(pick(base + jbaWndUserIDList, 1));
    typeField(steps, base + jbaWndUserID, req.accountUser, req.accountUser.value_or(""));
    typeField(steps, base + jbaWndPassword, password, "the password");
    typeField(steps, base + jbaWndDomain, req.domain, req.domain.value_or(""));
    typeField(steps, base + jbaWndAccountID, req.accountID, req.accountID.value_or(""));
    steps.push_back(press(base + jbaWndOK));
    driver.place = "the accounting details window";
    driver.onWindow(name, steps);
    // Pressing the details button opens the window now, so its steps run and their errors are
    // checked below.
    driver.perform(*view, {press(jbaInfoWndPushID)});
    if (!driver.errors.empty())
        return driver.errors.front();
    return driver.problems();
}

// ---- The run --------------------------------------------------------------------------------

// The fax panel's settings, the print type and the accounting details of the
// request; empty when all were taken, else why (a line or more).
std::string SetPanels(CommandLineDriver &driver, PrintHost &host, PDEPanel &fax,
                      const Request &req) {
    // Order matters: the fax settings first, then the passwords are read, then the print type and
    // accounting panels take them in that order.
    if (std::string problem = SetPanelSettings(driver, fax, req); !problem.empty())
        return "the fax settings were not taken: " + problem;
    PasswordSource passwords(req);
    if (!passwords.error.empty())
        return passwords.error + "\n";
    if (std::string problem =
            SetPrintType(driver, host.panelOfKind(kPrintTypeKind), req, passwords);
        !problem.empty())
        return "the print type was not taken: " + problem + "\n";
    if (std::string problem = SetAccounting(driver, host.panelOfKind(kAccountKind), req, passwords);
        !problem.empty())
        return "the accounting details were not taken: " + problem + "\n";
    return {};
}

// What a person does in the recipient window (the recipients, then OK) and in
// the confirmation (the delayed send, then OK) when the job is printed.
void ScriptPrintWindows(CommandLineDriver &driver, const Request &req) {
    // Only registers scripts; they are played when host.print opens these windows.
    driver.place = "the recipient window";
    std::vector<ScriptAction> recipients;
    bool bookOpened = false;
    // Recipients are added in command-line order, then OK is pressed once.
    for (const Recipient &r : req.recipients) {
        auto steps = RecipientSteps(driver, r, req.phonebook, bookOpened);
        recipients.insert(recipients.end(), steps.begin(), steps.end());
    }
    recipients.push_back(script::press(kDFOkButton));
    driver.onWindow(kRecipientWindowName, recipients);
    std::vector<ScriptAction> confirmation;
    // The delayed send uses today's date at the given hour and minute, seconds zeroed.
    if (req.delay) {
        GregorianDate at = LocalGregorianDate(Now());
        at.hour = static_cast<int8_t>(req.delay->first);
        at.minute = static_cast<int8_t>(req.delay->second);
        at.second = 0;
        confirmation.push_back(script::press(kJCDelayedSendCheck));
        confirmation.push_back(script::setDate(kJCTimePicker, DateFromLocalGregorian(at)));
    }
    confirmation.push_back(script::press(kJCOkButton));
    driver.onWindow(kJobConfirmationWindowName, confirmation);
}

} // namespace

const char *FaxSendUsage() {
    return kUsage;
}

// Answers 2 on a usage error, 1 on any other failure and 0 when the job was printed, or its
// options listed on a dry run.
int RunFaxSend(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    Request req;
    if (std::string usage = ParseArguments(args, req); !usage.empty()) {
        err << "vlfax send: " << usage << "\n" << kUsage;
        return 2;
    }
    CommandLineDriver driver;
    // Every script holds the driver by reference, so driver must stay alive until the print is
    // over.
    ScopedUIDriver use(driver);
    PrintHost host;
    std::string error;
    if (!host.open({.queue = req.queue, .ppdPath = req.ppd}, &error)) {
        err << "vlfax: " << error << "\n";
        return 1;
    }
    // A queue or PPD that gives no fax panel is not one of this driver's fax queues.
    PDEPanel *panel = host.panelOfKind(kDirectFaxKind);
    if (!panel) {
        err << "vlfax: " << (req.queue.empty() ? req.ppd : req.queue)
            << " is not a fax queue of this driver (no fax panel)\n";
        return 1;
    }
    if (std::string problem = SetPanels(driver, host, *panel, req); !problem.empty()) {
        err << "vlfax: " << problem;
        return 1;
    }
    ScriptPrintWindows(driver, req);

    // The scripted windows run during print; notices are shown even when the job fails.
    bool printed = host.print(&error);
    for (const std::string &notice : driver.notices)
        err << "vlfax: note: " << notice << "\n";
    // A driver error is more precise than print's own error, so it is the one reported.
    if (!driver.errors.empty()) {
        err << "vlfax: " << driver.errors.front() << "\n";
        return 1;
    }
    if (!printed || !driver.problems().empty()) {
        err << "vlfax: " << (printed ? "the recipient window did not take the input" : error)
            << "\n"
            << driver.problems();
        return 1;
    }
    // A dry run lists the options as NAME=VALUE lines and submits nothing.
    if (req.dryRun) {
        for (const auto &[name, value] : host.jobOptions())
            out << name << "=" << value << "\n";
        return 0;
    }
    // The title defaults to the file name, and a job number of 0 means the submit failed.
    int job = host.submit(req.file, req.title.empty() ? req.file : req.title, &error);
    if (!job) {
        err << "vlfax: " << error << "\n";
        return 1;
    }
    // Prints QUEUE-ID, e.g. "fax-12" for job 12 on queue fax.
    out << req.queue << "-" << job << "\n";
    return 0;
}

} // namespace vl

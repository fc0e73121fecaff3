/*
 * Runs the fax plug-in's phone book window on its own, sending nothing. RunPhonebookWindow parses
 * --printer and --ppd, requires a display, creates the Qt application and a QtDriver, then calls
 * PhonebookWindow::open and run in that order. open picks the queue, opens a PrintHost and checks
 * that it has a direct fax panel. run sets a session flag so the panel's print-time step does only
 * the phone book, then reads the stop item the panel may leave to decide between success and
 * failure. run relies on open having succeeded, since it uses host_ and its fax panel without
 * checking.
 */
#include "vlfax/phonebook_command.h"

#include <ostream>

#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/qt_driver.h"
#include "host/print_host.h"
#include "host/scheduler_queue.h"
#include "panels/fax/panels/direct_fax_panel.h"
#include "panels/fax/recipients/fax_recipient_request.h"
#include "platform/localization.h"
#include "platform/ui_driver.h"
#include "vlfax/send_command.h"

namespace vl {

namespace {

const char *const kUsage =
    TrLater("  --printer QUEUE     the fax queue whose rules apply (default: the first)\n"
            "  --ppd FILE          or this PPD\n");

} // namespace

PhonebookWindow::PhonebookWindow(QtDriver &driver) : qt_(driver) {}

PhonebookWindow::~PhonebookWindow() = default;

bool PhonebookWindow::open(const PhonebookRequest &request, std::string *error) {
    std::string queue = request.queue;
    // The first fax queue is used only when neither a queue nor a PPD is named; a PPD alone opens
    // without any queue.
    if (queue.empty() && request.ppd.empty()) {
        std::vector<std::string> queues = FaxQueues();
        if (queues.empty()) {
            *error = Tr("no fax queue of this driver: add one, or name a PPD with --ppd FILE");
            return false;
        }
        queue = queues.front();
    }
    host_ = std::make_unique<PrintHost>();
    ScopedUIDriver use(qt_);
    if (!host_->open({.queue = queue, .ppdPath = request.ppd}, error))
        return false;
    if (!host_->panelOfKind(kDirectFaxKind)) {
        *error = NoFaxPanelReason(*host_, queue.empty() ? request.ppd : queue);
        return false;
    }
    return true;
}

bool PhonebookWindow::run(std::string *error) {
    ScopedUIDriver use(qt_);
    // The fax panel's print time, asked for the phone book alone: it shows
    // the window, then stops the print, so nothing is printed or saved.
    PrintSession &session = host_->session();
    // A stop item left by an earlier step is cleared first, so only one set during this
    // shouldPrint is read below.
    session.removeDataItem(kPrintStopItem);
    session.setDataItem(kPhonebookAloneItem, true);
    host_->panelOfKind(kDirectFaxKind)->shouldPrint();
    session.removeDataItem(kPhonebookAloneItem);
    PlistValue stop;
    // No stop item means success; otherwise the item's text, or the default words when it has
    // none, becomes the error.
    if (session.dataItem(kPrintStopItem, stop) != kNoErr)
        return true;
    *error = stop.stringFor(kPrintStopTextKey).value_or(Tr("the phone book window was not shown"));
    return false;
}

const char *PhonebookWindowUsage() {
    return kUsage;
}

int RunPhonebookWindow(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    PhonebookRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--help" || a == "-h") {
            out << Tr("usage: ") << "vlfax " << Tr("phonebook [options]") << "\n" << Tr(kUsage);
            return 0;
        }
        // Each option consumes the next argument; one given last with no value falls to the
        // unexpected-argument branch and exits with status 2.
        if ((a == "--printer" || a == "--ppd") && i + 1 < args.size()) {
            (a == "--printer" ? request.queue : request.ppd) = args[++i];
        } else {
            err << "vlfax phonebook: " << Tr("unexpected argument %1", {a}) << "\n" << Tr(kUsage);
            return 2;
        }
    }
    if (!HasDisplay()) {
        err << "vlfax phonebook: "
            << Tr("no display: the phone book window needs the desktop session (vlphonebook "
                  "works without one)")
            << "\n";
        return 1;
    }
    std::unique_ptr<QApplication> app = MakeApplication();
    QtDriver driver;
    PhonebookWindow window(driver);
    std::string error;
    if (!window.open(request, &error) || !window.run(&error)) {
        err << "vlfax phonebook: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace vl

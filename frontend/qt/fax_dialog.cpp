// The fax print dialog. Sections: the dialog; the application.
#include "frontend/qt/fax_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>
#include <QVBoxLayout>

#include <cstdlib>

#include "frontend/qt/cover_panel.h"
#include "frontend/qt/qt_driver.h"
#include "frontend/qt/qt_window.h"
#include "host/print_host.h"
#include "host/scheduler_queue.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/ui_driver.h"

namespace vl {

namespace {

QString Q(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

// ---- Queues, pages and job states ---------------------------------------------------

// ---- The dialog ----------------------------------------------------------------------

FaxDialog::FaxDialog(QtDriver &driver, QWidget *parent) : QDialog(parent), driver_(driver) {
    setWindowTitle(Q(Tr("Send Fax")));
    auto *form = new QFormLayout;
    queues_ = new QComboBox(this);
    queues_->setAccessibleName(Q(Tr("Fax queue")));
    document_ = new QLabel(this);
    form->addRow(Q(Tr("Fax queue:")), queues_);
    form->addRow(Q(Tr("Document:")), document_);
    tabs_ = new QTabWidget(this);
    tabs_->setUsesScrollButtons(false); // every tab's name in view: the dialog is as wide
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    send_ = buttons->addButton(Q(Tr("Send")), QDialogButtonBox::AcceptRole);
    send_->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
    // activated fires only on a user's choice. openQueue first tears down the current host, so
    // after a failure the dialog is left without panel tabs until a queue opens.
    connect(queues_, &QComboBox::activated, this, [this](int) {
        std::string error;
        if (!openQueue(queues_->currentText().toStdString(), &error))
            RunAlert({.style = AlertStyle::critical,
                      .title = Tr("Send Fax"),
                      .message = Tr("The fax queue cannot be used."),
                      .informativeText = error});
    });
    // The windows of the panels sit over this dialog.
    driver_.setMainWindow(this);
}

FaxDialog::~FaxDialog() {
    // The count's answer is queued to this dialog: it must be in before the
    // dialog goes.
    if (counting_.joinable())
        counting_.join();
    closeHost();
    // Cleared last, after closeHost, so the driver keeps no pointer to a dialog being destroyed.
    driver_.setMainWindow(nullptr);
}

bool FaxDialog::open(const FaxDialogRequest &request, std::string *error) {
    request_ = request;
    // With no title given, the file's base name is used: "/tmp/report.pdf" gives "report.pdf".
    if (request_.title.empty())
        request_.title = QFileInfo(Q(request_.file)).fileName().toStdString();
    document_->setText(Q(request_.title));
    if (!request_.file.empty() && request_.countPages)
        counting_ = std::thread([this, count = request_.countPages, file = request_.file] {
            int pages = count(file);
            QMetaObject::invokeMethod(
                this, [this, pages] { showPages(pages); }, Qt::QueuedConnection);
        });
    std::string first;
    // Three cases: a held job fixes the queue to that job's; a PPD path alone shows the PPD's file
    // name; otherwise every fax queue is listed.
    if (request_.heldJob) {
        // The job is on its queue already: the dialog is about that job.
        setWindowTitle(Q(request_.title));
        document_->setText(Q(request_.title) +
                           QString(" (job %1-%2)").arg(Q(request_.queue)).arg(request_.heldJob));
        queues_->addItem(Q(request_.queue));
        queues_->setEnabled(false);
        first = request_.queue;
    } else if (!request_.ppd.empty()) {
        // first stays empty here, so openQueue names the target by its PPD path alone.
        queues_->addItem(QFileInfo(Q(request_.ppd)).fileName());
        queues_->setEnabled(false);
    } else {
        std::vector<std::string> queues = FaxQueues();
        for (const std::string &q : queues)
            queues_->addItem(Q(q));
        // A requested queue wins; otherwise the first listed one is used.
        first = request_.queue.empty() ? (queues.empty() ? "" : queues.front()) : request_.queue;
        if (first.empty()) {
            *error = Tr("no fax queue of this driver: add one, or name it with --printer QUEUE");
            return false;
        }
        // A requested queue that FaxQueues did not list is still added, so setCurrentText can
        // select it.
        if (queues_->findText(Q(first)) < 0)
            queues_->addItem(Q(first));
        queues_->setCurrentText(Q(first));
    }
    return openQueue(first, error);
}

void FaxDialog::showPages(int pages) {
    QString name = Q(request_.title);
    std::string count = std::to_string(pages);
    // A count of zero or less shows the bare name; 3 gives the name followed by " (3 pages)".
    document_->setText(pages <= 0   ? name
                       : pages == 1 ? name + Q(Tr(" (1 page)"))
                                    : name + Q(Tr(" (%1 pages)", {count})));
}

// Brought to the front before the modal loop. True only when accept ran, which happens after a
// send, a dry run or a held job's hand-off.
bool FaxDialog::run() {
    raise();
    activateWindow();
    return exec() == QDialog::Accepted;
}

void FaxDialog::closeHost() {
    // The pages mirror the panels' views: they go before the panels do.
    tabs_->clear();
    for (QtWindow *page : pages_)
        delete page;
    pages_.clear();
    host_.reset();
}

bool FaxDialog::openQueue(const std::string &queue, std::string *error) {
    closeHost();
    // Each queue gets a fresh PrintHost, so no settings carry over from the previous queue.
    host_ = std::make_unique<PrintHost>();
    PrintTarget target{.queue = queue, .ppdPath = request_.ppd};
    if (!host_->open(target, error))
        return false;
    if (!request_.ticket.empty()) {
        // A PPD option's choice is marked, as the panel that chose it did.
        for (const auto &[key, value] : request_.ticket)
            if (host_->ppd() && ppdFindOption(host_->ppd(), key.c_str()))
                ppdMarkOption(host_->ppd(), key.c_str(), value.c_str());
            else
                host_->settings().setValue(key, value);
        // A panel that refuses the starting values is only logged; the queue still opens.
        for (const auto &panel : host_->panels())
            if (std::string why; !panel->restoreValuesAndReturnError(&why))
                Log("a panel did not take the values to start with: " + why);
    }
    for (const auto &[key, item] : request_.sessionItems)
        host_->session().setDataItem(key, item);
    for (const auto &panel : host_->panels()) {
        Window *view = panel->panelView();
        if (!view)
            continue;
        panel->willShow();
        // Each QtWindow wraps a panel's view; pages_ owns these wrappers and closeHost deletes
        // them.
        auto *page = new QtWindow(*view);
        pages_.push_back(page);
        int tab = tabs_->addTab(page, Q(panel->panelName()));
        // The fax settings are what a person comes for: that tab shows first.
        if (panel->panelKind().find("DirectFax") != std::string::npos)
            tabs_->setCurrentIndex(tab);
    }
    // No panel with a view means the queue is not one of this driver's.
    if (pages_.empty()) {
        *error = Tr("%1 is not a fax queue of this driver", {queue.empty() ? request_.ppd : queue});
        return false;
    }
    // Created once and reused across queue changes.
    if (!cover_)
        cover_ = new CoverPanel(this);
    tabs_->addTab(cover_, Q(Tr("Cover Page")));
    return true;
}

void FaxDialog::send() {
    std::string error;
    const CoverRequestSettings cover = cover_->settings();
    // The cover is checked before anything is printed, so a bad cover stops the send before any
    // panel runs.
    if (std::string problem = CheckCoverRequest(cover); !problem.empty()) {
        tabs_->setCurrentWidget(cover_);
        RunAlert({.style = AlertStyle::warning,
                  .title = Tr("Send Fax"),
                  .message = Tr("The cover page cannot be made."),
                  .informativeText = Tr("Change the text: %1.", {problem})});
        return;
    }
    // Send is disabled while print runs so it cannot be pressed a second time.
    send_->setEnabled(false);
    bool printed = host_->print(&error);
    send_->setEnabled(true);
    if (!printed) {
        // Stopped in a window: the dialog stays for another try.
        const bool cancelled = host_->stoppedByPanel() && error == "sending was cancelled";
        if (!error.empty())
            RunAlert({.style = cancelled                 ? AlertStyle::informational
                               : host_->stoppedByPanel() ? AlertStyle::warning
                                                         : AlertStyle::critical,
                      .title = Tr("Send Fax"),
                      .message = Tr("The fax was not sent."),
                      .informativeText = cancelled
                                             ? Tr("Sending was cancelled. Press Send to try again.")
                                             : error});
        return;
    }
    // The cover's options after the panels', and the sender's details kept.
    AddCoverOptions(cover, host_->settings());
    // The sender's details are saved only when the cover is on and they differ from the saved
    // ones. A failed save only warns; the send goes on.
    if (cover.on && cover.sender != LoadCoverSender() && !SaveCoverSender(cover.sender, &error))
        RunAlert({.style = AlertStyle::warning,
                  .title = "Send Fax",
                  .message = "Your details for the cover page were not saved.",
                  .informativeText = error});
    // A dry run shows the ticket; a held job gets it sealed (PrintHost::submit
    // seals what it submits).
    std::optional<std::vector<std::pair<std::string, std::string>>> sealed;
    // For a held job the sealed options are required; without them nothing is handed on.
    if (request_.heldJob && !(sealed = host_->sealedJobOptions(&error))) {
        RunAlert({.style = AlertStyle::critical,
                  .title = Tr("Send Fax"),
                  .message = Tr("The fax was not sent."),
                  .informativeText = error});
        return;
    }
    ticket_ = host_->jobOptions();
    // sent_ holds the sealed list for a held job; otherwise it is the same as ticket_.
    sent_ = sealed ? std::move(*sealed) : ticket_;
    // A dry run submits nothing and closes as accepted.
    if (request_.dryRun) {
        jobLine_ = "dry run";
        accept();
        return;
    }
    if (request_.heldJob) {
        // The agent releases it as soon as the dialog closes.
        jobLine_ = request_.queue + "-" + std::to_string(request_.heldJob);
        RunAlert({.style = AlertStyle::informational,
                  .title = Tr("Send Fax"),
                  .message = Tr("The fax is in the queue as job %1.", {jobLine_}),
                  .informativeText = Tr("It is sent when the device is ready.")});
        accept();
        return;
    }
    std::string queue = queues_->currentText().toStdString();
    // submit returns the new job number, with 0 meaning failure and error holding why.
    int job = host_->submit(request_.file, request_.title, &error);
    if (!job) {
        RunAlert({.style = AlertStyle::critical,
                  .title = Tr("Send Fax"),
                  .message = Tr("The fax was not sent."),
                  .informativeText = error});
        return;
    }
    jobLine_ = queue + "-" + std::to_string(job);
    // An empty state falls back to the generic text.
    std::string state = JobStateLine(queue, job);
    RunAlert({.style = AlertStyle::informational,
              .title = Tr("Send Fax"),
              .message = Tr("The fax is in the queue as job %1.", {jobLine_}),
              .informativeText = state.empty() ? Tr("It is sent when the device is ready.")
                                               : Tr("Now: %1.", {state})});
    accept();
}

void FaxDialog::reject() {
    if (request_.heldJob) {
        // Escape picks "Keep waiting". The dialog closes with either answer; cancelHeldJob_ only
        // records the choice for whoever ran the dialog.
        int answer = RunAlert({.style = AlertStyle::question,
                               .title = Tr("Send Fax"),
                               .message = Tr("Cancel this fax?"),
                               .informativeText = Tr("\"%1\" waits in its queue for its "
                                                     "recipients. Cancelled, it is taken out "
                                                     "of the queue.",
                                                     {request_.title}),
                               .buttons = {Tr("Keep waiting"), Tr("Cancel the fax")},
                               .escapeButton = kAlertFirstButton});
        cancelHeldJob_ = answer == kAlertSecondButton;
    }
    QDialog::reject();
}

// ---- The application ----------------------------------------------------------------

bool HasDisplay() {
    // Any of the three variables set and non-empty counts as a display, so a QT_QPA_PLATFORM
    // setting alone is enough.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char *v = std::getenv(name); v && *v)
            return true;
    return false;
}

std::unique_ptr<QApplication> MakeApplication(bool quitOnLastWindowClosed) {
    // Qt keeps argc and argv for the application's life.
    static int argc = 1;
    static char name[] = "vlfax";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    // When an application already exists, none is made and null is returned; the caller owns only
    // one created here.
    if (!qApp) {
        app = std::make_unique<QApplication>(argc, argv);
        // Translations are loaded only together with a new application.
        LoadQtTranslations();
    }
    QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    return app;
}

bool LoadQtTranslations() {
    static QTranslator *loaded = nullptr;
    // A translator installed by an earlier call is removed and freed, so calling again follows a
    // change of language.
    if (loaded) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded;
        loaded = nullptr;
    }
    for (const std::string &language : PersonLanguages()) {
        // Reaching "en" stops the search: later languages are not tried and no Qt translation is
        // installed.
        if (language == "en")
            break;
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(Q("qtbase_" + language),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            loaded = translator.release();
            QCoreApplication::installTranslator(loaded);
            return true;
        }
    }
    return false;
}

void DeleteClosedWindows() {
    // Objects queued with deleteLater are deleted now, without waiting for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace vl

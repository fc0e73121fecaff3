// The fax print dialog. Sections: queues, pages and job states; the dialog;
// vlfax send as a dialog.
#include "frontend/qt/fax_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cups/cups.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <sys/file.h>
#include <unistd.h>

#include "frontend/qt/qt_driver.h"
#include "frontend/qt/qt_window.h"
#include "host/fax_agent.h"
#include "host/print_host.h"
#include "panels/fax/panels/direct_fax_panel.h"
#include "platform/ui_driver.h"

namespace vl {

namespace {

QString Q(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

// ---- Queues, pages and job states ---------------------------------------------------

namespace {

// The page count in pdfinfo's report; 0 when missing.
int PagesInPdfinfo(const QByteArray &report) {
    for (const QString &line : QString::fromUtf8(report).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}

bool IsPdf(const std::string &file) {
    return QFileInfo(Q(file)).suffix().toLower() == "pdf";
}

} // namespace

int CountPages(const std::string &file) {
    QString suffix = QFileInfo(Q(file)).suffix().toLower();
    if (suffix == "pdf") {
        // Arguments as a list: no shell sees the file name.
        QProcess pdfinfo;
        pdfinfo.start("pdfinfo", {"--", Q(file)});
        if (!pdfinfo.waitForFinished(10000) || pdfinfo.exitCode() != 0)
            return 0;
        return PagesInPdfinfo(pdfinfo.readAllStandardOutput());
    }
    if (suffix == "ps" || suffix == "eps") {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("%%Pages:", 0) == 0 && line.find("(atend)") == std::string::npos)
                if (int n = std::atoi(line.c_str() + 8); n > 0)
                    return n;
        return 0;
    }
    static const QStringList images = {"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "pnm"};
    return images.contains(suffix) ? 1 : 0;
}

std::string JobStateLine(const std::string &queue, int job) {
    cups_job_t *jobs = nullptr;
    int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 1, CUPS_WHICHJOBS_ALL);
    std::string line;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == job) {
            static const char *const kStates[] = {"pending",  "held",    "processing", "stopped",
                                                  "canceled", "aborted", "completed"};
            int s = jobs[i].state - IPP_JSTATE_PENDING;
            line = queue + "-" + std::to_string(job) + " " +
                   (s >= 0 && s < 7 ? kStates[s] : "unknown");
        }
    cupsFreeJobs(count, jobs);
    return line;
}

// ---- The dialog ----------------------------------------------------------------------

FaxDialog::FaxDialog(QtDriver &driver, QWidget *parent) : QDialog(parent), driver_(driver) {
    setWindowTitle("Send Fax");
    auto *form = new QFormLayout;
    queues_ = new QComboBox(this);
    queues_->setAccessibleName("Fax queue");
    document_ = new QLabel(this);
    form->addRow("Fax queue:", queues_);
    form->addRow("Document:", document_);
    tabs_ = new QTabWidget(this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    send_ = buttons->addButton("Send", QDialogButtonBox::AcceptRole);
    send_->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
    connect(queues_, &QComboBox::activated, this, [this](int) {
        std::string error;
        if (!openQueue(queues_->currentText().toStdString(), &error))
            RunAlert({.style = AlertStyle::critical,
                      .title = "Send Fax",
                      .message = "The fax queue cannot be used.",
                      .informativeText = error});
    });
    // The windows of the panels sit over this dialog.
    driver_.setMainWindow(this);
}

FaxDialog::~FaxDialog() {
    closeHost();
    driver_.setMainWindow(nullptr);
}

bool FaxDialog::open(const FaxDialogRequest &request, std::string *error) {
    request_ = request;
    if (request_.title.empty())
        request_.title = QFileInfo(Q(request_.file)).fileName().toStdString();
    QString name = Q(request_.title);
    auto showPages = [this, name](int pages) {
        document_->setText(
            pages > 0 ? name + (pages == 1 ? " (1 page)" : QString(" (%1 pages)").arg(pages))
                      : name);
    };
    if (request_.file.empty() || !IsPdf(request_.file)) {
        showPages(request_.file.empty() ? 0 : CountPages(request_.file));
    } else {
        // pdfinfo counts while the dialog comes up; the count follows.
        document_->setText(name);
        auto *pdfinfo = new QProcess(this);
        connect(pdfinfo, &QProcess::finished, this, [pdfinfo, showPages](int code) {
            showPages(code == 0 ? PagesInPdfinfo(pdfinfo->readAllStandardOutput()) : 0);
            pdfinfo->deleteLater();
        });
        pdfinfo->start("pdfinfo", {"--", Q(request_.file)});
    }
    std::string first;
    if (request_.heldJob) {
        // The job is on its queue already: the dialog is about that job.
        setWindowTitle(name);
        document_->setText(name +
                           QString(" (job %1-%2)").arg(Q(request_.queue)).arg(request_.heldJob));
        queues_->addItem(Q(request_.queue));
        queues_->setEnabled(false);
        first = request_.queue;
    } else if (!request_.ppd.empty()) {
        queues_->addItem(QFileInfo(Q(request_.ppd)).fileName());
        queues_->setEnabled(false);
    } else {
        std::vector<std::string> queues = FaxQueues();
        for (const std::string &q : queues)
            queues_->addItem(Q(q));
        first = request_.queue.empty() ? (queues.empty() ? "" : queues.front()) : request_.queue;
        if (first.empty()) {
            *error = "no fax queue of this driver: add one, or name it with --printer QUEUE";
            return false;
        }
        if (queues_->findText(Q(first)) < 0)
            queues_->addItem(Q(first));
        queues_->setCurrentText(Q(first));
    }
    return openQueue(first, error);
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
    host_ = std::make_unique<PrintHost>();
    PrintTarget target{.queue = queue, .ppdPath = request_.ppd};
    if (!host_->open(target, error))
        return false;
    for (const auto &panel : host_->panels()) {
        Window *view = panel->panelView();
        if (!view)
            continue;
        panel->willShow();
        auto *page = new QtWindow(*view);
        pages_.push_back(page);
        int tab = tabs_->addTab(page, Q(panel->panelName()));
        // The fax settings are what a person comes for: that tab shows first.
        if (panel->panelKind().find("DirectFax") != std::string::npos)
            tabs_->setCurrentIndex(tab);
    }
    if (pages_.empty()) {
        *error = (queue.empty() ? request_.ppd : queue) + " is not a fax queue of this driver";
        return false;
    }
    return true;
}

void FaxDialog::send() {
    std::string error;
    send_->setEnabled(false);
    bool printed = host_->print(&error);
    send_->setEnabled(true);
    if (!printed) {
        // Cancelled in a window: the dialog stays for another try.
        if (!error.empty())
            RunAlert({.style = AlertStyle::critical,
                      .title = "Send Fax",
                      .message = "The fax was not sent.",
                      .informativeText = error});
        return;
    }
    sent_ = host_->jobOptions();
    if (request_.dryRun || request_.heldJob) {
        jobLine_ =
            request_.dryRun ? "dry run" : request_.queue + "-" + std::to_string(request_.heldJob);
        accept();
        return;
    }
    std::string queue = queues_->currentText().toStdString();
    int job = host_->submit(request_.file, request_.title, &error);
    if (!job) {
        RunAlert({.style = AlertStyle::critical,
                  .title = "Send Fax",
                  .message = "The fax was not sent.",
                  .informativeText = error});
        return;
    }
    jobLine_ = queue + "-" + std::to_string(job);
    std::string state = JobStateLine(queue, job);
    RunAlert({.style = AlertStyle::informational,
              .title = "Send Fax",
              .message = "The fax is in the queue as job " + jobLine_ + ".",
              .informativeText = (state.empty() ? "" : "Now: " + state + ". ") +
                                 "The queue's jobs: lpstat -o " + queue});
    accept();
}

// ---- vlfax send as a dialog -----------------------------------------------------------

bool HasDisplay() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char *v = std::getenv(name); v && *v)
            return true;
    return false;
}

std::unique_ptr<QApplication> MakeApplication() {
    // Qt keeps argc and argv for the application's life.
    static int argc = 1;
    static char name[] = "vlfax";
    static char *argv[] = {name, nullptr};
    if (qApp)
        return nullptr;
    return std::make_unique<QApplication>(argc, argv);
}

int RunFaxDialog(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    FaxDialogRequest request;
    bool files = false; // after "--" every argument is a file name
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (!files && a == "--") {
            files = true;
            continue;
        }
        std::string *value = files              ? nullptr
                             : a == "--printer" ? &request.queue
                             : a == "--ppd"     ? &request.ppd
                             : a == "--title"   ? &request.title
                                                : nullptr;
        if (value) {
            if (i + 1 >= args.size()) {
                err << "vlfax send: " << a << " needs a value\n";
                return 2;
            }
            *value = args[++i];
        } else if (!files && a == "--dry-run") {
            request.dryRun = true;
        } else if (!files && a.rfind("--", 0) == 0) {
            err << "vlfax send: " << a << " is for the command line: give recipients too\n";
            return 2;
        } else if (request.file.empty()) {
            request.file = a;
        } else {
            err << "vlfax send: one document at a time\n";
            return 2;
        }
    }
    if (!request.ppd.empty() && !request.dryRun) {
        err << "vlfax send: --ppd can only be used with --dry-run: a job needs a queue\n";
        return 2;
    }
    if (request.file.empty() && !request.dryRun) {
        err << "vlfax send: no document to send\n";
        return 2;
    }
    std::unique_ptr<QApplication> app = MakeApplication();
    QtDriver driver;
    ScopedUIDriver use(driver);
    FaxDialog dialog(driver);
    std::string error;
    if (!dialog.open(request, &error)) {
        err << "vlfax: " << error << "\n";
        return 1;
    }
    if (dialog.exec() != QDialog::Accepted)
        return 1;
    if (request.dryRun)
        for (const auto &[option, value] : dialog.sentOptions())
            out << option << "=" << value << "\n";
    else
        out << dialog.jobLine() << "\n";
    return 0;
}

// ---- vlfax agent with the dialog ------------------------------------------------------

JobAnswer AskInFaxDialog(QtDriver &driver, const HeldJob &job) {
    JobAnswer answer;
    {
        ScopedUIDriver use(driver);
        FaxDialog dialog(driver);
        std::string title =
            job.title.empty() ? job.queue + "-" + std::to_string(job.id) : job.title;
        if (!dialog.open({.queue = job.queue, .title = title, .heldJob = job.id}, &answer.error))
            return answer;
        if (!dialog.host()->panelOfKind(kDirectFaxKind)) {
            answer.kind = JobAnswer::Kind::notFaxQueue;
            return answer;
        }
        dialog.raise();
        dialog.activateWindow();
        if (dialog.exec() == QDialog::Accepted) {
            answer.kind = JobAnswer::Kind::send;
            answer.options = dialog.sentOptions();
        } else {
            answer.kind = JobAnswer::Kind::cancel;
        }
    }
    // The windows of that dialog go now, not at some later event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return answer;
}

int RunFaxAgentWithDialog(const std::vector<std::string> &args, std::ostream &out,
                          std::ostream &err, const volatile sig_atomic_t *stop) {
    if (!HasDisplay()) {
        err << "vlfax agent: no display: the fax windows need the desktop session; held jobs "
               "stay held\n";
        return 1;
    }
    // One agent per person: a second would ask about the same jobs. The lock
    // goes with the process.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string lock = std::string(runtime && *runtime ? runtime : "/tmp") + "/vlfax-agent-" +
                       std::to_string(getuid()) + ".lock";
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        err << "vlfax agent: cannot open " << lock << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        out << "vlfax agent: already running for this user\n";
        return 0;
    }
    struct Unlock {
        int fd;
        ~Unlock() { close(fd); }
    } unlock{fd};
    std::unique_ptr<QApplication> app = MakeApplication();
    // The agent lives without windows between jobs.
    QApplication::setQuitOnLastWindowClosed(false);
    QtDriver driver;
    return RunFaxAgent(
        args, [&driver](const HeldJob &job) { return AskInFaxDialog(driver, job); }, out, err,
        stop);
}

} // namespace vl

// The fax print dialog: the fax queue, the document with its page count, the
// panels of every plug-in as tabs, Send and Cancel. Send runs the print host's
// print time (the recipient window, the confirmation, the accounting prompt)
// through the Qt driver, then submits the job with libcups.
//
//   vl::QtDriver driver;
//   vl::ScopedUIDriver use(driver);
//   vl::FaxDialog dialog(driver);
//   if (!dialog.open({.file = "doc.pdf"}, &error)) ...
//   dialog.exec();   // dialog.jobLine(): "fax-12" once sent
#pragma once

#include <QApplication>
#include <QDialog>

#include <csignal>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace vl {

struct HeldJob;
struct JobAnswer;
class PrintHost;
class QtDriver;
class QtWindow;

struct FaxDialogRequest {
    std::string file;  // the document
    std::string queue; // empty: the first fax queue of this driver
    std::string ppd;   // a PPD instead of a queue (dry runs only)
    std::string title; // the job's title; default: the document's name
    bool dryRun = false;
    // A job already in the queue (held for its recipients): the dialog is
    // titled with its document name and Send only answers the options.
    int heldJob = 0;
};

class FaxDialog : public QDialog {
  public:
    explicit FaxDialog(QtDriver &driver, QWidget *parent = nullptr);
    ~FaxDialog() override;

    // Finds the queues, opens the host on the chosen one and shows its
    // panels; false and why in *error when no fax queue or panel is there.
    bool open(const FaxDialogRequest &request, std::string *error);

    // What Send did: the job ("queue-id"), or with a dry run or a held job
    // the job's options; empty while nothing was sent.
    const std::string &jobLine() const { return jobLine_; }
    const std::vector<std::pair<std::string, std::string>> &sentOptions() const { return sent_; }

    QPushButton *sendButton() const { return send_; }
    QTabWidget *tabs() const { return tabs_; }
    PrintHost *host() const { return host_.get(); }

  private:
    bool openQueue(const std::string &queue, std::string *error);
    void closeHost();
    void send();

    QtDriver &driver_;
    FaxDialogRequest request_;
    std::unique_ptr<PrintHost> host_;
    std::vector<QtWindow *> pages_;
    QComboBox *queues_ = nullptr;
    QLabel *document_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QPushButton *send_ = nullptr;
    std::string jobLine_;
    std::vector<std::pair<std::string, std::string>> sent_;
};

// Pages of a PDF (pdfinfo), a PostScript file (its %%Pages comment) or an
// image (1); 0 when unknown.
int CountPages(const std::string &file);
// The job's state as a line: "fax-12 pending" (empty when the scheduler
// does not know the job).
std::string JobStateLine(const std::string &queue, int job);

// Whether a person can see windows: a display server, or a Qt platform named.
bool HasDisplay();
// The program's QApplication: a new one, or none when one already runs.
std::unique_ptr<QApplication> MakeApplication();
// "vlfax send [--printer QUEUE | --ppd FILE --dry-run] [--title T] FILE" as a
// dialog; answers the exit status (0 sent, 1 failed or cancelled, 2 usage).
int RunFaxDialog(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

// The agent's question about a held job: the fax dialog on the job's queue,
// titled with its document name; Send answers the options, Cancel cancels.
// Needs a QApplication.
JobAnswer AskInFaxDialog(QtDriver &driver, const HeldJob &job);
// "vlfax agent ARGS" with the fax dialog; without a display it refuses
// (status 1), since no job may be answered unasked.
int RunFaxAgentWithDialog(const std::vector<std::string> &args, std::ostream &out,
                          std::ostream &err, const volatile sig_atomic_t *stop);

} // namespace vl

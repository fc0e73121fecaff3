// The fax print dialog: the fax queue, the document with its page count, the
// panels of every plug-in as tabs, Send and Cancel. Send runs the print host's
// print time (the recipient window, the confirmation, the accounting prompt)
// through the Qt driver, then submits the job with libcups.
//
//   vl::QtDriver driver;
//   vl::ScopedUIDriver use(driver);
//   vl::FaxDialog dialog(driver);
//   if (!dialog.open({.file = "doc.pdf"}, &error)) ...
//   dialog.run();   // dialog.jobLine(): "fax-12" once sent
#pragma once

#include <QApplication>
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plist.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace vl {

class CoverPanel;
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
    // What the dialog starts with (send again): ticket values (and PPD
    // choices) the panels take as theirs, and print session items for them (the recipients the
    // recipient window starts with).
    std::vector<std::pair<std::string, std::string>> ticket;
    std::vector<std::pair<std::string, PlistValue>> sessionItems;
    // Counts the document's pages (0: unknown); run beside the dialog, so
    // the dialog does not wait for it.
    std::function<int(const std::string &file)> countPages;
};

class FaxDialog : public QDialog {
  public:
    explicit FaxDialog(QtDriver &driver, QWidget *parent = nullptr);
    ~FaxDialog() override;

    // Finds the queues, opens the host on the chosen one and shows its
    // panels; false and why in *error when no fax queue or panel is there.
    bool open(const FaxDialogRequest &request, std::string *error);
    // Shows the dialog modally over the other windows; true when it was sent.
    bool run();

    // What Send did: the job ("queue-id"), or with a dry run the job's
    // options, with a held job the options sealed for the scheduler
    // (PrintHost::sealedJobOptions); empty while nothing was sent.
    const std::string &jobLine() const { return jobLine_; }
    const std::vector<std::pair<std::string, std::string>> &sentOptions() const { return sent_; }
    // The ticket as sent, before sealing (for the fax journal).
    const std::vector<std::pair<std::string, std::string>> &ticket() const { return ticket_; }

    // A held job closed without Send: whether the person chose to cancel it
    // (otherwise it keeps waiting in its queue).
    bool cancelHeldJob() const { return cancelHeldJob_; }

    QPushButton *sendButton() const { return send_; }
    QTabWidget *tabs() const { return tabs_; }
    PrintHost *host() const { return host_.get(); }
    CoverPanel *coverPanel() const { return cover_; }

    // Cancel, Escape and the close button: a held job is cancelled only when
    // the person says so.
    void reject() override;

  private:
    bool openQueue(const std::string &queue, std::string *error);
    void closeHost();
    void send();
    void showPages(int pages);

    QtDriver &driver_;
    FaxDialogRequest request_;
    std::unique_ptr<PrintHost> host_;
    std::vector<QtWindow *> pages_;
    QComboBox *queues_ = nullptr;
    QLabel *document_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QPushButton *send_ = nullptr;
    CoverPanel *cover_ = nullptr; // the last tab, kept across queues
    std::string jobLine_;
    bool cancelHeldJob_ = false;
    std::vector<std::pair<std::string, std::string>> sent_, ticket_;
    std::thread counting_;
};

// Whether a person can see windows: a display server, or a Qt platform named.
bool HasDisplay();
// The program's QApplication: a new one, or none when one already runs.
// Without quitting on the last window closed, it lives between windows.
std::unique_ptr<QApplication> MakeApplication(bool quitOnLastWindowClosed = true);
// Qt's own texts (standard buttons, file dialogs) in the person's language,
// from Qt's translations; again after the language changed. Answers whether
// one was found (never for English).
bool LoadQtTranslations();
// Deletes the windows closed since the last event loop pass now, not at some
// later one.
void DeleteClosedWindows();

} // namespace vl

// The fax history window: the person's fax jobs, newest first, in a table
// (time, queue, job, recipients, pages, title, state), with Send Again and
// Close. Send Again asks for a document (the old one is not kept) and hands
// the selected row and the document to whoever set it up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace vl {

struct HistoryRow {
    std::string time, queue, job, recipients, pages, title, state;
    bool failed = false;       // shown so the eye finds it
    bool canSendAgain = false; // its queue and recipients are known
};

class HistoryWindow : public QDialog {
  public:
    explicit HistoryWindow(const std::vector<HistoryRow> &rows, QWidget *parent = nullptr);
    QTableWidget *table() const { return table_; }
    QPushButton *sendAgainButton() const { return sendAgain_; }

    // Send Again: row, the document picked. Without it the button is hidden.
    void setSendAgain(std::function<void(int, const std::string &)> send);
    // Where the document comes from; default: a file dialog (empty: none).
    void setDocumentChooser(std::function<std::string()> choose) { choose_ = std::move(choose); }

  private:
    void updateButtons();

    std::vector<HistoryRow> rows_;
    QTableWidget *table_ = nullptr;
    QPushButton *sendAgain_ = nullptr;
    std::function<void(int, const std::string &)> send_;
    std::function<std::string()> choose_;
};

} // namespace vl

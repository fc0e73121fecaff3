// The fax history window: the person's fax jobs, newest first, in a table
// (time, queue, job, recipients, pages, title, state), with Close.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QTableWidget;

namespace vl {

struct HistoryRow {
    std::string time, queue, job, recipients, pages, title, state;
    bool failed = false; // shown so the eye finds it
};

class HistoryWindow : public QDialog {
  public:
    explicit HistoryWindow(const std::vector<HistoryRow> &rows, QWidget *parent = nullptr);
    QTableWidget *table() const { return table_; }

  private:
    QTableWidget *table_ = nullptr;
};

} // namespace vl

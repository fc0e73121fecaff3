#include "frontend/qt/history_window.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vl {

HistoryWindow::HistoryWindow(const std::vector<HistoryRow> &rows, QWidget *parent)
    : QDialog(parent) {
    setWindowTitle("Fax History");
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel("Faxes sent from this computer, newest first. \"Handed to the "
                            "printer\" means the printer took the fax; its transmission report "
                            "tells whether it reached the recipient.");
    note->setWordWrap(true);
    layout->addWidget(note);
    const QStringList heads = {"Time", "Queue", "Job", "Recipients", "Pages", "Title", "State"};
    table_ = new QTableWidget(int(rows.size()), int(heads.size()));
    table_->setHorizontalHeaderLabels(heads);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    for (int r = 0; r < int(rows.size()); ++r) {
        const HistoryRow &row = rows[size_t(r)];
        const std::string *cells[] = {&row.time,  &row.queue, &row.job,  &row.recipients,
                                      &row.pages, &row.title, &row.state};
        for (int c = 0; c < int(std::size(cells)); ++c) {
            auto *item = new QTableWidgetItem(QString::fromStdString(*cells[c]));
            item->setToolTip(item->text());
            if (c == 2 || c == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row.failed && c == 6)
                item->setForeground(QColor(0xb0, 0x00, 0x20));
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
    // Long recipient lists and reasons stay readable in their tooltips.
    for (int c : {3, 5, 6})
        table_->setColumnWidth(c, std::min(table_->columnWidth(c), 320));
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(960, 560);
}

} // namespace vl

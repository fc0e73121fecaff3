/*
 * Shows a fixed list of history rows in a read-only table with Close and an optional Send Again
 * button. The constructor copies the rows and fills one cell per field. Send Again stays hidden
 * until setSendAgain supplies a callback, and updateButtons enables it only while a selected row
 * has canSendAgain. Clicking it, or double-clicking a row, asks the chooser or a file dialog for a
 * document and passes the current row and path to the callback; an empty path sends nothing.
 */
#include "frontend/qt/history_window.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vl {

HistoryWindow::HistoryWindow(const std::vector<HistoryRow> &rows, QWidget *parent)
    : QDialog(parent), rows_(rows) {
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
        // The cell order matches heads, so column 2 is Job, 4 is Pages and 6 is State.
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
    // Columns first fit their contents, then Recipients, Title and State are capped at 320 px: a
    // 500 px column becomes 320, a 90 px one stays.
    table_->resizeColumnsToContents();
    // Long recipient lists and reasons stay readable in their tooltips.
    for (int c : {3, 5, 6})
        table_->setColumnWidth(c, std::min(table_->columnWidth(c), 320));
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    sendAgain_ = buttons->addButton("Send Again\u2026", QDialogButtonBox::ActionRole);
    sendAgain_->setToolTip("Send a document to the same recipients with the same settings");
    sendAgain_->hide();
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(table_, &QTableWidget::itemDoubleClicked, this, [this] {
        // Going through the button means a row without canSendAgain, or a window without a
        // callback, ignores double-clicks.
        if (sendAgain_->isVisible() && sendAgain_->isEnabled())
            sendAgain_->click();
    });
    connect(sendAgain_, &QPushButton::clicked, this, [this] {
        int row = table_->currentRow();
        // currentRow is -1 when no row is current, so it is checked against rows_ before use.
        if (row < 0 || row >= int(rows_.size()) || !send_)
            return;
        std::string file =
            choose_ ? choose_()
                    : QFileDialog::getOpenFileName(
                          this, "Choose the Document to Send Again", QDir::homePath(),
                          "Documents (*.pdf *.ps *.jpg *.jpeg *.png *.tif *.tiff);;All Files (*)")
                          .toStdString();
        if (!file.empty())
            send_(row, file);
    });
    layout->addWidget(buttons);
    updateButtons();
    resize(960, 560);
}

void HistoryWindow::setSendAgain(std::function<void(int, const std::string &)> send) {
    send_ = std::move(send);
    // An empty function hides the button again.
    sendAgain_->setVisible(bool(send_));
    updateButtons();
}

void HistoryWindow::updateButtons() {
    int row = table_->currentRow();
    // currentRow can stay set after the selection is cleared, so an empty selection also disables
    // the button.
    sendAgain_->setEnabled(!table_->selectedItems().isEmpty() && row >= 0 &&
                           row < int(rows_.size()) && rows_[size_t(row)].canSendAgain);
}

} // namespace vl

// Headless windows in Qt widgets.
//
// Contents: RowsModel (table views read the headless rows in place), the
// colours, building a mirror per widget kind, headless -> Qt (sync), Qt ->
// headless (connectActions), key order and accessible names.
#include "frontend/qt/qt_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeEdit>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vl {

namespace {

QString Q(const std::string &text) {
    return QString::fromStdString(text);
}

// Table views show the headless rows without copying them: a phone book of
// fifteen thousand entries opens as fast as an empty one.
class RowsModel : public QAbstractTableModel {
  public:
    RowsModel(Widget &widget, QObject *parent) : QAbstractTableModel(parent), widget_(widget) {
        countColumns();
    }
    int rowCount(const QModelIndex &parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(widget_.rows().size());
    }
    int columnCount(const QModelIndex &parent) const override {
        return parent.isValid() ? 0 : columns_;
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        const auto &rows = widget_.rows();
        if (index.row() < 0 || index.row() >= static_cast<int>(rows.size()))
            return {};
        const auto &row = rows[index.row()];
        return index.column() < static_cast<int>(row.size()) ? Q(row[index.column()]) : QString();
    }
    void reset() {
        beginResetModel();
        countColumns();
        endResetModel();
    }

  private:
    void countColumns() {
        size_t n = 0;
        for (const auto &row : widget_.rows())
            n = std::max(n, row.size());
        columns_ = static_cast<int>(std::max<size_t>(n, 1));
    }
    Widget &widget_;
    int columns_ = 1;
};

QColor ColorOf(TextColor color) {
    switch (color) {
    case TextColor::lightGray:
        return QColor(170, 170, 170);
    case TextColor::gray:
        return QColor(128, 128, 128);
    case TextColor::red:
        return QColor(255, 0, 0);
    case TextColor::black:
        break;
    }
    return QApplication::palette().color(QPalette::WindowText);
}

QDateTime ToQt(Date date) {
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::llround(date.secondsSince1970 * 1000.0)));
}

Date FromQt(const QDateTime &moment) {
    return Date{static_cast<double>(moment.toMSecsSinceEpoch()) / 1000.0};
}

bool IsContainer(WidgetKind kind) {
    return kind == WidgetKind::box || kind == WidgetKind::view;
}

std::string ShownText(const Widget &w) {
    return w.kind() == WidgetKind::label && !w.text().empty() ? w.text() : w.title();
}

void FillPopUp(QComboBox *c, const Widget &w) {
    c->clear();
    for (const MenuItem &item : w.items())
        c->addItem(Q(item.title));
    // Without auto-enabling the items' own flags count.
    auto *model = static_cast<QStandardItemModel *>(c->model());
    for (int i = 0; i < static_cast<int>(w.items().size()); ++i)
        model->item(i)->setEnabled(w.isItemSelectable(i));
}

// A path longer than its label loses its middle, never its end, again at
// every resize; the whole text stays in the tool tip.
class PathLabel : public QLabel {
  public:
    using QLabel::QLabel;
    void setFullText(const QString &text) {
        full_ = text;
        elide();
    }

  protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        elide();
    }

  private:
    void elide() {
        QString shown = full_;
        if (!wordWrap() && full_.startsWith('/'))
            shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, width());
        if (shown != text())
            setText(shown);
        setToolTip(shown == full_ ? QString() : full_);
    }
    QString full_;
};

void ShowLabelText(QLabel *l, const Widget &w) {
    static_cast<PathLabel *>(l)->setFullText(Q(ShownText(w)));
}

std::vector<int> SelectedRows(QTableView *t) {
    std::vector<int> rows;
    for (const QModelIndex &i : t->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Selects the rows (sorted), a contiguous run of rows as one range.
void SelectRows(QTableView *t, const std::vector<int> &rows) {
    QItemSelection selection;
    int columns = t->model()->columnCount({}) - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(t->model()->index(rows[i], 0), t->model()->index(rows[j], columns));
        i = j + 1;
    }
    t->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void SetTextColor(QWidget *view, TextColor color) {
    QPalette p = view->palette();
    QColor c = ColorOf(color);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    view->setPalette(p);
}

} // namespace

// ---- building ------------------------------------------------------------

QtWindow::QtWindow(Window &window, QWidget *parent)
    : QWidget(parent), window_(window), previousObserver_(window.observer()) {
    ++syncing_;
    QRect cover;
    for (const auto &w : window.widgets()) {
        QWidget *view = build(*w);
        const Rect &f = w->frame();
        view->setGeometry(static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                          static_cast<int>(std::lround(f.width)),
                          static_cast<int>(std::lround(f.height)));
        cover |= view->geometry();
        mirrors_.emplace_back(w.get(), view);
        views_[w.get()] = view;
        widgets_[view] = w.get();
        syncAll(*w, view);
        connectActions(*w, view);
    }
    // The default button looks it.
    if (Widget *d = window.findWidget(window.defaultButtonTag()))
        if (auto *button = qobject_cast<QPushButton *>(viewFor(*d)))
            button->setDefault(true);
    // Boxes and plain views sit behind the controls they frame.
    for (auto &[w, view] : mirrors_)
        if (IsContainer(w->kind()))
            view->lower();
    const Rect &f = window.frame();
    if (f.width > 0 && f.height > 0)
        setFixedSize(static_cast<int>(std::lround(f.width)),
                     static_cast<int>(std::lround(f.height)));
    else
        setFixedSize(cover.right() + 1 + 20, cover.bottom() + 1 + 20);
    setWindowTitle(Q(window.title()));
    --syncing_;
    window.setObserver(this);
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget *, QWidget *now) { focusChanged(now); });
    applyAccessibleNames();
}

QtWindow::~QtWindow() {
    // The views go first, while this is still whole: their last signals
    // (focus moving away, selections cleared) change nothing headless.
    ++syncing_;
    disconnect(focusConnection_);
    for (auto &[w, view] : mirrors_)
        delete view;
    if (window_.observer() == this)
        window_.setObserver(previousObserver_);
}

QWidget *QtWindow::viewFor(const Widget &widget) const {
    auto found = views_.find(&widget);
    return found == views_.end() ? nullptr : found->second;
}

Widget *QtWindow::widgetFor(const QWidget *view) const {
    auto found = widgets_.find(view);
    return found == widgets_.end() ? nullptr : found->second;
}

QWidget *QtWindow::viewForTag(int tag) const {
    Widget *w = window_.findWidget(tag);
    return w ? viewFor(*w) : nullptr;
}

QWidget *QtWindow::build(Widget &widget) {
    switch (widget.kind()) {
    case WidgetKind::button: {
        auto *b = new QPushButton(this);
        b->setAutoDefault(false); // Return belongs to the focused text field
        return b;
    }
    case WidgetKind::checkBox:
        return new QCheckBox(this);
    case WidgetKind::popUp:
        return new QComboBox(this);
    case WidgetKind::radio: {
        // The panels switch the other radios of a group off themselves.
        auto *r = new QRadioButton(this);
        r->setAutoExclusive(false);
        return r;
    }
    case WidgetKind::textField:
        return new QLineEdit(this);
    case WidgetKind::secureTextField: {
        auto *e = new QLineEdit(this);
        e->setEchoMode(QLineEdit::Password);
        return e;
    }
    case WidgetKind::searchField: {
        auto *e = new QLineEdit(this);
        e->setClearButtonEnabled(true);
        return e;
    }
    case WidgetKind::label: {
        auto *l = new PathLabel(this);
        l->setTextFormat(Qt::PlainText);
        // A label framed for two lines or more wraps its text.
        l->setWordWrap(widget.frame().height >= 2 * l->fontMetrics().lineSpacing());
        l->setAlignment(Qt::AlignLeft | (l->wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
        return l;
    }
    case WidgetKind::box:
        return new QGroupBox(this);
    case WidgetKind::timePicker: {
        auto *t = new QTimeEdit(this);
        t->setDisplayFormat("HH:mm");
        return t;
    }
    case WidgetKind::tableView: {
        auto *t = new QTableView(this);
        t->setModel(new RowsModel(widget, t));
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::ExtendedSelection);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setShowGrid(false);
        t->setTabKeyNavigation(false); // Tab moves on to the next control
        t->setAlternatingRowColors(true);
        t->horizontalHeader()->hide();
        t->horizontalHeader()->setStretchLastSection(true);
        t->verticalHeader()->hide();
        // Fixed row heights: no measuring of every row of a long book.
        t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 4);
        return t;
    }
    case WidgetKind::view: {
        auto *v = new QWidget(this);
        v->setFocusPolicy(Qt::NoFocus);
        return v;
    }
    }
    return new QWidget(this);
}

// ---- headless -> Qt --------------------------------------------------------

void QtWindow::syncAll(Widget &widget, QWidget *view) {
    for (WidgetChange what : {WidgetChange::title, WidgetChange::text, WidgetChange::items,
                              WidgetChange::intValue, WidgetChange::textColor, WidgetChange::date,
                              WidgetChange::rows, WidgetChange::enabled, WidgetChange::hidden})
        sync(widget, view, what);
}

void QtWindow::widgetChanged(Widget &widget, WidgetChange what) {
    if (QWidget *view = viewFor(widget)) {
        ++syncing_;
        sync(widget, view, what);
        --syncing_;
        if (widget.kind() == WidgetKind::label || what == WidgetChange::title)
            applyAccessibleNames();
    }
    if (previousObserver_)
        previousObserver_->widgetChanged(widget, what);
}

void QtWindow::windowChanged(Window &window) {
    if (window.title() != windowTitle().toStdString()) {
        setWindowTitle(Q(window.title()));
        // A dialog made for this window takes its title; a tab page does not.
        if (auto *dialog = qobject_cast<QDialog *>(parentWidget()))
            dialog->setWindowTitle(Q(window.title()));
    }
    if (Widget *first = window.firstResponder())
        if (QWidget *view = viewFor(*first); view && !view->hasFocus() && isVisible()) {
            ++syncing_;
            view->setFocus(Qt::OtherFocusReason);
            --syncing_;
        }
    if (previousObserver_)
        previousObserver_->windowChanged(window);
}

void QtWindow::sync(Widget &w, QWidget *view, WidgetChange what) {
    switch (what) {
    case WidgetChange::enabled:
        view->setEnabled(w.isEnabled());
        return;
    case WidgetChange::hidden:
        view->setHidden(w.isHidden());
        return;
    default:
        break;
    }
    switch (w.kind()) {
    case WidgetKind::button:
        if (what == WidgetChange::title)
            static_cast<QPushButton *>(view)->setText(Q(w.title()));
        break;
    case WidgetKind::checkBox:
    case WidgetKind::radio: {
        auto *b = static_cast<QAbstractButton *>(view);
        if (what == WidgetChange::title)
            b->setText(Q(w.title()));
        else if (what == WidgetChange::intValue)
            b->setChecked(w.intValue() != 0);
        break;
    }
    case WidgetKind::popUp: {
        auto *c = static_cast<QComboBox *>(view);
        if (what == WidgetChange::items)
            FillPopUp(c, w);
        if (what == WidgetChange::items || what == WidgetChange::selection)
            c->setCurrentIndex(w.indexOfSelectedItem());
        break;
    }
    case WidgetKind::textField:
    case WidgetKind::secureTextField:
    case WidgetKind::searchField: {
        auto *e = static_cast<QLineEdit *>(view);
        if (what == WidgetChange::text && e->text().toStdString() != w.text())
            e->setText(Q(w.text()));
        else if (what == WidgetChange::title && w.kind() == WidgetKind::searchField)
            e->setPlaceholderText(Q(w.title()));
        break;
    }
    case WidgetKind::label:
        if (what == WidgetChange::text || what == WidgetChange::title)
            ShowLabelText(static_cast<QLabel *>(view), w);
        break;
    case WidgetKind::box:
        if (what == WidgetChange::title)
            static_cast<QGroupBox *>(view)->setTitle(Q(w.title()));
        break;
    case WidgetKind::timePicker:
        if (what == WidgetChange::date)
            static_cast<QTimeEdit *>(view)->setDateTime(ToQt(w.dateValue()));
        break;
    case WidgetKind::tableView: {
        auto *t = static_cast<QTableView *>(view);
        if (what == WidgetChange::rows)
            static_cast<RowsModel *>(t->model())->reset();
        // A person's own selection, coming back, is left as it is.
        if ((what == WidgetChange::rows || what == WidgetChange::selection) &&
            SelectedRows(t) != w.selectedRows())
            SelectRows(t, w.selectedRows());
        break;
    }
    case WidgetKind::view:
        break;
    }
    if (what == WidgetChange::textColor)
        SetTextColor(view, w.textColor());
}

// ---- Qt -> headless --------------------------------------------------------

void QtWindow::connectActions(Widget &widget, QWidget *view) {
    Widget *w = &widget;
    switch (widget.kind()) {
    case WidgetKind::button:
        connect(static_cast<QPushButton *>(view), &QPushButton::clicked, this,
                [w] { w->sendAction(); });
        break;
    case WidgetKind::checkBox:
    case WidgetKind::radio: {
        auto *b = static_cast<QAbstractButton *>(view);
        connect(b, &QAbstractButton::clicked, this, [this, w, b](bool checked) {
            // A click on a radio that is on leaves it on, as the scripted press does.
            int value = w->kind() == WidgetKind::radio ? 1 : (checked ? 1 : 0);
            ++syncing_;
            b->setChecked(value != 0);
            --syncing_;
            w->setIntValue(value);
            w->sendAction();
        });
        break;
    }
    case WidgetKind::popUp: {
        auto *c = static_cast<QComboBox *>(view);
        connect(c, &QComboBox::activated, this, [this, w, c](int index) {
            if (!w->isItemSelectable(index)) {
                ++syncing_;
                c->setCurrentIndex(w->indexOfSelectedItem());
                --syncing_;
                return;
            }
            w->selectItem(index);
            w->sendAction();
        });
        break;
    }
    case WidgetKind::textField:
    case WidgetKind::secureTextField:
    case WidgetKind::searchField: {
        auto *e = static_cast<QLineEdit *>(view);
        connect(e, &QLineEdit::textEdited, this,
                [this, w, e](const QString &text) { textEdited(*w, e, text); });
        connect(e, &QLineEdit::returnPressed, this, [w] { w->sendAction(); });
        break;
    }
    case WidgetKind::timePicker: {
        auto *t = static_cast<QTimeEdit *>(view);
        connect(t, &QTimeEdit::timeChanged, this, [this, w](QTime time) {
            if (syncing_)
                return;
            QDateTime moment = ToQt(w->dateValue());
            moment.setTime(time);
            w->setDateValue(FromQt(moment));
            w->sendAction();
        });
        break;
    }
    case WidgetKind::tableView: {
        auto *t = static_cast<QTableView *>(view);
        connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, w, t] {
            if (syncing_)
                return;
            w->selectRows(SelectedRows(t));
            w->sendAction();
        });
        connect(t, &QTableView::doubleClicked, this, [w](const QModelIndex &index) {
            w->selectRows({index.row()});
            w->sendDoubleAction();
        });
        break;
    }
    case WidgetKind::label:
    case WidgetKind::box:
    case WidgetKind::view:
        break;
    }
}

// Each edit a person makes is vetted by the formatter; a refused one leaves
// the text and the cursor as they were.
void QtWindow::textEdited(Widget &w, QLineEdit *e, const QString &text) {
    std::string proposed = text.toStdString();
    if (w.formatter() && !w.formatter()->isPartialStringValid(proposed)) {
        int cursor = e->cursorPosition();
        int removed = e->text().size() - static_cast<int>(Q(w.text()).size());
        ++syncing_;
        e->setText(Q(w.text()));
        e->setCursorPosition(std::max(0, cursor - removed));
        --syncing_;
        return;
    }
    w.setText(std::move(proposed));
    w.sendTextDidChange();
    if (w.kind() == WidgetKind::searchField)
        w.sendAction();
}

void QtWindow::focusChanged(QWidget *now) {
    if (syncing_ || !now)
        return;
    // Inner parts (a time picker's editor) count as their control.
    for (QWidget *v = now; v && v != this; v = v->parentWidget())
        if (Widget *w = widgetFor(v)) {
            if (window_.firstResponder() != w) {
                ++syncing_;
                window_.makeFirstResponder(w);
                --syncing_;
            }
            return;
        }
}

// ---- keyboard order and accessible names -----------------------------------

void QtWindow::showEvent(QShowEvent *event) {
    applyKeyViewOrder();
    QWidget::showEvent(event);
    if (Widget *first = window_.firstResponder()) {
        if (QWidget *view = viewFor(*first))
            view->setFocus(Qt::TabFocusReason);
        return;
    }
    // Otherwise the first field a person can type in or choose from; a tab
    // page leaves focus to its dialog.
    if (!qobject_cast<QDialog *>(parentWidget()))
        return;
    // A text field first (a typed name must not land in a list), else any control.
    for (bool textOnly : {true, false})
        for (QWidget *view : focusOrder())
            if (view->isEnabled() && !view->isHidden() && !qobject_cast<QPushButton *>(view) &&
                (!textOnly || qobject_cast<QLineEdit *>(view))) {
                view->setFocus(Qt::TabFocusReason);
                return;
            }
}

std::vector<QWidget *> QtWindow::focusOrder() const {
    std::vector<QWidget *> views;
    for (const auto &[w, view] : mirrors_)
        if (view->focusPolicy() & Qt::TabFocus)
            views.push_back(view);
    return views;
}

bool QtWindow::pressTag(int tag) {
    Widget *w = tag ? window_.findWidget(tag) : nullptr;
    auto *button = w ? qobject_cast<QPushButton *>(viewFor(*w)) : nullptr;
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}

void QtWindow::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget *focus = window()->focusWidget();
        if (auto *button = qobject_cast<QPushButton *>(focus); button && isAncestorOf(button)) {
            button->click();
            return;
        }
        Widget *focused = nullptr;
        for (QWidget *v = focus; v && v != this && !focused; v = v->parentWidget())
            focused = widgetFor(v);
        if ((focused && pressTag(focused->returnButtonTag())) ||
            pressTag(window_.defaultButtonTag()))
            return;
    }
    if (key == Qt::Key_Escape && pressTag(window_.cancelButtonTag()))
        return;
    QWidget::keyPressEvent(event);
}

void QtWindow::applyKeyViewOrder() {
    QWidget *previous = nullptr;
    for (QWidget *view : focusOrder()) {
        if (previous)
            QWidget::setTabOrder(previous, view);
        previous = view;
    }
    for (auto &[w, view] : mirrors_)
        if (Widget *next = w->nextKeyView())
            if (QWidget *nextView = viewFor(*next))
                QWidget::setTabOrder(view, nextView);
}

QLabel *QtWindow::labelBeside(const Widget &control) const {
    const Rect &c = control.frame();
    QLabel *best = nullptr;
    double bestDistance = 1e9;
    for (const auto &[w, view] : mirrors_) {
        if (w->kind() != WidgetKind::label || ShownText(*w).empty())
            continue;
        const Rect &l = w->frame();
        double middle = l.y + l.height / 2;
        double distance = 1e9;
        // On the same line, to the left ...
        if (middle >= c.y && middle <= c.y + c.height && l.x + l.width <= c.x + 4)
            distance = c.x - (l.x + l.width);
        // ... or just above, starting where the control starts.
        else if (l.y + l.height <= c.y + 2 && c.y - (l.y + l.height) < 24 &&
                 std::abs(l.x - c.x) < 24)
            distance = 1000 + c.y - (l.y + l.height);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<QLabel *>(view);
        }
    }
    return best;
}

void QtWindow::applyAccessibleNames() {
    for (auto &[w, view] : mirrors_) {
        if (w->kind() == WidgetKind::label || w->kind() == WidgetKind::view)
            continue;
        QString name = Q(w->title());
        if (name.isEmpty())
            if (QLabel *label = labelBeside(*w)) {
                name = label->text();
                label->setBuddy(view);
            }
        view->setAccessibleName(name);
    }
}

} // namespace vl

// Headless windows in Qt widgets.
//
// Contents: RowsModel (table views read the headless rows in place), the
// colours, stretching a window's designed frames, building a mirror per widget kind, headless -> Qt
// (sync), Qt -> headless (connectActions), key order and accessible names.
#include "frontend/qt/qt_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimeEdit>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <unordered_map>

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
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        const auto &titles = widget_.columnTitles();
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(titles.size()))
            return QAbstractTableModel::headerData(section, orientation, role);
        return Q(titles[section]);
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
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
        size_t n = widget_.columnTitles().size();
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

// A text longer than its label is cut, again at every resize: a path loses
// its middle, never its end, other texts their end; the whole text is the
// tool tip then.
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
        if (!wordWrap())
            shown = fontMetrics().elidedText(
                full_, full_.startsWith('/') ? Qt::ElideMiddle : Qt::ElideRight, width());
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

// The colour of an enabled control's text; a disabled one keeps the
// style's grey, so it looks disabled.
void SetTextColor(QWidget *view, TextColor color) {
    QPalette p = view->palette();
    QColor c = ColorOf(color);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, c);
    view->setPalette(p);
}

// A cell's whole text as its tool tip, only when the column cuts it.
class CutTextTips : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        if (sizeHint(option, index).width() > view->visualRect(index).width())
            QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view);
        else
            QToolTip::hideText();
        return true;
    }
};

// Columns as wide as their headings and texts (the first screenful of rows);
// when they do not all fit, each gives up room in proportion, never below
// its heading. The last column takes what is left.
void FitColumns(QTableView *t) {
    QHeaderView *h = t->horizontalHeader();
    const int n = t->model()->columnCount({});
    std::vector<int> heading(n), want(n);
    int total = 0;
    for (int c = 0; c < n; ++c) {
        heading[c] = h->isHidden() ? 0 : h->sectionSizeHint(c);
        want[c] = std::max(heading[c], static_cast<QAbstractItemView *>(t)->sizeHintForColumn(c));
        total += want[c];
    }
    const int room = t->viewport()->width();
    for (int c = 0; c + 1 < n; ++c) {
        int width = total > room ? std::max(heading[c], want[c] * room / total) : want[c];
        h->resizeSection(c, width);
    }
}

// How a window grows, read from its designed frames alone. On each axis the
// lists (else the long text fields, else the boxes) share the extra room by
// their lengths; a text field, label or box at least half as long as the
// list beside it, and last on its row, grows with it; every other control keeps its size and moves
// with its row (controls within 12 px of each other): with the start of the
// list it starts beside (the room gained before it elsewhere), or with the
// list's end it ends at, or with the window's far edge it keeps to, and never
// into a view that grew before it on its row.
struct Span {
    int lo, hi;
};

class AxisStretch {
  public:
    // kinds/spans of every view on this axis (and across it, for rows).
    AxisStretch(const std::vector<WidgetKind> &kinds, const std::vector<Span> &along,
                const std::vector<Span> &across, int length, int delta, bool vertical) {
        auto pick = [&](auto wanted) {
            std::vector<Span> picked;
            for (size_t i = 0; i < kinds.size(); ++i)
                if (wanted(kinds[i], along[i]))
                    picked.push_back(along[i]);
            return picked;
        };
        std::vector<Span> spans =
            pick([](WidgetKind k, Span) { return k == WidgetKind::tableView; });
        if (spans.empty())
            spans = pick([vertical](WidgetKind k, Span s) {
                bool field = k == WidgetKind::textField || k == WidgetKind::searchField ||
                             k == WidgetKind::secureTextField;
                return field && s.hi - s.lo >= (vertical ? 48 : 150);
            });
        if (spans.empty())
            spans = pick([](WidgetKind k, Span) { return k == WidgetKind::box; });
        if (spans.empty())
            spans.push_back({length, length});
        std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.lo < b.lo; });
        for (const Span &s : spans)
            if (!spans_.empty() && s.lo <= spans_.back().hi)
                spans_.back().hi = std::max(spans_.back().hi, s.hi);
            else
                spans_.push_back(s);
        int total = 0;
        for (const Span &s : spans_)
            total += s.hi - s.lo;
        for (const Span &s : spans_)
            share_.push_back(total > 0 ? double(delta) * (s.hi - s.lo) / total
                                       : double(delta) / double(spans_.size()));
        delta_ = delta;

        // Growing views, then the rows of the others.
        const size_t n = kinds.size();
        grows_.assign(n, false);
        auto lastOnRow = [&](size_t i) {
            for (size_t j = 0; j < n; ++j)
                if (j != i && Overlap(across[i], across[j]) && along[j].lo >= along[i].hi)
                    return false;
            return true;
        };
        for (size_t i = 0; i < n; ++i)
            grows_[i] = kinds[i] == WidgetKind::tableView ||
                        (Stretchy(kinds[i]) && LongBeside(along[i]) && lastOnRow(i));
        std::vector<size_t> row(n);
        for (size_t i = 0; i < n; ++i)
            row[i] = i;
        std::function<size_t(size_t)> root = [&](size_t i) {
            return row[i] == i ? i : row[i] = root(row[i]);
        };
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                if (!grows_[i] && !grows_[j] && Overlap(across[i], across[j]) &&
                    std::max(along[i].lo, along[j].lo) - std::min(along[i].hi, along[j].hi) <= 12)
                    row[root(i)] = root(j);
        std::unordered_map<size_t, Span> rows;
        for (size_t i = 0; i < n; ++i)
            if (!grows_[i]) {
                auto [at, fresh] = rows.try_emplace(root(i), along[i]);
                at->second.lo = std::min(at->second.lo, along[i].lo);
                at->second.hi = std::max(at->second.hi, along[i].hi);
            }
        move_.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            if (grows_[i]) {
                move_[i] = extra(startOfListAt(along[i]));
                continue;
            }
            Span r = rows[root(i)];
            bool endsWithList = std::any_of(spans_.begin(), spans_.end(), [&](Span s) {
                return s.hi > s.lo && std::abs(r.hi - s.hi) <= 12;
            });
            move_[i] = length - r.hi <= 24 ? delta
                       : endsWithList      ? extra(r.hi)
                                           : extra(startOfListAt({r.lo, r.lo}));
            // Never into what grew before it on its row.
            for (size_t j = 0; j < n; ++j)
                if (grows_[j] && along[j].hi <= r.lo && Overlap(across[i], across[j]))
                    move_[i] = std::max(move_[i], extra(along[j].hi));
        }
    }
    // A growing view keeps its start where the list beside it starts; the
    // others move with their rows.
    Span place(size_t i, Span designed) const {
        if (grows_[i])
            return {designed.lo + move_[i], designed.hi + extra(designed.hi)};
        return {designed.lo + move_[i], designed.hi + move_[i]};
    }

  private:
    static bool Stretchy(WidgetKind k) {
        return k == WidgetKind::textField || k == WidgetKind::searchField ||
               k == WidgetKind::secureTextField || k == WidgetKind::label || k == WidgetKind::box;
    }
    static bool Overlap(Span a, Span b) { return a.lo < b.hi && b.lo < a.hi; }
    bool LongBeside(Span s) const {
        for (const Span &list : spans_)
            if (list.hi > list.lo && Overlap(s, list) && 2 * (s.hi - s.lo) >= list.hi - list.lo)
                return true;
        return false;
    }
    // The start of the list a view lies beside most (its own start when none).
    int startOfListAt(Span s) const {
        int best = -1, start = s.lo;
        for (const Span &list : spans_) {
            int shared = std::min(s.hi, list.hi) - std::max(s.lo, list.lo);
            if (s.lo == s.hi && s.lo >= list.lo && s.lo < list.hi)
                shared = 0;
            else if (shared <= 0)
                continue;
            if (shared > best) {
                best = shared;
                start = list.lo;
            }
        }
        return start;
    }
    // The room gained before v.
    int extra(int v) const {
        double e = 0;
        for (size_t i = 0; i < spans_.size(); ++i) {
            const Span &s = spans_[i];
            if (v >= s.hi)
                e += share_[i];
            else if (v > s.lo)
                e += share_[i] * (v - s.lo) / (s.hi - s.lo);
        }
        return std::min(delta_, static_cast<int>(std::lround(e)));
    }
    std::vector<Span> spans_;
    std::vector<double> share_;
    std::vector<bool> grows_;
    std::vector<int> move_;
    int delta_ = 0;
};

// Whether the platform puts the accepting button before the rejecting one
// (as its dialog button boxes do).
bool AcceptFirst() {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QLayout *layout = box.layout();
    for (int i = 0; layout && i < layout->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(layout->itemAt(i)->widget()))
            return b == box.button(QDialogButtonBox::Ok);
    return false;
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
        QRect frame(static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                    static_cast<int>(std::lround(f.width)),
                    static_cast<int>(std::lround(f.height)));
        view->setGeometry(frame);
        cover |= frame;
        designed_.push_back(frame);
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
    designedSize_ =
        f.width > 0 && f.height > 0
            ? QSize(static_cast<int>(std::lround(f.width)), static_cast<int>(std::lround(f.height)))
            : QSize(cover.right() + 1 + 20, cover.bottom() + 1 + 20);
    setMinimumSize(designedSize_);
    resize(designedSize_);
    placeViews();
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
        t->setItemDelegate(new CutTextTips(t));
        t->setWordWrap(false);
        t->setTextElideMode(Qt::ElideRight);
        t->horizontalHeader()->setStretchLastSection(true);
        t->horizontalHeader()->setHighlightSections(false);
        if (widget.columnTitles().empty())
            t->horizontalHeader()->hide();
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
        if (w.tag() &&
            (w.tag() == window_.defaultButtonTag() || w.tag() == window_.cancelButtonTag()))
            placeViews();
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
        if (what == WidgetChange::rows) {
            static_cast<RowsModel *>(t->model())->reset();
            FitColumns(t);
        }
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

// ---- stretching ------------------------------------------------------------

void QtWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeViews();
}

void QtWindow::placeViews() {
    if (!designedSize_.isValid()) // still being built
        return;
    std::vector<WidgetKind> kinds;
    std::vector<Span> xs, ys;
    for (size_t i = 0; i < mirrors_.size(); ++i) {
        kinds.push_back(mirrors_[i].first->kind());
        const QRect &r = designed_[i];
        xs.push_back({r.left(), r.left() + r.width()});
        ys.push_back({r.top(), r.top() + r.height()});
    }
    // The nibs put the default button right of Cancel: where the platform
    // wants the accepting button first they change places, and one shown
    // alone takes the outer place.
    auto at = [this](int tag) {
        for (size_t i = 0; i < mirrors_.size(); ++i)
            if (tag && mirrors_[i].first->tag() == tag)
                return i;
        return mirrors_.size();
    };
    size_t ok = at(window_.defaultButtonTag()), cancel = at(window_.cancelButtonTag());
    if (ok < xs.size() && cancel < xs.size() && ok != cancel && ys[ok].lo == ys[cancel].lo &&
        xs[cancel].hi <= xs[ok].lo) {
        bool okShown = !mirrors_[ok].first->isHidden(),
             cancelShown = !mirrors_[cancel].first->isHidden();
        const int gap = xs[ok].lo - xs[cancel].hi;
        if (okShown && cancelShown && AcceptFirst()) {
            xs[ok] = {xs[cancel].lo, xs[cancel].lo + (xs[ok].hi - xs[ok].lo)};
            xs[cancel] = {xs[ok].hi + gap, xs[ok].hi + gap + (xs[cancel].hi - xs[cancel].lo)};
        } else if (cancelShown && !okShown) {
            int width = xs[cancel].hi - xs[cancel].lo;
            xs[cancel] = {xs[ok].hi - width, xs[ok].hi};
        }
    }
    const QSize grown = size().expandedTo(designedSize_);
    AxisStretch across(kinds, xs, ys, designedSize_.width(), grown.width() - designedSize_.width(),
                       false);
    AxisStretch down(kinds, ys, xs, designedSize_.height(), grown.height() - designedSize_.height(),
                     true);
    for (size_t i = 0; i < mirrors_.size(); ++i) {
        Span x = across.place(i, xs[i]), y = down.place(i, ys[i]);
        QWidget *view = mirrors_[i].second;
        view->setGeometry(x.lo, y.lo, x.hi - x.lo, y.hi - y.lo);
        if (auto *t = qobject_cast<QTableView *>(view))
            FitColumns(t);
    }
}

// ---- keyboard order and accessible names -----------------------------------

void QtWindow::showEvent(QShowEvent *event) {
    placeViews();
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

// Layout checks on a window's Qt mirror.
#include "window_checks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

#include "frontend/qt/fax_dialog.h"
#include "frontend/qt/qt_window.h"
#include "platform/bundle.h"
#include "platform/folders.h"

namespace vl {

namespace {

// Names a widget in problem sentences by its kind's name and its tag, so that each reported
// problem points at one control of the nib.
std::string Describe(const Widget &w) {
    return std::string(WidgetKindName(w.kind())) + " " + std::to_string(w.tag());
}

// Boxes and views frame other widgets, so the overlap check skips any pair that includes one, and
// the accessible-name check never asks them for a name.
bool IsContainer(WidgetKind kind) {
    return kind == WidgetKind::box || kind == WidgetKind::view;
}

// Catches untranslated identifiers that are missing from the bundle's key set, because a text
// ending in "_ID" or "Ctrl" is reported even without a table entry.
bool LooksLikeKey(const std::string &text) {
    auto endsWith = [&](const char *tail) {
        std::string t = tail;
        return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
    };
    return endsWith("_ID") || endsWith(" Ctrl") || endsWith("Ctrl");
}

// The width a text needs in a widget of this kind, by the style's own metrics.
int NeededWidth(const QWidget &view, const Widget &w, const QString &text) {
    const QFontMetrics fm = view.fontMetrics();
    const QStyle *style = view.style();
    int advance = fm.horizontalAdvance(text);
    // Buttons add a margin and a frame on each side of the text. Pop-ups ask the style to grow a
    // text-sized box into a closed combo box. Boxes add a fixed allowance, so a title 100 px wide
    // needs 116 px.
    switch (w.kind()) {
    case WidgetKind::button:
        return advance + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &view) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &view);
    case WidgetKind::checkBox:
    case WidgetKind::radio:
        // The size hint already covers the indicator and its spacing, so the text is not measured
        // for these kinds.
        return view.sizeHint().width();
    case WidgetKind::popUp: {
        QStyleOptionComboBox option;
        option.initFrom(&view);
        option.editable = false;
        return style
            ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(advance, fm.height()), &view)
            .width();
    }
    case WidgetKind::box:
        return advance + 16;
    default:
        return advance;
    }
}

} // namespace

// Scans every "Localizable*.strings" file under the bundle's resources, subfolders included, and
// silently skips files that cannot be read or parsed. A key equal to its own value never enters
// the set.
std::set<std::string> LocalisationKeys(const Bundle &bundle) {
    std::set<std::string> keys, values;
    QDirIterator it(QString::fromStdString(bundle.resourcesPath()), {"Localizable*.strings"},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        auto bytes = ReadWholeFile(it.next().toStdString());
        if (!bytes)
            continue;
        if (auto table = ParseStringsTable(*bytes))
            for (const auto &[key, value] : *table) {
                values.insert(value);
                if (key != value)
                    keys.insert(key);
            }
    }
    // A key that is also a shown text elsewhere ("Extension") proves nothing.
    for (const std::string &value : values)
        keys.erase(value);
    return keys;
}

// Only widgets whose Qt view exists and is visible are collected. Every later check runs over this
// list, so hidden alternates never count as overlaps or Tab stops.
std::vector<std::string> CheckLayout(const QtWindow &window, const LayoutRules &rules) {
    std::vector<std::string> problems;
    const Window &headless = window.headless();
    const QRect inside = window.rect();
    std::vector<std::pair<const Widget *, const QWidget *>> shown;
    for (const auto &w : headless.widgets()) {
        const QWidget *view = window.viewFor(*w);
        if (view && view->isVisible())
            shown.emplace_back(w.get(), view);
    }

    auto checkText = [&](const Widget &w, const QWidget &view, const std::string &text) {
        if (text.empty())
            return;
        // A key-shaped text is reported, and the size checks still run on it, so one text can
        // produce several problems.
        if (rules.keys.count(text) || LooksLikeKey(text))
            problems.push_back(Describe(w) + " shows the key \"" + text + "\"");
        QString t = QString::fromStdString(text);
        const QFontMetrics fm = view.fontMetrics();
        auto *label = qobject_cast<const QLabel *>(&view);
        // Paths are shown shortened in the middle, as file names are.
        if (label && !label->wordWrap() && t.startsWith('/'))
            t = label->text();
        if (label && label->wordWrap()) {
            // Wrapping labels are measured at their own width with a practically unbounded height,
            // so only height can fail. The return then skips the width check.
            QRect need = fm.boundingRect(QRect(0, 0, view.width(), 100000), Qt::TextWordWrap, t);
            if (need.height() > view.height())
                problems.push_back(Describe(w) + ": \"" + text + "\" needs " +
                                   std::to_string(need.height()) + " px of height, has " +
                                   std::to_string(view.height()));
            return;
        }
        int need = NeededWidth(view, w, t);
        if (need > view.width())
            problems.push_back(Describe(w) + ": \"" + text + "\" needs " + std::to_string(need) +
                               " px, has " + std::to_string(view.width()));
        // A single line must fit the widget's height even when the width is enough.
        if (fm.height() > view.height())
            problems.push_back(Describe(w) + ": \"" + text + "\" is " +
                               std::to_string(fm.height()) + " px high, the widget " +
                               std::to_string(view.height()));
    };

    if (rules.keys.count(headless.title()) || LooksLikeKey(headless.title()))
        problems.push_back("the window title is the key \"" + headless.title() + "\"");
    for (const auto &[w, view] : shown) {
        switch (w->kind()) {
        case WidgetKind::label:
            // A label with no text falls back to its title.
            checkText(*w, *view, w->text().empty() ? w->title() : w->text());
            break;
        case WidgetKind::button:
        case WidgetKind::checkBox:
        case WidgetKind::radio:
        case WidgetKind::box:
            checkText(*w, *view, w->title());
            break;
        case WidgetKind::popUp:
            // Every item is checked against the pop-up's width, since any item may be the selected
            // one.
            for (const MenuItem &item : w->items())
                checkText(*w, *view, item.title);
            break;
        default:
            break;
        }
        // The widget's frame must lie wholly inside the window's own rectangle.
        if (!inside.contains(view->geometry()))
            problems.push_back(Describe(*w) + " lies outside its window");
        if (rules.requireNames && !IsContainer(w->kind()) && w->kind() != WidgetKind::label &&
            view->accessibleName().isEmpty())
            problems.push_back(Describe(*w) + " has no accessible name");
    }
    // Each unordered pair is compared once.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const auto &[a, va] = shown[i];
            const auto &[b, vb] = shown[j];
            // Boxes frame others; widgets stacked on the very same frame are
            // alternates the panel code shows one at a time (clear or masked).
            if (IsContainer(a->kind()) || IsContainer(b->kind()) ||
                va->geometry() == vb->geometry())
                continue;
            if (va->geometry().intersects(vb->geometry()))
                problems.push_back(Describe(*a) + " and " + Describe(*b) + " overlap");
        }

    // Tab order: the nib's order of the controls a person can reach, with the
    // next-key-view links moving a view right after its predecessor.
    std::vector<const Widget *> expected;
    // The expected order starts as the headless window's widget order, limited to views that take
    // Tab focus and are enabled.
    for (const auto &[w, view] : shown)
        if ((view->focusPolicy() & Qt::TabFocus) && view->isEnabled())
            expected.push_back(w);
    // Each link moves its target to just after its source. For example, with [1,2,3] and a link
    // from 1 to 3, 3 is erased and reinserted after 1, giving [1,3,2]. A link is ignored unless
    // both of its ends are in the list. Links apply in widget order, so a later link can move a
    // view that an earlier link placed.
    for (const auto &[w, view] : shown)
        if (const Widget *next = w->nextKeyView()) {
            auto at = std::find(expected.begin(), expected.end(), next);
            if (at == expected.end() ||
                std::find(expected.begin(), expected.end(), w) == expected.end())
                continue;
            expected.erase(at);
            // The source is searched for again because erasing the target may have shifted its
            // position.
            expected.insert(std::find(expected.begin(), expected.end(), w) + 1, next);
        }
    std::vector<int> want;
    for (const Widget *w : expected)
        want.push_back(w->tag());
    std::vector<int> got = TabOrder(window);
    if (got != want) {
        auto list = [](const std::vector<int> &tags) {
            std::string s;
            for (int t : tags)
                s += (s.empty() ? "" : " ") + std::to_string(t);
            return s;
        };
        problems.push_back("Tab visits " + list(got) + ", the nib says " + list(want));
    }
    return problems;
}

std::vector<int> TabOrder(const QtWindow &window) {
    std::vector<int> tags;
    // Walks Qt's focus chain from the widget after the window until the chain returns to the
    // window. The guard caps the walk at 100000 steps in case it never returns.
    QWidget *start = const_cast<QtWindow &>(window).nextInFocusChain();
    int guard = 100000;
    for (QWidget *v = start; v && v != &window && --guard > 0; v = v->nextInFocusChain()) {
        // These are the same filters used for the expected order, plus visibility.
        if (!(v->focusPolicy() & Qt::TabFocus) || !v->isVisible() || !v->isEnabled())
            continue;
        // Inner parts (a time picker's editor) stand for their control.
        for (QWidget *up = v; up && up != &window; up = up->parentWidget())
            if (const Widget *w = window.widgetFor(up)) {
                // Several inner parts of one control in a row add its tag only once.
                if (tags.empty() || tags.back() != w->tag())
                    tags.push_back(w->tag());
                break;
            }
    }
    return tags;
}

ScopedLanguage::ScopedLanguage(const std::string &language) {
    // The variable is set before translations are reloaded, so they load for this language.
    env_.emplace("LANGUAGE", language);
    LoadQtTranslations();
}

ScopedLanguage::~ScopedLanguage() {
    // The override is dropped before reloading, so the translations come back for the language
    // outside the scope.
    env_.reset();
    LoadQtTranslations();
}

std::string SavePicture(const QtWindow &window, const std::string &name) {
    // The folder is created on every call, which also succeeds when it already exists.
    QDir().mkpath(VL_WINDOW_PICTURES);
    QString path = QString(VL_WINDOW_PICTURES) + "/" + QString::fromStdString(name) + ".png";
    // Grabs the top-level widget, which is the dialog when the window is shown in one.
    return window.window()->grab().save(path) ? path.toStdString() : std::string();
}

} // namespace vl

// The headless widget toolkit.
#include "platform/widgets.h"

#include <algorithm>

#include "platform/ui_driver.h"

namespace vl {

// Maps each kind to its name; the trailing "?" is reached only for a value outside the
// enumerators, such as an integer cast to WidgetKind.
const char *WidgetKindName(WidgetKind kind) {
    switch (kind) {
    case WidgetKind::button:
        return "button";
    case WidgetKind::checkBox:
        return "checkBox";
    case WidgetKind::popUp:
        return "popUp";
    case WidgetKind::radio:
        return "radio";
    case WidgetKind::textField:
        return "textField";
    case WidgetKind::secureTextField:
        return "secureTextField";
    case WidgetKind::label:
        return "label";
    case WidgetKind::box:
        return "box";
    case WidgetKind::timePicker:
        return "timePicker";
    case WidgetKind::tableView:
        return "tableView";
    case WidgetKind::searchField:
        return "searchField";
    case WidgetKind::view:
        return "view";
    }
    return "?";
}

// ---- Widget --------------------------------------------------------------

Widget::Widget(WidgetKind kind, int tag, Rect frame) : kind_(kind), tag_(tag), frame_(frame) {}

// Observers hear of a change only when the widget sits in a window (Window::addWidget sets
// window_) and that window has an observer; otherwise the change is silent.
void Widget::changed(WidgetChange what) {
    if (window_ && window_->observer_)
        window_->observer_->widgetChanged(*this, what);
}

// Like every setter here, it compares before assigning, so setting the current value sends no
// notification.
void Widget::setTitle(std::string title) {
    if (title_ == title)
        return;
    title_ = std::move(title);
    changed(WidgetChange::title);
}

void Widget::setText(std::string text) {
    if (text_ == text)
        return;
    text_ = std::move(text);
    changed(WidgetChange::text);
}

// Pop-ups answer the selected index (-1 when none); every other kind answers value_.
int Widget::intValue() const {
    return kind_ == WidgetKind::popUp ? selected_ : value_;
}

// For a pop-up this is selectItem, so an out-of-range index is ignored and observers see a
// selection change, not intValue. Check boxes and radios fold any nonzero value to 1: setting 5 on
// a checked box stores 1, equals the old value, and notifies nothing.
void Widget::setIntValue(int value) {
    if (kind_ == WidgetKind::popUp) {
        selectItem(value);
        return;
    }
    if (kind_ == WidgetKind::checkBox || kind_ == WidgetKind::radio)
        value = value != 0 ? 1 : 0;
    if (value_ == value)
        return;
    value_ = value;
    changed(WidgetChange::intValue);
}

void Widget::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    changed(WidgetChange::enabled);
}

void Widget::setHidden(bool hidden) {
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    changed(WidgetChange::hidden);
}

void Widget::setTextColor(TextColor color) {
    if (textColor_ == color)
        return;
    textColor_ = color;
    changed(WidgetChange::textColor);
}

// New items start enabled. The first item added to an empty pop-up becomes the selection
// (selected_ goes from -1 to 0), yet only an items notification is sent.
void Widget::addItem(std::string title, std::string representedObject) {
    items_.push_back({std::move(title), std::move(representedObject), true});
    if (selected_ < 0)
        selected_ = 0; // a pop-up shows its first item once it has one
    changed(WidgetChange::items);
}

// Resets the selection to -1 with just the items notification, and notifies even when the list was
// already empty.
void Widget::removeAllItems() {
    items_.clear();
    selected_ = -1;
    changed(WidgetChange::items);
}

// An out-of-range index, or a flag already at that value, is ignored without notification.
void Widget::setItemEnabled(int index, bool enabled) {
    if (index < 0 || index >= static_cast<int>(items_.size()) || items_[index].enabled == enabled)
        return;
    items_[index].enabled = enabled;
    changed(WidgetChange::items);
}

// With auto-enabling on, a disabled item still counts as selectable.
bool Widget::isItemSelectable(int index) const {
    return index >= 0 && index < static_cast<int>(items_.size()) &&
           (autoenables_ || items_[index].enabled);
}

// -1 is accepted and clears the selection. The item's enabled flag is not checked here, so code
// can select a disabled item.
void Widget::selectItem(int index) {
    if (index < -1 || index >= static_cast<int>(items_.size()) || index == selected_)
        return;
    selected_ = index;
    changed(WidgetChange::selection);
}

const MenuItem *Widget::selectedItem() const {
    return selected_ >= 0 && selected_ < static_cast<int>(items_.size()) ? &items_[selected_]
                                                                         : nullptr;
}

// Linear search that returns the first match, so a later item with the same object is never found.
int Widget::indexOfItemWithRepresentedObject(const std::string &object) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].representedObject == object)
            return static_cast<int>(i);
    return -1;
}

// Same first-match rule as the search by represented object.
int Widget::indexOfItemWithTitle(const std::string &title) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].title == title)
            return static_cast<int>(i);
    return -1;
}

void Widget::setDateValue(Date date) {
    if (date_ == date)
        return;
    date_ = date;
    changed(WidgetChange::date);
}

// Selected rows past the new row count are dropped; since the selection is ascending, filtering
// keeps it so. Example: selection {1,4}, three new rows gives {1}, then a rows and a selection
// notification. The rows notification is sent even if the rows are equal.
void Widget::setRows(std::vector<std::vector<std::string>> rows) {
    rows_ = std::move(rows);
    std::vector<int> keep;
    for (int r : selectedRows_)
        if (r < static_cast<int>(rows_.size()))
            keep.push_back(r);
    bool selectionChanged = keep != selectedRows_;
    selectedRows_ = std::move(keep);
    changed(WidgetChange::rows);
    if (selectionChanged)
        changed(WidgetChange::selection);
}

// Sorting must come before std::unique, which only removes adjacent duplicates. Example with 5
// rows: {3,1,3,-1,9} sorts to {-1,1,3,3,9}, dedupes to {-1,1,3,9}, and range filtering leaves
// {1,3}.
void Widget::selectRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [this](int r) { return r < 0 || r >= static_cast<int>(rows_.size()); });
    if (rows == selectedRows_)
        return;
    selectedRows_ = std::move(rows);
    changed(WidgetChange::selection);
}

void Widget::sendAction() {
    if (action_) {
        // Calling the copy keeps the callable alive if the handler replaces action_ through
        // setAction.
        Action a = action_; // the handler may replace the action
        a(*this);
    }
}

void Widget::sendTextDidChange() {
    if (textDidChange_) {
        // Copied for the same reason as in sendAction.
        Action a = textDidChange_;
        a(*this);
    }
}

void Widget::sendDoubleAction() {
    if (doubleAction_) {
        // Copied for the same reason as in sendAction.
        Action a = doubleAction_;
        a(*this);
    }
}

// ---- Window --------------------------------------------------------------

Window::Window(std::string name, std::string title)
    : name_(std::move(name)), title_(std::move(title)) {}

Window::~Window() = default;

// Window changes go to windowChanged, not widgetChanged.
void Window::setTitle(std::string title) {
    if (title_ == title)
        return;
    title_ = std::move(title);
    if (observer_)
        observer_->windowChanged(*this);
}

// The back-pointer lets the widget's setters reach this window's observer. The returned reference
// stays valid when the vector grows, because the widget lives in its own heap allocation and only
// the unique_ptr moves.
Widget &Window::addWidget(std::unique_ptr<Widget> widget) {
    widget->window_ = this;
    widgets_.push_back(std::move(widget));
    return *widgets_.back();
}

Widget &Window::addWidget(WidgetKind kind, int tag, Rect frame) {
    return addWidget(std::make_unique<Widget>(kind, tag, frame));
}

Widget *Window::findWidget(int tag) const {
    // Tag 0 means untagged, so it never matches; otherwise the first widget in added order wins.
    if (tag == 0)
        return nullptr;
    for (const auto &w : widgets_)
        if (w->tag() == tag)
            return w.get();
    return nullptr;
}

// Refuses a widget owned by another window or by none. nullptr is accepted and clears focus. The
// observer is told even when focus did not change.
bool Window::makeFirstResponder(Widget *widget) {
    if (widget && widget->window_ != this)
        return false;
    firstResponder_ = widget;
    if (observer_)
        observer_->windowChanged(*this);
    return true;
}

int Window::runModal() {
    return CurrentUIDriver().runModal(*this);
}

// Ignored outside a modal session. A second call before the driver ends the session overwrites the
// code.
void Window::stopModal(int code) {
    if (!modal_)
        return;
    stopRequested_ = true;
    stopCode_ = code;
}

// Already visible: no notification.
void Window::orderFront() {
    if (visible_)
        return;
    visible_ = true;
    if (observer_)
        observer_->windowChanged(*this);
}

void Window::close() {
    // A modal window still running is stopped with the abort code even if it is already hidden,
    // which is why this comes before the visibility check.
    if (modal_ && !stopRequested_)
        stopModal(kModalResponseAbort);
    if (!visible_)
        return;
    visible_ = false;
    if (observer_)
        observer_->windowChanged(*this);
}

// Stop state is reset and the code preset to abort, so a session that ends without stopModal
// answers kModalResponseAbort. The window is also shown.
void Window::beginModalSession() {
    modal_ = true;
    stopRequested_ = false;
    stopCode_ = kModalResponseAbort;
    orderFront();
}

// Clears the session flags but leaves the window visible; the caller gets the recorded code.
int Window::endModalSession() {
    modal_ = false;
    stopRequested_ = false;
    return stopCode_;
}

} // namespace vl

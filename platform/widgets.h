// The headless widget toolkit: widgets are plain state objects; a window
// owns its widgets and finds them by tag. Nothing here draws: a front end
// mirrors the state through a WindowObserver, and the scripted test driver
// acts on the widgets directly (see ui_driver.h).
//
// Contents: Rect, MenuItem, TextColor, Formatter, Widget, WindowObserver, Window.
//
// Threads: one thread (the print dialog's) owns all widgets and windows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dates.h"

namespace vl {

class Window;

enum class WidgetKind {
    button,          // push button: action on click
    checkBox,        // intValue 0/1, toggled by a click
    popUp,           // pop-up button: menu items, selected index
    radio,           // radio button: intValue 0/1, switched on by a click
    textField,       // editable text with an optional formatter
    secureTextField, // as textField; a front end masks it
    label,           // static text with a text colour
    box,             // group box with a title
    timePicker,      // date value (time of day shown)
    tableView,       // rows of text cells, multiple selection
    searchField,     // text; the action follows each typed text
    view,            // plain container (e.g. a panel's custom view)
};
const char *WidgetKindName(WidgetKind kind); // "button", "checkBox", ... as in nibs

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct MenuItem {
    std::string title;
    std::string representedObject; // the panels keep a localisation key or PPD choice here
    bool enabled = true;
};

enum class TextColor { black, lightGray, gray, red };

// Vets a text field's proposed content while a person types. A refused edit
// leaves the text as it was; the formatter itself beeps or shows its message.
class Formatter {
  public:
    virtual ~Formatter() = default;
    virtual bool isPartialStringValid(const std::string &proposedText) = 0;
};

// What changed in a widget, for observers.
enum class WidgetChange {
    title,
    text,
    intValue,
    enabled,
    hidden,
    items,
    selection,
    textColor,
    date,
    rows
};

class Widget {
  public:
    using Action = std::function<void(Widget &)>;

    Widget(WidgetKind kind, int tag, Rect frame = {});
    Widget(const Widget &) = delete;
    Widget &operator=(const Widget &) = delete;

    WidgetKind kind() const { return kind_; }
    int tag() const { return tag_; } // 0 = no tag
    void setTag(int tag) { tag_ = tag; }
    const Rect &frame() const { return frame_; }
    Window *window() const { return window_; } // the owning window, or nullptr

    // Buttons, check boxes, radios and boxes show a title.
    const std::string &title() const { return title_; }
    void setTitle(std::string title);
    // Text fields, labels and search fields hold a text (UTF-8).
    const std::string &text() const { return text_; }
    void setText(std::string text);
    // Check boxes and radios: 0 off, 1 on. Pop-ups: the selected index.
    int intValue() const;
    void setIntValue(int value);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);

    TextColor textColor() const { return textColor_; }
    void setTextColor(TextColor color);

    // Pop-up menu. Indexes are 0-based; -1 means no selection. Selecting an
    // out-of-range index is ignored.
    const std::vector<MenuItem> &items() const { return items_; }
    void addItem(std::string title, std::string representedObject = {});
    void removeAllItems(); // also clears the selection
    void setItemEnabled(int index, bool enabled);
    int indexOfSelectedItem() const { return selected_; }
    void selectItem(int index);
    const MenuItem *selectedItem() const;                                  // nullptr when none
    int indexOfItemWithRepresentedObject(const std::string &object) const; // -1 when none
    int indexOfItemWithTitle(const std::string &title) const;              // -1 when none
    // With auto-enabling on (the default) the menu enables every item itself
    // and the items' enabled flags do not count; switch it off to apply them.
    bool autoenablesItems() const { return autoenables_; }
    bool isItemSelectable(int index) const; // in range and (auto-enabling or enabled)
    void setAutoenablesItems(bool on) { autoenables_ = on; }

    // Time picker.
    Date dateValue() const { return date_; }
    void setDateValue(Date date);

    // Table view: rows of cells (texts) set by the code; selected rows are
    // kept ascending and within range.
    const std::vector<std::vector<std::string>> &rows() const { return rows_; }
    void setRows(std::vector<std::vector<std::string>> rows); // keeps valid selections
    const std::vector<int> &selectedRows() const { return selectedRows_; }
    void selectRows(std::vector<int> rows); // out-of-range rows dropped
    int selectedRow() const { return selectedRows_.empty() ? -1 : selectedRows_.front(); }
    // The columns' headings (the nib's <column title=...>), one per cell of a row.
    const std::vector<std::string> &columnTitles() const { return columnTitles_; }
    void setColumnTitles(std::vector<std::string> titles) { columnTitles_ = std::move(titles); }

    // Text fields: the formatter vets typed text (owned by the widget).
    Formatter *formatter() const { return formatter_.get(); }
    void setFormatter(std::unique_ptr<Formatter> formatter) { formatter_ = std::move(formatter); }

    // Keyboard order: the view that takes focus after this one (borrowed).
    Widget *nextKeyView() const { return nextKeyView_; }
    void setNextKeyView(Widget *next) { nextKeyView_ = next; }
    // The button (tag; 0: the window's default) Return presses while this has focus.
    int returnButtonTag() const { return returnButtonTag_; }
    void setReturnButtonTag(int tag) { returnButtonTag_ = tag; }

    // Target/action: called after a person changed the widget (click, pick,
    // row selection, Return in a text field). setAction({}) removes it.
    void setAction(Action action) { action_ = std::move(action); }
    bool hasAction() const { return static_cast<bool>(action_); }
    void sendAction(); // calls the action if any
    // Called after each edit a person makes to the text (each typed character).
    void setTextDidChange(Action handler) { textDidChange_ = std::move(handler); }
    void sendTextDidChange();
    // Table views: a double click on a row.
    void setDoubleAction(Action action) { doubleAction_ = std::move(action); }
    void sendDoubleAction();

    // Free-form per-widget value for the owner (e.g. an owning control).
    void *userData() const { return userData_; }
    void setUserData(void *data) { userData_ = data; }

  private:
    friend class Window;
    void changed(WidgetChange what);

    WidgetKind kind_;
    int tag_;
    Rect frame_;
    Window *window_ = nullptr;
    std::string title_, text_;
    int value_ = 0;
    bool enabled_ = true, hidden_ = false, autoenables_ = true;
    TextColor textColor_ = TextColor::black;
    std::vector<MenuItem> items_;
    int selected_ = -1;
    Date date_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<int> selectedRows_;
    std::vector<std::string> columnTitles_;
    std::unique_ptr<Formatter> formatter_;
    Widget *nextKeyView_ = nullptr;
    int returnButtonTag_ = 0;
    Action action_, textDidChange_, doubleAction_;
    void *userData_ = nullptr;
};

// A front end's view of state changes; called synchronously after each change.
class WindowObserver {
  public:
    virtual ~WindowObserver() = default;
    virtual void widgetChanged(Widget &widget, WidgetChange what) = 0;
    virtual void windowChanged(Window &) {} // title, visibility, focus
};

// Modal session results. stopModal(code) ends a session with that code.
inline constexpr int kModalResponseStop = 0;
inline constexpr int kModalResponseAbort = -1000; // the driver gave up (no script, closed)

class Window {
  public:
    // name: how scripts and owners know the window (its nib window name).
    explicit Window(std::string name, std::string title = {});
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
    ~Window();

    const std::string &name() const { return name_; }
    const std::string &title() const { return title_; }
    void setTitle(std::string title);
    // The content area as the nib gives it. Widget frames count from its
    // top-left corner, y downwards. Empty when the code built the window.
    const Rect &frame() const { return frame_; }
    void setFrame(Rect frame) { frame_ = frame; }

    // Takes ownership; answers the added widget. Widgets stay for the
    // window's life, in the order added.
    Widget &addWidget(std::unique_ptr<Widget> widget);
    Widget &addWidget(WidgetKind kind, int tag, Rect frame = {});
    // The first widget with this tag, or nullptr (also for tag 0).
    Widget *findWidget(int tag) const;
    const std::vector<std::unique_ptr<Widget>> &widgets() const { return widgets_; }

    // The buttons (tags; 0: none) Return and Escape press.
    int defaultButtonTag() const { return defaultButtonTag_; }
    void setDefaultButtonTag(int tag) { defaultButtonTag_ = tag; }
    int cancelButtonTag() const { return cancelButtonTag_; }
    void setCancelButtonTag(int tag) { cancelButtonTag_ = tag; }

    // Keyboard focus (borrowed; must be one of this window's widgets or nullptr).
    Widget *firstResponder() const { return firstResponder_; }
    bool makeFirstResponder(Widget *widget); // false when not one of ours

    // Runs this window modally through the current UI driver and returns
    // the code given to stopModal (or kModalResponseAbort). The code that
    // handles the window's actions ends the session with stopModal; the
    // driver owns the loop. Re-entrant: an action may run another window.
    // The window must outlive its own modal session.
    int runModal();
    void stopModal(int code = kModalResponseStop);
    bool isModal() const { return modal_; }
    bool modalStopRequested() const { return stopRequested_; }
    // Showing and closing (a closed modal window also ends its session
    // with kModalResponseAbort unless stopModal came first).
    void orderFront();
    void close();
    bool isVisible() const { return visible_; }

    void setObserver(WindowObserver *observer) { observer_ = observer; } // borrowed
    WindowObserver *observer() const { return observer_; }

    // Runs the modal loop's bookkeeping; for UI drivers only.
    void beginModalSession();
    int endModalSession(); // answers the stop code

  private:
    friend class Widget;
    std::string name_, title_;
    Rect frame_;
    std::vector<std::unique_ptr<Widget>> widgets_;
    Widget *firstResponder_ = nullptr;
    int defaultButtonTag_ = 0, cancelButtonTag_ = 0;
    WindowObserver *observer_ = nullptr;
    bool visible_ = false, modal_ = false, stopRequested_ = false;
    int stopCode_ = kModalResponseAbort;
};

} // namespace vl

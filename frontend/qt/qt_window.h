// A headless window shown in Qt widgets: one Qt widget a headless widget,
// placed at the nib's frame, kept in step with the headless state through
// the WindowObserver calls, and turning a person's clicks and typing back
// into the headless widget's own state change and action. The panel code
// runs unchanged and never sees Qt.
//
// Ownership: the QtWindow borrows the headless window, which must outlive it;
// it installs itself as the window's observer and puts the previous observer
// back when destroyed.
//
// Threads: the GUI thread only (as the headless toolkit).
#pragma once

#include <QWidget>

#include <unordered_map>
#include <vector>

#include "platform/widgets.h"

class QLabel;
class QLineEdit;

namespace vl {

class QtWindow : public QWidget, public WindowObserver {
  public:
    // A content widget of the window's frame (or of what its widgets cover
    // when it has none), its designed size the least it takes; grown, its
    // lists take the room and the controls keep to their edges (placeViews).
    // Parent may be a dialog or a tab.
    explicit QtWindow(Window &window, QWidget *parent = nullptr);
    ~QtWindow() override;

    Window &headless() const { return window_; }
    // The Qt widget mirroring a headless one (nullptr if not ours), and back.
    QWidget *viewFor(const Widget &widget) const;
    Widget *widgetFor(const QWidget *view) const;
    QWidget *viewForTag(int tag) const;

    // Keyboard order: the nib's order (laid out as the window reads), then the
    // headless next-key-view links.
    // Done when the window is shown; call again after changing the links.
    void applyKeyViewOrder();
    // Accessible names from each control's title or the label beside it.
    void applyAccessibleNames();

    QSize designedSize() const { return designedSize_; }
    QSize sizeHint() const override { return designedSize_; }
    QSize minimumSizeHint() const override { return designedSize_; }

    void widgetChanged(Widget &widget, WidgetChange what) override;
    void windowChanged(Window &window) override;

  protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Return presses the focused button, the focused control's return button
    // or the window's default button; Escape its cancel button.
    void keyPressEvent(QKeyEvent *event) override;

  private:
    QWidget *build(Widget &widget);
    void sync(Widget &widget, QWidget *view, WidgetChange what);
    void syncAll(Widget &widget, QWidget *view);
    void connectActions(Widget &widget, QWidget *view);
    void textEdited(Widget &widget, QLineEdit *edit, const QString &text);
    void focusChanged(QWidget *now);
    QLabel *labelBeside(const Widget &control) const;
    // The focusable views in keyboard order.
    std::vector<QWidget *> focusOrder() const;
    bool pressTag(int tag);
    // Every view at its designed frame stretched to the window's size.
    void placeViews();

    Window &window_;
    WindowObserver *previousObserver_;
    std::vector<std::pair<Widget *, QWidget *>> mirrors_; // nib order
    std::vector<QRect> designed_; // each mirror's frame at the designed size
    QSize designedSize_;
    std::unordered_map<const Widget *, QWidget *> views_;
    std::unordered_map<const QWidget *, Widget *> widgets_;
    int syncing_ = 0; // > 0 while Qt is set from the headless state
    QMetaObject::Connection focusConnection_;
};

} // namespace vl

// The UI driver for people: modal windows as application-modal dialogs over
// the window that runs them, alerts as message boxes, open and save panels
// as file dialogs, help pages in a help viewer, beeps.
//
// Needs a QApplication. Install with ScopedUIDriver; the panel code then runs
// unchanged. runModal runs a nested event loop until the window's code calls
// stopModal (or the person closes the window: kModalResponseAbort).
#pragma once

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui_driver.h"

class QEventLoop;
class QTextBrowser;
class QWidget;

namespace vl {

class QtWindow;

class QtDriver : public UIDriver {
  public:
    QtDriver();
    ~QtDriver() override;
    QtDriver(const QtDriver &) = delete;
    QtDriver &operator=(const QtDriver &) = delete;

    // The window the first modal window sits over (e.g. the print dialog);
    // later ones sit over the modal window that runs them. Borrowed.
    void setMainWindow(QWidget *window) { mainWindow_ = window; }

    int runModal(Window &window) override;
    int runAlert(const Alert &alert) override;
    std::optional<std::string> runFilePanel(const FilePanel &panel) override;
    void beep() override;
    int openHelpPage(const HelpRequest &request) override;

    // Called with each window, alert, file panel and help page just before
    // a person sees it, with the headless window's name or "alert",
    // "openPanel", "savePanel", "help". Tests act on the Qt widgets from
    // here (posting their clicks, since the window's loop starts after).
    using ShowHook = std::function<void(QWidget &shown, const std::string &name)>;
    void setShowHook(ShowHook hook) { showHook_ = std::move(hook); }

    // The mirror of the innermost running modal window; nullptr when none.
    QtWindow *currentWindow() const;
    QTextBrowser *helpViewer() const; // the last help viewer shown, if still open
    int beeps() const { return beeps_; }

  private:
    QWidget *topWindow() const;
    void checkStop();

    struct Session {
        Window *window;
        QtWindow *mirror;
        QEventLoop *loop;
    };
    std::vector<Session> sessions_;
    QWidget *mainWindow_ = nullptr;
    QPointer<QTextBrowser> helpViewer_;
    ShowHook showHook_;
    int beeps_ = 0;
};

} // namespace vl

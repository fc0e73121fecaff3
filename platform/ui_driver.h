// The one seam where a person acts. Panel code calls the helpers below
// (RunAlert, RunOpenPanel, Beep, ...) or Window::runModal; they go to the
// installed UIDriver. Tests install a ScriptedDriver (scripted_driver.h); a
// front end for people implements the same interface. Without an installed
// driver a NullDriver answers: alerts with their first button, file panels
// with cancel, modal windows with kModalResponseAbort at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/widgets.h"

namespace vl {

// question: a person chooses; warning: something refused; critical: an error.
enum class AlertStyle { warning, informational, critical, question };
// "warning", "informational", "critical", "question"
const char *AlertStyleName(AlertStyle style);

struct Alert {
    AlertStyle style = AlertStyle::warning;
    std::string title;                // the alert window's title
    std::string message;              // the main (bold) text
    std::string informativeText;      // the smaller text below it
    std::vector<std::string> buttons; // left to right in reading order; first = default
    std::string iconPath;             // image file, empty for the standard icon
    int escapeButton = -1;            // the one Escape answers; -1: "Cancel", or a lone button
};

// The answer to an alert is the index of the button pressed (0 = first).
// An alert with no buttons shows one "OK" button: index 0.
inline constexpr int kAlertFirstButton = 0;
inline constexpr int kAlertSecondButton = 1;
inline constexpr int kAlertThirdButton = 2;

struct FilePanel {
    enum class Kind { open, save };
    Kind kind = Kind::open;
    std::string title;
    std::string prompt; // the default button's text
    std::string message;
    std::string nameFieldLabel;                // save panels
    std::string nameFieldValue;                // save panels: the proposed file name
    std::vector<std::string> allowedFileTypes; // extensions without dot; empty = any
    std::string directory;                     // folder shown first; empty = the driver's choice
};

struct HelpRequest {
    std::string bookName;
    std::string page;   // as the panel named it, e.g. "FaxSettings.htm"
    std::string anchor; // may be empty
    std::string path;   // the page file found in the registered book, empty if none
};

class UIDriver {
  public:
    virtual ~UIDriver() = default;
    // Shows the window and lets the person act until the code calls
    // window.stopModal() (or the window closes); answers the stop code.
    // Implementations bracket the loop with beginModalSession/endModalSession.
    virtual int runModal(Window &window) = 0;
    virtual int runAlert(const Alert &alert) = 0;
    // A chosen path, or nullopt when cancelled. Save panels answer the full
    // path of the file to write (the driver adds no extension).
    virtual std::optional<std::string> runFilePanel(const FilePanel &panel) = 0;
    virtual void beep() = 0;
    // Shows a help page; 0 when shown, a negative status otherwise.
    virtual int openHelpPage(const HelpRequest &request) = 0;
};

class NullDriver : public UIDriver {
  public:
    int runModal(Window &window) override;
    int runAlert(const Alert &) override { return kAlertFirstButton; }
    std::optional<std::string> runFilePanel(const FilePanel &) override { return std::nullopt; }
    void beep() override {}
    int openHelpPage(const HelpRequest &) override { return 0; }
};

// The installed driver (borrowed; the installer keeps it alive while
// installed). SetUIDriver(nullptr) reinstalls the NullDriver.
UIDriver &CurrentUIDriver();
void SetUIDriver(UIDriver *driver);

// Installs a driver for a scope and restores the previous one.
class ScopedUIDriver {
  public:
    explicit ScopedUIDriver(UIDriver &driver);
    ~ScopedUIDriver();
    ScopedUIDriver(const ScopedUIDriver &) = delete;
    ScopedUIDriver &operator=(const ScopedUIDriver &) = delete;

  private:
    UIDriver *previous_;
};

// Shorthands through the current driver.
int RunAlert(const Alert &alert);
std::optional<std::string> RunOpenPanel(FilePanel panel); // sets kind = open
std::optional<std::string> RunSavePanel(FilePanel panel); // sets kind = save
void Beep();

} // namespace vl

/*
 * Sends every request that needs a person (modal windows, alerts, file panels, beeps) to one
 * installed UIDriver, or to a built-in NullDriver when none is installed. A single process-wide
 * pointer holds the installed driver. SetUIDriver and ScopedUIDriver write that pointer, and every
 * helper reads it again through CurrentUIDriver on each call, so a change takes effect at the next
 * request.
 */
#include "platform/ui_driver.h"

namespace vl {

const char *AlertStyleName(AlertStyle style) {
    switch (style) {
    case AlertStyle::warning:
        return "warning";
    case AlertStyle::informational:
        return "informational";
    case AlertStyle::critical:
        return "critical";
    case AlertStyle::question:
        return "question";
    }
    return "?";
}

// The session is opened and stopped at once, so the window closes at once and endModalSession
// returns the abort code.
int NullDriver::runModal(Window &window) {
    window.beginModalSession();
    window.stopModal(kModalResponseAbort);
    return window.endModalSession();
}

namespace {
// A function-local static is set up on first use; returning it by reference lets SetUIDriver and
// ScopedUIDriver write through the same variable.
UIDriver *&Installed() {
    static UIDriver *driver = nullptr;
    return driver;
}
} // namespace

UIDriver &CurrentUIDriver() {
    static NullDriver null;
    // A null pointer selects the NullDriver, which is also what SetUIDriver(nullptr) brings back.
    return Installed() ? *Installed() : null;
}

void SetUIDriver(UIDriver *driver) {
    Installed() = driver;
}

// The previous pointer is saved so that nested scopes, destroyed in reverse order, each restore
// the driver that was active before them.
ScopedUIDriver::ScopedUIDriver(UIDriver &driver) : previous_(Installed()) {
    Installed() = &driver;
}
ScopedUIDriver::~ScopedUIDriver() {
    Installed() = previous_;
}

int RunAlert(const Alert &alert) {
    return CurrentUIDriver().runAlert(alert);
}

std::optional<std::string> RunOpenPanel(FilePanel panel) {
    // The panel arrives by value, so setting its kind changes only this copy and never the
    // caller's FilePanel.
    panel.kind = FilePanel::Kind::open;
    return CurrentUIDriver().runFilePanel(panel);
}

std::optional<std::string> RunSavePanel(FilePanel panel) {
    panel.kind = FilePanel::Kind::save;
    return CurrentUIDriver().runFilePanel(panel);
}

void Beep() {
    CurrentUIDriver().beep();
}

} // namespace vl

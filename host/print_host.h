// The print host: what a print dialog does for the plug-in panels, without
// knowing any panel or any toolkit.
//
//   vl::PrintHost host;
//   std::string error;
//   if (!host.open({.queue = "fax"}, &error))         // or {.ppdPath = "x.ppd"}
//       ...;                                          // bundles loaded, panels restored
//   // A front end may act on host.panels()[i]->panelView() here.
//   vl::ScopedUIDriver use(myDriver);                 // who answers windows and alerts
//   if (!host.print(&error))                          // shouldPrint, then save
//       ...;                                          // a panel stopped the print
//   for (auto &[name, value] : host.jobOptions()) ... // the ticket as CUPS options
//   int job = host.submit("doc.pdf", "title", &error);
//
// Plug-in bundles ("*.plugin" folders) are looked for in the folders of
// $VL_PLUGIN_PATH (colon-separated), else in the build tree's plug-in folder
// when the running program is a program of that build tree, then in the
// install folder as seen from the running program, then as installed. One
// copy of each bundle identifier is loaded, the first folder winning (the
// platform's LoadPlugInFolders), and asked for panels of the print dialog
// type; panels keep the order of the folders, then of the bundle names, then
// of the plug-in's answer.
//
// The UI driver: every window and alert of the panels goes through the UI
// driver installed while open() and print() run (platform/ui_driver.h); a
// command line plays scripts, a desktop front end shows the windows.
//
// Ownership: the host owns bundles, plug-ins, panels, the PPD, the session
// and the settings; all live until the host is destroyed. One thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pde.h"
#include "platform/print_settings.h"

namespace vl {

class LoadedPlugIn;

// Where plug-in bundles are looked for (see above).
std::vector<std::string> PlugInFolders();

struct PrintTarget {
    std::string queue;   // a CUPS destination: its PPD comes from the scheduler
    std::string ppdPath; // or a PPD file (no submission possible)
    // The printer identifier for the panels' preferences; default: the
    // queue, else the PPD file name without its extension.
    std::optional<std::string> printerId;
};

class PrintHost {
  public:
    PrintHost();
    ~PrintHost();
    PrintHost(const PrintHost &) = delete;
    PrintHost &operator=(const PrintHost &) = delete;

    // Opens the PPD, sets up session and settings, loads the bundles,
    // creates the panels and restores each. false (and why in *error) when
    // the queue cannot be reached, the PPD cannot be read, or no panel
    // restores; loading a bundle that fails is reported to the log and
    // skipped.
    bool open(const PrintTarget &target, std::string *error);
    // Print time: shouldPrint on every panel in order, stopping at the first
    // NO; then saveValuesAndReturnError on every panel. false when a panel
    // stopped the print (*error: the text of the session's kPrintStopItem
    // when the panel set one) or failed to save.
    bool print(std::string *error);
    // After print() answered false: true when a panel stopped the print (the
    // person cancelled), false when saving failed.
    bool stoppedByPanel() const { return stopped_; }

    const std::vector<std::unique_ptr<PDEPanel>> &panels() const { return panels_; }
    // Whether a plug-in of that bundle identifier was loaded by open().
    bool hasPlugIn(const std::string &identifier) const;
    // The folders open() looked for plug-ins in, in order.
    const std::vector<std::string> &searchedFolders() const { return searchedFolders_; }
    // The first panel of that kind; nullptr when none.
    PDEPanel *panelOfKind(const std::string &kind) const;
    PrintSettings &settings() { return settings_; }
    PrintSession &session() { return session_; }
    ppd_file_t *ppd() const { return ppd_.get(); }

    // The job's CUPS options in the order written: the ticket entries, then
    // the PPD choices the panels asked the dialog to mark (option=choice).
    std::vector<std::pair<std::string, std::string>> jobOptions() const;
    // The same with the secret values and the recipient items
    // (vl::ticket::IsSealedKey) sealed to the machine's public key
    // (platform/sealed_value.h): what goes to the scheduler, whose filter
    // command lines, spool files and log other users may read. nullopt and
    // why when there is something to seal and no key to seal it with.
    std::optional<std::vector<std::pair<std::string, std::string>>>
    sealedJobOptions(std::string *error) const;
    // Submits the file to the queue with the sealed job options (held jobs
    // are released at once: "job-hold-until=no-hold"). The job id, or 0 and
    // the reason in *error.
    int submit(const std::string &file, const std::string &title, std::string *error);

  private:
    class Callback;
    PrintTarget target_;
    PPDFilePtr ppd_;
    PrintSession session_;
    PrintSettings settings_;
    std::unique_ptr<Callback> callback_;
    std::vector<std::string> searchedFolders_;
    std::vector<std::unique_ptr<LoadedPlugIn>> plugins_;
    std::vector<std::unique_ptr<PDEPanel>> panels_;
    bool stopped_ = false;
};

} // namespace vl

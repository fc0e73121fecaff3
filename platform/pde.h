// The print dialog's plug-in interface.
//
// A plug-in module (a shared object inside a bundle, see plugin_loader.h)
// exports one C function named kPDEPlugInFactoryName of type
// PDEPlugInFactory; it answers a new PDEPlugIn that the caller owns. The
// dialog then calls initWithBundle and asks PDEPanelsForType for its panels.
//
// Ownership and order: the dialog owns the plug-in and its panels; panels
// are destroyed before their plug-in, the plug-in before its bundle and
// before the module is unloaded. The callback outlives the panels.
// Everything runs on the dialog's thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cups/ppd.h>

#include "platform/plist.h"

namespace vl {

class Bundle;
class PrintSession;
class PrintSettings;
class Window;

// Owning handle of an opened PPD.
struct PPDFileCloser {
    void operator()(ppd_file_t *ppd) const;
};
using PPDFilePtr = std::unique_ptr<ppd_file_t, PPDFileCloser>;
// Opens a PPD file and marks its defaults, as the dialog does before asking
// for panels; nullptr when it cannot be read.
PPDFilePtr OpenPPDFile(const std::string &path);
// The text of an option (choice empty) or of one of its choices in the
// person's language, from the PPD's "*ll.Translation KEYWORD/text" and
// "*ll.KEYWORD CHOICE/text" lines (UTF-8), as the print dialog shows them;
// nullopt when the PPD, opened by OpenPPDFile, has none for the person.
std::optional<std::string> PPDTranslation(const ppd_file_t *ppd, const std::string &keyword,
                                          const std::string &choice = {});

// The panel type of the print dialog proper.
inline constexpr char kPrintDialogPDEType[] = "BDB091F4-E57F-11D3-B5CC-0050E4603277";

// The dialog's side, handed to the plug-in with each request for panels.
class PDECallback {
  public:
    virtual ~PDECallback() = default;
    virtual PrintSession *printSession() = 0;   // borrowed; may be nullptr
    virtual PrintSettings *printSettings() = 0; // borrowed; may be nullptr
    virtual ppd_file_t *ppdFile() = 0;          // borrowed; nullptr without a PPD
    // A panel asks the dialog to mark a PPD choice; false when the dialog
    // refuses (e.g. unknown option or choice).
    virtual bool willChangePPDOptionKeyValue(const std::string &option,
                                             const std::string &choice) = 0;
};

// A plain callback over objects the host owns, and marking into the PPD.
class BasicPDECallback : public PDECallback {
  public:
    BasicPDECallback(PrintSession *session, PrintSettings *settings, ppd_file_t *ppd)
        : session_(session), settings_(settings), ppd_(ppd) {}
    PrintSession *printSession() override { return session_; }
    PrintSettings *printSettings() override { return settings_; }
    ppd_file_t *ppdFile() override { return ppd_; }
    bool willChangePPDOptionKeyValue(const std::string &option, const std::string &choice) override;

  private:
    PrintSession *session_;
    PrintSettings *settings_;
    ppd_file_t *ppd_;
};

// The print session's data item that says why a panel stopped the print: a
// dictionary whose "Text" is the message for the person (English when the
// panel has no other language); a panel may add details for the front end
// that asked for the print. The dialog removes it before each print.
inline constexpr char kPrintStopItem[] = "vl.PrintStop";
inline constexpr char kPrintStopTextKey[] = "Text";

class PDEPanel {
  public:
    virtual ~PDEPanel() = default;
    virtual Window *panelView() = 0;     // owned by the panel; loaded on first request
    virtual std::string panelName() = 0; // display name
    virtual std::string panelKind() = 0; // e.g. "com.vantorel.m7.pde.DirectFaxKind"
    // Summary for the dialog: a dictionary of texts; its "Summary Display
    // Order" entry is an array giving the order of the keys.
    virtual PlistValue summaryInfo() { return PlistValue::dict(); }
    virtual std::vector<std::string> supportedPPDOptionKeys() { return {}; }
    virtual void willShow() {}
    virtual bool shouldHide() { return true; }
    // Print time: false stops the print. A panel that stops it for a reason
    // to tell sets the session's kPrintStopItem.
    virtual bool shouldPrint() { return true; }
    // Help was asked for; false when the panel handled it.
    virtual bool shouldShowHelp() { return true; }
    // Store the panel's values (ticket, preferences); false (and a reason in
    // *error when given) keeps the dialog open.
    virtual bool saveValuesAndReturnError(std::string *error) = 0;
    virtual bool restoreValuesAndReturnError(std::string *error) = 0;
    virtual void PPDOptionKeyValueDidChange(const std::string & /*option*/,
                                            const std::string & /*choice*/) {}
};

class PDEPlugIn {
  public:
    virtual ~PDEPlugIn() = default;
    // The bundle outlives the plug-in. false: the plug-in cannot work.
    virtual bool initWithBundle(Bundle &bundle) = 0;
    // Panels of that type for this dialog (none for other types). The panels
    // keep the callback (borrowed).
    virtual std::vector<std::unique_ptr<PDEPanel>> PDEPanelsForType(const std::string &type,
                                                                    PDECallback &host) = 0;
};

} // namespace vl

// The one symbol a plug-in module exports.
extern "C" {
typedef vl::PDEPlugIn *(*PDEPlugInFactory)();
}
inline constexpr char kPDEPlugInFactoryName[] = "VLCreatePDEPlugIn";
// In the module: VL_PDE_PLUGIN_FACTORY(MyPlugIn) defines the factory.
#define VL_PDE_PLUGIN_FACTORY(PlugInClass)                                                         \
    extern "C" __attribute__((visibility("default"))) vl::PDEPlugIn *VLCreatePDEPlugIn() {         \
        try {                                                                                      \
            return new PlugInClass();                                                              \
        } catch (...) {                                                                            \
            return nullptr;                                                                        \
        }                                                                                          \
    }

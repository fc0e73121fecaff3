/*
 * Sets up a printer's print dialog panels without the dialog itself: open reads the printer's PPD,
 * from the scheduler or from a file, loads the plug-ins of PlugInFolders and gathers their print
 * dialog panels, which then restore their values. print lets every panel veto and then save;
 * jobOptions joins the saved settings with the PPD choices the panels marked through Callback,
 * sealedJobOptions seals the values of sealed keys, and submit sends a file to the queue with
 * them. The host owns the PPD, plug-ins and panels, and its destructor releases them in a fixed
 * order.
 */
#include "host/print_host.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/plugin_loader.h"
#include "platform/sealed_value.h"
#include "ticket/ticket_keys.h"

namespace vl {

// The dialog's side for the panels: marks choices in the PPD and remembers
// them for the job's options.
class PrintHost::Callback : public BasicPDECallback {
  public:
    using BasicPDECallback::BasicPDECallback;
    // Keeps one entry per option, in first-marked order with the latest choice, and only for
    // choices the base callback accepts.
    bool willChangePPDOptionKeyValue(const std::string &option,
                                     const std::string &choice) override {
        if (!BasicPDECallback::willChangePPDOptionKeyValue(option, choice))
            return false;
        auto found = std::find_if(marked.begin(), marked.end(),
                                  [&](const auto &entry) { return entry.first == option; });
        if (found != marked.end())
            found->second = choice;
        else
            marked.emplace_back(option, choice);
        return true;
    }
    std::vector<std::pair<std::string, std::string>> marked;
};

namespace {

// Whether path is a folder that only its owner (root or the owner of the
// running program) may change: the plug-ins found there run in this process.
bool SafeFolder(const std::filesystem::path &path, uid_t programOwner) {
    // stat follows symbolic links, so the folder a link points to is what gets checked; a folder
    // writable by group or others is refused whoever owns it.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return (st.st_uid == 0 || st.st_uid == programOwner) && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

} // namespace

std::vector<std::string> PlugInFolders() {
    std::vector<std::string> folders;
    // A non-empty VL_PLUGIN_PATH replaces every other folder, the install folder included: "a::b:"
    // gives a and b, empty entries dropped.
    if (const char *path = std::getenv("VL_PLUGIN_PATH"); path && *path) {
        std::string list = path;
        size_t start = 0;
        while (start <= list.size()) {
            size_t colon = list.find(':', start);
            std::string folder =
                list.substr(start, colon == std::string::npos ? colon : colon - start);
            if (!folder.empty())
                folders.push_back(folder);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        return folders;
    }
    // A program of the build tree uses the build's plug-ins: only when the
    // program itself lies in the build tree it was built in, and that tree
    // still holds its build marker. Then beside the running program (an
    // installed tree that was moved), then where the plug-ins were installed.
    const std::filesystem::path install(VL_PLUGIN_INSTALL_DIR);
    // add keeps only the first occurrence of a folder, so the order of the calls below is also the
    // search order.
    auto add = [&folders](const std::filesystem::path &folder) {
        if (std::find(folders.begin(), folders.end(), folder.string()) == folders.end())
            folders.push_back(folder.string());
    };
    std::error_code ec;
    // The running program's path through Linux's /proc; when it cannot be read only the install
    // folder is used.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    struct stat program;
    if (!ec && stat(self.c_str(), &program) == 0) {
        const std::filesystem::path buildTree =
            std::filesystem::weakly_canonical(VL_BUILD_TREE_DIR, ec);
        const std::filesystem::path marker = buildTree / "CMakeCache.txt";
        // A program inside the tree gives a relative path not starting with ".."; one elsewhere
        // gives a ".." path or an empty one, and the build folder is left out.
        const auto rel = self.lexically_relative(buildTree);
        const bool inBuildTree = !rel.empty() && *rel.begin() != "..";
        const std::filesystem::path built(VL_PLUGIN_BUILD_DIR);
        if (inBuildTree && std::filesystem::is_regular_file(marker, ec) &&
            SafeFolder(built, program.st_uid))
            add(built);
        const std::filesystem::path beside =
            (self.parent_path() / VL_PLUGIN_RELATIVE_DIR).lexically_normal();
        // The folder beside the program is skipped when it is the install folder itself; the
        // install folder is added without the ownership check.
        if (beside != install && SafeFolder(beside, program.st_uid))
            add(beside);
    }
    add(install);
    return folders;
}

PrintHost::PrintHost() = default;

PrintHost::~PrintHost() {
    // Panels go before their plug-ins, plug-ins before their bundles.
    panels_.clear();
    plugins_.clear();
}

bool PrintHost::open(const PrintTarget &target, std::string *error) {
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    target_ = target;
    std::string printerId;
    if (!target.queue.empty()) {
        // The scheduler hands out the queue's PPD as a temporary file.
        const char *file = cupsGetPPD2(CUPS_HTTP_DEFAULT, target.queue.c_str());
        if (!file)
            return fail("cannot reach the printer queue \"" + target.queue +
                        "\": " + cupsLastErrorString());
        ppd_ = OpenPPDFile(file);
        // The PPD is opened before the scheduler's temporary file is removed, so no copy stays on
        // disk.
        unlink(file);
        printerId = target.queue;
    } else {
        ppd_ = OpenPPDFile(target.ppdPath);
        // A PPD file names the printer by its file name without extension: "/x/fax.ppd" gives
        // "fax"; target.printerId, when set, overrides either name.
        printerId = std::filesystem::path(target.ppdPath).stem().string();
    }
    if (!ppd_)
        return fail("cannot read the PPD of " +
                    (target.queue.empty() ? target.ppdPath : "queue " + target.queue));
    session_.setCurrentPrinter(target.printerId.value_or(printerId));
    session_.setDestinationType(DestinationType::printer);
    // The callback needs the session, settings and PPD, and must exist before the panels are asked
    // for, since each panel is given it.
    callback_ = std::make_unique<Callback>(&session_, &settings_, ppd_.get());

    searchedFolders_ = PlugInFolders();
    plugins_ = LoadPlugInFolders(searchedFolders_);
    for (auto &plugin : plugins_)
        for (auto &panel : plugin->plugIn().PDEPanelsForType(kPrintDialogPDEType, *callback_))
            panels_.push_back(std::move(panel));
    // The first panel that cannot restore its values makes open fail, with the plug-ins and panels
    // already loaded left in place.
    for (auto &panel : panels_) {
        std::string why;
        if (!panel->restoreValuesAndReturnError(&why))
            return fail("panel \"" + panel->panelName() + "\" cannot start" +
                        (why.empty() ? "" : ": " + why));
    }
    return true;
}

bool PrintHost::hasPlugIn(const std::string &identifier) const {
    return std::any_of(plugins_.begin(), plugins_.end(), [&](const auto &plugin) {
        return plugin->bundle().identifier() == identifier;
    });
}

PDEPanel *PrintHost::panelOfKind(const std::string &kind) const {
    for (const auto &panel : panels_)
        if (panel->panelKind() == kind)
            return panel.get();
    return nullptr;
}

bool PrintHost::print(std::string *error) {
    stopped_ = false;
    // A stop item left by an earlier call is removed so its reason is not reported for this one.
    session_.removeDataItem(kPrintStopItem);
    // Every panel is asked shouldPrint before any saves, so a veto leaves all panels' settings
    // unsaved.
    for (auto &panel : panels_) {
        if (!panel->shouldPrint()) {
            stopped_ = true;
            PlistValue why;
            std::optional<std::string> text;
            if (session_.dataItem(kPrintStopItem, why) == kNoErr)
                text = why.stringFor(kPrintStopTextKey);
            if (error)
                *error = text && !text->empty() ? *text : "sending was cancelled";
            return false;
        }
    }
    // Panels save in order and the first failure ends the rest, after the earlier ones have
    // already saved.
    for (auto &panel : panels_) {
        std::string why;
        if (!panel->saveValuesAndReturnError(&why)) {
            if (error)
                *error = "\"" + panel->panelName() + "\" cannot save its settings" +
                         (why.empty() ? "" : ": " + why);
            return false;
        }
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> PrintHost::jobOptions() const {
    std::vector<std::pair<std::string, std::string>> options;
    // Settings come first and marked PPD choices after, so a name may appear twice; cupsAddOption
    // in submit keeps the later value.
    for (const PrintSettings::Entry &entry : settings_.entries())
        options.emplace_back(entry.key, entry.value);
    if (callback_)
        for (const auto &choice : callback_->marked)
            options.push_back(choice);
    return options;
}

std::optional<std::vector<std::pair<std::string, std::string>>>
PrintHost::sealedJobOptions(std::string *error) const {
    std::vector<std::pair<std::string, std::string>> options = jobOptions();
    std::optional<std::string> key;
    for (auto &[name, value] : options) {
        if (value.empty() || !ticket::IsSealedKey(name))
            continue;
        std::string why;
        // The key is read only at the first non-empty value of a sealed key and then reused;
        // options without such a value need no key.
        if (!key && !(key = ReadSealPublicKey(&why))) {
            if (error)
                *error = "the job's passwords and recipients cannot be sealed for the "
                         "printer's filter: " +
                         why + " (an administrator makes the key with vlfax setup-queue)";
            return std::nullopt;
        }
        std::optional<std::string> sealed = SealValue(*key, value);
        if (!sealed) {
            if (error)
                *error = "the job's values cannot be sealed";
            return std::nullopt;
        }
        value = std::move(*sealed);
    }
    return options;
}

// Returns the scheduler's job id, or 0 with *error set when there is no queue, sealing fails or
// the queue refuses the job.
int PrintHost::submit(const std::string &file, const std::string &title, std::string *error) {
    if (target_.queue.empty()) {
        if (error)
            *error = "no printer queue to send to (a PPD file alone cannot take a job)";
        return 0;
    }
    auto sealed = sealedJobOptions(error);
    if (!sealed)
        return 0;
    cups_option_t *options = nullptr;
    int count = 0;
    for (const auto &[name, value] : *sealed)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    // Added after the job's options, so cupsAddOption replaces any job-hold-until they carried and
    // the job is not held.
    count = cupsAddOption("job-hold-until", "no-hold", count, &options);
    int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, target_.queue.c_str(), file.c_str(), title.c_str(),
                             count, options);
    cupsFreeOptions(count, options);
    if (job <= 0 && error)
        *error = std::string("the queue refused the job: ") + cupsLastErrorString();
    return job > 0 ? job : 0;
}

} // namespace vl

// Plug-in bundles: dlopen the module and ask its factory for the plug-in.
#include "platform/plugin_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/log.h"

namespace vl {

// Opens the bundle and passes it to the private overload, so a folder that is not a bundle fails
// there with "not a bundle" like every other failure.
std::unique_ptr<LoadedPlugIn> LoadedPlugIn::Load(const std::string &bundleFolder,
                                                 std::string *error) {
    return Load(Bundle::Open(bundleFolder), bundleFolder, error);
}

// Takes a bundle that is already open, so LoadPlugInFolders can read its identifier first and does
// not open it a second time.
std::unique_ptr<LoadedPlugIn> LoadedPlugIn::Load(std::unique_ptr<Bundle> bundle,
                                                 const std::string &bundleFolder,
                                                 std::string *error) {
    // Every failure returns through here. The partly built LoadedPlugIn is dropped on return, and
    // its destructor undoes whichever steps had succeeded.
    auto fail = [&](const std::string &why) -> std::unique_ptr<LoadedPlugIn> {
        if (error)
            *error = why;
        return nullptr;
    };
    // Built with new because the constructor is private, and std::make_unique cannot reach it.
    std::unique_ptr<LoadedPlugIn> loaded(new LoadedPlugIn());
    loaded->bundle_ = std::move(bundle);
    if (!loaded->bundle_)
        return fail("not a bundle: " + bundleFolder);
    std::string module = loaded->bundle_->executablePath();
    if (module.empty())
        return fail("bundle names no executable: " + bundleFolder);
    // RTLD_NOW resolves every symbol now, so a missing symbol fails here and not in the middle of
    // a later call. RTLD_LOCAL keeps the module's symbols private, so several plug-ins can each
    // export the same factory name.
    loaded->module_ = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded->module_) {
        // dlerror can answer null; the module path is then reported instead.
        const char *why = dlerror();
        return fail(std::string("cannot load module: ") + (why ? why : module));
    }
    auto factory =
        reinterpret_cast<PDEPlugInFactory>(dlsym(loaded->module_, kPDEPlugInFactoryName));
    if (!factory)
        return fail(std::string("module has no ") + kPDEPlugInFactoryName + ": " + module);
    // The factory's raw pointer is owned from here on, so a later failure still destroys the
    // plug-in before the module is closed.
    loaded->plugIn_.reset(factory());
    if (!loaded->plugIn_)
        return fail("the factory made no plug-in: " + module);
    if (!loaded->plugIn_->initWithBundle(*loaded->bundle_))
        return fail("the plug-in refused its bundle: " + bundleFolder);
    return loaded;
}

std::vector<std::unique_ptr<LoadedPlugIn>>
LoadPlugInFolders(const std::vector<std::string> &folders) {
    std::vector<std::unique_ptr<LoadedPlugIn>> loaded;
    std::map<std::string, std::string> firstCopy; // identifier -> bundle folder
    for (const std::string &folder : folders) {
        std::error_code ec;
        std::vector<std::string> bundles;
        // The error_code form does not throw: a missing or unreadable folder just yields no
        // entries and is skipped.
        for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".plugin")
                bundles.push_back(entry.path().string());
        // directory_iterator has no fixed order; sorting makes "A.plugin" load before "B.plugin"
        // every run.
        std::sort(bundles.begin(), bundles.end());
        for (const std::string &path : bundles) {
            auto bundle = Bundle::Open(path);
            // A bundle that does not open, or has no identifier, gets an empty id. It is never
            // treated as a duplicate, and Load then logs why it failed.
            std::string id = bundle ? bundle->identifier() : std::string();
            if (auto first = firstCopy.find(id); !id.empty() && first != firstCopy.end()) {
                Log("plug-in " + path + " skipped: " + id + " is already loaded from " +
                    first->second);
                continue;
            }
            std::string why;
            auto plugin = LoadedPlugIn::Load(std::move(bundle), path, &why);
            if (!plugin) {
                Log("plug-in " + path + " not loaded: " + why);
                continue;
            }
            // The identifier is recorded only after a successful load, so a broken copy in an
            // earlier folder does not block a working copy in a later one.
            if (!id.empty())
                firstCopy.emplace(id, path);
            loaded.push_back(std::move(plugin));
        }
    }
    return loaded;
}

LoadedPlugIn::~LoadedPlugIn() {
    // The plug-in must go before dlclose: its destructor runs code mapped from the module.
    plugIn_.reset(); // its code lives in the module
    if (module_)
        dlclose(module_);
    bundle_.reset();
}

} // namespace vl

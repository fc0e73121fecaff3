// Loads a plug-in bundle: opens the bundle, dlopens its module
// (Info.plist CFBundleExecutable), calls the exported factory
// (kPDEPlugInFactoryName) and initWithBundle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bundle.h"
#include "platform/pde.h"

namespace vl {

class LoadedPlugIn {
  public:
    // nullptr (and a reason in *error) when the bundle, the module, the
    // factory or initWithBundle fails.
    static std::unique_ptr<LoadedPlugIn> Load(const std::string &bundleFolder,
                                              std::string *error = nullptr);
    // Destroys the plug-in, then unloads the module, then closes the bundle.
    // Panels made by the plug-in must be destroyed first.
    ~LoadedPlugIn();
    LoadedPlugIn(const LoadedPlugIn &) = delete;
    LoadedPlugIn &operator=(const LoadedPlugIn &) = delete;

    Bundle &bundle() { return *bundle_; }
    PDEPlugIn &plugIn() { return *plugIn_; }

  private:
    LoadedPlugIn() = default;
    static std::unique_ptr<LoadedPlugIn> Load(std::unique_ptr<Bundle> bundle,
                                              const std::string &bundleFolder, std::string *error);
    friend std::vector<std::unique_ptr<LoadedPlugIn>>
    LoadPlugInFolders(const std::vector<std::string> &folders);
    std::unique_ptr<Bundle> bundle_;
    void *module_ = nullptr;
    std::unique_ptr<PDEPlugIn> plugIn_;
};

// Loads the "*.plugin" bundles of each folder in turn (in name order inside a
// folder), one bundle per bundle identifier: a copy of a bundle already
// loaded from an earlier folder is skipped, since two copies of one plug-in
// would each add their panels and run their windows. Skipped copies and
// bundles that fail to load are logged.
std::vector<std::unique_ptr<LoadedPlugIn>>
LoadPlugInFolders(const std::vector<std::string> &folders);

} // namespace vl
